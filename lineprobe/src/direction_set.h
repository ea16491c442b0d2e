#pragma once
// Every segment's direction at once, by length class: a question asked once per section,
// whether any segment at all may lie within the direction bound of argument 2 (search.cpp)
// for boxes some distance away. On most alignments none does, and then no far box needs a
// look of its own. The keys are kept exactly enough for that bound (27 bits of a key in
// [0, 2]) in one list ordered by length class and key: a look-up is a binary search in
// each class present, O(log N) however many keys lie near one another (a densified
// tangent puts thousands within a cell), and a map of the cells where keys lie ends most
// look-ups before that.
//
// Segments exactly along an axis are kept apart, by the coordinate they keep: outlines
// traced from a raster and drawings made square have many, and a section perpendicular
// to one of them is exactly parallel to all the others. Against a section exactly along
// the same axis, the side test places all of them but those on or next to its own line
// (on_level).

#include <cmath>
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
  // of DirectionIndex::for_each_candidate, asked for any segment at all. NONE only when no
  // segment lies inside that bound; HORIZONTAL or VERTICAL when only segments along that
  // axis may (see on_level), ANY otherwise, also when not ready or when a bound is wide.
  static constexpr int HORIZONTAL = 0, VERTICAL = 1, NONE = 2, ANY = 3;
  int within(double key, double spread, double inverse_e) const;
  bool any_within(double key, double spread, double inverse_e) const { return within(key, spread, inverse_e) != NONE; }

  // A section exactly along an axis (its ends share y, or x): its line's coordinate there,
  // its extent along the other axis (|fl(ex)|, or |fl(ey)|), and r_all of argument 4,
  // at least |fl(P - Q)| summed over both axes for every vertex P and end Q.
  struct AxisLine {
    int axis;  // HORIZONTAL or VERTICAL
    double at;
    double extent;
    double reach;
  };
  // The segments along the line's axis against the line: NO_LEVEL when the side test of
  // search_filter.h places every one of them strictly on one side of the line, wherever it
  // lies; the lowest index among them when every one but those lying on the line itself is
  // so placed (those touch it, whatever their distance); UNSURE when some may lie near the
  // line without lying on it.
  static constexpr int NO_LEVEL = -1, UNSURE = -2;
  int on_level(const AxisLine& line) const;
  // Asks the memory for the slot where on_level will look for c first: the sets of a large
  // drawing seldom sit in the cache, and the look at the directions comes between.
  void prefetch_level(int axis, double c) const { level_[axis].prefetch(c); }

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

  // All keys in one list, in order of their class (slot) and then their key: an entry is
  // its slot above KEY_BITS of its key (the key's cell), so that the order of the entries
  // as numbers is that order.
  static constexpr int SLOT_BITS = 5;
  static constexpr double CELL = 0x1p-26;  // a key's value as an entry holds it: 2^-(KEY_BITS - 1)
  static constexpr int SLOTS = 1 << SLOT_BITS;  // the last also holds every longer class
  static constexpr int KEY_BITS = 32 - SLOT_BITS;
  static_assert(KEY_BITS - 1 == 26, "a cell is 2^-26 of a key");
  double inverse_length_[SLOTS] = {};  // 1 / the shortest a segment of the slot can be
  int bucket_bits_ = 0;                // the map's cells: 2^(bucket_bits_ + MAP_EXTRA_BITS)
  int slot_start_[SLOTS + 1] = {};
  std::uint32_t* entries_ = nullptr;
  // Whether a slot holds an entry whose cell's middle lies within reach of key, around
  // the circle (it may say yes for a cell next to those).
  bool slot_near(int slot, double key, double reach) const;
  // A bit for each of 2^MAP_EXTRA_BITS times as many cells of the upper key bits as there
  // are buckets, set where some key lies: most look-ups find their few cells empty and end
  // there, without reading a bucket.
  static constexpr int MAP_EXTRA_BITS = 5;
  static std::size_t map_words(int bucket_bits);
  std::uint64_t* map_ = nullptr;
  // The y of every horizontal segment (key 0) and the x of every vertical one (key 1), each
  // with the lowest index of a segment there, in a hash table of their own (open
  // addressing, a power of two of slots, at most half full; -0 taken as +0), with the least
  // magnitude of those not zero. A sorted list would cost more to make than the look-ups it
  // answers.
  struct Level {
    std::uint64_t bits;
    int lowest;
  };
  struct Levels {
    Level* slots = nullptr;
    int shift = 64;  // 64 - log2(slots)
    int count = 0;
    double least = INFINITY;
    // The lowest index at level v, NO_LEVEL for none.
    int lowest(double v) const;
    // Inserted in order of index, so that the first stays the lowest.
    void insert(double v, int index);
    void prefetch(double v) const {
      if (slots != nullptr) __builtin_prefetch(slots + first_slot(v));
    }
    std::uint64_t first_slot(double v) const;
  };
  Levels level_[2];
  static std::size_t level_slots(int count);
  void mark(std::uint32_t quantized_key);
  bool every_direction_ = false;  // a direction overflowed: its key is NaN
  bool ready_ = false;
};

SEARCH_BUILD_END
