/*
 * Finds the lowest-numbered polyline segment whose infinite line passes through a query point,
 * without testing every segment. The constructor turns each segment of nonzero length into a slope
 * and offset, sorts them into groups and has build make one tree a group. first_through then walks
 * those trees with a small stack, drops nodes whose bounds exclude the point, and leaves the final
 * decision on each surviving line to classify_crossing. The bounds may only err towards keeping a
 * node, since a wrongly dropped one would lose an answer.
 */
#include "line_tree.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <new>

#include "crossing.h"

SEARCH_BUILD_BEGIN

namespace {
constexpr double U = 0x1p-53;
}  // namespace

// The coordinate arrays are kept by pointer, not copied, so they must outlive the tree unchanged.
// Each early return leaves ready_ false and no roots, and a query would then return best as if
// nothing met the point: ready() has to be asked first.
LineTree::LineTree(const double* xs, const double* ys, int n) : xs_(xs), ys_(ys) {
  int count = 0;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  for (int v = 0; v < n; ++v) {
    x0 = v == 0 ? xs[v] : std::min(x0, xs[v]), x1 = v == 0 ? xs[v] : std::max(x1, xs[v]);
    y0 = v == 0 ? ys[v] : std::min(y0, ys[v]), y1 = v == 0 ? ys[v] : std::max(y1, ys[v]);
  }
  // Must count exactly the segments that the two loops below keep, since it sizes lines_.
  for (int l = 0; l + 1 < n; ++l) count += xs[l] != xs[l + 1] || ys[l] != ys[l + 1];
  // Any double serves as the middle; halves first, so that it cannot overflow.
  ox_ = x0 / 2 + x1 / 2;
  oy_ = y0 / 2 + y1 / 2;
  // At least one element, so that a null pointer means failure and not an empty polyline.
  lines_ = new (std::nothrow) Line[count > 0 ? count : 1];
  if (lines_ == nullptr) return;
  // Placed by group at once (a counting sort): the class from the exponent's bits, the
  // subnormal ones with the smallest normal ones.
  auto group_of = [](double dx, double dy, double m) {
    // m is not negative, so the top byte is the sign bit 0 and the upper seven exponent bits. For
    // m = 1.0 it is 0x3F = 63, giving group 126 in chart 0 and 127 in chart 1.
    return static_cast<int>(std::bit_cast<std::uint64_t>(m) >> 56) * 2 + (std::fabs(dy) <= std::fabs(dx) ? 0 : 1);
  };
  constexpr int GROUPS = 2 * (2048 / 16);
  int start[GROUPS + 1] = {};
  for (int l = 0; l + 1 < n; ++l) {
    const double dx = xs[l + 1] - xs[l], dy = ys[l + 1] - ys[l];
    if (dx == 0 && dy == 0) continue;  // a difference of two doubles is zero only when they are equal
    // Counted one slot further on, so that after the running sum start[g] is where group g begins.
    ++start[group_of(dx, dy, std::max(std::fabs(dx), std::fabs(dy))) + 1];
  }
  int groups = 0;
  // The non-empty test has to come before the addition, which makes later slots nonzero even for
  // empty groups.
  for (int g = 0; g < GROUPS; ++g) groups += start[g + 1] > 0, start[g + 1] += start[g];
  for (int l = 0; l + 1 < n; ++l) {
    const double dx = xs[l + 1] - xs[l], dy = ys[l + 1] - ys[l];
    if (dx == 0 && dy == 0) continue;
    const double m = std::max(std::fabs(dx), std::fabs(dy));
    const int group = group_of(dx, dy, m);
    const double px = xs[l] - ox_, py = ys[l] - oy_;
    // The divisor is the larger difference, which is not zero here.
    const double s = group % 2 == 0 ? dy / dx : dx / dy;
    const double t = group % 2 == 0 ? py - s * px : px - s * py;
    // Coordinates near the double's limits: the plain search answers instead.
    if (!std::isfinite(t) || !std::isfinite(std::fabs(px) + std::fabs(py))) return;
    lines_[start[group]++] = {s, t, l, group};
  }
  // Leaves hold at least LEAF / 2 lines but in groups smaller than that, so at most
  // 2 count / LEAF + 1 leaves a group, and fewer than twice as many nodes.
  nodes_ =
      new (std::nothrow) Node[4 * static_cast<std::size_t>(count) / LEAF + 2 * static_cast<std::size_t>(groups) + 1];
  roots_ = new (std::nothrow) int[groups > 0 ? groups : 1];
  if (nodes_ == nullptr || roots_ == nullptr) return;
  // Lines of a group now lie side by side, so each run of equal group numbers becomes one tree.
  for (int begin = 0; begin < count;) {
    int end = begin + 1;
    while (end < count && lines_[end].group == lines_[begin].group) ++end;
    roots_[root_count_++] = build(begin, end, 0);
    begin = end;
  }
  // This order lets a query stop at the first root that cannot improve on best.
  std::sort(roots_, roots_ + root_count_, [this](int p, int q) { return nodes_[p].first < nodes_[q].first; });
  ready_ = true;
}

LineTree::~LineTree() {
  delete[] lines_;
  delete[] nodes_;
  delete[] roots_;
}

// Nodes are numbered in preorder: the first child takes the very next index, so only the second
// needs storing. Node 0 is a root and nobody's child, which frees 0 to mark a leaf.
int LineTree::build(int begin, int end, int depth) {
  const int at = node_count_++;
  Node& nd = nodes_[at];
  nd.begin = begin, nd.end = end, nd.right = 0;
  if (end - begin > LEAF) {
    // Split by position and not by value, so equal slopes or offsets still halve: 100 lines give
    // 50 and 50, then four leaves of 25.
    const int middle = begin + (end - begin) / 2;
    // The slope, then the offset, in turn.
    const bool by_t = depth % 2 == 1;
    if (by_t)
      std::nth_element(lines_ + begin, lines_ + middle, lines_ + end,
                       [](const Line& p, const Line& q) { return p.t < q.t; });
    else
      std::nth_element(lines_ + begin, lines_ + middle, lines_ + end,
                       [](const Line& p, const Line& q) { return p.s < q.s; });
    build(begin, middle, depth + 1);
    nd.right = build(middle, end, depth + 1);
    const Node& l = nodes_[at + 1];
    const Node& r = nodes_[nd.right];
    nd.s0 = std::min(l.s0, r.s0), nd.s1 = std::max(l.s1, r.s1);
    nd.t0 = std::min(l.t0, r.t0), nd.t1 = std::max(l.t1, r.t1);
    nd.x0 = std::min(l.x0, r.x0), nd.x1 = std::max(l.x1, r.x1);
    nd.y0 = std::min(l.y0, r.y0), nd.y1 = std::max(l.y1, r.y1);
    nd.inverse = std::max(l.inverse, r.inverse);
    nd.fixed = std::max(l.fixed, r.fixed);
    nd.first = std::min(l.first, r.first);
    return at;
  }
  double slack = 0;
  nd.first = INT_MAX;
  for (int i = begin; i < end; ++i) {
    const Line& line = lines_[i];
    const int l = line.segment;
    const double dx = xs_[l + 1] - xs_[l], dy = ys_[l + 1] - ys_[l];
    const double inverse = 1 / std::max(std::fabs(dx), std::fabs(dy));
    const double line_slack = 12 * U * (std::fabs(xs_[l] - ox_) + std::fabs(ys_[l] - oy_)) + 0x1p-1071;
    const double sx0 = std::min(xs_[l], xs_[l + 1]), sx1 = std::max(xs_[l], xs_[l + 1]);
    const double sy0 = std::min(ys_[l], ys_[l + 1]), sy1 = std::max(ys_[l], ys_[l + 1]);
    if (i == begin) {
      nd.s0 = nd.s1 = line.s, nd.t0 = nd.t1 = line.t;
      nd.x0 = sx0, nd.x1 = sx1, nd.y0 = sy0, nd.y1 = sy1;
      nd.inverse = inverse;
    }
    nd.s0 = std::min(nd.s0, line.s), nd.s1 = std::max(nd.s1, line.s);
    nd.t0 = std::min(nd.t0, line.t), nd.t1 = std::max(nd.t1, line.t);
    nd.x0 = std::min(nd.x0, sx0), nd.x1 = std::max(nd.x1, sx1);
    nd.y0 = std::min(nd.y0, sy0), nd.y1 = std::max(nd.y1, sy1);
    // An infinite 1 / m is kept: it prunes nothing.
    nd.inverse = std::max(nd.inverse, inverse);
    slack = std::max(slack, line_slack);
    nd.first = std::min(nd.first, l);
  }
  // Widened beyond the largest line slack to cover the rounding of the node's own bounds.
  nd.fixed = 1.5 * slack + 0x1p-1070;
  return at;
}

int LineTree::first_through(double px, double py, int best) const {
  const double qx = px - ox_, qy = py - oy_;
  const double q1 = std::fabs(qx) + std::fabs(qy);
  // Each step takes one node off and adds at most two, so the depth grows by one a level; halving
  // an int count down to LEAF takes fewer than 30 levels.
  int stack[2 * 64];
  for (int r = 0; r < root_count_; ++r) {
    const Node& root = nodes_[roots_[r]];
    if (root.first >= best) break;  // the roots in order of their lowest index
    // Along and across the chart's axis.
    const bool chart0 = lines_[root.begin].group % 2 == 0;
    const double a = chart0 ? qx : qy, c = chart0 ? qy : qx;
    int top = 0;
    stack[top++] = roots_[r];
    while (top > 0) {
      const Node& nd = nodes_[stack[--top]];
      // best may have dropped since this node was pushed.
      if (nd.first >= best) continue;
      // Arguments 4 and 5 of the header.
      const double reach = std::max(std::fabs(nd.x0 - px), std::fabs(nd.x1 - px)) +
                           std::max(std::fabs(nd.y0 - py), std::fabs(nd.y1 - py));
      const double beta = (2.1 * U * reach * reach + 0x1p-1072) * nd.inverse;
      const double tol = 1.5 * beta + nd.fixed + 12 * U * q1;
      const double sa0 = nd.s0 * a, sa1 = nd.s1 * a;
      // a can be negative, so either end of the slope range may give the larger product. With s
      // from -0.5 to 0.5, t from 0 to 1, a = -2 and c = 3, lo is 3 - 1 - 1 = 1 and hi is 3 + 1 - 0
      // = 4: zero lies outside, and the node is dropped if tol is below 1.
      const double lo = c - std::max(sa0, sa1) - nd.t1;
      const double hi = c - std::min(sa0, sa1) - nd.t0;
      if (lo > tol || hi < -tol) continue;
      if (nd.right == 0) {
        for (int i = nd.begin; i < nd.end; ++i) {
          const Line& line = lines_[i];
          const int l = line.segment;
          if (l >= best || std::fabs(c - line.s * a - line.t) > tol) continue;
          // The point is passed as both ends of the section. Lines in a leaf are not in index
          // order, so the scan goes on after a hit, with the lowered best.
          if (classify_crossing(xs_[l], ys_[l], xs_[l + 1], ys_[l + 1], px, py, px, py) != CROSS_NONE) best = l;
        }
        continue;
      }
      // The child with the lower index comes off the stack first.
      const int left = static_cast<int>(&nd - nodes_) + 1, right = nd.right;
      if (nodes_[left].first < nodes_[right].first)
        stack[top++] = right, stack[top++] = left;
      else
        stack[top++] = left, stack[top++] = right;
    }
  }
  return best;
}

SEARCH_BUILD_END
