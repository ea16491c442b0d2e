#pragma once
// Boxes over the polyline, packed by place: leaves over runs of consecutive segments, and
// above them nodes that group leaves lying near each other (sort-tile-recursive packing),
// so that a query near one spot meets few boxes however often the alignment folds back.

struct BoxNode {
  double x0, y0, x1, y1;  // the box of every vertex below the node
  int begin, end;         // a leaf: segments [begin, end); else its children, nodes [begin, end)
  int first_segment;      // the lowest segment index below the node
  bool leaf;
};

class BoxTree {
 public:
  // Segments per leaf: a visited leaf is cheap, and the tree stays a small part of the
  // vertex arrays (about 3 bytes a vertex).
  static constexpr int LEAF_SEGMENTS = 16;
  static constexpr int FANOUT = 8;

  BoxTree(const double* xs, const double* ys, int n);
  ~BoxTree();
  BoxTree(const BoxTree&) = delete;
  BoxTree& operator=(const BoxTree&) = delete;

  // False when memory for the tree could not be had (or there is no segment).
  bool ready() const { return nodes_ != nullptr; }
  const BoxNode& node(int i) const { return nodes_[i]; }
  int root() const { return root_; }
  // The box of all vertices.
  const BoxNode& bounds() const { return nodes_[root_]; }

 private:
  BoxNode* nodes_ = nullptr;
  int root_ = 0;
};
