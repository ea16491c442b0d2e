#include "box_tree.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "direction_index.h"

SEARCH_BUILD_BEGIN

namespace {

void cover(BoxNode& into, const BoxNode& b) {
  into.x0 = std::min(into.x0, b.x0);
  into.y0 = std::min(into.y0, b.y0);
  into.x1 = std::max(into.x1, b.x1);
  into.y1 = std::max(into.y1, b.y1);
  into.first_segment = std::min(into.first_segment, b.first_segment);
  into.zero_length = into.zero_length || b.zero_length;
}

// A node's place in the order being made: its centre on one axis (twice it: no rounding
// of a halving to matter) and where it is now.
struct Place {
  double key;
  int at;
};

// Orders nodes [begin, end) of the level for packing: into vertical slices by the boxes'
// centres in x, each slice by centre in y, so that every FANOUT in a row lie close. The
// places are sorted, not the nodes (a third of the bytes, the centres taken once), and
// the nodes then follow their places' cycles, each moved once. Without room for the
// places, the nodes are sorted themselves (ties may fall the other way: any order packs).
void tile(BoxNode* level, int count, int fanout, SearchMemory& memory) {
  auto cx = [](const BoxNode& a) { return a.x0 + a.x1; };
  auto cy = [](const BoxNode& a) { return a.y0 + a.y1; };
  const int parents = (count + fanout - 1) / fanout;
  const int slices = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(parents))));
  const int per_slice = ((parents + slices - 1) / slices) * fanout;
  auto by_key = [](const Place& a, const Place& b) { return a.key < b.key || (a.key == b.key && a.at < b.at); };
  Place* const order = static_cast<Place*>(memory.take(sizeof(Place) * static_cast<std::size_t>(count)));
  if (order == nullptr) {
    auto by = [](auto centre) {
      return [centre](const BoxNode& a, const BoxNode& b) { return centre(a) < centre(b); };
    };
    std::sort(level, level + count, by(cx));
    for (int s = 0; s < count; s += per_slice) std::sort(level + s, level + std::min(count, s + per_slice), by(cy));
    return;
  }
  for (int i = 0; i < count; ++i) order[i] = Place{cx(level[i]), i};
  std::sort(order, order + count, by_key);
  for (int s = 0; s < count; s += per_slice) {
    const int e = std::min(count, s + per_slice);
    for (int i = s; i < e; ++i) order[i].key = cy(level[order[i].at]);
    std::sort(order + s, order + e, by_key);
  }
  // Position i takes the node now at order[i].at: follow each cycle once.
  for (int i = 0; i < count; ++i) {
    if (order[i].at < 0 || order[i].at == i) continue;
    const BoxNode first = level[i];
    int to = i;
    while (order[to].at != i) {
      const int from = order[to].at;
      level[to] = level[from];
      order[to].at = -1;
      to = from;
    }
    level[to] = first;
    order[to].at = -1;
  }
  memory.give(order);
}

}  // namespace

namespace {

long long nodes_for(int segments) {
  const int leaves = (segments + BoxTree::LEAF_SEGMENTS - 1) / BoxTree::LEAF_SEGMENTS;
  // Every level has at most a FANOUT-th of the one below, rounded up.
  long long total = 0;
  for (long long level = leaves; ; level = (level + BoxTree::FANOUT - 1) / BoxTree::FANOUT) {
    total += level;
    if (level == 1) break;
  }
  return total;
}

}  // namespace

std::size_t BoxTree::memory_for(int n) {
  if (n < 2) return 0;
  const long long nodes = nodes_for(n - 1);
  return static_cast<std::size_t>(nodes) * (sizeof(BoxNode) + sizeof(BoxDirections) + sizeof(Place) + sizeof(int)) +
         static_cast<std::size_t>(nodes + SIDE_PADDING) * 4 * sizeof(double) + 64 * 5;
}

BoxTree::BoxTree(const double* xs, const double* ys, int n, SearchMemory& memory) : memory_(memory) {
  const int segments = n - 1;
  if (segments <= 0) return;
  const int leaves = (segments + LEAF_SEGMENTS - 1) / LEAF_SEGMENTS;
  const long long total = nodes_for(segments);
  nodes_ = static_cast<BoxNode*>(memory_.take(sizeof(BoxNode) * static_cast<std::size_t>(total)));
  if (nodes_ == nullptr) return;

  for (int i = 0; i < leaves; ++i) {
    BoxNode& nd = nodes_[i];
    const int first = i * LEAF_SEGMENTS;
    const int last = std::min(segments, first + LEAF_SEGMENTS);
    nd = BoxNode{xs[first], ys[first], xs[first], ys[first], first, last, first, true, false};
    for (int v = first + 1; v <= last; ++v) {
      nd.x0 = std::min(nd.x0, xs[v]);
      nd.x1 = std::max(nd.x1, xs[v]);
      nd.y0 = std::min(nd.y0, ys[v]);
      nd.y1 = std::max(nd.y1, ys[v]);
      if (xs[v] == xs[v - 1] && ys[v] == ys[v - 1]) nd.zero_length = true;
    }
    const double side = std::max(nd.x1 - nd.x0, nd.y1 - nd.y0);
    leaf_extent_ = std::max(leaf_extent_, side);
    leaf_side_ += side / leaves;
  }
  int level_begin = 0, level_count = leaves;
  while (level_count > 1) {
    tile(nodes_ + level_begin, level_count, FANOUT, memory_);
    const int parent_begin = level_begin + level_count;
    int parents = 0;
    for (int c = 0; c < level_count; c += FANOUT, ++parents) {
      BoxNode& p = nodes_[parent_begin + parents];
      p = nodes_[level_begin + c];
      p.begin = level_begin + c;
      p.end = level_begin + std::min(level_count, c + FANOUT);
      p.leaf = false;
      for (int k = p.begin + 1; k < p.end; ++k) cover(p, nodes_[k]);
      // Children by their lowest segment: a search that visits them in order finds the
      // lowest hit early and skips whatever lies only above it.
      std::sort(nodes_ + p.begin, nodes_ + p.end,
                [](const BoxNode& a, const BoxNode& b) { return a.first_segment < b.first_segment; });
    }
    level_begin = parent_begin;
    level_count = parents;
  }
  root_ = level_begin;

  // The directions, node by node: children come before their parents.
  directions_ = static_cast<BoxDirections*>(memory_.take(sizeof(BoxDirections) * static_cast<std::size_t>(total)));
  if (directions_ == nullptr) return;
  for (int i = 0; i <= root_; ++i) {
    const BoxNode& nd = nodes_[i];
    BoxDirections& d = directions_[i];
    d = BoxDirections{2, 0, 2, 0, 0, {0, 0, 0, 0}};
    if (nd.leaf) {
      // In locals, not through d: its stores would hold up each next minimum.
      double k0 = d.k0, k1 = d.k1, h0 = d.h0, h1 = d.h1;
      std::uint64_t steps[4] = {0, 0, 0, 0};
      // The largest 1 / m is 1 / (the smallest m): rounding is monotone.
      double shortest = INFINITY;
      for (int l = nd.begin; l < nd.end; ++l) {
        const double dx = xs[l + 1] - xs[l], dy = ys[l + 1] - ys[l];
        const double m = std::max(std::fabs(dx), std::fabs(dy));
        if (m == 0) continue;
        const double k = direction_key(dx, dy);
        const double h = k + (k < 1 ? 1.0 : -1.0);  // k + 1 or k - 1, exactly as before
        k0 = std::min(k0, k), k1 = std::max(k1, k);
        h0 = std::min(h0, h), h1 = std::max(h1, h);
        shortest = std::min(shortest, m);
        if (k >= 0 && k <= 2) {
          const int step = step_of(k);
          steps[step / 64] |= std::uint64_t{1} << (step % 64);
        } else {
          for (std::uint64_t& w : steps) w = ~std::uint64_t{0};
        }
      }
      d.k0 = k0, d.k1 = k1, d.h0 = h0, d.h1 = h1;
      for (int w = 0; w < 4; ++w) d.steps[w] = steps[w];
      if (shortest != INFINITY) d.inverse_shortest = 1 / shortest;
      continue;
    }
    for (int c = nd.begin; c < nd.end; ++c) {
      const BoxDirections& e = directions_[c];
      d.k0 = std::min(d.k0, e.k0), d.k1 = std::max(d.k1, e.k1);
      d.h0 = std::min(d.h0, e.h0), d.h1 = std::max(d.h1, e.h1);
      d.inverse_shortest = std::max(d.inverse_shortest, e.inverse_shortest);
      for (int w = 0; w < 4; ++w) d.steps[w] |= e.steps[w];
    }
  }

  stride_ = static_cast<int>(total) + SIDE_PADDING;
  double* const sides = static_cast<double*>(memory_.take(sizeof(double) * 4 * static_cast<std::size_t>(stride_)));
  if (sides == nullptr) return;
  // Past the last node, an empty box (the lanes' bits there are dropped anyway).
  const BoxNode none{INFINITY, INFINITY, -INFINITY, -INFINITY, 0, 0, 0, true, false};
  for (int i = 0; i < stride_; ++i) {
    const BoxNode& nd = i < total ? nodes_[i] : none;
    sides[i] = nd.x0;
    sides[stride_ + i] = nd.y0;
    sides[2 * stride_ + i] = nd.x1;
    sides[3 * stride_ + i] = nd.y1;
  }
  sides_ = sides;
}

BoxTree::~BoxTree() {
  memory_.give(sides_);
  memory_.give(directions_);
  memory_.give(nodes_);
}

SEARCH_BUILD_END
