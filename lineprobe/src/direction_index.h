#pragma once
// The polyline's segments ordered by length class and direction, to find at once the few
// segments that lie nearly parallel to a section line, wherever they are. The search needs
// them because pruning by distance is certified for every other segment only (search.cpp
// holds the argument); zero-length segments, which have no direction, are listed apart.

#include <cmath>
#include <cstdint>

class DirectionIndex {
 public:
  DirectionIndex(const double* xs, const double* ys, int n);
  ~DirectionIndex();
  DirectionIndex(const DirectionIndex&) = delete;
  DirectionIndex& operator=(const DirectionIndex&) = delete;

  // False when memory for the list of zero-length segments could not be had.
  bool ready() const { return ready_; }

  // A lower bound of the length of every segment that is not of zero length.
  double shortest() const { return std::ldexp(1.0, lowest_exponent_); }

  // Calls visit(l) for every zero-length segment l and for every segment whose direction
  // d (either sense) satisfies |sin angle(d, e)| <= spread * (1/L + 1/|e|), where L is a
  // lower bound of |d|, for the section direction e = (ex, ey), not zero. A segment may be
  // visited although it lies outside that bound (the bound is widened for rounding), never
  // left out when inside it. e_length_bound is at most |e|. Order of the visits: none.
  template <class Visit>
  void for_each_candidate(double ex, double ey, double e_length_bound, double spread, Visit visit);

 private:
  // An entry: class (5 bits) | direction key (28 bits) | segment index (31 bits). Only the
  // class and the key's upper 17 bits are sorted (two radix passes of 11 bits); a look-up
  // goes to the bucket of its class and upper key bits (up to 13, fewer for a short
  // polyline: the table stays small beside the entries, and each of its pages is one more
  // fault to take) through a table, finds the 17 bits by binary search inside it, and
  // filters the lower ones as it goes, so that a coarse step only costs a few more entries
  // read, never a segment more classified.
  //
  // The entries are sorted only when a look-up first meets a direction that some segment
  // has: a map of the directions present (1,024 steps per class) answers the others, which
  // on most alignments are all look-ups (a section crosses its road, it does not run along it).
  static constexpr int KEY_BITS = 28;
  static constexpr int FINE_BITS = 11;  // not sorted
  static constexpr int INDEX_BITS = 31;
  static constexpr int CLASS_BITS = 5;
  static constexpr int CLASSES = 1 << CLASS_BITS;
  static constexpr int SORTED_SHIFT = INDEX_BITS + FINE_BITS;
  static constexpr int CLASS_SHIFT = INDEX_BITS + KEY_BITS;
  static constexpr std::uint64_t INDEX_MASK = (std::uint64_t{1} << INDEX_BITS) - 1;
  static constexpr std::uint64_t KEY_MASK = (std::uint64_t{1} << KEY_BITS) - 1;
  static constexpr int MAX_BUCKET_KEY_BITS = 13;
  static constexpr int MAP_BITS = 10;
  static constexpr int MAP_WORDS = (1 << MAP_BITS) / 64;
  // key in [0, 2]; a key that rounded up to 2 joins the last step, next to the wrap.
  static std::uint64_t key_of(double key) {
    const std::uint64_t q = static_cast<std::uint64_t>(key * (1 << (KEY_BITS - 1)));
    return q < KEY_MASK ? q : KEY_MASK;
  }
  // The direction of (dx, dy) as a number in [0, 2) that grows with its angle in [0, pi),
  // either sense of the direction giving the same number.
  static double direction_key(double dx, double dy) {
    if (dy < 0 || (dy == 0 && dx < 0)) dx = -dx, dy = -dy;
    return 1 - dx / (std::fabs(dx) + dy);
  }
  // Segment l's entry, or 0 with false for a segment of zero length.
  bool entry_of(int l, std::uint64_t& entry) const;
  // Whether some segment of class cls has a key in [lo, hi], by the map (it may say yes
  // where none has, when one lies in the same step).
  bool present(int cls, std::uint64_t lo, std::uint64_t hi) const;
  bool sort_entries();
  template <class Visit>
  void visit_keys(int cls, std::uint64_t lo, std::uint64_t hi, Visit& visit);

  const double* xs_;
  const double* ys_;
  int segments_ = 0;
  int directed_ = 0;
  std::uint64_t* entries_ = nullptr;  // sorted, once asked for
  int* bucket_begin_ = nullptr;       // (CLASSES << bucket_key_bits_) + 1: each bucket's first entry
  int bucket_key_bits_ = 0;
  enum class Entries { not_sorted, sorted, no_memory } entries_state_ = Entries::not_sorted;
  int* zero_length_ = nullptr;
  int zero_count_ = 0;
  int lowest_exponent_ = 0;  // class c holds |d|inf in [2^(lowest+c), 2^(lowest+c+1)); the last, all above
  int class_count_[CLASSES] = {};
  std::uint64_t map_[CLASSES][MAP_WORDS] = {};  // bit: a segment's key in that step of its class
  bool ready_ = false;
};

template <class Visit>
void DirectionIndex::visit_keys(int cls, std::uint64_t lo, std::uint64_t hi, Visit& visit) {
  if (!present(cls, lo, hi)) return;
  if (entries_state_ == Entries::not_sorted) {
    entries_state_ = sort_entries() ? Entries::sorted : Entries::no_memory;
  }
  if (entries_state_ == Entries::no_memory) {
    // Without memory to sort them, the entries are made again one by one: the same visits.
    for (int l = 0; l < segments_; ++l) {
      std::uint64_t e;
      if (!entry_of(l, e) || static_cast<int>(e >> CLASS_SHIFT) != cls) continue;
      const std::uint64_t key = (e >> INDEX_BITS) & KEY_MASK;
      if (key >= lo && key <= hi) visit(l);
    }
    return;
  }
  const std::uint64_t c = static_cast<std::uint64_t>(cls) << CLASS_SHIFT;
  const std::uint64_t first = c | (lo << INDEX_BITS);
  const std::uint64_t last_step = (c | (hi << INDEX_BITS)) >> SORTED_SHIFT;
  // The first entry whose sorted bits reach those of first, inside first's bucket.
  const std::uint64_t bucket = first >> (CLASS_SHIFT - bucket_key_bits_);
  int a = bucket_begin_[bucket], b = bucket_begin_[bucket + 1];
  while (a < b) {
    const int mid = a + (b - a) / 2;
    if ((entries_[mid] >> SORTED_SHIFT) < (first >> SORTED_SHIFT)) a = mid + 1;
    else b = mid;
  }
  const int end = bucket_begin_[(cls + 1) << bucket_key_bits_];
  for (; a < end && (entries_[a] >> SORTED_SHIFT) <= last_step; ++a) {
    const std::uint64_t key = (entries_[a] >> INDEX_BITS) & KEY_MASK;
    if (key >= lo && key <= hi) visit(static_cast<int>(entries_[a] & INDEX_MASK));
  }
}

template <class Visit>
void DirectionIndex::for_each_candidate(double ex, double ey, double e_length_bound, double spread,
                                        Visit visit) {
  for (int k = 0; k < zero_count_; ++k) visit(zero_length_[k]);
  // The key grows with the angle at a rate between 1/2 and 1 (its derivative is
  // 1 / (|cos| + sin)^2), so the keys of the directions within alpha of e's lie within
  // alpha of e's key, around the circle [0, 2).
  const double key = direction_key(ex, ey);
  constexpr double pi = 3.14159265358979323846;
  constexpr std::uint64_t all = KEY_MASK;
  for (int cls = 0; cls < CLASSES; ++cls) {
    if (class_count_[cls] == 0) continue;
    const double s = spread * (std::ldexp(1.0, -(lowest_exponent_ + cls)) + 1 / e_length_bound);
    // asin(s) <= s * pi / 2; twice that, and 1e-8 for the rounding of the directions and
    // of the keys, each near 1e-15.
    const double alpha = pi * s + 1e-8;
    if (!(alpha < 1)) {  // also for NaN
      visit_keys(cls, 0, all, visit);
      continue;
    }
    const double lo = key - alpha, hi = key + alpha;
    if (lo < 0) {
      visit_keys(cls, key_of(lo + 2), all, visit);
      visit_keys(cls, 0, key_of(hi), visit);
    } else if (hi >= 2) {
      visit_keys(cls, key_of(lo), all, visit);
      visit_keys(cls, 0, key_of(hi - 2), visit);
    } else {
      visit_keys(cls, key_of(lo), key_of(hi), visit);
    }
  }
}
