#pragma once
// Boxes over the polyline, packed by place: leaves over runs of consecutive segments, and
// above them nodes that group leaves lying near each other (sort-tile-recursive packing),
// so that a query near one spot meets few boxes however often the alignment folds back.

#include <bit>
#include <cstddef>
#include <cstdint>

#include <emmintrin.h>
#if defined(__AVX2__)
#include <immintrin.h>
#endif

#include "search_memory.h"
#include "search_build.h"

SEARCH_BUILD_BEGIN

struct BoxNode {
  double x0, y0, x1, y1;  // the box of every vertex below the node
  int begin, end;         // a leaf: segments [begin, end); else its children, nodes [begin, end)
  int first_segment;      // the lowest segment index below the node
  bool leaf;
  bool zero_length;       // some segment below is of zero length
};

// What a node's segments that are not of zero length say about their directions, apart
// from the boxes that most look-ups read alone. Their direction keys (direction_index.h)
// lie in [k0, k1], and the same keys plus 1 (modulo 2) in [h0, h1]: two views of the
// circle, so that directions around the wrap still make a short range in one. Empty
// ranges (k0 > k1) when there is no such segment.
// Beside the ranges, a map of the keys: bit b set when some key lies in [b, b + 1) / 128.
// A range over a winding coastline's few segments covers most directions; the map still
// tells that none lies within a far box's narrow bound.
struct BoxDirections {
  double k0, k1, h0, h1;
  double inverse_shortest;  // at least 1 / (the larger of |dx| and |dy|) of each such segment
  std::uint64_t steps[4];
};

class BoxTree {
 public:
  // Segments per leaf: a visited leaf is cheap, and the tree stays a small part of the
  // vertex arrays (about 3 bytes a vertex).
  static constexpr int LEAF_SEGMENTS = 16;
  static constexpr int FANOUT = 8;
  static constexpr int SIDE_PADDING = 4;  // lanes read up to three values past a node's children

  BoxTree(const double* xs, const double* ys, int n, SearchMemory& memory = SearchMemory::heap());
  // About the most memory a tree over n vertices takes from its SearchMemory at once, with
  // an int a node for a walk's list of waiting boxes.
  static std::size_t memory_for(int n);
  ~BoxTree();
  BoxTree(const BoxTree&) = delete;
  BoxTree& operator=(const BoxTree&) = delete;

  // False when memory for the tree could not be had (or there is no segment).
  bool ready() const { return sides_ != nullptr; }
  const BoxNode& node(int i) const { return nodes_[i]; }
  int root() const { return root_; }
  int size() const { return root_ + 1; }  // nodes, the root last
  // The box of all vertices.
  const BoxNode& bounds() const { return nodes_[root_]; }
  const BoxDirections& directions(int i) const { return directions_[i]; }
  // The largest side of any leaf's box, as computed (far_spread's margin covers its
  // rounding).
  double leaf_extent() const { return leaf_extent_; }
  // The mean of the leaves' larger sides.
  double leaf_side() const { return leaf_side_; }

  // The nodes' x0, y0, x1 or y1 (side 0 to 3), indexed by node.
  const double* sides(int side) const { return sides_ + static_cast<std::ptrdiff_t>(side) * stride_; }

  // Bit k set when the computed gap of node first + k, for k < count (at most 32), to the
  // box [x0, x1] x [y0, y1] is below g (near_boxes on the nodes' sides).
  unsigned near_nodes(int first, int count, double x0, double y0, double x1, double y1, double g) const {
    return near_boxes(sides(0) + first, sides(1) + first, sides(2) + first, sides(3) + first, count, x0, y0, x1, y1, g);
  }

  // Bit k set when the computed gap of box k of arrays of their sides, for k < count (at
  // most 32), to the box [x0, x1] x [y0, y1] is below g: the test of each box alone, made
  // four or two boxes at a time (the same differences and comparisons, so the same bits).
  // The arrays are read up to three values past count.
  static unsigned near_boxes(const double* bx0, const double* by0, const double* bx1, const double* by1, int count,
                             double x0, double y0, double x1, double y1, double g) {
    unsigned bits = 0;
    int k = 0;
#if defined(__AVX2__)
    const __m256d gx = _mm256_set1_pd(g), ax0 = _mm256_set1_pd(x0), ay0 = _mm256_set1_pd(y0);
    const __m256d ax1 = _mm256_set1_pd(x1), ay1 = _mm256_set1_pd(y1);
    for (; k < count; k += 4) {
      const __m256d a = _mm256_cmp_pd(_mm256_sub_pd(_mm256_loadu_pd(bx0 + k), ax1), gx, _CMP_LT_OQ);
      const __m256d b = _mm256_cmp_pd(_mm256_sub_pd(ax0, _mm256_loadu_pd(bx1 + k)), gx, _CMP_LT_OQ);
      const __m256d c = _mm256_cmp_pd(_mm256_sub_pd(_mm256_loadu_pd(by0 + k), ay1), gx, _CMP_LT_OQ);
      const __m256d d = _mm256_cmp_pd(_mm256_sub_pd(ay0, _mm256_loadu_pd(by1 + k)), gx, _CMP_LT_OQ);
      bits |= static_cast<unsigned>(_mm256_movemask_pd(_mm256_and_pd(_mm256_and_pd(a, b), _mm256_and_pd(c, d)))) << k;
    }
#else
    const __m128d gx = _mm_set1_pd(g), ax0 = _mm_set1_pd(x0), ay0 = _mm_set1_pd(y0);
    const __m128d ax1 = _mm_set1_pd(x1), ay1 = _mm_set1_pd(y1);
    for (; k < count; k += 2) {
      const __m128d a = _mm_cmplt_pd(_mm_sub_pd(_mm_loadu_pd(bx0 + k), ax1), gx);
      const __m128d b = _mm_cmplt_pd(_mm_sub_pd(ax0, _mm_loadu_pd(bx1 + k)), gx);
      const __m128d c = _mm_cmplt_pd(_mm_sub_pd(_mm_loadu_pd(by0 + k), ay1), gx);
      const __m128d d = _mm_cmplt_pd(_mm_sub_pd(ay0, _mm_loadu_pd(by1 + k)), gx);
      bits |= static_cast<unsigned>(_mm_movemask_pd(_mm_and_pd(_mm_and_pd(a, b), _mm_and_pd(c, d)))) << k;
    }
#endif
    return count < 32 ? bits & ((1u << count) - 1) : bits;
  }

  // Whether some segment below node i not of zero length may have a direction key within
  // reach of key, around the circle [0, 2).
  bool may_have_key(int i, double key, double reach) const {
    const BoxDirections& d = directions_[i];
    const double turned = key < 1 ? key + 1 : key - 1;
    if (!near_range(d.k0, d.k1, key, reach) || !near_range(d.h0, d.h1, turned, reach)) return false;
    // The map, for a bound of a few steps at most (wider bounds meet most maps anyway).
    // Its steps are taken from the same rounded keys, and reach already holds a margin far
    // above the rounding of key - reach and key + reach.
    if (!(reach < 0x1p-5) || !(key >= 0 && key <= 2)) return true;
    const double lo = key - reach, hi = key + reach;
    if (lo < 0) return any_step(d, step_of(lo + 2), STEPS - 1) || any_step(d, 0, step_of(hi));
    if (hi >= 2) return any_step(d, step_of(lo), STEPS - 1) || any_step(d, 0, step_of(hi - 2));
    return any_step(d, step_of(lo), step_of(hi));
  }

  // The step of a key in [0, 2]: a key that rounded up to 2 joins the last. (A key from
  // an overflowed direction is NaN: its segment marks every step instead.)
  static int step_of(double key) {
    const int s = static_cast<int>(key * (STEPS / 2));
    return s < STEPS - 1 ? s : STEPS - 1;
  }
  static constexpr int STEPS = 256;

 private:
  static bool any_step(const BoxDirections& d, int from, int to) {
    for (int w = from / 64; w <= to / 64; ++w) {
      std::uint64_t bits = d.steps[w];
      if (w == from / 64) bits &= ~std::uint64_t{0} << (from % 64);
      if (w == to / 64 && to % 64 != 63) bits &= (std::uint64_t{1} << (to % 64 + 1)) - 1;
      if (bits != 0) return true;
    }
    return false;
  }

  static bool near_range(double lo, double hi, double key, double reach) {
    if (lo > hi) return false;
    if (key >= lo && key <= hi) return true;
    double below = lo - key, above = key - hi;  // the way round to the range, each side
    if (below < 0) below += 2;
    if (above < 0) above += 2;
    return below <= reach || above <= reach;
  }

  SearchMemory& memory_;
  BoxNode* nodes_ = nullptr;
  BoxDirections* directions_ = nullptr;
  // The nodes' x0, then y0, x1 and y1, each in an array of stride_ values (a few past the
  // last node, so that lanes may read beyond it).
  double* sides_ = nullptr;
  int stride_ = 0;
  double leaf_extent_ = 0;
  double leaf_side_ = 0;
  int root_ = 0;
};

SEARCH_BUILD_END
