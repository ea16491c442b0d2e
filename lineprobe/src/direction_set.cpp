#include "direction_set.h"

#include <cmath>
#include <cstdlib>

#include "direction_index.h"

namespace {

// Buckets for count keys: about two keys to a bucket.
int bucket_bits_for(int count) {
  int bits = 0;
  while (bits < 26 && (2LL << bits) < count) ++bits;
  return bits;
}

}  // namespace

std::size_t DirectionSet::memory_for(int segments) {
  const std::size_t s = static_cast<std::size_t>(segments);
  return sizeof(int) * ((std::size_t{1} << bucket_bits_for(segments)) + 1) + (sizeof(std::uint32_t) * 2 + sizeof(std::uint16_t)) * s + 64 * 4;
}

DirectionSet::~DirectionSet() {
  if (memory_ == nullptr) return;
  memory_->give(classes_of_);
  memory_->give(keys_);
  memory_->give(entries_);
  memory_->give(bucket_start_);
}

bool DirectionSet::start(int segments, SearchMemory& memory) {
  memory_ = &memory;
  segments_ = segments;
  // What is kept first, then what is given back when filled, so that its room is reused.
  bucket_start_ = static_cast<int*>(memory.take(sizeof(int) * ((std::size_t{1} << bucket_bits_for(segments)) + 1)));
  entries_ = static_cast<std::uint32_t*>(memory.take(sizeof(std::uint32_t) * static_cast<std::size_t>(segments)));
  keys_ = static_cast<std::uint32_t*>(memory.take(sizeof(std::uint32_t) * static_cast<std::size_t>(segments)));
  classes_of_ = static_cast<std::uint16_t*>(memory.take(sizeof(std::uint16_t) * static_cast<std::size_t>(segments)));
  if (classes_of_ != nullptr) {
    for (int l = 0; l < segments; ++l) classes_of_[l] = NO_CLASS;
  }
  return bucket_start_ != nullptr && entries_ != nullptr && keys_ != nullptr && classes_of_ != nullptr;
}

void DirectionSet::add(int l, double key, double m) {
  if (keys_ == nullptr || classes_of_ == nullptr) return;
  if (!(key >= 0 && key <= 2)) {
    every_direction_ = true;
    return;
  }
  keys_[l] = quantized(key);
  classes_of_[l] = static_cast<std::uint16_t>((exponent_of(m) + EXPONENT_BIAS) / CLASS_SPAN);
}

void DirectionSet::finish() {
  if (bucket_start_ != nullptr && entries_ != nullptr && keys_ != nullptr && classes_of_ != nullptr) {
    int lowest = CLASSES, directed = 0;
    for (int l = 0; l < segments_; ++l) {
      if (classes_of_[l] == NO_CLASS) continue;
      lowest = classes_of_[l] < lowest ? classes_of_[l] : lowest;
      ++directed;
    }
    for (int s = 0; s < SLOTS; ++s) inverse_length_[s] = std::ldexp(1.0, EXPONENT_BIAS - (lowest + s) * CLASS_SPAN);
    bucket_bits_ = bucket_bits_for(directed);
    const int buckets = 1 << bucket_bits_;
    for (int b = 0; b <= buckets; ++b) bucket_start_[b] = 0;
    {
      const int shift = 32 - bucket_bits_;
      auto bucket = [shift](std::uint32_t key) { return static_cast<int>(std::uint64_t{key} >> shift); };
      for (int l = 0; l < segments_; ++l) {
        if (classes_of_[l] != NO_CLASS) ++bucket_start_[bucket(keys_[l]) + 1];
      }
      for (int b = 1; b <= buckets; ++b) bucket_start_[b] += bucket_start_[b - 1];
      // Filled through the buckets' starts, which end one bucket on: moved back after.
      for (int l = 0; l < segments_; ++l) {
        if (classes_of_[l] == NO_CLASS) continue;
        const int slot = classes_of_[l] - lowest < SLOTS - 1 ? classes_of_[l] - lowest : SLOTS - 1;
        slots_ = slot + 1 > slots_ ? slot + 1 : slots_;
        entries_[bucket_start_[bucket(keys_[l])]++] = (keys_[l] >> SLOT_BITS << SLOT_BITS) | static_cast<std::uint32_t>(slot);
      }
      for (int b = buckets; b > 0; --b) bucket_start_[b] = bucket_start_[b - 1];
      bucket_start_[0] = 0;
      ready_ = true;
    }
  }
  if (memory_ != nullptr) {
    memory_->give(classes_of_);
    memory_->give(keys_);
  }
  keys_ = nullptr;
  classes_of_ = nullptr;
}

bool DirectionSet::any_within(double key, double spread, double inverse_e) const {
  if (!ready_ || every_direction_ || !(key >= 0 && key <= 2)) return true;
  // Each class's bound, and the widest (the shortest segments').
  double reach[SLOTS];
  double widest = 0;
  for (int s = 0; s < slots_; ++s) {
    reach[s] = key_reach(spread, inverse_length_[s] + inverse_e);
    widest = reach[s] > widest ? reach[s] : widest;
  }
  if (!(widest < 1)) return true;
  // An entry holds the key's value rounded down to a cell of 2^-(KEY_BITS - 1): the key
  // lies within half a cell of the cell's middle, which is tested against its class's
  // bound widened by that half (and 2^-40 for the roundings of this test).
  constexpr double CELL = 0x1p-26;
  static_assert(KEY_BITS - 1 == 26, "a cell is 2^-26 of a key");
  const int shift = 32 - bucket_bits_;
  auto any = [&](double lo, double hi) {
    const int b0 = static_cast<int>(std::uint64_t{quantized(lo)} >> shift);
    const int b1 = static_cast<int>(std::uint64_t{quantized(hi)} >> shift);
    if (b1 - b0 > 64) return true;  // a wide bound: the boxes tell more cheaply
    for (int k = bucket_start_[b0]; k < bucket_start_[b1 + 1]; ++k) {
      const std::uint32_t e = entries_[k];
      const double middle = (e >> SLOT_BITS) * CELL + CELL / 2;
      double d = std::fabs(middle - key);
      if (d > 1) d = 2 - d;  // around the circle
      if (d <= reach[e & (SLOTS - 1)] + (CELL / 2 + 0x1p-40)) return true;
    }
    return false;
  };
  const double lo = key - widest - CELL, hi = key + widest + CELL;
  if (lo < 0) return any(lo + 2, 2) || any(0, hi);
  if (hi >= 2) return any(lo, 2) || any(0, hi - 2);
  return any(lo, hi);
}
