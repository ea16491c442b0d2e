#include "direction_set.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "direction_index.h"

SEARCH_BUILD_BEGIN

namespace {

// The map's cells for count keys: 2^MAP_EXTRA_BITS for about every two keys.
int bucket_bits_for(int count) {
  int bits = 0;
  while (bits < 26 && (2LL << bits) < count) ++bits;
  return bits;
}

}  // namespace

std::size_t DirectionSet::map_words(int bucket_bits) {
  return ((std::size_t{1} << bucket_bits) << MAP_EXTRA_BITS) / 64 + 2;  // and a word past the last cell
}

// The tables of levels are left out: only drawings with segments along an axis have them,
// and they come from the heap when the reserve has no room.
std::size_t DirectionSet::memory_for(int segments) {
  const int bits = bucket_bits_for(segments);
  return 2 * sizeof(std::uint32_t) * static_cast<std::size_t>(segments) + map_words(bits) * sizeof(std::uint64_t) +
         64 * 4;
}

DirectionSet::~DirectionSet() {
  if (memory_ == nullptr) return;
  memory_->give(level_[VERTICAL].slots);
  memory_->give(level_[HORIZONTAL].slots);
  memory_->give(map_);
  memory_->give(entries_);
}

namespace {

// Which list a segment along an axis joins: HORIZONTAL when dy is zero and dx finite and
// not (its key is then exactly 0), VERTICAL the other way round (key 1), NONE for every
// other segment.
int axis_of(double dx, double dy) {
  if (dy == 0 && dx != 0 && std::isfinite(dx)) return DirectionSet::HORIZONTAL;
  if (dx == 0 && dy != 0 && std::isfinite(dy)) return DirectionSet::VERTICAL;
  return DirectionSet::NONE;
}

// A level's bits, -0 as +0 (the two are one level); the empty slot's pattern is a NaN,
// which no level is.
std::uint64_t level_bits(double v) {
  v += 0.0;
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}
constexpr std::uint64_t EMPTY = 0x7FF8DEADBEEF0001;

}  // namespace

std::size_t DirectionSet::level_slots(int count) {
  std::size_t slots = 16;
  while (slots < 2 * static_cast<std::size_t>(count)) slots *= 2;
  return slots;
}

std::uint64_t DirectionSet::Levels::first_slot(double v) const { return (level_bits(v) * 0x9E3779B97F4A7C15) >> shift; }

int DirectionSet::Levels::lowest(double v) const {
  const std::uint64_t bits = level_bits(v);
  const std::uint64_t mask = (std::uint64_t{1} << (64 - shift)) - 1;
  for (std::uint64_t at = first_slot(v);; at = (at + 1) & mask) {
    if (slots[at].bits == bits) return slots[at].lowest;
    if (slots[at].bits == EMPTY) return NO_LEVEL;
  }
}

void DirectionSet::Levels::insert(double v, int index) {
  const std::uint64_t bits = level_bits(v);
  const std::uint64_t mask = (std::uint64_t{1} << (64 - shift)) - 1;
  for (std::uint64_t at = first_slot(v);; at = (at + 1) & mask) {
    if (slots[at].bits == bits) return;
    if (slots[at].bits == EMPTY) {
      slots[at] = Level{bits, index};
      ++count;
      if (v != 0) least = std::min(least, std::fabs(v));
      return;
    }
  }
}

void DirectionSet::build(const double* xs, const double* ys, int n, SearchMemory& memory) {
  // The shortest class counts the segments along an axis too: its bound is the widest of
  // them all.
  int directed = 0, lowest = 1 << 20;
  int levels[2] = {0, 0};
  for (int l = 0; l + 1 < n; ++l) {
    const double dx = xs[l + 1] - xs[l], dy = ys[l + 1] - ys[l];
    const double m = std::max(std::fabs(dx), std::fabs(dy));
    if (m == 0) continue;
    lowest = std::min(lowest, exponent_of(m));
    const int axis = axis_of(dx, dy);
    if (axis == NONE) ++directed;
    else ++levels[axis];
  }
  if (!start(directed, lowest, memory)) return;
  for (const int axis : {HORIZONTAL, VERTICAL}) {
    if (levels[axis] == 0) continue;
    const std::size_t slots = level_slots(levels[axis]);
    level_[axis].slots = static_cast<Level*>(memory.take(sizeof(Level) * slots));
    if (level_[axis].slots == nullptr) return;
    level_[axis].shift = 64 - std::countr_zero(slots);
    std::fill(level_[axis].slots, level_[axis].slots + slots, Level{EMPTY, NO_LEVEL});
  }
  // Their keys in the map, not in the buckets: most look-ups far from them end there.
  if (levels[HORIZONTAL] > 0) mark(quantized(0));
  if (levels[VERTICAL] > 0) mark(quantized(1));
  for (int l = 0; l + 1 < n; ++l) {
    const double dx = xs[l + 1] - xs[l], dy = ys[l + 1] - ys[l];
    const double m = std::max(std::fabs(dx), std::fabs(dy));
    if (m == 0) continue;
    const int axis = axis_of(dx, dy);
    if (axis == HORIZONTAL) level_[axis].insert(ys[l], l);
    else if (axis == VERTICAL) level_[axis].insert(xs[l], l);
    else add(direction_key(dx, dy), m);
  }
  finish();
}

bool DirectionSet::start(int directed, int lowest_exponent, SearchMemory& memory) {
  memory_ = &memory;
  directed_ = directed;
  lowest_class_ = (lowest_exponent + EXPONENT_BIAS) / CLASS_SPAN;
  for (int s = 0; s < SLOTS; ++s) inverse_length_[s] = std::ldexp(1.0, EXPONENT_BIAS - (lowest_class_ + s) * CLASS_SPAN);
  bucket_bits_ = bucket_bits_for(directed);
  entries_ = static_cast<std::uint32_t*>(memory.take(sizeof(std::uint32_t) * static_cast<std::size_t>(directed > 0 ? directed : 1)));
  const std::size_t words = map_words(bucket_bits_);
  map_ = static_cast<std::uint64_t*>(memory.take(sizeof(std::uint64_t) * words));
  if (entries_ == nullptr || map_ == nullptr) return false;
  for (std::size_t w = 0; w < words; ++w) map_[w] = 0;
  return true;
}

void DirectionSet::add(double key, double m) {
  if (!(key >= 0 && key <= 2)) {
    every_direction_ = true;
    return;
  }
  if (filled_ == directed_) {
    every_direction_ = true;  // more than were announced: every answer a yes
    return;
  }
  const int cls = (exponent_of(m) + EXPONENT_BIAS) / CLASS_SPAN - lowest_class_;
  const int slot = cls < SLOTS - 1 ? (cls > 0 ? cls : 0) : SLOTS - 1;
  const std::uint32_t q = quantized(key);
  mark(q);
  entries_[filled_++] = (static_cast<std::uint32_t>(slot) << KEY_BITS) | (q >> SLOT_BITS);
}

void DirectionSet::mark(std::uint32_t quantized_key) {
  const std::uint64_t cell = std::uint64_t{quantized_key} >> (32 - bucket_bits_ - MAP_EXTRA_BITS);
  map_[cell / 64] |= std::uint64_t{1} << (cell % 64);
}

void DirectionSet::finish() {
  if (entries_ == nullptr) return;
  // In order: three passes of a radix sort of 11 bits through a second list where there is
  // room for one, each entry read and written once a pass; else sorted in place.
  const std::size_t bytes = sizeof(std::uint32_t) * static_cast<std::size_t>(filled_ > 0 ? filled_ : 1);
  if (auto* const other = static_cast<std::uint32_t*>(memory_->take(bytes))) {
    std::uint32_t* from = entries_;
    std::uint32_t* to = other;
    for (int shift = 0; shift < 33; shift += 11) {
      int start[2049] = {};
      for (int k = 0; k < filled_; ++k) ++start[(from[k] >> shift & 2047) + 1];
      for (int d = 0; d < 2048; ++d) start[d + 1] += start[d];
      for (int k = 0; k < filled_; ++k) to[start[from[k] >> shift & 2047]++] = from[k];
      std::swap(from, to);
    }
    // After an odd number of passes the sorted list is the second one.
    std::memcpy(entries_, from, bytes);
    memory_->give(other);
  } else {
    std::sort(entries_, entries_ + filled_);
  }
  for (int slot = 0; slot <= SLOTS; ++slot)
    slot_start_[slot] = slot == SLOTS ? filled_
                                      : static_cast<int>(std::lower_bound(entries_, entries_ + filled_,
                                                                          static_cast<std::uint32_t>(slot) << KEY_BITS) -
                                                         entries_);
  ready_ = true;
}

bool DirectionSet::slot_near(int slot, double key, double reach) const {
  const std::uint32_t* const begin = entries_ + slot_start_[slot];
  const std::uint32_t* const end = entries_ + slot_start_[slot + 1];
  if (begin == end) return false;
  constexpr long long LAST = (1LL << KEY_BITS) - 1;
  const std::uint32_t base = static_cast<std::uint32_t>(slot) << KEY_BITS;
  // Cells c whose middle (c + 1/2) CELL lies in [from, to], and one more each side for the
  // roundings of from and to (CELL is a power of two: the divisions are exact).
  auto any = [&](double from, double to) {
    const long long c0 = std::max(0LL, static_cast<long long>(std::floor(from / CELL)) - 1);
    const long long c1 = std::min(LAST, static_cast<long long>(std::floor(to / CELL)) + 1);
    if (c0 > c1) return false;
    const std::uint32_t* at = std::lower_bound(begin, end, base | static_cast<std::uint32_t>(c0));
    return at != end && *at <= (base | static_cast<std::uint32_t>(c1));
  };
  const double from = key - reach, to = key + reach;
  if (any(std::max(from, 0.0), std::min(to, 2.0))) return true;
  // Around the circle: the keys near 2 lie near 0, and the other way round.
  if (from < 0 && any(from + 2, 2)) return true;
  return to > 2 && any(0, to - 2);
}

// Why the others are CROSS_NONE. Take a section with Q1y = Q2y = c (the vertical case is
// the same with x and y swapped), so fl(ey) = 0, and a segment at y = y' != c. For either
// end P, box_side of the point (search_filter.h) computes lo = hi = fl(fl(ex) t'), with
// t' = fl(y' - c) (the product of fl(ey) = 0 is exactly zero, the differences being
// finite, below), and mag <= t (A1 + A2 + E)(1 + 4u) + 2^-1071, where t = |t'|,
// E = |fl(ex)| and Ai = |fl(P.x - Qi.x)|, each at most R = line.reach (rounding is
// monotone). Its bound is then at most 8.01u t (2R + E) + 2^-1067, and
// |lo| >= E t (1 - u) - 2^-1075, so the point lies strictly on one side once
//     t (E (1 - 9.01u) - 16.02u R) > 2^-1066.
// With E >= 2^-47 R = 64u R the factor is at least E / 2, so t > 2^-1065 / E suffices,
// which holds when |y' - c| > 2^-1064 / E. Both ends of the segment share y', so both lie
// strictly on one side: CROSS_NONE by argument 1 of search.cpp, wherever the segment lies.
// The look-up takes d = fl(2^-1062 / E): where that quotient is normal, d is above
// 2^-1064 / E, and [fl(c - d), fl(c + d)] holds every double that near c (rounding is
// monotone); where it is not, 2^-1064 / E is below 2^-1075, and no double but c itself lies
// that near. Where that interval holds c alone (d below half a unit in the last place of
// c, as for any coordinate not itself tiny), only segments at c itself remain, and at
// c = 0 also where the least level not zero lies beyond d; any other interval is UNSURE.
//
// Why those at c touch. Such a segment and the section lie on one line y = c, so in every
// orientation value of classify_crossing one factor of each product is the exact
// difference c - c = 0: each value is zero, or NaN where the other difference overflows.
// Neither is a strict sign, so the class is not CROSS_NONE.
int DirectionSet::on_level(const AxisLine& line) const {
  if (!(line.extent >= 0x1p-47 * line.reach) || !(line.extent > 0)) return UNSURE;
  const double d = 0x1p-1062 / line.extent;
  const double c = line.at;
  const Levels& levels = level_[line.axis];
  if ((c - d == c && c + d == c) || (c == 0 && d < levels.least)) return levels.lowest(c);
  return UNSURE;
}

int DirectionSet::within(double key, double spread, double inverse_e) const {
  if (!ready_ || every_direction_ || !(key >= 0 && key <= 2)) return ANY;
  // The widest bound is the shortest class's (slot 0, present or not); each entry's own is
  // its class's.
  const double widest = key_reach(spread, inverse_length_[0] + inverse_e);
  if (!(widest < 1)) return ANY;
  // An entry holds the key's value rounded down to a cell of 2^-(KEY_BITS - 1): the key
  // lies within half a cell of the cell's middle, which is tested against its class's
  // bound widened by that half (and 2^-40 for the roundings of this test), one binary
  // search in each class.
  auto any = [&]() {
    for (int slot = 0; slot < SLOTS; ++slot) {
      if (slot_start_[slot] == slot_start_[slot + 1]) continue;
      if (slot_near(slot, key, key_reach(spread, inverse_length_[slot] + inverse_e) + (CELL / 2 + 0x1p-40))) return true;
    }
    return false;
  };
  const int shift = 32 - bucket_bits_;
  const double lo = key - widest - CELL, hi = key + widest + CELL;
  // A key that passes below lies within widest + CELL + 2^-40 of key, so inside
  // [lo - CELL, hi + CELL], and the cells of the map are taken as the buckets are
  // (quantized is monotone): none of them set, no key passes. The keys 0 and 1 of the
  // segments along an axis are marked too, and tested with the same room below.
  if (lo - CELL >= 0 && hi + CELL < 2) {
    const int cell_shift = shift - MAP_EXTRA_BITS;
    const std::uint64_t c0 = std::uint64_t{quantized(lo - CELL)} >> cell_shift;
    const std::uint64_t c1 = std::uint64_t{quantized(hi + CELL)} >> cell_shift;
    if (c1 - c0 < 64) {
      const std::uint64_t span = (std::uint64_t{2} << (c1 - c0)) - 1;  // c1 - c0 + 1 bits
      const std::uint64_t low = map_[c0 / 64] >> (c0 % 64);
      const std::uint64_t high = c0 % 64 == 0 ? 0 : map_[c0 / 64 + 1] << (64 - c0 % 64);
      if (((low | high) & span) == 0) return NONE;
    }
  }
  // The segments along an axis have the exact keys 0 and 1, which the bound may reach
  // (with the same room as the map's).
  int only = NONE;
  if (level_[HORIZONTAL].count > 0 && (lo - CELL <= 0 || hi + CELL >= 2)) only = HORIZONTAL;
  if (level_[VERTICAL].count > 0 && lo - CELL <= 1 && hi + CELL >= 1) {
    if (only != NONE) return ANY;
    only = VERTICAL;
  }
  return any() ? ANY : only;
}

SEARCH_BUILD_END
