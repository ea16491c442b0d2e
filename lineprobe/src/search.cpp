#include "search.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "box_tree.h"
#include "crossing.h"
#include "direction_index.h"
#include "direction_set.h"
#include "line_tree.h"
#include "search_filter.h"
#include "search_memory.h"
#include "platform/os.h"
#include "search_build.h"

// point_arcs' helpers pass four doubles by value. They are this file's own and inlined, so
// how the base build would pass them to another file does not matter.
#pragma GCC diagnostic ignored "-Wpsabi"

// Every section is answered by one walk over boxes packed by place (box_tree.h), lowest
// segment index first, and where a box was skipped for its distance alone, by a look-up
// in the index by direction (direction_index.h) for the segments that distance cannot
// rule out; a zero-length section by its own arguments (3 and 5 below). Where a look-up
// in the set of all directions (direction_set.h) settles every leaf beyond the section's
// own size (argument 4), the walk reads only the nearer ones, and sections close together
// share it.
//
// Why this gives the exhaustive answer. The answer is the lowest index l whose class
// is not CROSS_NONE. Every segment is either classified exactly, or proven CROSS_NONE by
// one of the arguments below, or skipped because a lower index was already found not
// NONE; the lowest index among the segments classified not NONE is then the answer.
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
//    C = (2.01u R^2 + t) / g. So a box of the walk that lies g beyond the section's box,
//    with R taken over that box alone, is done when it holds no zero-length segment and
//    its directions (BoxDirections: their range, and their map of steps, with its
//    shortest length for |d|) lie outside that bound. Any other such box is opened, or
//    skipped once the index by direction is asked for the segments within the largest C
//    of the boxes so skipped:
//    DirectionIndex finds every segment within that (widened) bound, and every
//    zero-length segment, in one look-up per length class, and they are classified
//    exactly, or dropped by argument 1 for their own ends.
//
// The numbers used. A box's gap is the largest of fl(a - b) over the four sides; when it
// is positive the true gap is at least g = gap / 2. R is max |dx| + max |dy| over the
// box's corners and both ends (at least the distance). The box's spread is
// 4 (4u R^2 + 2^-1060) / gap, about twice C = 2 (2.01u R^2 + t) / gap even after its own
// roundings; the largest goes to the index, with |e| >= E/2, E = max(|fl(ex)|, |fl(ey)|).
// A box is skipped for its distance only while fl(4 (4u R^2 + 2^-1060)) is at most
// fl(cap * gap), cap = E * 2^-30 / pi, so that its spread is at most about the cap and the
// index's bound from 1/|e| stays near 2^-29: a box whose spread is larger (near the
// section, or long beside it) is opened instead, and its smaller boxes lie nearer to their
// own ends. A spread that overflows to infinity or NaN is never at most that, so such a box
// is opened too. Every far box, leaves too, is first held against its own directions with
// twice its spread (twice the cap when under it, wider than its own spread, which the
// roundings of that test leave at most a few units in the last place above the cap: no
// division then); an infinite or NaN bound reaches every direction and settles nothing.
//
// 3. Zero-length sections. With Q1 = Q2, dC and dD are exactly zero, and dA = dB is the
//    orientation value of the point against the segment's line: the class is 2 exactly
//    when that value rounds to zero, and always for a zero-length segment. The first
//    zero-length segment therefore bounds the answer, and the segments before it are
//    walked lowest first (by_point): each is placed by the side test of the point against
//    its line, or classified, and boxes are passed over by argument 5. Once those walks
//    have opened as many boxes as building the tree over the segments' lines costs, that
//    tree answers instead (line_tree.h, with its own precision argument): it finds the
//    lowest segment before the bound whose orientation value against the point rounds
//    to zero, which is the same answer.
//
// 5. Lines that miss a point. Let the point Q lie outside a box, with computed gap
//    gap > 0 (so true gap g >= gap / 2, as in argument 2), and R = r^2 + r^2 where r is
//    max |dx| + max |dy| over the box's corners from Q (reach), so that the products of
//    dA for any segment P1P2 of the box have |X| + |Y| <= R. By step 1 of
//    search_filter.h, dA keeps its strict sign when |E| > 2.01u R + t, and
//    |E| = |d| |Q - P1| sin(phi), phi the angle between d and Q - P1, |Q - P1| >= g. So
//    the class is CROSS_NONE unless sin(phi) <= 2 (4.02u r^2 + t) / (gap |d|): argument
//    2's bound with the spread 2 (4.02u r^2 + t) / gap, in direction keys within
//    key_reach(spread, 1/|d|), with 1e-8 in place of its 2^-40 for the roundings of the
//    corners' keys and of the arc below.
//    The directions from the box to Q lie in the sector its corners span from Q. Where
//    the box's larger side s is at most a quarter of its computed gap, so at most half
//    of g, the box lies within s / sqrt(2) <= g / 2^1.5 of its centre, which lies at least
//    g from Q: the sector is at most 2 asin(2^-1.5) < 0.73 rad wide, and its keys (which
//    differ by at most the angles) lie in an arc shorter than 1 of the circle [0, 2), and
//    so does the first corner's key k0: each key's difference from k0, taken the short
//    way round (within 1), is its place on that arc, and the least and the largest of
//    those places (with k0's own, 0) are the arc's ends. A box
//    whose directions (their ranges and map, with 1/|d| at most its inverse_shortest)
//    hold no key within key_reach of that arc holds no segment whose computed class is
//    not CROSS_NONE but zero-length ones, which lie at or after the first zero-length
//    segment and so after the bound already held.
//
// 4. Leaves far from the section, all at once. Let a be at least the largest side of any
//    leaf's box plus E. A leaf whose computed gap to the section's box is at least G
//    (here G = E, the section's larger side) has a true gap g >= G / 2, and along each
//    axis it lies at most g beyond the section's box and spans at most a with it, so
//    R <= 2 (g + a) for it, and g <= r_all, the R of the box of all vertices. Argument 2
//    then leaves as candidates in such a leaf only segments with
//        sin(phi) <= C (1/|d| + 1/|e|),  C = (8.04u (g + a)^2 + t) / g,
//    and C, as a function of g, is largest at an end of [G / 2, r_all]: far_spread takes
//    twice the larger end. When the set of every segment's direction (DirectionSet, the
//    look-up of DirectionIndex asked for any segment at all) holds none within that bound,
//    or for a section exactly along an axis only segments along the same axis that lie off
//    its line (which argument 1 settles wherever they are) or on it (which touch it, the
//    lowest bounding the answer: DirectionSet::on_level), every such leaf holds only
//    CROSS_NONE segments, zero-length ones and those known ones; the walk then
//    reads only the leaves nearer than G, and the zero-length segments through the index's
//    list of them (argument 1 for each). Sections so settled that lie close together share
//    one walk down to the leaves near any of them (answer_batch): a box whose computed gap
//    to the union of their boxes is at least the largest G holds only leaves whose gaps
//    to each of them are at least as large, the roundings being monotone.
//
// Cost of one section. A settled section costs its share of one walk down to the leaves
// near its batch, a test of each of those leaves, the leaves it meets, one look-up of
// the set of directions (a binary search in each length class present, O(log N) however
// many keys lie near its own), and where vertices repeat, a walk along
// its line over the boxes of the repeated ones before its answer; on real alignments
// (roads, coasts) nearly every section is settled. The walk by place tests the children of
// the boxes it opens: the boxes that the side test cannot place on one side of the
// section's line, below the best index found, near the section or too near for their
// spread, or far with a direction range or a zero-length segment that argument 2 does not
// settle. Near the section that is
// an R-tree's box query, about log N boxes and those of the segments the box meets. Far
// boxes that the line meets and that hold candidates are opened until the run has spent
// about four box tests a segment on them (about what ordering the index costs), and sent
// to the index after: the cost of renting before buying, at most about twice the cheaper
// of the two, whatever the input, with no threshold fitted to a shape. A look-up in the
// index reads, per length class, the steps of direction within its bound and of them only
// the runs whose boxes meet the section's line below the best index. So a section pays,
// beyond the box query, for each place before its answer where its infinite line meets
// segments of nearly its own direction or repeated vertices: the places where a box
// query would not look, and where an exact answer must. Where those segments are many
// and their lines pass within the bound of argument 2 but outside the rounding band (a
// section 1e-9 rad off a long straight run, before its start), the bound, which is a few
// times 2.01u R^2 / g for the roundings of its own computation, does not yet separate
// them: such a section still reads every run of that direction whose box its line meets,
// up to N / 8 of them. A zero-length section has no
// direction to look up, and any segment whose line passes through its point touches it.
// Walked by place, it costs the boxes near its point and, below the first zero-length
// segment, those whose directions may point at it (argument 5), each leaf's lines tested
// in lanes: on a road a few hundred leaves, but on a long tangent or a street network
// every leaf whose line runs near the point, up to all N / 16 of them. So the walks of a
// run together stop once they have opened n log2(n / 32) boxes, about what building the
// tree over the segments' lines costs (or, after 32 of them, once they average more than
// 4 sqrt(n) boxes, four times a look-up in that tree), and from then on each zero-length
// section costs O(sqrt(K) + k) nodes of each of that tree's groups (two charts times the
// length classes present, K lines in a group), k the lines within the rounding band of
// its point before its answer: the segments that rounding truly cannot rule out. The
// M0 zero-length sections of a run then cost at most O(N log N + M0 (sqrt(N) + k))
// together, about twice the cheaper of the two ways whatever the shape. They are answered
// last, in Z order of their points, so that near ones find the same boxes and nodes in
// the cache.

SEARCH_BUILD_BEGIN

namespace {

constexpr double U = 0x1p-53;

// The spread of argument 2 for every leaf whose computed gap is at least gap, a being at
// least the largest side of a leaf plus the section's larger side: the leaf's true gap g is
// at least gap / 2, its R at most 2 (g + a) (along each axis the leaf lies at most g beyond
// the section's box, and spans at most a with it), and (2.01u R^2 + t) / g is largest at an
// end of [gap / 2, r_all] (r_all bounds every gap). Twice that, for the roundings here.
inline double far_spread(double gap, double a, double r_all) {
  auto at = [a](double g) { return (8.04 * U * (g + a) * (g + a) + 0x1p-1073) / g; };
  return 2 * std::max(at(gap / 2), at(r_all));
}

// A section answered with others near it: its line, its box, and how far from that box a
// leaf must lie to be settled without a look (its own larger side).
struct Near {
  SectionFrame f;
  double wide_bound;  // enclosing_bound over all vertices
  double qx0, qy0, qx1, qy1;
  double gap;
  int id;
  int known;  // a segment known to touch the section (DirectionSet::on_level), INT_MAX for none
};

class Search {
 public:
  Search(const double* xs, const double* ys, int n, FarBoxes way, SearchRoom room)
      : xs_(xs), ys_(ys), n_(n), room_(room),
        far_allowance_(way == FarBoxes::opened ? LLONG_MAX : way == FarBoxes::indexed ? 0 : 4LL * n),
        far_spent_(way == FarBoxes::settled ? LLONG_MAX / 2 : 0),
        point_allowance_(way == FarBoxes::opened    ? LLONG_MAX
                         : way == FarBoxes::indexed ? 0
                                                    : static_cast<long long>(n) *
                                                          std::bit_width(static_cast<unsigned>(n / LineTree::LEAF))) {}
  ~Search() {
    delete set_;
    delete index_;
    delete lines_;
    if (place_ != nullptr) memory_->give(later_);
    delete place_;
    delete memory_;
  }
  Search(const Search&) = delete;
  Search& operator=(const Search&) = delete;

  int first_hit(double x1, double y1, double x2, double y2) {
    if (place_ == nullptr) {
      if (memory_ == nullptr) {
        const std::size_t expected = BoxTree::memory_for(n_) + DirectionSet::memory_for(n_ - 1);
        memory_ = expected <= room_.size ? new (std::nothrow) SearchMemory(room_.data, room_.size)
                                         : new (std::nothrow) SearchMemory(expected, platform::prefer_huge_pages);
      }
      if (memory_ == nullptr) return first_crossed_segment(xs_, ys_, n_, x1, y1, x2, y2);
      place_ = new (std::nothrow) BoxTree(xs_, ys_, n_, *memory_);
      // Room for every node at once; without it far boxes are opened at once.
      if (place_ != nullptr && place_->ready())
        later_ = static_cast<int*>(memory_->take(sizeof(int) * static_cast<std::size_t>(place_->size())));
    }
    if (x1 == x2 && y1 == y2) return point_hit(x1, y1);
    // Without memory for the indexes the plain search gives the same answers, only slower.
    if (place_ == nullptr || !place_->ready()) return first_crossed_segment(xs_, ys_, n_, x1, y1, x2, y2);
    const int best = by_place(*place_, x1, y1, x2, y2);
    return best == INT_MAX ? -1 : best;
  }

  // All sections, in their order. Once the set of all directions is made (consider_set),
  // a section whose leaves beyond its own size it settles (argument 4) reads only the
  // nearer ones, and consecutive such sections lying close together share one walk down
  // the boxes: sections along a road or a coast come in order of their stations, and the
  // walk, not the leaves they meet, is most of the cost of a section. Any other section
  // is answered alone by first_hit.
  void answer_all(const SectionLine* sections, std::size_t m, int* answers) {
    Near batch[BATCH + 1];  // a section is filled in after the batch's last, where it joins
    int count = 0;
    double ux0 = 0, uy0 = 0, ux1 = 0, uy1 = 0;  // the union of the batch's boxes widened by their gaps
    Points points;
    for (std::size_t k = 0; k < m; ++k) {
      const SectionLine& s = sections[k];
      Near& p = batch[count];
      if (set_ == nullptr || !settled(*place_, s, p)) {
        if (!(s.x1 == s.x2 && s.y1 == s.y2 && wait(points, sections, k, m))) answers[k] = first_hit(s.x1, s.y1, s.x2, s.y2);
        if (set_ == nullptr && place_ != nullptr && place_->ready()) {
          // Whether the section would share its walk once settled (as below).
          const double e_max = std::max(std::fabs(s.x2 - s.x1), std::fabs(s.y2 - s.y1));
          ++seen_;
          shared_ += 3 * e_max <= 2 * place_->leaf_side();
          consider_set();
        }
        continue;
      }
      const BoxTree& tree = *place_;
      p.id = static_cast<int>(k);
      const double x0 = p.qx0 - p.gap, x1 = p.qx1 + p.gap, y0 = p.qy0 - p.gap, y1 = p.qy1 + p.gap;
      const double side = std::max(x1 - x0, y1 - y0);
      // Sharing pays where a section's near boxes hold few leaves: a batch stays within
      // about two leaves' size, and a section larger than that walks alone along its line.
      const double share = 2 * tree.leaf_side();
      if (!(side <= share)) {
        answers[k] = settled_walk(tree, p);
        continue;
      }
      if (count > 0) {
        const double nx0 = std::min(ux0, x0), nx1 = std::max(ux1, x1), ny0 = std::min(uy0, y0), ny1 = std::max(uy1, y1);
        if (count < BATCH && std::max(nx1 - nx0, ny1 - ny0) <= share) {
          ux0 = nx0, ux1 = nx1, uy0 = ny0, uy1 = ny1;
          ++count;
          continue;
        }
        answer_batch(tree, batch, count, answers);
        batch[0] = p;
      }
      count = 1;
      ux0 = x0, ux1 = x1, uy0 = y0, uy1 = y1;
    }
    if (count > 0) answer_batch(*place_, batch, count, answers);
    std::sort(points.waiting, points.waiting + points.count, [](const Point& a, const Point& b) {
      return a.place != b.place ? a.place < b.place : a.section < b.section;
    });
    for (int i = 0; i < points.count; ++i) {
      const SectionLine& s = sections[points.waiting[i].section];
      answers[points.waiting[i].section] = first_hit(s.x1, s.y1, s.x2, s.y2);
    }
  }

 private:
  // Zero-length sections wait, and are answered last in the order of their points along a
  // Z-order curve over the box of all vertices: each walks the boxes whose segments' lines
  // may pass through it, wherever they lie, and points near each other walk nearly the same
  // boxes, then still in the cache. A point's answer does not depend on that order.
  struct Point {
    std::uint64_t place;
    int section;
  };
  struct Points {
    Point* waiting = nullptr;
    int count = 0;
    bool no_room = false;  // the list could not be had: points are answered at once
    ~Points() { delete[] waiting; }
  };

  // Puts section k, of zero length, on the list; false when it must be answered now (no
  // tree yet, or no memory for the list, which is sized at the first point for every
  // zero-length section from k on).
  bool wait(Points& points, const SectionLine* sections, std::size_t k, std::size_t m) const {
    if (place_ == nullptr || !place_->ready() || points.no_room) return false;
    if (points.waiting == nullptr) {
      std::size_t more = 0;
      for (std::size_t j = k; j < m; ++j) more += sections[j].x1 == sections[j].x2 && sections[j].y1 == sections[j].y2;
      points.waiting = new (std::nothrow) Point[more];
      if (points.waiting == nullptr) {
        points.no_room = true;
        return false;
      }
    }
    points.waiting[points.count++] = {z_order(place_->bounds(), sections[k].x1, sections[k].y1), static_cast<int>(k)};
    return true;
  }

  // The point's place on a Z-order curve over the box, 16 bits an axis (outside it, or NaN,
  // at an edge).
  static std::uint64_t z_order(const BoxNode& box, double x, double y) {
    auto cell = [](double v, double lo, double hi) -> std::uint64_t {
      const double t = (v - lo) / (hi - lo) * 65535;
      return t > 0 ? (t < 65535 ? static_cast<std::uint64_t>(t) : 65535) : 0;
    };
    auto spread = [](std::uint64_t v) {  // bit b to bit 2b
      v = (v | (v << 8)) & 0x00FF00FF;
      v = (v | (v << 4)) & 0x0F0F0F0F;
      v = (v | (v << 2)) & 0x33333333;
      return (v | (v << 1)) & 0x55555555;
    };
    return spread(cell(x, box.x0, box.x1)) | spread(cell(y, box.y0, box.y1)) << 1;
  }

  static constexpr int BATCH = 32;
  static constexpr int LEAVES = 512;

  static double reach(const BoxNode& b, double qx, double qy) {
    return std::max(std::fabs(b.x0 - qx), std::fabs(b.x1 - qx)) + std::max(std::fabs(b.y0 - qy), std::fabs(b.y1 - qy));
  }

  // Fills p and says yes when every leaf at least the section's larger side away from its
  // box is settled by argument 4 at once: no segment has a direction within the bound for
  // such leaves, or only segments along the axis of a section along it that the side test
  // places or that lie on its line, the lowest of which is then known to touch it
  // (DirectionSet::on_level); their zero-length segments are left to repeated_vertices.
  bool settled(const BoxTree& tree, const SectionLine& s, Near& p) const {
    const BoxNode& all = tree.bounds();
    if (s.x1 == s.x2 && s.y1 == s.y2) return false;
    p.f = make_frame(s.x1, s.y1, s.x2, s.y2);
    const double e_max = std::max(p.f.aex, p.f.aey);
    p.gap = e_max;
    if (s.y1 == s.y2) set_->prefetch_level(DirectionSet::HORIZONTAL, s.y1);
    else if (s.x1 == s.x2) set_->prefetch_level(DirectionSet::VERTICAL, s.x1);
    const double r_all = std::max(reach(all, s.x1, s.y1), reach(all, s.x2, s.y2));
    const double spread = far_spread(p.gap, tree.leaf_extent() + e_max, r_all);
    const int within = set_->within(direction_key(p.f.ex, p.f.ey), spread, 2 / e_max);
    p.known = INT_MAX;
    if (within != DirectionSet::NONE) {
      int level = DirectionSet::UNSURE;
      if (within == DirectionSet::HORIZONTAL && s.y1 == s.y2) level = set_->on_level({within, s.y1, p.f.aex, r_all});
      else if (within == DirectionSet::VERTICAL && s.x1 == s.x2) level = set_->on_level({within, s.x1, p.f.aey, r_all});
      if (level == DirectionSet::UNSURE) return false;
      if (level >= 0) p.known = level;
    }
    p.wide_bound = enclosing_bound(p.f, all.x0, all.y0, all.x1, all.y1);
    p.qx0 = std::min(s.x1, s.x2), p.qx1 = std::max(s.x1, s.x2);
    p.qy0 = std::min(s.y1, s.y2), p.qy1 = std::max(s.y1, s.y2);
    return true;
  }

  // One orientation value against the bound of all vertices, and the vertex's own bound
  // (point_side) only when it lies that near the line. Both are certified, so the sign is
  // point_side's wherever the first one gives one.
  int vertex_side(const SectionFrame& f, double wide_bound, int v) const {
    const double o = f.ex * (ys_[v] - f.qy1) - f.ey * (xs_[v] - f.qx1);
    if (o > wide_bound) return 1;
    if (o < -wide_bound) return -1;
    return point_side(f, xs_[v], ys_[v]);
  }

  // Classifies the segments of a leaf below best whose ends the side test cannot place on
  // one side of the section's line, and lowers best to the first that is not CROSS_NONE.
  // The sides are vertex_side's, several vertices at a time (the section's LineLanes, with
  // the bound of all boxes): the same roundings in the same order, so the same values.
  // Inlined into both walks: a call's saving and restoring of registers costs about a
  // tenth of a scan.
  [[gnu::always_inline]] void scan_leaf(const LineLanes& lanes, const BoxNode& nd, int& best) const {
    static_assert(BoxTree::LEAF_SEGMENTS < 32, "a leaf's vertices fit one mask");
    const SectionFrame& f = lanes.f;
    const int last = std::min(nd.end, best);
    if (last <= nd.begin) return;
    const int count = last - nd.begin + 1;  // vertices
    const double* x = xs_ + nd.begin;
    const double* y = ys_ + nd.begin;
    unsigned left, right;  // bit k: vertex k strictly on that side
    lanes.sides(x, y, count, left, right);
    // Vertices that near the line get their own bound.
    for (unsigned open = ((1u << count) - 1) & ~(left | right); open != 0; open &= open - 1) {
      const int v = std::countr_zero(open);
      const int side = point_side(f, x[v], y[v]);
      left |= unsigned{side > 0} << v;
      right |= unsigned{side < 0} << v;
    }
    // A segment is a candidate unless both its ends lie strictly on one side.
    unsigned candidates = ~((left & (left >> 1)) | (right & (right >> 1))) & ((1u << (count - 1)) - 1);
    // Ends on strictly opposite sides: then dC and dD are of opposite strict signs, and the
    // class turns on the section's ends against the segment's line alone.
    const unsigned across = (left & (right >> 1)) | (right & (left >> 1));
    for (; candidates != 0; candidates &= candidates - 1) {
      const int k = std::countr_zero(candidates);
      const int l = nd.begin + k;
      if (across >> k & 1) {
        const int hit = ends_across(f, l);
        if (hit == 0) continue;
        if (hit == 1) {
          best = l;
          return;
        }
      }
      if (classify_crossing(xs_[l], ys_[l], xs_[l + 1], ys_[l + 1], f.qx1, f.qy1, f.qx2, f.qy2) != CROSS_NONE) {
        best = l;
        return;
      }
    }
  }

  // For segment l, whose ends lie strictly on opposite sides of the section's line: 0 when
  // the filter places both section ends strictly on one side of the segment's line
  // (CROSS_NONE), 1 when on strictly opposite sides (not CROSS_NONE), -1 when it cannot
  // tell. The filter certifies the signs of orientation_value(P1, P2, Qi), which are the
  // classification's dA and dB.
  int ends_across(const SectionFrame& f, int l) const {
    const SectionFrame g = make_frame(xs_[l], ys_[l], xs_[l + 1], ys_[l + 1]);
    const unsigned sides = point_sides(g, f.qx1, f.qy1, f.qx2, f.qy2);
    const unsigned left = sides & 3, right = sides >> 2;
    if ((left | right) != 3) return -1;
    return left == 3 || right == 3 ? 0 : 1;
  }

  // A box whose computed gap to the box [x0, x1] x [y0, y1] is below g.
  static bool near(const BoxNode& b, double x0, double y0, double x1, double y1, double g) {
    return (b.x0 - x1 < g) & (x0 - b.x1 < g) & (b.y0 - y1 < g) & (y0 - b.y1 < g);
  }

  // A repeated vertex touches the section wherever it lies on its line: those before best,
  // by the runs of them whose boxes meet the line. False without memory for the list.
  bool repeated_vertices(const Near& p, int& best) {
    DirectionIndex* index = direction_index();
    if (index == nullptr) return false;
    const LineQuery query{p.f, p.wide_bound, &best};
    auto candidate = [&](int l) {
      if (l < best && vertex_side(p.f, p.wide_bound, l) == 0 &&
          classify_crossing(xs_[l], ys_[l], xs_[l + 1], ys_[l + 1], p.f.qx1, p.f.qy1, p.f.qx2, p.f.qy2) != CROSS_NONE)
        best = l;
    };
    index->for_each_zero_length(&query, candidate);
    return true;
  }

  // The answer of a settled section from best on: the repeated vertices, if any.
  int settle(const BoxTree& tree, const Near& p, int best) {
    if (tree.bounds().zero_length && !repeated_vertices(p, best))
      return first_crossed_segment(xs_, ys_, n_, p.f.qx1, p.f.qy1, p.f.qx2, p.f.qy2);
    return best == INT_MAX ? -1 : best;
  }

  // A settled section alone: the walk by place, which reads no box as far as its gap.
  int settled_walk(const BoxTree& tree, const Near& p) {
    return settle(tree, p, by_place(tree, p.f.qx1, p.f.qy1, p.f.qx2, p.f.qy2, true, p.gap, p.known));
  }

  // Sections settled beyond their own gap: one walk down the boxes near any of them
  // collects the leaves, and each section reads those near itself, lowest index first.
  // Where the leaves near the batch are many more than its sections (leaves far smaller
  // than the sections, or lines through many folds), each section walks alone along its
  // line instead: reading every leaf near a batch would cost more than that walk.
  void answer_batch(const BoxTree& tree, const Near* batch, int count, int* answers) {
    double qx0 = batch[0].qx0, qy0 = batch[0].qy0, qx1 = batch[0].qx1, qy1 = batch[0].qy1, gap = batch[0].gap;
    for (int i = 1; i < count; ++i) {
      qx0 = std::min(qx0, batch[i].qx0), qy0 = std::min(qy0, batch[i].qy0);
      qx1 = std::max(qx1, batch[i].qx1), qy1 = std::max(qy1, batch[i].qy1);
      gap = std::max(gap, batch[i].gap);
    }
    // A box whose computed gap to the union is at least the largest gap holds only leaves
    // whose gaps to each section are at least as large (the roundings are monotone).
    const int most = std::min(LEAVES, 4 * count + 4);
    int leaves[LEAVES];
    int found = 0;
    int stack[BoxTree::FANOUT * 40];
    int top = 0;
    if (near(tree.node(tree.root()), qx0, qy0, qx1, qy1, gap)) stack[top++] = tree.root();
    while (top > 0) {
      const int at = stack[--top];
      const BoxNode& nd = tree.node(at);
      if (nd.leaf) {
        if (found == most) {
          for (int i = 0; i < count; ++i) answers[batch[i].id] = settled_walk(tree, batch[i]);
          return;
        }
        leaves[found++] = at;
        continue;
      }
      for (unsigned bits = tree.near_nodes(nd.begin, nd.end - nd.begin, qx0, qy0, qx1, qy1, gap); bits != 0;
           bits &= bits - 1)
        stack[top++] = nd.begin + std::countr_zero(bits);
    }
    std::sort(leaves, leaves + found, [&](int a, int b) { return tree.node(a).begin < tree.node(b).begin; });
    for (int i = 0; i < count; ++i) {
      const Near& p = batch[i];
      int best = p.known;
      for (int j = 0; j < found; ++j) {
        const BoxNode& nd = tree.node(leaves[j]);
        if (nd.begin >= best) break;
        if (near(nd, p.qx0, p.qy0, p.qx1, p.qy1, p.gap) && meets_line(p.f, p.wide_bound, nd.x0, nd.y0, nd.x1, nd.y1))
          scan_leaf(LineLanes(p.f, p.wide_bound), nd, best);
      }
      answers[p.id] = settle(tree, p, best);
    }
  }

  int point_hit(double x, double y) {
    if (first_zero_ == UNKNOWN) {
      first_zero_ = -1;
      for (int l = 0; l + 1 < n_; ++l) {
        if (xs_[l] == xs_[l + 1] && ys_[l] == ys_[l + 1]) {
          first_zero_ = l;
          break;
        }
      }
    }
    const int bound = first_zero_ < 0 ? INT_MAX : first_zero_;
    // The walk by place while it has cost less than building the tree over the lines would
    // (about n log(n / LEAF) moves of a line, a box opened costing about as much), the tree
    // after: renting before buying once more. Walks that open on average more than about
    // four times the nodes of a look-up in the tree (4 sqrt(n)) end the renting sooner.
    const bool costly = point_allowance_ != LLONG_MAX && points_walked_ >= 32 &&
                        point_spent_ > points_walked_ * 4 * static_cast<long long>(std::sqrt(n_));
    if (place_ != nullptr && place_->ready() && point_spent_ < point_allowance_ && !costly) {
      ++points_walked_;
      const int best = by_point(*place_, x, y, bound);
      return best == INT_MAX ? -1 : best;
    }
    if (const LineTree* lines = line_tree()) {
      const int best = lines->first_through(x, y, bound);
      return best == INT_MAX ? -1 : best;
    }
    if (first_zero_ < 0) return first_crossed_segment(xs_, ys_, n_, x, y, x, y);
    const int hit = first_crossed_segment(xs_, ys_, first_zero_ + 1, x, y, x, y);
    return hit >= 0 ? hit : first_zero_;
  }

  // A zero-length section at (px, py), lowest index first from best (the first zero-length
  // segment, or INT_MAX): a box is passed over when argument 5 places the lines of all its
  // segments off the point, and a leaf's segments are placed by the side test of the point
  // against each segment's line, the rest classified. The answer, INT_MAX for none.
  int by_point(const BoxTree& tree, double px, double py, int best) {
    int stack[BoxTree::FANOUT * 40];
    int top = 0;
    if (tree.bounds().first_segment < best) stack[top++] = tree.root();
    while (top > 0) {
      const BoxNode& nd = tree.node(stack[--top]);
      ++point_spent_;
      if (nd.first_segment >= best) continue;
      if (!nd.leaf) {
        double middle[BoxTree::FANOUT + 3], around[BoxTree::FANOUT + 3];
        const unsigned arcs = point_arcs(tree, nd.begin, nd.end - nd.begin, px, py, middle, around);
        for (int c = nd.end - 1; c >= nd.begin; --c) {
          if (tree.node(c).first_segment >= best) continue;
          const int k = c - nd.begin;
          if ((arcs >> k & 1) && !tree.may_have_key(c, middle[k], around[k])) continue;
          stack[top++] = c;
          // What the box's turn will read, asked for now: on a large drawing the boxes
          // that pass lie far apart in memory, and most of the walk's time went waiting.
          const BoxNode& child = tree.node(c);
          if (child.leaf) {
            for (const double* v : {xs_ + child.begin, ys_ + child.begin})
              for (int at = 0; at <= BoxTree::LEAF_SEGMENTS; at += 8) __builtin_prefetch(v + at);
          } else {
            for (int side = 0; side < 4; ++side) __builtin_prefetch(tree.sides(side) + child.begin);
            for (int g = child.begin; g < child.end; ++g) {
              __builtin_prefetch(&tree.node(g));
              __builtin_prefetch(&tree.directions(g));
            }
          }
        }
        continue;
      }
      // dA = dB is the point's orientation value against each segment's line.
      const int count = std::min(nd.end, best) - nd.begin;
      for (unsigned open = points_unplaced(xs_ + nd.begin, ys_ + nd.begin, count, px, py); open != 0;
           open &= open - 1) {
        const int l = nd.begin + std::countr_zero(open);
        if (classify_crossing(xs_[l], ys_[l], xs_[l + 1], ys_[l + 1], px, py, px, py) != CROSS_NONE) {
          best = l;
          break;
        }
      }
    }
    return best;
  }

  // Argument 5 for the nodes first to first + count - 1 (at most FANOUT) and the point:
  // bit k set where node first + k is far enough for the arc of directions from its box
  // to the point to be taken, with that arc's middle and its reach (the arc's half length
  // and key_reach of the node's spread) in middle[k] and around[k]; may_have_key then
  // tells whether some line of its segments may pass near the point. Four nodes at a time,
  // with each node's differences, products and comparisons those of the node alone (the
  // selects below are std::min, std::max and direction_key's turn), so the same values.
  static unsigned point_arcs(const BoxTree& tree, int first, int count, double px, double py, double* middle,
                             double* around) {
    using V = double __attribute__((vector_size(32)));
    using Bits = long long __attribute__((vector_size(32)));
    auto load = [](const double* p) {
      V v;
      std::memcpy(&v, p, sizeof v);
      return v;
    };
    auto max = [](V a, V b) { return a < b ? b : a; };
    auto min = [](V a, V b) { return b < a ? b : a; };
    auto abs = [](V a) { return reinterpret_cast<V>(reinterpret_cast<Bits>(a) & (Bits{} + LLONG_MAX)); };  // fabs
    auto key = [abs](V dx, V dy) {
      const auto turn = (dy < 0) | ((dy == 0) & (dx < 0));
      dx = turn ? -dx : dx;
      dy = turn ? -dy : dy;
      return 1 - dx / (abs(dx) + dy);
    };
    const V qx = V{} + px, qy = V{} + py;
    unsigned arcs = 0;
    for (int k = 0; k < count; k += 4) {
      const V x0 = load(tree.sides(0) + first + k), y0 = load(tree.sides(1) + first + k);
      const V x1 = load(tree.sides(2) + first + k), y1 = load(tree.sides(3) + first + k);
      V inverse_shortest{};
      for (int j = 0; j < 4 && k + j < count; ++j) inverse_shortest[j] = tree.directions(first + k + j).inverse_shortest;
      const V gap = max(max(x0 - qx, qx - x1), max(y0 - qy, qy - y1));
      // Far enough for the directions towards the point to span a key arc below 1.
      auto ok = (gap > 0) & (4 * max(x1 - x0, y1 - y0) <= gap);
      const V k0 = key(x0 - qx, y0 - qy), k1 = key(x1 - qx, y0 - qy), k2 = key(x0 - qx, y1 - qy), k3 = key(x1 - qx, y1 - qy);
      // A difference that overflowed leaves a key outside [0, 2] (or NaN).
      ok &= (k0 >= 0) & (k0 <= 2) & (k1 >= 0) & (k1 <= 2) & (k2 >= 0) & (k2 <= 2) & (k3 >= 0) & (k3 <= 2);
      // The arc from k0's place on it: each key's difference from k0, the short way round.
      auto place = [k0](V k) {
        const V d = k - k0;
        return d > 1 ? d - 2 : d < -1 ? d + 2 : d;
      };
      const V d1 = place(k1), d2 = place(k2), d3 = place(k3);
      const V low = min(min(V{}, d1), min(d2, d3));
      const V high = max(max(V{}, d1), max(d2, d3));
      const V length = high - low;
      ok &= length < 1;
      V mid = k0 + (low + high) / 2;
      mid = mid < 0 ? mid + 2 : mid;
      mid = mid >= 2 ? mid - 2 : mid;
      const V r = max(abs(x0 - qx), abs(x1 - qx)) + max(abs(y0 - qy), abs(y1 - qy));
      const V spread = 2 * ((4.02 * U) * r * r + 0x1p-1073) / gap;
      // key_reach, lane by lane, with the room of argument 5.
      const V alpha = 3.14159265358979323846 * (spread * inverse_shortest) + 1e-8;
      const V arc_reach = length / 2 + (alpha < 1 ? alpha : V{} + 1) + 0x1p-40;
      std::memcpy(middle + k, &mid, sizeof mid);
      std::memcpy(around + k, &arc_reach, sizeof arc_reach);
      for (int j = 0; j < 4; ++j) arcs |= unsigned{ok[j] != 0} << (k + j);
    }
    return count < 32 ? arcs & ((1u << count) - 1) : arcs;
  }

  // settled: the section is settled beyond settled_gap (argument 4), and boxes that far are
  // not walked; its repeated vertices are then left to the caller. known: a segment known to
  // touch it. The answer, INT_MAX for none.
  int by_place(const BoxTree& tree, double x1, double y1, double x2, double y2, bool settled = false,
               double settled_gap = 0, int known = INT_MAX) {
    const double ex = x2 - x1;
    const double ey = y2 - y1;
    int best = known;
    auto consider = [&](int l) {
      if (l < best && classify_crossing(xs_[l], ys_[l], xs_[l + 1], ys_[l + 1], x1, y1, x2, y2) != CROSS_NONE)
        best = l;
    };

    const double e_max = std::max(std::fabs(ex), std::fabs(ey));
    const double spread_cap = e_max * (0x1p-30 / 3.14159265358979323846);
    double spread = 0;  // the largest of the boxes skipped for their distance
    const double key = direction_key(ex, ey);
    const SectionFrame f = make_frame(x1, y1, x2, y2);

    const BoxNode& all = tree.bounds();
    // Most boxes lie clear of the line: the side test with the bound of all boxes is
    // cheaper and settles them.
    const double wide_bound = enclosing_bound(f, all.x0, all.y0, all.x1, all.y1);
    auto vertex_side = [&](int v) { return this->vertex_side(f, wide_bound, v); };
    const double qx0 = std::min(x1, x2), qx1 = std::max(x1, x2);
    const double qy0 = std::min(y1, y2), qy1 = std::max(y1, y2);
    // A box is tested against the line before it goes on the stack: most children of an
    // opened box are off the line, and never cost a push and a pop. The children of a box
    // are tested together (lanes), the root alone.
    auto on_line = [&](const BoxNode& b) {
      if (settled && !near(b, qx0, qy0, qx1, qy1, settled_gap)) return false;
      return meets_line(f, wide_bound, b.x0, b.y0, b.x1, b.y1);
    };
    const LineLanes lanes(f, wide_bound);
    const double* const x0s = tree.sides(0);
    const double* const y0s = tree.sides(1);
    const double* const x1s = tree.sides(2);
    const double* const y1s = tree.sides(3);
    int stack[BoxTree::FANOUT * 40];
    int top = 0;
    if (on_line(tree.node(tree.root()))) stack[top++] = tree.root();
    // Far boxes that must be opened wait until the near ones are done: the answer found
    // near the section then skips those of higher indices.
    int waiting = 0;
    while (top > 0 || waiting > 0) {
      const bool far = top == 0;
      const int at = far ? later_[--waiting] : stack[--top];
      const BoxNode& nd = tree.node(at);
      if (nd.first_segment >= best) continue;
      const double gap = std::max(std::max(nd.x0 - qx1, qx0 - nd.x1), std::max(nd.y0 - qy1, qy0 - nd.y1));
      if (gap > 0) {
        ++far_spent_;
        const double r = std::max(reach(nd, x1, y1), reach(nd, x2, y2));
        const double error = 4 * (4 * U * r * r + 0x1p-1060);  // the spread times the gap
        const bool capped = error <= spread_cap * gap;
        // Argument 2 for the box's own segments, with twice its spread (or twice the cap,
        // when it is under the cap: no division then): the box is done unless it holds a
        // zero-length segment or one whose direction may lie within that bound.
        if (!nd.zero_length) {
          const double bound = capped ? 2 * spread_cap : 2 * (error / gap);
          if (!tree.may_have_key(at, key, key_reach(bound, tree.directions(at).inverse_shortest + 2 / e_max)))
            continue;
        }
        // Any other far box under the cap is opened while the run's allowance lasts, and
        // left to the index after; a leaf is scanned.
        if (capped && !nd.leaf) {
          if (far_allowance_ <= 0) {
            spread = std::max(spread, error / gap);
            continue;
          }
          if (!far && later_ != nullptr) {
            later_[waiting++] = at;
            continue;
          }
          far_allowance_ -= nd.end - nd.begin;
          far_spent_ += nd.end - nd.begin;
        }
      }
      if (!nd.leaf) {
        // The children that meet the line, tested together; pushed last first, so that the
        // lowest comes off the stack first.
        const int count = nd.end - nd.begin;
        unsigned open = lanes.meets_boxes(x0s, y0s, x1s, y1s, nd.begin, count);
        if (settled) open &= tree.near_nodes(nd.begin, count, qx0, qy0, qx1, qy1, settled_gap);
        for (; open != 0; open &= ~(1u << (31 - std::countl_zero(open)))) {
          const int c = nd.begin + 31 - std::countl_zero(open);
          if (tree.node(c).first_segment < best) stack[top++] = c;
        }
        continue;
      }
      scan_leaf(lanes, nd, best);
    }
    if (spread > 0) {
      far_spent_ += LOOK_UP;
      DirectionIndex* index = direction_index();
      if (index == nullptr) {
        const int hit = first_crossed_segment(xs_, ys_, n_, x1, y1, x2, y2);
        return hit < 0 ? INT_MAX : hit;
      }
      // A run is skipped when its segments all lie strictly on one side of the section's
      // line (argument 1) or none of them comes before the best found.
      const LineQuery query{f, wide_bound, &best};
      // The same side test for a candidate's own ends first: far cheaper than classifying.
      auto candidate = [&](int l) {
        if (l >= best) return;
        const int side = vertex_side(l);
        if (side != 0 && side == vertex_side(l + 1)) return;
        consider(l);
      };
      index->for_each_candidate(ex, ey, e_max / 2, spread, &query, candidate);
    }
    return best;
  }

  const double* xs_;
  const double* ys_;
  int n_;
  SearchRoom room_;                 // the caller's, for memory_ where the indexes fit
  SearchMemory* memory_ = nullptr;  // the tree's and its companions'
  BoxTree* place_ = nullptr;
  // Boxes far from their sections that may hold a candidate are opened, one unit a child,
  // until the run has spent about what building the index by direction costs (a few
  // passes over the segments); from then on the index answers for them. The same rule as
  // renting until the rent paid would have bought: at most about twice the cheaper of
  // never building the index and building it at once.
  long long far_allowance_ = 0;
  int* later_ = nullptr;  // far boxes waiting to be opened
  static constexpr int UNKNOWN = -2;
  int first_zero_ = UNKNOWN;  // the first zero-length segment, -1 for none
  // Built when a section first needs it: runs where no box is ever skipped for its
  // distance alone never pay for it.
  DirectionIndex* index_ = nullptr;

  // The set of all directions is made once the walks have spent on far boxes about what
  // making it costs (a pass or two over the segments), counting a look-up in the index as
  // the box tests its instructions would pay for: renting before buying again. Settled
  // sections gain most by sharing their walks, and that only where most sections are
  // small beside the leaves (a coast and its sections); elsewhere a settled section's walk
  // saves about what its look-up in the set costs, and the set is not made.
  static constexpr long long LOOK_UP = 64;
  long long far_spent_;
  long long seen_ = 0, shared_ = 0;  // sections answered alone, and of them those that would share
  bool set_tried_ = false;
  DirectionSet* set_ = nullptr;
  void consider_set() {
    if (set_tried_ || place_ == nullptr || !place_->ready() || far_spent_ < n_ / 8) return;
    set_tried_ = true;
    if (2 * shared_ < seen_) return;
    set_ = new (std::nothrow) DirectionSet;
    if (set_ != nullptr) set_->build(xs_, ys_, n_, *memory_);
    if (set_ != nullptr && !set_->ready()) {
      delete set_;
      set_ = nullptr;
    }
  }

  // Built once the walks of zero-length sections by place have cost about as much.
  long long point_spent_ = 0;  // boxes those walks opened
  long long points_walked_ = 0;
  long long point_allowance_;
  bool lines_tried_ = false;
  LineTree* lines_ = nullptr;
  const LineTree* line_tree() {
    if (!lines_tried_) {
      lines_tried_ = true;
      lines_ = new (std::nothrow) LineTree(xs_, ys_, n_);
      if (lines_ != nullptr && !lines_->ready()) {
        delete lines_;
        lines_ = nullptr;
      }
    }
    return lines_;
  }

  DirectionIndex* direction_index() {
    if (index_ == nullptr) index_ = new (std::nothrow) DirectionIndex(xs_, ys_, n_);
    return index_ != nullptr && index_->ready() ? index_ : nullptr;
  }
};

}  // namespace

void answer_all_sections(FarBoxes way, const double* xs, const double* ys, int n,
                         const SectionLine* sections, std::size_t m, int* answers, SearchRoom room) {
  if (n < 2) {
    for (std::size_t k = 0; k < m; ++k) answers[k] = -1;
    return;
  }
  Search search(xs, ys, n, way, room);
  if (way == FarBoxes::rented || way == FarBoxes::settled) {
    search.answer_all(sections, m, answers);
    return;
  }
  for (std::size_t k = 0; k < m; ++k) {
    const SectionLine& s = sections[k];
    answers[k] = search.first_hit(s.x1, s.y1, s.x2, s.y2);
  }
}

SEARCH_BUILD_END
