#pragma once
// The polyline's segments ordered by length class and direction, to find at once the few
// segments that lie nearly parallel to a section line, wherever they are. The search needs
// them because pruning by distance is certified for every other segment only (search.cpp
// holds the argument); zero-length segments, which have no direction, are listed apart.
// Boxes over runs of consecutive entries of both lists let a look-up skip, by place, the
// entries that a section's line cannot touch: a look-up costs what its line meets among
// the segments of its directions, not how many they are.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "search_filter.h"
#include "search_build.h"

SEARCH_BUILD_BEGIN

// The direction of (dx, dy), not zero, as a number in [0, 2) that grows with its angle in
// [0, pi), either sense of the direction giving the same number. It grows at a rate between
// 1/2 and 1 (its derivative is 1 / (|cos| + sin)^2), so directions within alpha of each
// other have keys within alpha around the circle [0, 2).
inline double direction_key(double dx, double dy) {
  // Turned without a branch: which way a segment or section runs is a coin toss, which a
  // branch would guess wrong half the time.
  const bool turn = (dy < 0) | ((dy == 0) & (dx < 0));
  dx = turn ? -dx : dx;
  dy = turn ? -dy : dy;
  return 1 - dx / (std::fabs(dx) + dy);
}

// The binary exponent of m > 0, from its bits where it is normal (ilogb is a call).
inline int exponent_of(double m) {
  std::uint64_t bits;
  std::memcpy(&bits, &m, sizeof bits);
  const int field = static_cast<int>((bits >> 52) & 0x7FF);
  return field != 0 ? field - 1023 : std::ilogb(m);
}

// The bound on the key distance of the directions that argument 2 of search.cpp leaves as
// candidates: |sin angle| <= spread * (1/L + 1/E) with L, E lower bounds of the two
// lengths. asin(s) <= s * pi / 2; twice that, and 2^-40 for the rounding of the directions
// and of the keys: fl(dx), fl(dy) turn a direction by at most u, and direction_key's three
// roundings move a key by at most a few units of 2^-52, some 1e-15 in all (a quantized key
// is looked up by the cells that the bound's ends fall in, which needs no room of its own).
// At least 1 (every direction) when it overflows.
inline double key_reach(double spread, double inverse_lengths) {
  const double alpha = 3.14159265358979323846 * (spread * inverse_lengths) + 0x1p-40;
  return alpha < 1 ? alpha : 1;  // also for NaN
}

// Boxes over a list of segments taken in list order: level 0 boxes GROUP entries each,
// every level above GROUP boxes of the one below, up to one. Each box: its sides and the
// lowest segment index below it, in arrays of their own, so that the children of a box
// are tested against a line two at a time.
class RunBoxes {
 public:
  static constexpr int GROUP = 8;
  RunBoxes() = default;
  ~RunBoxes();
  RunBoxes(const RunBoxes&) = delete;
  RunBoxes& operator=(const RunBoxes&) = delete;

  // segment(i) is the segment of entry i, for i < count. False without memory: then walk
  // skips nothing.
  template <class Segment>
  bool build(const double* xs, const double* ys, int count, Segment segment);

  // Calls leaf(i0, i1) for runs of entries inside [a, b) that cover every entry there
  // whose boxes meet the query's line below its best index (every entry without a query),
  // in list order. The best index is read again before each box, so that it may fall as
  // leaf finds answers.
  template <class Leaf>
  void walk(int a, int b, const LineQuery* query, Leaf& leaf) const;

 private:
  static constexpr int MAX_LEVELS = 12;  // 8^11 entries and more
  template <class Leaf>
  void walk_node(int level, int node, int a, int b, const LineLanes& line, const int& best, Leaf& leaf) const;
  // Bit k: box first + k (of count, at most 32) meets the line.
  unsigned meeting(int first, int count, const LineLanes& line) const;

  double* x0_ = nullptr;  // one block with the other arrays
  double* y0_ = nullptr;
  double* x1_ = nullptr;
  double* y1_ = nullptr;
  int* first_segment_ = nullptr;
  int levels_ = 0;
  int level_begin_[MAX_LEVELS] = {};
  long long span_[MAX_LEVELS] = {};  // entries below a box of each level
  int count_ = 0;
};

template <class Segment>
bool RunBoxes::build(const double* xs, const double* ys, int count, Segment segment) {
  count_ = count;
  if (count <= 0) return true;
  long long total = 0;
  int sizes[MAX_LEVELS];
  levels_ = 0;
  for (long long size = count; levels_ < MAX_LEVELS;) {
    size = (size + GROUP - 1) / GROUP;
    sizes[levels_] = static_cast<int>(size);
    span_[levels_] = levels_ == 0 ? GROUP : span_[levels_ - 1] * GROUP;
    level_begin_[levels_++] = static_cast<int>(total);
    total += size;
    if (size == 1) break;
  }
  const std::size_t boxes = static_cast<std::size_t>(total);
  void* block = std::malloc((4 * sizeof(double) + sizeof(int)) * boxes);
  if (block == nullptr) return false;
  x0_ = static_cast<double*>(block);
  y0_ = x0_ + boxes;
  x1_ = y0_ + boxes;
  y1_ = x1_ + boxes;
  first_segment_ = reinterpret_cast<int*>(y1_ + boxes);
  for (int g = 0; g < sizes[0]; ++g) {
    double bx0 = INFINITY, by0 = INFINITY, bx1 = -INFINITY, by1 = -INFINITY;
    int first = INT32_MAX;
    const int end = g * GROUP + GROUP < count ? g * GROUP + GROUP : count;
    for (int i = g * GROUP; i < end; ++i) {
      const int l = segment(i);
      bx0 = std::min(bx0, std::min(xs[l], xs[l + 1]));
      bx1 = std::max(bx1, std::max(xs[l], xs[l + 1]));
      by0 = std::min(by0, std::min(ys[l], ys[l + 1]));
      by1 = std::max(by1, std::max(ys[l], ys[l + 1]));
      first = l < first ? l : first;
    }
    x0_[g] = bx0, y0_[g] = by0, x1_[g] = bx1, y1_[g] = by1, first_segment_[g] = first;
  }
  for (int k = 1; k < levels_; ++k) {
    for (int g = 0; g < sizes[k]; ++g) {
      double bx0 = INFINITY, by0 = INFINITY, bx1 = -INFINITY, by1 = -INFINITY;
      int first = INT32_MAX;
      const int end = g * GROUP + GROUP < sizes[k - 1] ? g * GROUP + GROUP : sizes[k - 1];
      for (int c = level_begin_[k - 1] + g * GROUP; c < level_begin_[k - 1] + end; ++c) {
        bx0 = std::min(bx0, x0_[c]);
        bx1 = std::max(bx1, x1_[c]);
        by0 = std::min(by0, y0_[c]);
        by1 = std::max(by1, y1_[c]);
        first = first_segment_[c] < first ? first_segment_[c] : first;
      }
      const int b = level_begin_[k] + g;
      x0_[b] = bx0, y0_[b] = by0, x1_[b] = bx1, y1_[b] = by1, first_segment_[b] = first;
    }
  }
  return true;
}

inline unsigned RunBoxes::meeting(int first, int count, const LineLanes& line) const {
  return line.meets_boxes(x0_, y0_, x1_, y1_, first, count);
}

// The node's own box has passed. Its children are tested together, and only those that
// meet the line are walked, each if it still holds a segment below best.
template <class Leaf>
void RunBoxes::walk_node(int level, int node, int a, int b, const LineLanes& line, const int& best,
                         Leaf& leaf) const {
  if (level == 0) {
    const int i0 = node * GROUP, i1 = i0 + GROUP;
    leaf(i0 > a ? i0 : a, i1 < b ? i1 : b);
    return;
  }
  // Child c holds the entries [c * span, (c + 1) * span); those of [a, b) are all there is.
  const long long span = span_[level - 1];
  const int base = level_begin_[level - 1];
  int c0 = node * GROUP, c1 = c0 + GROUP;
  if (c0 * span < a) c0 = static_cast<int>(a / span);
  if (c1 * span > b) c1 = static_cast<int>((b - 1) / span) + 1;
  for (unsigned meets = meeting(base + c0, c1 - c0, line); meets != 0; meets &= meets - 1) {
    const int c = c0 + std::countr_zero(meets);
    if (first_segment_[base + c] < best) walk_node(level - 1, c, a, b, line, best, leaf);
  }
}

template <class Leaf>
void RunBoxes::walk(int a, int b, const LineQuery* query, Leaf& leaf) const {
  if (b > count_) b = count_;
  if (a >= b) return;
  if (query == nullptr || x0_ == nullptr) {
    leaf(a, b);
    return;
  }
  // From the smallest box that covers the whole range: a narrow look-up reads a box or two.
  int level = 0;
  while (level + 1 < levels_ && a / span_[level] != (b - 1) / span_[level]) ++level;
  const int node = static_cast<int>(a / span_[level]);
  const int i = level_begin_[level] + node;
  if (first_segment_[i] < *query->best && meets_line(query->f, query->wide_bound, x0_[i], y0_[i], x1_[i], y1_[i]))
    walk_node(level, node, a, b, LineLanes(query->f, query->wide_bound), *query->best, leaf);
}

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

  // Calls visit(l) for the first zero-length segment l of every run of them (the others
  // touch a section exactly when it does) and for every segment whose direction
  // d (either sense) satisfies |sin angle(d, e)| <= spread * (1/L + 1/|e|), where L is a
  // lower bound of |d|, for the section direction e = (ex, ey), not zero. A segment may be
  // visited although it lies outside that bound (the bound is widened for rounding), never
  // left out when inside it. e_length_bound is at most |e|. Order of the visits: none.
  template <class Visit>
  void for_each_candidate(double ex, double ey, double e_length_bound, double spread, Visit visit) {
    for_each_candidate(ex, ey, e_length_bound, spread, nullptr, visit);
  }
  // The same, leaving out segments in every run whose box the query's line does not meet
  // or whose lowest index is no better than its best: the caller answers for them (a box
  // wholly on one side of the section's line, or after an answer found).
  template <class Visit>
  void for_each_candidate(double ex, double ey, double e_length_bound, double spread, const LineQuery* query,
                          Visit visit);
  // The zero-length segments alone, as above; with a query, only those whose point
  // the bound does not place strictly on one side of its line (LineLanes::sides).
  template <class Visit>
  void for_each_zero_length(const LineQuery* query, Visit visit) {
    if (zero_count_ == 0) return;
    const LineLanes line(query != nullptr ? query->f : SectionFrame{}, query != nullptr ? query->wide_bound : 0);
    auto zero_leaf = [&](int i0, int i1) {
      if (query == nullptr) {
        for (int i = i0; i < i1; ++i) visit(zero_length_[i]);
        return;
      }
      for (int i = i0; i < i1; i += 32) {
        const int count = i1 - i < 32 ? i1 - i : 32;
        unsigned left, right;
        line.sides(zero_x_ + i, zero_y_ + i, count, left, right);
        unsigned near = ~(left | right) & (count < 32 ? (1u << count) - 1 : ~0u);
        for (; near != 0; near &= near - 1) visit(zero_length_[i + std::countr_zero(near)]);
      }
    };
    zero_boxes_.walk(0, zero_count_, query, zero_leaf);
  }

 private:
  // An entry: class (5 bits) | direction key (28 bits) | segment index (31 bits). The
  // entries are put in order of their class and the key's upper step_bits_ (a step of the
  // direction), in vertex order inside a step, by one stable counting pass: segments of one
  // direction keep to their place along the polyline, so that boxes over runs of entries
  // stay small. A look-up reads the steps that its bound meets and filters the key's
  // lower bits as it goes. Steps are finer the more entries there are, about four
  // entries to a step where one class holds them all, so that the table of steps stays
  // at most a quarter of the entries' count and a step holds few beyond the bound's.
  //
  // The entries are ordered only when a look-up first meets a direction that some segment
  // has: a map of the directions present (one bit a step) answers the others, which on
  // most alignments are all look-ups (a section crosses its road, it does not run along it).
  static constexpr int KEY_BITS = 28;
  static constexpr int INDEX_BITS = 31;
  static constexpr int CLASS_BITS = 5;
  static constexpr int CLASSES = 1 << CLASS_BITS;
  static constexpr int CLASS_SHIFT = INDEX_BITS + KEY_BITS;
  static constexpr std::uint64_t INDEX_MASK = (std::uint64_t{1} << INDEX_BITS) - 1;
  static constexpr std::uint64_t KEY_MASK = (std::uint64_t{1} << KEY_BITS) - 1;
  static constexpr int MAP_BITS = 14;
  static constexpr int MAP_WORDS = (1 << MAP_BITS) / 64;
  // key in [0, 2]; a key that rounded up to 2 joins the last step, next to the wrap.
  static std::uint64_t key_of(double key) {
    const std::uint64_t q = static_cast<std::uint64_t>(key * (1 << (KEY_BITS - 1)));
    return q < KEY_MASK ? q : KEY_MASK;
  }
  // Segment l's entry, or 0 with false for a segment of zero length.
  bool entry_of(int l, std::uint64_t& entry) const;
  // Whether some segment of class cls has a key in [lo, hi], by the map (it may say yes
  // where none has, when one lies in the same step).
  bool present(int cls, std::uint64_t lo, std::uint64_t hi) const;
  bool order_entries();
  template <class Visit>
  void visit_keys(int cls, std::uint64_t lo, std::uint64_t hi, const LineQuery* query, Visit& visit);

  const double* xs_;
  const double* ys_;
  int segments_ = 0;
  int directed_ = 0;
  std::uint64_t* entries_ = nullptr;  // ordered, once asked for
  int* step_begin_ = nullptr;         // (slots << step_bits_) + 1: each step's first entry
  int step_bits_ = 10;  // the fewest: 1024 steps a class, grown with the entries
  int slot_[CLASSES] = {};            // a class's place among the classes present
  int step_of(std::uint64_t entry) const {
    const int cls = static_cast<int>(entry >> CLASS_SHIFT);
    return (slot_[cls] << step_bits_) + static_cast<int>(((entry >> INDEX_BITS) & KEY_MASK) >> (KEY_BITS - step_bits_));
  }
  enum class Entries { not_sorted, sorted, no_memory } entries_state_ = Entries::not_sorted;
  RunBoxes entry_boxes_;  // over the sorted entries
  int* zero_length_ = nullptr;  // one block with their points' coordinates
  double* zero_x_ = nullptr;
  double* zero_y_ = nullptr;
  RunBoxes zero_boxes_;   // over zero_length_, in vertex order
  int zero_count_ = 0;
  // Class c holds |d|inf in [2^(lowest + c*CLASS_SPAN), 2^(lowest + (c+1)*CLASS_SPAN)); the
  // last, all above. A class spans several binary orders: a look-up asks each class once,
  // and the bound of a class, from its shortest, is at most 2^CLASS_SPAN times a segment's own.
  static constexpr int CLASS_SPAN = 3;
  int lowest_exponent_ = 0;
  int class_count_[CLASSES] = {};
  double inverse_class_length_[CLASSES] = {};  // 1 / the shortest of each class
  std::uint64_t map_[CLASSES][MAP_WORDS] = {};  // bit: a segment's key in that step of its class
  bool ready_ = false;
};

template <class Visit>
void DirectionIndex::visit_keys(int cls, std::uint64_t lo, std::uint64_t hi, const LineQuery* query, Visit& visit) {
  if (!present(cls, lo, hi)) return;
  if (entries_state_ == Entries::not_sorted) {
    entries_state_ = order_entries() ? Entries::sorted : Entries::no_memory;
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
  const int first_step = (slot_[cls] << step_bits_) + static_cast<int>(lo >> (KEY_BITS - step_bits_));
  const int last_step = (slot_[cls] << step_bits_) + static_cast<int>(hi >> (KEY_BITS - step_bits_));
  const int a = step_begin_[first_step], e = step_begin_[last_step + 1];
  auto leaf = [&](int i0, int i1) {
    for (int i = i0; i < i1; ++i) {
      const std::uint64_t key = (entries_[i] >> INDEX_BITS) & KEY_MASK;
      if (key >= lo && key <= hi) visit(static_cast<int>(entries_[i] & INDEX_MASK));
    }
  };
  // A few entries are filtered by their keys at once: cheaper than testing their boxes.
  if (e - a <= 4 * RunBoxes::GROUP) leaf(a, e);
  else entry_boxes_.walk(a, e, query, leaf);
}

template <class Visit>
void DirectionIndex::for_each_candidate(double ex, double ey, double e_length_bound, double spread,
                                        const LineQuery* query, Visit visit) {
  for_each_zero_length(query, visit);
  const double key = direction_key(ex, ey);
  constexpr std::uint64_t all = KEY_MASK;
  for (int cls = 0; cls < CLASSES; ++cls) {
    if (class_count_[cls] == 0) continue;
    const double alpha = key_reach(spread, inverse_class_length_[cls] + 1 / e_length_bound);
    if (!(alpha < 1)) {
      visit_keys(cls, 0, all, query, visit);
      continue;
    }
    const double lo = key - alpha, hi = key + alpha;
    if (lo < 0) {
      visit_keys(cls, key_of(lo + 2), all, query, visit);
      visit_keys(cls, 0, key_of(hi), query, visit);
    } else if (hi >= 2) {
      visit_keys(cls, key_of(lo), all, query, visit);
      visit_keys(cls, 0, key_of(hi - 2), query, visit);
    } else {
      visit_keys(cls, key_of(lo), key_of(hi), query, visit);
    }
  }
}

SEARCH_BUILD_END
