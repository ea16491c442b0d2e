#include "direction_set.h"

#include <cmath>
#include <cstdlib>

#include "direction_index.h"

DirectionSet::~DirectionSet() {
  std::free(keys_);
  std::free(classes_of_);
  std::free(classes_);
  std::free(bucket_start_);
  std::free(keys_by_bucket_);
}

bool DirectionSet::start(int segments) {
  segments_ = segments;
  keys_ = static_cast<std::uint32_t*>(std::malloc(sizeof(std::uint32_t) * static_cast<std::size_t>(segments)));
  classes_of_ = static_cast<std::uint16_t*>(std::calloc(static_cast<std::size_t>(segments), sizeof(std::uint16_t)));
  return keys_ != nullptr && classes_of_ != nullptr;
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
  // The keys by class and bucket, by counting: a class's count, then its place among the
  // classes present; a bucket's count, then its start.
  int* slot = keys_ != nullptr && classes_of_ != nullptr ? static_cast<int*>(std::calloc(CLASSES, sizeof(int))) : nullptr;
  if (slot != nullptr) {
    for (int l = 0; l < segments_; ++l) ++slot[classes_of_[l]];
    int present = 0, directed = 0;
    for (int c = 1; c < CLASSES; ++c) present += slot[c] > 0, directed += slot[c];
    classes_ = static_cast<Class*>(std::malloc(sizeof(Class) * static_cast<std::size_t>(present > 0 ? present : 1)));
    long long buckets = 0;
    for (int c = 1; c < CLASSES && classes_ != nullptr; ++c) {
      if (slot[c] == 0) continue;
      int bits = 0;
      while (bits < 24 && (2LL << bits) < slot[c]) ++bits;  // about two keys a bucket
      classes_[class_count_] = Class{std::ldexp(1.0, EXPONENT_BIAS - c * CLASS_SPAN), bits, static_cast<int>(buckets)};
      slot[c] = class_count_++;
      buckets += (1LL << bits) + 1;
    }
    if (classes_ != nullptr) {
      bucket_start_ = static_cast<int*>(std::calloc(static_cast<std::size_t>(buckets), sizeof(int)));
      keys_by_bucket_ = static_cast<std::uint32_t*>(std::malloc(sizeof(std::uint32_t) * static_cast<std::size_t>(directed > 0 ? directed : 1)));
    }
    if (bucket_start_ != nullptr && keys_by_bucket_ != nullptr) {
      auto bucket = [&](int l) {
        const Class& k = classes_[slot[classes_of_[l]]];
        return k.first_bucket + static_cast<int>(std::uint64_t{keys_[l]} >> (32 - k.bucket_bits));
      };
      for (int l = 0; l < segments_; ++l) {
        if (classes_of_[l] != NO_CLASS) ++bucket_start_[bucket(l) + 1];
      }
      for (long long b = 1; b < buckets; ++b) bucket_start_[b] += bucket_start_[b - 1];
      // Filled through the buckets' starts, which end one bucket on: moved back after.
      for (int l = 0; l < segments_; ++l) {
        if (classes_of_[l] != NO_CLASS) keys_by_bucket_[bucket_start_[bucket(l)]++] = keys_[l];
      }
      for (long long b = buckets - 1; b > 0; --b) bucket_start_[b] = bucket_start_[b - 1];
      bucket_start_[0] = 0;
      ready_ = true;
    }
  }
  std::free(slot);
  std::free(keys_);
  std::free(classes_of_);
  keys_ = nullptr;
  classes_of_ = nullptr;
}

bool DirectionSet::any_within(double key, double spread, double inverse_e) const {
  if (!ready_ || every_direction_ || !(key >= 0 && key <= 2)) return true;
  for (int i = 0; i < class_count_; ++i) {
    const Class& c = classes_[i];
    const double alpha = key_reach(spread, c.inverse_length + inverse_e);
    if (!(alpha < 1)) return true;
    const int* const start = bucket_start_ + c.first_bucket;
    const int shift = 32 - c.bucket_bits;
    // Keys in [lo, hi] quantize into [quantized(lo), quantized(hi)]: rounding down is
    // monotone, and so is the bucket, their upper bits.
    auto any = [&](double lo, double hi) {
      const std::uint32_t qlo = quantized(lo), qhi = quantized(hi);
      const int b0 = static_cast<int>(std::uint64_t{qlo} >> shift);
      const int b1 = static_cast<int>(std::uint64_t{qhi} >> shift);
      if (b1 - b0 > 64) return true;  // a wide bound: the boxes tell more cheaply
      for (int k = start[b0]; k < start[b1 + 1]; ++k) {
        if (keys_by_bucket_[k] >= qlo && keys_by_bucket_[k] <= qhi) return true;
      }
      return false;
    };
    const double lo = key - alpha, hi = key + alpha;
    bool hit;
    if (lo < 0) hit = any(lo + 2, 2) || any(0, hi);
    else if (hi >= 2) hit = any(lo, 2) || any(0, hi - 2);
    else hit = any(lo, hi);
    if (hit) return true;
  }
  return false;
}
