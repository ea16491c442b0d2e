#pragma once
// Every segment's direction at once, by length class: a question asked once per section,
// whether any segment at all may lie within the direction bound of argument 2 (search.cpp)
// for boxes some distance away. On most alignments none does, and then no far box needs a
// look of its own. The keys are kept exactly enough for that bound (32 bits of a key in
// [0, 2]) in buckets of about two, so that the answer is seldom a yes for nothing.

#include <cstddef>
#include <cstdint>

#include "search_memory.h"
#include "search_build.h"

SEARCH_BUILD_BEGIN

class DirectionSet {
 public:
  DirectionSet() = default;
  ~DirectionSet();
  DirectionSet(const DirectionSet&) = delete;
  DirectionSet& operator=(const DirectionSet&) = delete;

  // The directions of the n - 1 segments of the polyline. Without memory it is never ready.
  void build(const double* xs, const double* ys, int n, SearchMemory& memory);
  // The most memory that takes from its SearchMemory at once.
  static std::size_t memory_for(int segments);
  bool ready() const { return ready_; }

  // Whether some segment, of length at least L for its class, may have a direction key
  // within key_reach(spread, 1/L + inverse_e) of key, around the circle [0, 2): the look-up
  // of DirectionIndex::for_each_candidate, asked for any segment at all. Never a no for a
  // segment inside that bound; a yes also when not ready or when a bound is wide.
  bool any_within(double key, double spread, double inverse_e) const;

 private:
  // Filled by start with how many segments are not of zero length and the smallest binary
  // exponent of their larger sides, add for each of them (key from direction_key, m the
  // larger of |dx| and |dy|), and finish.
  bool start(int directed, int lowest_exponent, SearchMemory& memory);
  void add(double key, double m);
  void finish();

  static constexpr int CLASS_SPAN = 3;        // binary orders of length a class
  static constexpr int EXPONENT_BIAS = 1077;  // the smallest exponent (-1074) lands in class 1

  // A key in [0, 2] as 32 bits; a key that rounded up to 2 joins the last value.
  static std::uint32_t quantized(double key) {
    const double q = key * 0x1p31;
    return q < 0x1p32 - 1 ? static_cast<std::uint32_t>(q) : ~std::uint32_t{0};
  }
  SearchMemory* memory_ = nullptr;
  int directed_ = 0;
  int filled_ = 0;
  int lowest_class_ = 0;

  // All keys in one list, by buckets of their upper bits, about two to a bucket: a
  // look-up reads a bucket or two whatever the classes (one place in memory, not one a
  // class). An entry holds KEY_BITS of its key above its class among those present.
  static constexpr int SLOT_BITS = 5;
  static constexpr int SLOTS = 1 << SLOT_BITS;  // the last also holds every longer class
  static constexpr int KEY_BITS = 32 - SLOT_BITS;
  double inverse_length_[SLOTS] = {};  // 1 / the shortest a segment of the slot can be
  int bucket_bits_ = 0;
  int* bucket_start_ = nullptr;  // (1 << bucket_bits_) + 1 starts; while filling, counts
  std::uint32_t* entries_ = nullptr;
  // A bit for each of 2^MAP_EXTRA_BITS times as many cells of the upper key bits as there
  // are buckets, set where some key lies: most look-ups find their few cells empty and end
  // there, without reading a bucket.
  static constexpr int MAP_EXTRA_BITS = 5;
  static std::size_t map_words(int bucket_bits);
  std::uint64_t* map_ = nullptr;
  bool every_direction_ = false;  // a direction overflowed: its key is NaN
  bool ready_ = false;
};

SEARCH_BUILD_END
