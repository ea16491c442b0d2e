#pragma once
// Boxes over runs of consecutive segments in vertex order, a box hierarchy that is walked
// in vertex order and skips a run when the certified side test (search_filter.h) shows all
// its vertices strictly on one side of the section's line. On a road that does not fold it
// finds the answer in a few dozen boxes, and its first hit is the answer at once; where the
// section's line crosses many folds of the alignment it opens a box per fold, so a walk is
// given a budget.

struct RunNode {
  double x0, y0, x1, y1;  // the box of vertices first..last
  int first, last, skip;  // segments [first, last); skip: the index just past the subtree
};

class VertexTree {
 public:
  // Segments per leaf: a visited leaf is cheap, and the tree stays small beside the vertex
  // arrays (two 48-byte nodes per 16 segments, about 6 bytes a vertex).
  static constexpr int LEAF_SEGMENTS = 16;
  // What first_hit returns when it opened more boxes than it was allowed.
  static constexpr int OVER_BUDGET = -2;

  VertexTree(const double* xs, const double* ys, int n);
  ~VertexTree();
  VertexTree(const VertexTree&) = delete;
  VertexTree& operator=(const VertexTree&) = delete;

  // False when memory for the tree could not be had (or there is no segment).
  bool ready() const { return nodes_ != nullptr; }

  // first_crossed_segment for the section (x1, y1)-(x2, y2), opening at most budget boxes;
  // OVER_BUDGET beyond that. budget is lowered by the boxes opened.
  int first_hit(double x1, double y1, double x2, double y2, int& budget) const;

 private:
  void build(int first, int last);

  const double* xs_;
  const double* ys_;
  RunNode* nodes_ = nullptr;
  int count_ = 0;
};
