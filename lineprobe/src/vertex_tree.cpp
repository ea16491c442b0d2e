#include "vertex_tree.h"

#include <cstdlib>

#include "crossing.h"
#include "search_filter.h"

// Why it gives the exhaustive answer: a segment whose two ends both have orientation values
// of one strict sign against the section's line (dC, dD) is CROSS_NONE, whatever dA and dB
// are. A run is skipped only when the filter proves that for every vertex of it; every
// other segment is classified exactly, and runs are visited in vertex order, so the first
// segment found is the first in vertex order.

VertexTree::VertexTree(const double* xs, const double* ys, int n) : xs_(xs), ys_(ys) {
  const int segments = n - 1;
  if (segments <= 0) return;
  const int leaves = (segments + LEAF_SEGMENTS - 1) / LEAF_SEGMENTS;
  nodes_ = static_cast<RunNode*>(std::malloc(sizeof(RunNode) * static_cast<std::size_t>(2 * leaves - 1)));
  if (nodes_ != nullptr) build(0, segments);
}

VertexTree::~VertexTree() { std::free(nodes_); }

int VertexTree::first_hit(double x1, double y1, double x2, double y2, int& budget) const {
  const SectionFrame f = make_frame(x1, y1, x2, y2);
  int i = 0;
  while (i < count_) {
    if (--budget < 0) return OVER_BUDGET;
    const RunNode& nd = nodes_[i];
    if (box_side(f, nd.x0, nd.y0, nd.x1, nd.y1) != 0) {
      i = nd.skip;
      continue;
    }
    if (nd.skip != i + 1) {
      ++i;
      continue;
    }
    int prev = point_side(f, xs_[nd.first], ys_[nd.first]);
    for (int l = nd.first; l < nd.last; ++l) {
      const int next = point_side(f, xs_[l + 1], ys_[l + 1]);
      if (prev == 0 || next != prev) {
        if (classify_crossing(xs_[l], ys_[l], xs_[l + 1], ys_[l + 1], x1, y1, x2, y2) != CROSS_NONE) return l;
      }
      prev = next;
    }
    i = nd.skip;
  }
  return -1;
}

// Builds the subtree of segments [first, last) at the next free index, in pre-order, so
// that vertex order is array order; O(n) in all.
void VertexTree::build(int first, int last) {
  const int me = count_++;
  RunNode& nd = nodes_[me];
  nd.first = first;
  nd.last = last;
  if (last - first <= LEAF_SEGMENTS) {
    double x0 = xs_[first], x1 = x0, y0 = ys_[first], y1 = y0;
    for (int v = first + 1; v <= last; ++v) {
      if (xs_[v] < x0) x0 = xs_[v];
      if (xs_[v] > x1) x1 = xs_[v];
      if (ys_[v] < y0) y0 = ys_[v];
      if (ys_[v] > y1) y1 = ys_[v];
    }
    nd.x0 = x0;
    nd.y0 = y0;
    nd.x1 = x1;
    nd.y1 = y1;
  } else {
    const int leaves = (last - first + LEAF_SEGMENTS - 1) / LEAF_SEGMENTS;
    const int mid = first + leaves / 2 * LEAF_SEGMENTS;
    build(first, mid);
    const RunNode& a = nodes_[me + 1];
    build(mid, last);
    const RunNode& b = nodes_[a.skip];
    nd.x0 = a.x0 < b.x0 ? a.x0 : b.x0;
    nd.y0 = a.y0 < b.y0 ? a.y0 : b.y0;
    nd.x1 = a.x1 > b.x1 ? a.x1 : b.x1;
    nd.y1 = a.y1 > b.y1 ? a.y1 : b.y1;
  }
  nd.skip = count_;
}
