// DirectionIndex must visit every segment nearly parallel to a section, however the
// directions fall: around the wrap of the direction circle, in every length class, with
// the index's entries sorted only once a look-up meets a direction present. A box's map of
// directions in the tree by place, and the set of all directions, must keep every
// such segment too; the set must still rule out directions that no segment has.

#include "direction_index.h"

#include "box_tree.h"
#include "direction_set.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <set>
#include <vector>

namespace {

struct Polyline {
  std::vector<double> xs, ys;
  void add(double x, double y) {
    xs.push_back(x);
    ys.push_back(y);
  }
};

// Whether segment l lies within the contract's bound for the section direction (ex, ey),
// with |d| itself as the lower bound L (any smaller L only widens the bound).
bool within_bound(const Polyline& p, int l, double ex, double ey, double spread) {
  const long double dx = static_cast<long double>(p.xs[l + 1]) - p.xs[l];
  const long double dy = static_cast<long double>(p.ys[l + 1]) - p.ys[l];
  const long double d = std::hypot(dx, dy), e = std::hypot(static_cast<long double>(ex), static_cast<long double>(ey));
  // The first zero-length segment of every run of them is always visited.
  if (d == 0) return l == 0 || p.xs[l - 1] != p.xs[l] || p.ys[l - 1] != p.ys[l];
  const long double sine = std::fabs(dx * ey - dy * ex) / (d * e);
  return sine <= spread * (1 / d + 1 / e);
}

// One more segment from the last vertex, in direction angle with length len.
void add_segment(Polyline& p, double angle, double len) {
  p.add(p.xs.back() + len * std::cos(angle), p.ys.back() + len * std::sin(angle));
}

struct Query {
  double angle, spread;
};

void expect_all_near_visited(const Polyline& p, const std::vector<Query>& queries, const char* what) {
  DirectionIndex index(p.xs.data(), p.ys.data(), static_cast<int>(p.xs.size()));
  ASSERT_TRUE(index.ready());
  DirectionSet set;
  set.build(p.xs.data(), p.ys.data(), static_cast<int>(p.xs.size()), SearchMemory::heap());
  ASSERT_TRUE(set.ready());
  const int segments = static_cast<int>(p.xs.size()) - 1;
  for (const Query& q : queries) {
    for (const double e_len : {1.0, 40.0, 5000.0}) {
      const double ex = e_len * std::cos(q.angle), ey = e_len * std::sin(q.angle);
      std::set<int> visited;
      index.for_each_candidate(ex, ey, e_len, q.spread, [&](int l) { visited.insert(l); });
      int near = 0;
      for (int l = 0; l < segments; ++l) {
        if (!within_bound(p, l, ex, ey, q.spread)) continue;
        ++near;
        EXPECT_TRUE(visited.count(l)) << what << ": segment " << l << " not visited for angle " << q.angle
                                      << ", spread " << q.spread << ", |e| " << e_len;
      }
      for (int l : visited) EXPECT_TRUE(l >= 0 && l < segments) << what;
      // The tree's set of all directions, asked the same, must not say no.
      bool any_directed = false;
      for (int l = 0; l < segments; ++l) {
        const bool zero = p.xs[l] == p.xs[l + 1] && p.ys[l] == p.ys[l + 1];
        any_directed = any_directed || (!zero && within_bound(p, l, ex, ey, q.spread));
      }
      if (any_directed) {
        EXPECT_TRUE(set.any_within(direction_key(ex, ey), q.spread, 1 / e_len))
            << what << ": the set of all directions rules out a near segment for angle " << q.angle << ", spread "
            << q.spread << ", |e| " << e_len;
      }
      // The cases are built so that near segments exist: the check above has something to hold.
      if (q.spread > 0) {
        EXPECT_GT(near, 0) << what << ": angle " << q.angle;
      }
    }
  }
}

constexpr double pi = std::numbers::pi;

TEST(DirectionIndex, VisitsEveryNearlyParallelSegmentAroundTheWrapAndInEveryClass) {
  // Directions planted just inside the bound of each query, on both sides and in both senses,
  // at lengths spread over many binary classes, among segments in every direction.
  std::mt19937_64 rng(17);
  std::uniform_real_distribution<double> any_angle(0, 2 * pi), unit(0, 1);
  const std::vector<Query> queries = {
      {0.0, 1e-6}, {pi, 1e-6}, {pi / 2, 1e-7}, {1e-9, 1e-6}, {pi - 1e-9, 1e-6},
      {-1e-9, 1e-6}, {0.7, 1e-4}, {2.9, 1e-3}, {pi / 4, 1e-8}, {3 * pi / 4, 1e-5}};
  Polyline p;
  p.add(0, 0);
  for (int k = 0; k < 3000; ++k) add_segment(p, any_angle(rng), std::ldexp(0.5 + unit(rng), static_cast<int>(unit(rng) * 40) - 20));
  for (const Query& q : queries) {
    for (int k = 0; k < 40; ++k) {
      const double len = std::ldexp(0.5 + unit(rng), static_cast<int>(unit(rng) * 40) - 20);
      const double e_len = 1.0;  // the smallest |e| asked; its bound is the widest
      const double half = std::asin(std::min(1.0, q.spread * (1 / len + 1 / e_len)));
      const double offset = half * (k % 2 == 0 ? 0.999 : -0.999) * unit(rng);
      add_segment(p, q.angle + offset + (k % 4 < 2 ? 0 : pi), len);
    }
  }
  expect_all_near_visited(p, queries, "mixed");
}

TEST(DirectionIndex, WideBoundsZeroLengthSegmentsAndOneDirection) {
  struct Case {
    const char* what;
    std::vector<double> angles;  // of the segments; NaN: a repeated vertex
    double length;
    std::vector<Query> queries;
  };
  const double nan = std::nan("");
  const std::vector<Case> cases = {
      // A bound so wide that every direction is a candidate.
      {"wide", {0.1, 1.2, 2.3, 3.0, 0.5}, 1.0, {{0.3, 0.5}, {2.0, 10.0}}},
      // Repeated vertices are visited whatever the direction, beside the near ones.
      {"zero length", {0.0, nan, 0.0, nan, nan, 1.0}, 2.0, {{0.0, 1e-6}, {pi / 2, 0.0}}},
      // Every segment in one direction, the look-up in the opposite sense.
      {"one direction", {0.25, 0.25, 0.25, 0.25 + pi}, 3.0, {{0.25 + pi, 1e-9}, {0.25, 1e-9}}},
  };
  for (const Case& c : cases) {
    Polyline p;
    p.add(10, 20);
    for (double a : c.angles) {
      if (std::isnan(a)) p.add(p.xs.back(), p.ys.back());
      else add_segment(p, a, c.length);
    }
    expect_all_near_visited(p, c.queries, c.what);
  }
}



// Segments a hundredth of a radian apart: the set of all directions answers yes on each
// direction (either sense) and no halfway between them, also across the wrap; a direction
// that overflowed (no key) makes every answer a yes.
TEST(DirectionSet, KeepsEachDirectionAndRulesOutThoseBetween) {
  Polyline p;
  p.add(0, 0);
  for (int k = 0; k < 314; ++k) add_segment(p, k * 0.01 + (k % 2) * pi, 1.0 + k % 7);
  DirectionSet set;
  set.build(p.xs.data(), p.ys.data(), static_cast<int>(p.xs.size()), SearchMemory::heap());
  ASSERT_TRUE(set.ready());
  auto asked = [&](double angle) { return set.any_within(direction_key(std::cos(angle), std::sin(angle)), 1e-9, 1.0); };
  for (const int k : {0, 1, 2, 100, 157, 200, 312, 313}) {
    const double angle = std::atan2(p.ys[k + 1] - p.ys[k], p.xs[k + 1] - p.xs[k]);
    EXPECT_TRUE(asked(angle)) << "segment " << k;
    EXPECT_TRUE(asked(angle + pi)) << "segment " << k << ", the other sense";
    EXPECT_FALSE(asked(k * 0.01 + 0.005)) << "between segments " << k << " and " << k + 1;
  }
  EXPECT_FALSE(asked(pi - 0.0005)) << "between the last direction and the wrap";

  Polyline overflow = p;
  overflow.add(1.7e308, 0);
  overflow.add(-1.7e308, 0);  // dx overflows: no key
  DirectionSet wide;
  wide.build(overflow.xs.data(), overflow.ys.data(), static_cast<int>(overflow.xs.size()), SearchMemory::heap());
  ASSERT_TRUE(wide.ready());
  EXPECT_TRUE(wide.any_within(direction_key(1.0, 0.005), 1e-9, 1.0));
}

// Keys asked at just inside a segment's bound, on either side, where the bound crosses the
// wrap of the circle or the edge of a bucket or of a stored key's cell, are answered yes;
// keys that no segment comes near, no. The segments' larger sides lie in [1, 8): one class,
// whose bound the test computes as the set does.
TEST(DirectionSet, SaysYesJustInsideEachBoundAndNoFarFromEverySegment) {
  std::mt19937_64 rng(29);
  std::uniform_real_distribution<double> unit(0, 1);
  Polyline p;
  p.add(0, 0);
  // Near the wrap (keys near 0 and near 2), then anywhere.
  for (const double a : {0.0, 1e-9, -1e-9, 3e-8, -3e-8, pi / 2, pi / 2 + 1e-9}) add_segment(p, a, 1.5);
  for (int k = 0; k < 4000; ++k) add_segment(p, unit(rng) * 2 * pi, 1.5 + 3.5 * unit(rng));
  const int segments = static_cast<int>(p.xs.size()) - 1;
  std::vector<double> keys(segments);
  for (int l = 0; l < segments; ++l) keys[l] = direction_key(p.xs[l + 1] - p.xs[l], p.ys[l + 1] - p.ys[l]);
  DirectionSet set;
  set.build(p.xs.data(), p.ys.data(), static_cast<int>(p.xs.size()), SearchMemory::heap());
  ASSERT_TRUE(set.ready());
  auto around = [](double k) { return k < 0 ? k + 2 : k >= 2 ? k - 2 : k; };
  auto distance = [](double a, double b) {
    const double d = std::fabs(a - b);
    return d > 1 ? 2 - d : d;
  };
  int noes = 0;
  for (const double spread : {0.0, 1e-7, 3e-4}) {
    const double reach = key_reach(spread, 1.0 + 1.0);  // 1 / the class's shortest, and inverse_e 1
    for (int l = 0; l < segments; l += l < 7 ? 1 : 37) {
      for (const double side : {-0.999, 0.999}) {
        const double asked = around(keys[l] + side * reach);
        EXPECT_TRUE(set.any_within(asked, spread, 1.0)) << "segment " << l << ", spread " << spread << ", side " << side;
      }
      const double far = around(keys[l] + 2.5 * reach + 0x1p-24);
      bool near_any = false;
      for (int m = 0; m < segments && !near_any; ++m) near_any = distance(keys[m], far) <= reach + 0x1p-24;
      if (!near_any) {
        ++noes;
        EXPECT_FALSE(set.any_within(far, spread, 1.0)) << "beyond segment " << l << ", spread " << spread;
      }
    }
  }
  EXPECT_GT(noes, 100);  // the table has noes to check

  // One segment alone near the wrap, half a bound from it on either side: asked across
  // the wrap, only that segment can answer.
  for (const double spread : {0.0, 1e-7, 3e-4}) {
    const double reach = key_reach(spread, 1.0 + 1.0);
    for (const double at : {reach / 2, -reach / 2}) {
      Polyline w;
      w.add(0, 0);
      add_segment(w, at, 1.5);
      for (int k = 0; k < 200; ++k) add_segment(w, 0.1 + unit(rng) * (pi - 0.2), 1.5 + 3.5 * unit(rng));
      DirectionSet wt;
      wt.build(w.xs.data(), w.ys.data(), static_cast<int>(w.xs.size()), SearchMemory::heap());
      const double key = direction_key(w.xs[1] - w.xs[0], w.ys[1] - w.ys[0]);
      const double across = around(key + (at > 0 ? -0.999 : 0.999) * reach);
      EXPECT_TRUE(wt.any_within(across, spread, 1.0)) << "across the wrap, spread " << spread << ", at " << at;
    }
  }
}

// The direction for which direction_key gives the largest key below edge (edge in (0, 2]),
// found by halving the angle: keys grow with the angle over [0, pi).
double angle_just_below(double edge) {
  double lo = 0, hi = std::numbers::pi;
  for (int i = 0; i < 200; ++i) {
    const double mid = (lo + hi) / 2;
    (direction_key(std::cos(mid), std::sin(mid)) < edge ? lo : hi) = mid;
  }
  return lo;
}

// A box's map of directions keeps a segment whose key lies a hair below the edge of a step
// when a section's key lies on that edge (also at the wrap, where the edge is 0 and the key
// just below 2), and rules out a direction between its segments' keys that their range
// alone would let through.
TEST(BoxDirections, MapKeepsAKeyJustBelowAStepEdgeAndRulesOutTheStepsBetween) {
  for (const int step : {0, 1, 37, 64, 127, 128, 129, 200, 255}) {
    const double edge = step / 128.0;
    const double below = angle_just_below(step == 0 ? 2.0 : edge);
    // The near segment, then three more a quarter, a half and three quarters of a turn on,
    // so that both views of the range cover the whole circle.
    Polyline p;
    p.add(0, 0);
    // (A length of 128 scales the direction exactly: the same key.)
    for (const double turn : {0.0, 0.25, 0.5, 0.75}) add_segment(p, below + turn * std::numbers::pi, 128);
    const double near_key = direction_key(p.xs[1] - p.xs[0], p.ys[1] - p.ys[0]);
    ASSERT_LT(near_key, step == 0 ? 2.0 : edge) << "step " << step;
    ASSERT_GT(near_key, (step == 0 ? 2.0 : edge) - 1e-12) << "step " << step;

    const BoxTree tree(p.xs.data(), p.ys.data(), static_cast<int>(p.xs.size()));
    ASSERT_TRUE(tree.ready());
    const int root = tree.root();
    const double reach = key_reach(1e-30, 1.0);  // the narrowest bound: 1e-8
    EXPECT_TRUE(tree.may_have_key(root, edge, reach)) << "step " << step;
    double between = edge + 0.25;  // an eighth of a turn past the edge: no segment's step
    if (between >= 2) between -= 2;
    EXPECT_FALSE(tree.may_have_key(root, between, reach)) << "step " << step;
  }
}

}  // namespace
