#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "crossing.h"

namespace {

TEST(Orientation, ProductsKeepSixtyFourBitSignificand) {
  // (2^27+1)(2^27-1) - 2^27*2^27 = -1, but 2^54-1 rounds to 2^54 in a double.
  const double big = 134217728.0;  // 2^27
  EXPECT_EQ(orientation_value(big + 1, big, big, big - 1, 0, 0), -1.0);
  EXPECT_EQ(static_cast<double>((big + 1) * (big - 1) - big * big), 0.0);
}

TEST(Orientation, SignGivesSide) {
  EXPECT_GT(orientation_value(0, 0, 10, 0, 5, 1), 0);   // left of P->Q
  EXPECT_LT(orientation_value(0, 0, 10, 0, 5, -1), 0);  // right
  EXPECT_EQ(orientation_value(0, 0, 10, 0, 20, 0), 0);  // on the line
}

TEST(Orientation, NegativeZeroComesOutAndIsZero) {
  // dx1 = -0 - 0 = -0, so the first product is -0 and -0 - (+0) stays -0.
  const double v = orientation_value(-0.0, 0, 0, 1, 0, 0);
  EXPECT_EQ(v, 0);
  EXPECT_TRUE(std::signbit(v));
}

TEST(Orientation, UnderflowWhenRoundedToDoubleIsZero) {
  const long double exact = orientation(1e-200, 0, 0, 1e-200, 0, 0);
  EXPECT_GT(exact, 0.0L);  // 1e-400 lives in the extended format...
  EXPECT_EQ(static_cast<double>(exact), 0.0);  // ...but not in a double
  EXPECT_EQ(orientation_value(1e-200, 0, 0, 1e-200, 0, 0), 0.0);
}

struct ClassCase {
  const char* name;
  double p1x, p1y, p2x, p2y, q1x, q1y, q2x, q2y;
  int expected;
};

void PrintTo(const ClassCase& c, std::ostream* os) { *os << c.name; }

class Classify : public ::testing::TestWithParam<ClassCase> {};

const ClassCase kClassCases[] = {
    {"proper", 0, 0, 10, 0, 5, -1, 5, 1, CROSS_PROPER},
    {"end_on_interior", 0, 0, 10, 0, 5, 0, 5, 1, CROSS_TOUCH},
    {"end_on_line_beyond_segment", 0, 0, 10, 0, 15, 0, 15, 1, CROSS_NONE},
    {"starts_at_segment_end", 0, 0, 10, 0, 10, 0, 12, 3, CROSS_TOUCH},
    {"collinear_overlapping", 0, 0, 10, 0, 5, 0, 15, 0, CROSS_TOUCH},
    {"collinear_apart", 0, 0, 10, 0, 20, 0, 30, 0, CROSS_TOUCH},
    {"parallel_apart", 0, 0, 10, 0, 0, 1, 10, 1, CROSS_NONE},
    {"ends_short", 0, 0, 10, 0, 5, 1, 5, 0.5, CROSS_NONE},
    {"crosses_the_line_beyond_segment", 0, 0, 10, 0, 15, -1, 15, 1, CROSS_NONE},
    {"zero_segment_on_section_line", 3, 7, 3, 7, 3, 0, 3, 1, CROSS_TOUCH},
    {"zero_segment_off_section_line", 3, 7, 3, 7, 4, 0, 4, 1, CROSS_NONE},
    {"zero_section_on_line_beyond", 0, 0, 10, 0, 20, 0, 20, 0, CROSS_TOUCH},
    {"zero_section_off_line", 0, 0, 10, 0, 5, 1, 5, 1, CROSS_NONE},
    {"both_zero_apart", 1, 2, 1, 2, 30, -4, 30, -4, CROSS_TOUCH},
    // Every value is +1 or -1 only with 64-bit products; in doubles all four would be 0.
    {"extended_precision_decides", 134217729, 134217728, 134217728, 134217727, 0, 0, 268435457, 268435455,
     CROSS_PROPER},
    // Both section ends lie just to the right (-1, -3), so no crossing; in doubles all four
    // values would be 0 and the pair would touch.
    {"extended_precision_says_none", 134217729, 134217728, 134217728, 134217727, 0, 0, -268435457, -268435455,
     CROSS_NONE},
    // Scaled crossings: at 1e-150 the values survive, at 1e-200 they vanish in the double.
    {"proper_scaled_small", -1e-150, 0, 1e-150, 0, 0, -1e-150, 0, 1e-150, CROSS_PROPER},
    {"proper_underflowing_to_touch", -1e-200, 0, 1e-200, 0, 0, -1e-200, 0, 1e-200, CROSS_TOUCH},
};

TEST_P(Classify, GivesClass) {
  const ClassCase& c = GetParam();
  EXPECT_EQ(classify_crossing(c.p1x, c.p1y, c.p2x, c.p2y, c.q1x, c.q1y, c.q2x, c.q2y), c.expected);
}

// The class depends neither on which segment comes first nor on their directions.
TEST_P(Classify, IgnoresOrderAndDirection) {
  const ClassCase& c = GetParam();
  EXPECT_EQ(classify_crossing(c.q1x, c.q1y, c.q2x, c.q2y, c.p1x, c.p1y, c.p2x, c.p2y), c.expected);
  EXPECT_EQ(classify_crossing(c.p2x, c.p2y, c.p1x, c.p1y, c.q1x, c.q1y, c.q2x, c.q2y), c.expected);
  EXPECT_EQ(classify_crossing(c.p1x, c.p1y, c.p2x, c.p2y, c.q2x, c.q2y, c.q1x, c.q1y), c.expected);
}

// A zero written with a minus sign is the same zero.
TEST_P(Classify, NegativeZeroCoordinatesChangeNothing) {
  const ClassCase& c = GetParam();
  auto neg = [](double v) { return v == 0 ? -0.0 : v; };
  EXPECT_EQ(classify_crossing(neg(c.p1x), neg(c.p1y), neg(c.p2x), neg(c.p2y), neg(c.q1x), neg(c.q1y), neg(c.q2x),
                              neg(c.q2y)),
            c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Classify, ::testing::ValuesIn(kClassCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Over random near-degenerate input (small integers, so that touching and collinear cases
// are frequent), order and direction never change the class.
TEST(ClassifyRandom, SymmetricOverManyCases) {
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> coord(-3, 3);
  for (int i = 0; i < 20000; ++i) {
    double v[8];
    for (double& x : v) x = coord(rng);
    const int c = classify_crossing(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
    ASSERT_EQ(classify_crossing(v[4], v[5], v[6], v[7], v[0], v[1], v[2], v[3]), c);
    ASSERT_EQ(classify_crossing(v[2], v[3], v[0], v[1], v[6], v[7], v[4], v[5]), c);
  }
}

struct SearchCase {
  const char* name;
  std::vector<double> xs, ys;
  double x1, y1, x2, y2;
  int expected;
};

void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

class FirstCrossed : public ::testing::TestWithParam<SearchCase> {};

const SearchCase kSearchCases[] = {
    {"no_vertex", {}, {}, 0, -1, 0, 1, -1},
    {"one_vertex_on_line", {0}, {0}, 0, -1, 0, 1, -1},
    {"single_segment", {0, 10}, {0, 0}, 5, -1, 5, 1, 0},
    {"misses_all", {0, 10, 10}, {0, 0, 10}, 20, -1, 20, 1, -1},
    // Through the shared vertex (10,0): segment 0 already touches.
    {"through_shared_vertex", {0, 10, 10}, {0, 0, 10}, 9, 1, 11, -1, 0},
    // A zigzag whose segment 2 lies far along the section line and segment 7 near its start:
    // vertex order decides, not the distance.
    {"vertex_order_wins",
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
     {0, 0, 0, 100, 100, 5, 5, 0, 10, 10},
     0, 50, 20, 50, 2},
    {"only_later_segment", {0, 10, 10, 20}, {0, 0, 5, 5}, 15, 0, 15, 10, 2},
    {"repeated_vertex_on_line", {0, 0, 10}, {5, 5, 5}, 0, 0, 0, 1, 0},
};

TEST_P(FirstCrossed, Answers) {
  const SearchCase& c = GetParam();
  EXPECT_EQ(first_crossed_segment(c.xs.data(), c.ys.data(), static_cast<int>(c.xs.size()), c.x1, c.y1, c.x2, c.y2),
            c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FirstCrossed, ::testing::ValuesIn(kSearchCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
