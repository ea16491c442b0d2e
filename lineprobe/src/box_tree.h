#pragma once
// Boxes over the polyline, packed by place: leaves over runs of consecutive segments, and
// above them nodes that group leaves lying near each other (sort-tile-recursive packing),
// so that a query near one spot meets few boxes however often the alignment folds back.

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
struct BoxDirections {
  double k0, k1, h0, h1;
  double inverse_shortest;  // at least 1 / (the larger of |dx| and |dy|) of each such segment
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
  bool ready() const { return directions_ != nullptr; }
  const BoxNode& node(int i) const { return nodes_[i]; }
  int root() const { return root_; }
  int size() const { return root_ + 1; }  // nodes, the root last
  // The box of all vertices.
  const BoxNode& bounds() const { return nodes_[root_]; }
  const BoxDirections& directions(int i) const { return directions_[i]; }

  // Whether some segment below node i not of zero length may have a direction key within
  // reach of key, around the circle [0, 2).
  bool may_have_key(int i, double key, double reach) const {
    const BoxDirections& d = directions_[i];
    const double turned = key < 1 ? key + 1 : key - 1;
    return near_range(d.k0, d.k1, key, reach) && near_range(d.h0, d.h1, turned, reach);
  }

 private:
  static bool near_range(double lo, double hi, double key, double reach) {
    if (lo > hi) return false;
    if (key >= lo && key <= hi) return true;
    double below = lo - key, above = key - hi;  // the way round to the range, each side
    if (below < 0) below += 2;
    if (above < 0) above += 2;
    return below <= reach || above <= reach;
  }

  BoxNode* nodes_ = nullptr;
  BoxDirections* directions_ = nullptr;
  int root_ = 0;
};
