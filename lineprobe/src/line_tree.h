#pragma once
// The polyline's segments by their infinite lines, to find the first segment whose line a
// point lies on as the rounded orientation value sees it: the segments that a zero-length
// section touches, wherever they lie along their lines.
//
// Each segment of nonzero length is held as a line in slope form about the middle O of the
// box of all vertices: y - Oy = s (x - Ox) + t where |dy| <= |dx| (chart 0), and with x and
// y exchanged where |dy| > |dx| (chart 1), d = fl(P2 - P1), so that |s| <= 1. A point lies
// on such a line exactly when its own (qx, qy) = Q - O gives qy - s qx - t = 0: over a
// chart that is a straight line in the plane of (s, t). The lines fall into groups by
// length class (sixteen binary orders of m = max(|dx|, |dy|) a class, from its exponent's
// bits) and chart; each group is a kd-tree over (s, t), split at the median, the two
// coordinates in turn. Each node holds the ranges of s and t below it, the box of its
// segments' ends, the largest fl(1 / m), the largest error of a t with the roundings of
// its own test (fixed: a parent's is the larger of its children's), and its lowest
// segment index.
//
// Precision argument (chart 0; chart 1 the same with x and y exchanged). u = 2^-53;
// D = P2 - P1 exact (not zero), delta = the signed distance of Q from D's line, and
// v = (Qy - Oy) - S (Qx - Ox) - T its offset along y, S = Dy / Dx, T = (P1y - Oy) - S (P1x - Ox)
// exact: |v| = |delta| sqrt(1 + S^2) <= 1.42 |delta| (|S| <= (1 + u) / (1 - u)).
// 1. The slope. s = fl(fl(dy) / fl(dx)) = S (1 + e), |e| <= 3.01u, so |s - S| <= 3.1u.
// 2. The offset. px = fl(P1x - Ox), py = fl(P1y - Oy), each off by u of itself;
//    t = fl(py - fl(s px)) differs from T by at most u |py| + 4.2u |px| + u |px| +
//    u (|px| + |py|) <= 7.2u (|px| + |py|), plus 2^-1073 where a product underflows; held
//    per line as slack = 12u (|px| + |py|) + 2^-1071.
// 3. The point's value. With qx = fl(Qx - Ox), qy likewise, g = qy - s qx - t (exact, on the
//    stored doubles) differs from v by at most 5.2u (|qx| + |qy|) + slack. Over a node, g
//    lies between qy - max(s0 qx, s1 qx) - t1 and qy - min(s0 qx, s1 qx) - t0; each
//    computed with three roundings is off by at most 3.1u (|qx| + |qy| + T) + 2^-1072,
//    T = max |t|, and so is the computed g of one line.
// 4. When the class is not CROSS_NONE. For a zero-length section Q1 = Q2 = Q, dC = dD = 0
//    and dA = dB = orientation_value(P1, P2, Q): the class is not CROSS_NONE exactly when it
//    rounds to zero. Step 1 of search_filter.h's argument keeps its sign unless
//    |E| <= 2.01u (|X| + |Y|) + 2^-1073, E = |D| delta, and |X| + |Y| <= r^2, r = max |Px - Qx|
//    + max |Py - Qy| over the node's box (reach). With |D| >= m / (1 + u):
//        |delta| <= beta = (2.01u r^2 + 2^-1073)(1 + u) / m,
//    computed as fl(fl(2.1u r) r + 2^-1072) fl(1 / m), whose margins cover the roundings of
//    r, of the products and of 1 / m.
// 5. So a node whose computed lower end exceeds
//        tol = 1.5 beta + fixed + 12u (|qx| + |qy|),  fixed = 1.5 slack + 2^-1070
//    (|s| <= 1, so |t| <= (1 + u)(|px| + |py|) and 3.1u T <= 0.27 slack, slack the largest below),
//    (or whose upper end lies below -tol) holds only lines with |v| > 1.5 beta, so
//    |delta| > beta: no segment in it touches the point. The same tol rules out one line by
//    its computed g. Infinite or NaN values (coordinates near the double's limits, a
//    subnormal m) fail every comparison and prune nothing.
//
// Cost. A point's line in the plane of (s, t) meets O(sqrt K) cells of a kd-tree of K
// lines (each cell's split lines are crossed once); widened by tol, which is the rounding
// band and does not shrink with the cells, a query reads O(sqrt K + k) nodes a group, k
// the lines within the band, and stops below the best index found. The groups are at most
// two charts times the length classes present. Built in O(K log K), about 40 bytes a
// segment.

#include <cstddef>

#include "search_build.h"

SEARCH_BUILD_BEGIN

class LineTree {
 public:
  LineTree(const double* xs, const double* ys, int n);
  ~LineTree();
  LineTree(const LineTree&) = delete;
  LineTree& operator=(const LineTree&) = delete;

  // False when memory for it could not be had.
  bool ready() const { return ready_; }

  // The lowest index l < best of a segment of nonzero length whose orientation value
  // against (px, py) rounds to zero (a zero-length section there meets it), or best.
  int first_through(double px, double py, int best) const;

  static constexpr int LEAF = 32;

 private:
  struct Line {
    double s, t;
    int segment;
    int group;  // length class times two plus chart
  };
  struct Node {
    double s0, s1, t0, t1;  // ranges of the lines below
    double x0, y0, x1, y1;  // box of their segments' ends
    double inverse;         // largest fl(1 / max(|dx|, |dy|))
    double fixed;           // argument 5's
    int begin, end;         // lines below
    int right;              // second child (the first follows the node); 0 for a leaf
    int first;              // lowest segment index below
  };

  int build(int begin, int end, int depth);

  const double* xs_;
  const double* ys_;
  double ox_ = 0, oy_ = 0;
  Line* lines_ = nullptr;
  Node* nodes_ = nullptr;
  int node_count_ = 0;
  int* roots_ = nullptr;
  int root_count_ = 0;
  bool ready_ = false;
};

SEARCH_BUILD_END
