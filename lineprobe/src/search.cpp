#include "search.h"

#include <new>

#include "crossing.h"
#include "search_filter.h"

// Why the indexed search gives the exhaustive answer: a segment whose two ends both have
// orientation values of one strict sign against the section line (dC, dD) is CROSS_NONE,
// whatever dA and dB are. The index prunes a run of consecutive segments only when the
// filter proves that for every vertex of the run; every other segment is classified
// exactly, and runs are visited in vertex order, so the first segment found is the first
// in vertex order. Collinear, zero-length and touching segments are never pruned, since
// their vertices have a zero value (or one the filter cannot separate from zero).

namespace {

// Segments per leaf: small enough that a visited leaf is cheap, large enough to keep the
// index a small fraction of the vertex arrays (two 48-byte nodes per 16 segments, about
// 6 bytes a vertex against the 16 of the coordinates). Timings vary little from 8 to 32.
constexpr int LEAF_SEGMENTS = 16;

// A run of segments [first, last) and the bounding box of its vertices first..last.
// Nodes lie in pre-order, so vertex order is array order; skip is the index just past the
// node's subtree, and a node is a leaf exactly when skip is its own index + 1.
struct BoxNode {
  double x0, y0, x1, y1;
  int first, last, skip;
};

class BoxTree {
 public:
  BoxTree(const double* xs, const double* ys, int n) : xs_(xs), ys_(ys) {
    const int segments = n - 1;
    const int leaves = (segments + LEAF_SEGMENTS - 1) / LEAF_SEGMENTS;
    nodes_ = new (std::nothrow) BoxNode[static_cast<std::size_t>(2 * leaves - 1)];
    if (nodes_ != nullptr) build(0, segments);
  }
  ~BoxTree() { delete[] nodes_; }
  BoxTree(const BoxTree&) = delete;
  BoxTree& operator=(const BoxTree&) = delete;

  bool ready() const { return nodes_ != nullptr; }

  int first_hit(double x1, double y1, double x2, double y2) const {
    const SectionFrame f = make_frame(x1, y1, x2, y2);
    int i = 0;
    while (i < count_) {
      const BoxNode& nd = nodes_[i];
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
          if (classify_crossing(xs_[l], ys_[l], xs_[l + 1], ys_[l + 1], x1, y1, x2, y2) != CROSS_NONE) {
            return l;
          }
        }
        prev = next;
      }
      i = nd.skip;
    }
    return -1;
  }

 private:
  // Builds the subtree of segments [first, last) at the next free index; O(n) in all.
  void build(int first, int last) {
    const int me = count_++;
    BoxNode& nd = nodes_[me];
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
      const BoxNode& a = nodes_[me + 1];
      build(mid, last);
      const BoxNode& b = nodes_[a.skip];
      nd.x0 = a.x0 < b.x0 ? a.x0 : b.x0;
      nd.y0 = a.y0 < b.y0 ? a.y0 : b.y0;
      nd.x1 = a.x1 > b.x1 ? a.x1 : b.x1;
      nd.y1 = a.y1 > b.y1 ? a.y1 : b.y1;
    }
    nd.skip = count_;
  }

  const double* xs_;
  const double* ys_;
  BoxNode* nodes_ = nullptr;
  int count_ = 0;
};

}  // namespace

void answer_sections(const double* xs, const double* ys, int n,
                     const SectionLine* sections, std::size_t m, int* answers) {
  if (n < 2) {
    for (std::size_t k = 0; k < m; ++k) answers[k] = -1;
    return;
  }
  const BoxTree tree(xs, ys, n);
  for (std::size_t k = 0; k < m; ++k) {
    const SectionLine& s = sections[k];
    // Without memory for the index the plain search gives the same answers, only slower.
    answers[k] = tree.ready() ? tree.first_hit(s.x1, s.y1, s.x2, s.y2)
                              : first_crossed_segment(xs, ys, n, s.x1, s.y1, s.x2, s.y2);
  }
}
