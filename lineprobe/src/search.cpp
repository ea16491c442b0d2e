#include "search.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <new>

#include "box_tree.h"
#include "crossing.h"
#include "direction_index.h"
#include "search_filter.h"
#include "vertex_tree.h"

// A section is answered by the walk in vertex order (vertex_tree.cpp says why that walk is
// exact) or, where that walk would open too many boxes, by the search by place below;
// which one answers changes the time only.
//
// Why the search by place gives the exhaustive answer. The answer is the lowest index l whose class
// is not CROSS_NONE. Every segment is either classified exactly, or proven CROSS_NONE by
// one of the two arguments below; the lowest index among the segments classified not NONE
// is then the answer. (A zero-length section goes to the exhaustive search: it has no
// direction, and a zero-length section point on any segment's line touches it.)
//
// 1. Side. A box certified by box_side (search_filter.h) to hold only vertices strictly on
//    one side of the section's line holds only segments whose dC and dD have one strict
//    sign: CROSS_NONE.
//
// 2. Distance. Let Q1Q2 be the section, e = Q2 - Q1 (exact, not zero), S = P1P2 a segment
//    with d = P2 - P1 not zero, and S lying at least g beyond the section's bounding box
//    along x or y (say P.x >= max(Q1x, Q2x) + g for both ends). Let R bound |P - Qi| for
//    both ends and both i, and u = 2^-53, t = 2^-1073. We show: if
//        |d x e| > K = (2.01u R^2 + t) (|e| + |d|) / g,
//    then the computed class is CROSS_NONE.
//    Suppose it is not. Then dC, dD are not of one strict computed sign, so some point P*
//    of S lies within eps = (2.01u R^2 + t) / |e| of the section's line: either S meets
//    the line, or an end's orientation value E against it was rounded to zero or to the
//    wrong sign, which step 1 of search_filter.h's argument allows only when
//    |E| <= 2.01u(|X| + |Y|) + t <= 2.01u R^2 + t, and |E| = |e| dist(P, line).
//    S is not parallel to e (|d x e| > 0), so the two lines meet at one point X, and
//    |X - P*| = dist(P*, line) / sin(phi) <= eps |d| |e| / |d x e| < g (from |d x e| > K).
//    Hence X.x > max(Q1x, Q2x): X lies on the section's line beyond both ends (the line is
//    not vertical, or X could not differ from Q1 in x), so Q1 and Q2 lie strictly on one
//    side of S's line, and |Qi - X| >= g - |X - P*|. Then the exact
//        |dA| = |d| dist(Q1, S's line) = |d x e| / |e| * |Q1 - X|
//             >= |d x e| g / |e| - |d| eps > 2.01u R^2 + t     (by |d x e| > K),
//    and likewise |dB|, with the same sign. The products of dA have |X| + |Y| <=
//    |P1 - Q1| |P2 - Q1| <= R^2, so by the same step 1 both computed values keep their
//    strict sign, and the class is CROSS_NONE: a contradiction.
//    |d x e| = |d| |e| sin(phi) <= K means sin(phi) <= C (1/|d| + 1/|e|) with
//    C = (2.01u R^2 + t) / g. DirectionIndex finds every segment within that (widened)
//    bound, and every zero-length segment, in one look-up per length class; they are
//    classified exactly. Every other segment of a box lying g beyond the section's box is
//    CROSS_NONE, and the box is skipped.
//
// The numbers used. The box test is fl(a - b) >= margin, so the true gap is at least
// g = margin / 2. R is taken from the box of all vertices as max |dx| + max |dy| over
// both ends (at least the distance); |e| >= E/2 with E = max(|fl(ex)|, |fl(ey)|). The
// spread handed to the index is 4 (4u R^2 + 2^-1060) / margin, about twice
// C = 2 (2.01u R^2 + t) / margin even after its own roundings; an overflow makes it
// infinite or NaN, and then every segment is a candidate. A wider near region means more
// boxes to open, a narrower one more candidates: the margin is E / 64 unless R is
// so large (a long alignment) that candidates would be many. Narrow, because on folded
// alignments the candidates stay few and a box far off costs four comparisons only.

namespace {

constexpr double U = 0x1p-53;

// A walk in vertex order may open this many boxes before it is finished without a budget.
// Once FOLDED_SECTIONS sections were asked, the alignment counts as folded when a quarter
// of them overran or their walks opened on average FOLDED_BOXES_PER_LEVEL boxes for each
// binary digit of the vertex count (a road that does not fold needs one to two: 12 of 33
// at 2,000 vertices, 40 of 60 at a million), and the search by place answers every
// section from then on.
constexpr int ORDER_BUDGET = 256;
constexpr int FOLDED_SECTIONS = 64;
constexpr int FOLDED_BOXES_PER_LEVEL = 3;
// An alignment FOLDED_LENGTH times as long as its box is wide and high (in |dx| + |dy|)
// counts as folded from the start, without a walk: the benchmark's road corridors measure
// 0.8 to 1.2, its zig-zags, serpentines and spirals 17 to 95.
constexpr double FOLDED_LENGTH = 8;

class Search {
 public:
  Search(const double* xs, const double* ys, int n, SearchWay way)
      : xs_(xs), ys_(ys), n_(n), way_(way),
        folded_mean_(FOLDED_BOXES_PER_LEVEL * std::bit_width(static_cast<unsigned>(n))) {
    const bool walk = way == SearchWay::vertex_order || (way == SearchWay::adaptive && !folded_by_length());
    if (walk) order_ = new (std::nothrow) VertexTree(xs, ys, n);
    if (order_ != nullptr && !order_->ready()) drop_vertex_tree();
  }
  ~Search() {
    delete order_;
    delete place_;
    delete index_;
  }
  Search(const Search&) = delete;
  Search& operator=(const Search&) = delete;

  int first_hit(double x1, double y1, double x2, double y2) {
    if (x1 == x2 && y1 == y2) return first_crossed_segment(xs_, ys_, n_, x1, y1, x2, y2);
    ++sections_;
    if (order_ != nullptr) {
      const int allowed = way_ == SearchWay::vertex_order ? INT_MAX : ORDER_BUDGET;
      int left = allowed;
      const int hit = order_->first_hit(x1, y1, x2, y2, left);
      opened_ += allowed - left;
      const bool over = hit == VertexTree::OVER_BUDGET;
      over_budget_ += over;
      if (way_ == SearchWay::adaptive && sections_ >= FOLDED_SECTIONS &&
          (over_budget_ * 4 >= sections_ || opened_ >= folded_mean_ * sections_)) {
        drop_vertex_tree();
        if (!over) return hit;
      } else {
        if (!over) return hit;
        // A few overruns do not pay for building the indexes by place.
        int unbounded = INT_MAX;
        return order_->first_hit(x1, y1, x2, y2, unbounded);
      }
    }
    if (place_ == nullptr) {
      place_ = new (std::nothrow) BoxTree(xs_, ys_, n_);
      shortest_ = shortest_segment();
    }
    // Without memory for the indexes the plain search gives the same answers, only slower.
    if (place_ == nullptr || !place_->ready()) return first_crossed_segment(xs_, ys_, n_, x1, y1, x2, y2);
    return by_place(*place_, x1, y1, x2, y2);
  }

 private:
  void drop_vertex_tree() {
    delete order_;
    order_ = nullptr;
  }

  int by_place(const BoxTree& tree, double x1, double y1, double x2, double y2) {
    const double ex = x2 - x1;
    const double ey = y2 - y1;
    int best = INT_MAX;
    auto consider = [&](int l) {
      if (l < best && classify_crossing(xs_[l], ys_[l], xs_[l + 1], ys_[l + 1], x1, y1, x2, y2) != CROSS_NONE)
        best = l;
    };

    // The near region, widened until the segments that distance cannot rule out are few
    // (a bound on their angle to the section of about 1e-6).
    const double e_max = std::max(std::fabs(ex), std::fabs(ey));
    const BoxNode& all = tree.bounds();
    auto reach = [&](double qx, double qy) {
      return std::max(std::fabs(all.x0 - qx), std::fabs(all.x1 - qx)) +
             std::max(std::fabs(all.y0 - qy), std::fabs(all.y1 - qy));
    };
    const double r = std::max(reach(x1, y1), reach(x2, y2));
    const double error = 4 * (4 * U * r * r + 0x1p-1060);
    const double wanted = error * (1 / shortest_ + 2 / e_max) * 0x1p20;
    const double margin = wanted > e_max / 64 ? wanted : e_max / 64;  // also for NaN
    const double spread = std::isfinite(margin) ? error / margin : INFINITY;

    // Every other segment near the section, by the boxes. The candidates are only needed
    // when a box was skipped for its distance alone.
    const double qx0 = std::min(x1, x2), qx1 = std::max(x1, x2);
    const double qy0 = std::min(y1, y2), qy1 = std::max(y1, y2);
    const SectionFrame f = make_frame(x1, y1, x2, y2);
    int stack[BoxTree::FANOUT * 40];
    int top = 0;
    stack[top++] = tree.root();
    bool skipped_by_distance = false;
    while (top > 0) {
      const BoxNode& nd = tree.node(stack[--top]);
      if (nd.first_segment >= best) continue;
      // The four comparisons first: they are far cheaper than the side test.
      if (nd.x0 - qx1 >= margin || qx0 - nd.x1 >= margin || nd.y0 - qy1 >= margin || qy0 - nd.y1 >= margin) {
        skipped_by_distance = true;
        continue;
      }
      if (box_side(f, nd.x0, nd.y0, nd.x1, nd.y1) != 0) continue;
      if (!nd.leaf) {
        for (int c = nd.end - 1; c >= nd.begin; --c) stack[top++] = c;
        continue;
      }
      int prev = point_side(f, xs_[nd.begin], ys_[nd.begin]);
      for (int l = nd.begin; l < nd.end && l < best; ++l) {
        const int next = point_side(f, xs_[l + 1], ys_[l + 1]);
        if (prev == 0 || next != prev) consider(l);
        prev = next;
      }
    }
    if (skipped_by_distance) {
      DirectionIndex* index = direction_index();
      if (index == nullptr) return first_crossed_segment(xs_, ys_, n_, x1, y1, x2, y2);
      index->for_each_candidate(ex, ey, e_max / 2, spread, consider);
    }
    return best == INT_MAX ? -1 : best;
  }

 private:
  const double* xs_;
  const double* ys_;
  int n_;
  SearchWay way_;
  VertexTree* order_ = nullptr;
  BoxTree* place_ = nullptr;
  long long sections_ = 0;
  long long over_budget_ = 0;
  long long opened_ = 0;  // boxes opened by the walks in vertex order
  long long folded_mean_;
  double shortest_ = 1;  // set with place_
  // Built when a section first needs it: runs where no box is ever skipped for its
  // distance alone never pay for it.
  DirectionIndex* index_ = nullptr;

  DirectionIndex* direction_index() {
    if (index_ == nullptr) index_ = new (std::nothrow) DirectionIndex(xs_, ys_, n_);
    return index_ != nullptr && index_->ready() ? index_ : nullptr;
  }
  bool folded_by_length() const {
    double length = 0;
    double x0 = xs_[0], x1 = xs_[0], y0 = ys_[0], y1 = ys_[0];
    for (int i = 1; i < n_; ++i) {
      length += std::fabs(xs_[i] - xs_[i - 1]) + std::fabs(ys_[i] - ys_[i - 1]);
      x0 = std::min(x0, xs_[i]), x1 = std::max(x1, xs_[i]);
      y0 = std::min(y0, ys_[i]), y1 = std::max(y1, ys_[i]);
    }
    return length > FOLDED_LENGTH * ((x1 - x0) + (y1 - y0));  // false for NaN
  }
  // A power of two at most the length of every segment that is not of zero length.
  double shortest_segment() const {
    double m = INFINITY;
    for (int l = 0; l + 1 < n_; ++l) {
      const double d = std::max(std::fabs(xs_[l + 1] - xs_[l]), std::fabs(ys_[l + 1] - ys_[l]));
      if (d != 0 && d < m) m = d;
    }
    return std::isfinite(m) ? std::ldexp(1.0, std::ilogb(m)) : 1.0;
  }
};

}  // namespace

void answer_sections(const double* xs, const double* ys, int n,
                     const SectionLine* sections, std::size_t m, int* answers) {
  answer_sections_by(SearchWay::adaptive, xs, ys, n, sections, m, answers);
}

void answer_sections_by(SearchWay way, const double* xs, const double* ys, int n,
                        const SectionLine* sections, std::size_t m, int* answers) {
  if (n < 2) {
    for (std::size_t k = 0; k < m; ++k) answers[k] = -1;
    return;
  }
  Search search(xs, ys, n, way);
  for (std::size_t k = 0; k < m; ++k) {
    const SectionLine& s = sections[k];
    answers[k] = search.first_hit(s.x1, s.y1, s.x2, s.y2);
  }
}
