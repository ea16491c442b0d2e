// The indexed search against the exhaustive reference on seeded adversarial inputs, and the
// orientation filter against the rounded 80-bit value it certifies.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <new>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "box_tree.h"
#include "crossing.h"
#include "direction_set.h"
#include "breaking.h"
#include "folded.h"
#include "search.h"
#include "search_filter.h"

namespace {

struct Input {
  std::vector<double> xs, ys;
  std::vector<SectionLine> sections;
};

using Rng = std::mt19937_64;

int uniform_int(Rng& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
double uniform_real(Rng& rng, double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }
bool chance(Rng& rng, double p) { return std::bernoulli_distribution(p)(rng); }

// Sections of every awkward kind over an existing polyline: random ends from pick(),
// zero-length ones, ones through two vertices (along segment lines, often far from them),
// and ones through a vertex and a point nearly on a segment's line.
template <class Pick>
void add_sections(Input& in, Rng& rng, int m, Pick pick) {
  const int n = static_cast<int>(in.xs.size());
  for (int k = 0; k < m; ++k) {
    SectionLine s{};
    const int kind = uniform_int(rng, 0, 5);
    if (n >= 2 && kind == 0) {
      const int a = uniform_int(rng, 0, n - 2);
      const int b = chance(rng, 0.5) ? a + 1 : uniform_int(rng, 0, n - 1);
      s = {in.xs[a], in.ys[a], in.xs[b], in.ys[b]};
    } else if (n >= 2 && kind == 1) {
      // A line along segment a, moved along itself (rounded, so only nearly on it).
      const int a = uniform_int(rng, 0, n - 2);
      const double t = uniform_int(rng, -3, 4) * 0.5;
      const double dx = in.xs[a + 1] - in.xs[a];
      const double dy = in.ys[a + 1] - in.ys[a];
      s = {in.xs[a] + t * dx, in.ys[a] + t * dy, in.xs[a] + (t + 1.5) * dx, in.ys[a] + (t + 1.5) * dy};
    } else if (kind == 2) {
      double x, y;
      pick(x, y);
      s = {x, y, x, y};
    } else if (n >= 1 && kind == 3) {
      const int a = uniform_int(rng, 0, n - 1);
      double x, y;
      pick(x, y);
      s = {x, y, in.xs[a], in.ys[a]};
    } else {
      pick(s.x1, s.y1);
      pick(s.x2, s.y2);
    }
    in.sections.push_back(s);
  }
}

// A random walk on an integer grid scaled by `scale`: many repeated points, zero-length
// segments, collinear runs and sections lying along segment lines.
Input grid_input(Rng& rng, double scale, double offset) {
  Input in;
  const int n = uniform_int(rng, 0, 260);
  int x = 0, y = 0;
  const int span = uniform_int(rng, 2, 6);
  for (int i = 0; i < n; ++i) {
    in.xs.push_back(offset + x * scale);
    in.ys.push_back(offset + y * scale);
    x = std::max(-span, std::min(span, x + uniform_int(rng, -1, 1)));
    y = std::max(-span, std::min(span, y + uniform_int(rng, -1, 1)));
  }
  add_sections(in, rng, 40, [&](double& px, double& py) {
    px = offset + uniform_int(rng, -span - 2, span + 2) * scale;
    py = offset + uniform_int(rng, -span - 2, span + 2) * scale;
  });
  return in;
}

// A winding corridor of real coordinates: heading changes, straight runs with vertices
// interpolated (so nearly but not exactly collinear), perpendicular and random sections.
Input corridor_input(Rng& rng, double scale, double offset) {
  Input in;
  const int n = uniform_int(rng, 2, 400);
  double x = 0, y = 0, heading = uniform_real(rng, 0, 6.283);
  for (int i = 0; i < n; ++i) {
    in.xs.push_back(offset + x * scale);
    in.ys.push_back(offset + y * scale);
    if (chance(rng, 0.2)) heading += uniform_real(rng, -1.5, 1.5);
    const double step = uniform_real(rng, 0.1, 2.0);
    x += step * std::cos(heading);
    y += step * std::sin(heading);
  }
  const int m = 40;
  for (int k = 0; k < m / 2; ++k) {
    // Perpendicular at a vertex, reaching both sides.
    const int a = uniform_int(rng, 0, n - 2);
    const double dx = in.xs[a + 1] - in.xs[a];
    const double dy = in.ys[a + 1] - in.ys[a];
    const double h = uniform_real(rng, 0.1, 5.0);
    in.sections.push_back({in.xs[a] - h * dy, in.ys[a] + h * dx, in.xs[a] + h * dy, in.ys[a] - h * dx});
  }
  const double reach = 20 * scale;
  add_sections(in, rng, m / 2, [&](double& px, double& py) {
    px = offset + uniform_real(rng, -reach, reach);
    py = offset + uniform_real(rng, -reach, reach);
  });
  return in;
}

// Points exactly or nearly on a few lines: A + t(B - A) rounded, with sections along those
// lines, so that most orientation values are zero or within a few rounding errors of it.
Input near_collinear_input(Rng& rng, double scale) {
  Input in;
  const double r = 1e3 * scale;
  const double ax = uniform_real(rng, -r, r), ay = uniform_real(rng, -r, r);
  const double bx = uniform_real(rng, -r, r), by = uniform_real(rng, -r, r);
  const int n = uniform_int(rng, 2, 200);
  for (int i = 0; i < n; ++i) {
    const double t = chance(rng, 0.5) ? uniform_int(rng, -8, 8) * 0.25 : uniform_real(rng, -2, 2);
    in.xs.push_back(ax + t * (bx - ax));
    in.ys.push_back(ay + t * (by - ay));
  }
  add_sections(in, rng, 40, [&](double& px, double& py) {
    const double t = uniform_real(rng, -3, 3);
    px = ax + t * (bx - ax);
    py = ay + t * (by - ay);
  });
  return in;
}

// The benchmark's folded alignments, small, moved to a grid of eighths so that
// planted sections lie exactly on lines through vertices: a zig-zag of nearly antiparallel
// legs, a serpentine of rows joined by half circles, and a spiral. Where the sections' lines
// cross many legs far from the section, only exact classification may decide, and the
// planted cases are what a search that prunes by distance must still find.
double eighth(double v) { return std::round(v * 8) / 8; }

Input folded_input(Rng& rng, int shape) {
  Input in;
  const int n = uniform_int(rng, 40, 1500);
  const corridor::Alignment a = shape == 0   ? folded::zigzag(n, uniform_int(rng, 5, 60))
                                : shape == 1 ? folded::serpentine(n, uniform_int(rng, 2, 30))
                                             : folded::spiral(n, uniform_int(rng, 1, 6));
  for (int i = 0; i < n; ++i) {
    in.xs.push_back(eighth(a.xs[i] - corridor::X0));
    in.ys.push_back(eighth(a.ys[i] - corridor::Y0));
  }
  // A few repeated vertices, the zero-length segments that touch any line through them.
  for (int k = uniform_int(rng, 0, 3); k > 0; --k) {
    const int a = uniform_int(rng, 0, static_cast<int>(in.xs.size()) - 1);
    in.xs.insert(in.xs.begin() + a, in.xs[a]);
    in.ys.insert(in.ys.begin() + a, in.ys[a]);
  }
  const int size = static_cast<int>(in.xs.size());
  double x0 = in.xs[0], x1 = x0, y0 = in.ys[0], y1 = y0;
  for (int i = 0; i < size; ++i) {
    x0 = std::min(x0, in.xs[i]), x1 = std::max(x1, in.xs[i]);
    y0 = std::min(y0, in.ys[i]), y1 = std::max(y1, in.ys[i]);
  }
  for (int k = 0; k < 30; ++k) {
    const int a = uniform_int(rng, 0, size - 2);
    const double dx = in.xs[a + 1] - in.xs[a], dy = in.ys[a + 1] - in.ys[a];
    const int plant = uniform_int(rng, 0, 5);
    if (plant == 0) {
      // On segment a's line, far beyond it: every other leg in between is crossed by the
      // line only, and segment a (or an earlier one on the same line) touches.
      const double t = uniform_int(rng, 20, 400) * (chance(rng, 0.5) ? 1 : -1);
      const double len = uniform_int(rng, 1, 30);
      in.sections.push_back({in.xs[a] + t * dx, in.ys[a] + t * dy, in.xs[a] + (t + len) * dx,
                             in.ys[a] + (t + len) * dy});
    } else if (plant == 1) {
      // Through vertex a from far away, not reaching it: only a zero-length segment there,
      // or a segment along the same line, can touch.
      const double wx = uniform_int(rng, -9, 9), wy = uniform_int(rng, -9, 9);
      const double t = uniform_int(rng, 10, 200);
      in.sections.push_back({in.xs[a] + t * wx, in.ys[a] + t * wy, in.xs[a] + (t + 3) * wx, in.ys[a] + (t + 3) * wy});
    } else if (plant == 2) {
      // Nearly on segment a's line far away: one unit in the last place off it.
      const double t = uniform_int(rng, 20, 400);
      const double qx = in.xs[a] + t * dx, qy = in.ys[a] + t * dy;
      in.sections.push_back({std::nextafter(qx, chance(rng, 0.5) ? 1e300 : -1e300), qy, qx + 5 * dx, qy + 5 * dy});
    } else if (plant == 3) {
      // Perpendicular at segment a, short or long enough to cross many legs.
      const double h = chance(rng, 0.7) ? uniform_real(rng, 0.5, 10) : uniform_real(rng, 10, 200);
      const double len = std::hypot(dx, dy) + 1e-300;
      in.sections.push_back({in.xs[a] - h * dy / len, in.ys[a] + h * dx / len, in.xs[a] + h * dy / len,
                             in.ys[a] - h * dx / len});
    } else if (plant == 4) {
      // A zero-length section on the line of segment a, far from it.
      const double t = uniform_int(rng, -300, 300);
      in.sections.push_back({in.xs[a] + t * dx, in.ys[a] + t * dy, in.xs[a] + t * dx, in.ys[a] + t * dy});
    } else {
      in.sections.push_back({uniform_real(rng, x0, x1), uniform_real(rng, y0, y1), uniform_real(rng, x0, x1),
                             uniform_real(rng, y0, y1)});
    }
  }
  add_sections(in, rng, 10, [&](double& px, double& py) {
    px = eighth(uniform_real(rng, x0, x1));
    py = eighth(uniform_real(rng, y0, y1));
  });
  return in;
}

// The benchmark's shapes built to break the search, small, with its own sections and a few
// of every awkward kind (add_sections) over the same polyline.
Input breaking_input(Rng& rng, const char* family) {
  corridor::Alignment a;
  std::vector<corridor::Section> lines;
  const int n = uniform_int(rng, 40, 1500);
  const std::string name = family;
  const int param = name == "zero-runs"          ? uniform_int(rng, 2, 12)
                    : name == "straight-grazing" ? std::array<int, 3>{7, 9, 12}[uniform_int(rng, 0, 2)]
                    : name == "right-angle"      ? uniform_int(rng, 0, 1)
                    : name == "tangent-points"   ? uniform_int(rng, 5, 10)
                                                 : uniform_int(rng, 2, 30);
  breaking::make(family, n, 30, param, rng, a, lines);
  Input in;
  in.xs = a.xs;
  in.ys = a.ys;
  for (const corridor::Section& q : lines) in.sections.push_back({q.x1, q.y1, q.x2, q.y2});
  double x0 = in.xs[0], x1 = x0, y0 = in.ys[0], y1 = y0;
  for (std::size_t i = 0; i < in.xs.size(); ++i) {
    x0 = std::min(x0, in.xs[i]), x1 = std::max(x1, in.xs[i]);
    y0 = std::min(y0, in.ys[i]), y1 = std::max(y1, in.ys[i]);
  }
  add_sections(in, rng, 10, [&](double& px, double& py) {
    px = uniform_real(rng, x0, x1);
    py = uniform_real(rng, y0, y1);
  });
  return in;
}

enum class Kind { Grid, GridTiny, GridSubnormal, GridHuge, GridOffset, Corridor, CorridorTiny,
                  CorridorHuge, CorridorSurvey, NearCollinear, NearCollinearTiny, ZigZag, Serpentine, Spiral,
                  Doubled, ZeroRuns, Along, ZigZagParallel, ZigZagEarly, Hair, Trap, Tiny, Comb, Raster,
                  PointSections, StreetsBeside, StreetsVertices, TangentPoints, CorridorPoints, Wobble,
                  StraightGrazing, RightAngle, Blocks, Joints, Star, OneLine };

Input make_input(Kind kind, Rng& rng) {
  switch (kind) {
    case Kind::Grid: return grid_input(rng, 1, 0);
    // Products near 1e-320 down to 1e-324: subnormal orientation values, small ones
    // rounding to zero.
    case Kind::GridTiny: return grid_input(rng, std::ldexp(uniform_real(rng, 1, 2), -uniform_int(rng, 530, 539)), 0);
    // Subnormal coordinates: every orientation value underflows to zero.
    case Kind::GridSubnormal: return grid_input(rng, 0x1p-1074 * uniform_int(rng, 1, 9), 0);
    case Kind::GridHuge: return grid_input(rng, 1e150, 0);
    // Large offset, unit steps: differences exact, coordinates with few free bits.
    case Kind::GridOffset: return grid_input(rng, 1, 0x1p52);
    case Kind::Corridor: return corridor_input(rng, 1, 0);
    case Kind::CorridorTiny: return corridor_input(rng, 1e-159, 0);
    case Kind::CorridorHuge: return corridor_input(rng, 1e150, 0);
    // Surveying coordinates: millions of metres with millimetre steps.
    case Kind::CorridorSurvey: return corridor_input(rng, 1e-3, 4.5e6);
    case Kind::NearCollinear: return near_collinear_input(rng, 1);
    // Orientation values far below the smallest subnormal, products just above it.
    case Kind::NearCollinearTiny: return near_collinear_input(rng, std::ldexp(1, -uniform_int(rng, 535, 545)));
    case Kind::ZigZag: return folded_input(rng, 0);
    case Kind::Serpentine: return folded_input(rng, 1);
    case Kind::Spiral: return folded_input(rng, 2);
    case Kind::Doubled: return breaking_input(rng, "doubled");
    case Kind::ZeroRuns: return breaking_input(rng, "zero-runs");
    case Kind::Along: return breaking_input(rng, "along");
    case Kind::ZigZagParallel: return breaking_input(rng, "zigzag-parallel");
    case Kind::ZigZagEarly: return breaking_input(rng, "zigzag-early");
    case Kind::Hair: return breaking_input(rng, "hair");
    case Kind::Trap: return breaking_input(rng, "trap");
    case Kind::Tiny: return breaking_input(rng, "tiny");
    case Kind::Comb: return breaking_input(rng, "comb");
    case Kind::Raster: return breaking_input(rng, "raster");
    case Kind::PointSections: return breaking_input(rng, "point-sections");
    case Kind::StreetsBeside: return breaking_input(rng, "streets-beside");
    case Kind::StreetsVertices: return breaking_input(rng, "streets-vertices");
    case Kind::TangentPoints: return breaking_input(rng, "tangent-points");
    case Kind::CorridorPoints: return breaking_input(rng, "corridor-points");
    case Kind::Wobble: return breaking_input(rng, "wobble");
    case Kind::StraightGrazing: return breaking_input(rng, "straight-grazing");
    case Kind::RightAngle: return breaking_input(rng, "right-angle");
    case Kind::Blocks: return breaking_input(rng, "blocks");
    case Kind::Joints: return breaking_input(rng, "joints");
    case Kind::Star: return breaking_input(rng, "star");
    case Kind::OneLine: return breaking_input(rng, "one-line");
  }
  return {};
}

const char* kind_name(Kind kind) {
  static const char* const names[] = {"Grid", "GridTiny", "GridSubnormal", "GridHuge", "GridOffset",
                                      "Corridor", "CorridorTiny", "CorridorHuge", "CorridorSurvey",
                                      "NearCollinear", "NearCollinearTiny", "ZigZag", "Serpentine", "Spiral",
                                      "Doubled", "ZeroRuns", "Along", "ZigZagParallel", "ZigZagEarly", "Hair",
                                      "Trap", "Tiny", "Comb", "Raster", "PointSections",
                                      "StreetsBeside", "StreetsVertices", "TangentPoints", "CorridorPoints",
                                      "Wobble", "StraightGrazing", "RightAngle", "Blocks", "Joints", "Star",
                                      "OneLine"};
  return names[static_cast<int>(kind)];
}

void PrintTo(Kind kind, std::ostream* os) { *os << kind_name(kind); }

constexpr int SEEDS = 300;

class SearchDiff : public testing::TestWithParam<Kind> {};

// Both builds of the search where this processor runs the AVX2 one: the same answers.
std::vector<Lanes> builds() {
  if (wide_lanes_available()) return {Lanes::base, Lanes::wide};
  return {Lanes::base};
}
const char* build_name(Lanes lanes) { return lanes == Lanes::wide ? "AVX2 build" : "baseline build"; }

// Runs check(seed, input, rng) on SEEDS inputs of the kind; stops after a few failures so
// that a broken build reports briefly.
template <class Check>
void for_each_input(Kind kind, std::uint64_t stream, Check check) {
  int failures = 0;
  for (int seed = 0; seed < SEEDS && failures < 5; ++seed) {
    Rng rng(static_cast<std::uint64_t>(seed) * stream + static_cast<std::uint64_t>(kind));
    const Input in = make_input(kind, rng);
    check(seed, in, rng, failures);
  }
}

// Far boxes opened, left to the index by direction, both as a run does it (inputs this
// small seldom use up what the run allows for opening them), and settled at once by the set
// of all directions where it can: each against the exhaustive answers.
TEST_P(SearchDiff, IndexedSearchGivesTheExhaustiveAnswers) {
  for_each_input(GetParam(), 1000003u, [](int seed, const Input& in, Rng&, int& failures) {
    const int n = static_cast<int>(in.xs.size());
    for (const Lanes lanes : builds())
      for (const FarBoxes way : {FarBoxes::rented, FarBoxes::opened, FarBoxes::indexed, FarBoxes::settled}) {
        std::vector<int> answers(in.sections.size(), -7);
        answer_sections_by(way, in.xs.data(), in.ys.data(), n, in.sections.data(), in.sections.size(),
                           answers.data(), lanes);
        for (std::size_t k = 0; k < in.sections.size(); ++k) {
          const SectionLine& s = in.sections[k];
          const int expected = first_crossed_segment(in.xs.data(), in.ys.data(), n, s.x1, s.y1, s.x2, s.y2);
          if (answers[k] != expected) {
            ADD_FAILURE() << build_name(lanes) << " way " << static_cast<int>(way) << " seed " << seed << " n " << n
                          << " section " << k << ": got " << answers[k] << ", exhaustive " << expected;
            ++failures;
          }
        }
      }
  });
}

// Indexes built in memory the caller lends: the same answers as in the search's own, the
// lent block used where they fit in it (and not one byte past it, which AddressSanitizer
// would catch on the exact-sized block), left alone where they do not.
TEST_P(SearchDiff, IndexesInLentMemoryGiveTheSameAnswers) {
  for_each_input(GetParam(), 104729u, [](int seed, const Input& in, Rng&, int& failures) {
    const int n = static_cast<int>(in.xs.size());
    const std::size_t m = in.sections.size();
    const std::size_t needed = BoxTree::memory_for(n) + DirectionSet::memory_for(n - 1);
    for (const Lanes lanes : builds()) {
      std::vector<int> own(m, -7);
      answer_sections_by(FarBoxes::rented, in.xs.data(), in.ys.data(), n, in.sections.data(), m, own.data(), lanes);
      for (const std::size_t size : {needed, needed - 64}) {
        if (size == 0 || size > needed) continue;
        constexpr unsigned char MARK = 0xA5;
        char* const room = new (std::align_val_t{64}) char[size];
        std::fill(room, room + size, static_cast<char>(MARK));
        std::vector<int> lent(m, -7);
        answer_sections_by(FarBoxes::rented, in.xs.data(), in.ys.data(), n, in.sections.data(), m, lent.data(), lanes,
                           SearchRoom{room, size});
        const bool touched = std::any_of(room, room + size, [](char c) { return c != static_cast<char>(MARK); });
        ::operator delete[](room, std::align_val_t{64});
        const bool searched = n >= 2 && m > 0;
        if (lent != own || touched != (searched && size == needed)) {
          ADD_FAILURE() << build_name(lanes) << " seed " << seed << " n " << n << " room " << size << " of " << needed
                        << (lent != own ? ": answers differ" : touched ? ": a room too small was written" : ": room unused");
          ++failures;
        }
      }
    }
  });
}

// Whenever the filter gives a side for a box, every vertex in it has that sign of the
// rounded orientation value; and for single points it decides the clear cases.
TEST_P(SearchDiff, FilterSideAgreesWithRoundedOrientation) {
  for_each_input(GetParam(), 7919u, [](int seed, const Input& in, Rng& rng, int& failures) {
    const int n = static_cast<int>(in.xs.size());
    for (const SectionLine& s : in.sections) {
      const SectionFrame f = make_frame(s.x1, s.y1, s.x2, s.y2);
      for (int a = 0; a < n && failures < 5; a += 5) {
        const int b = std::min(n, a + uniform_int(rng, 1, 12));
        double x0 = in.xs[a], x1 = x0, y0 = in.ys[a], y1 = y0;
        for (int v = a; v < b; ++v) {
          x0 = std::min(x0, in.xs[v]);
          x1 = std::max(x1, in.xs[v]);
          y0 = std::min(y0, in.ys[v]);
          y1 = std::max(y1, in.ys[v]);
        }
        const int box = box_side(f, x0, y0, x1, y1);
        for (int v = a; v < b; ++v) {
          const double value = orientation_value(s.x1, s.y1, s.x2, s.y2, in.xs[v], in.ys[v]);
          const int exact = (value > 0) - (value < 0);
          const int point = point_side(f, in.xs[v], in.ys[v]);
          if ((box != 0 && box != exact) || (point != 0 && point != exact)) {
            ADD_FAILURE() << "seed " << seed << " vertex " << v << ": box " << box << ", point " << point
                          << ", rounded orientation " << value;
            ++failures;
          }
        }
      }
    }
  });
}

// The two-lane forms of the filter give what the scalar ones give, lane by lane: boxes of
// runs of vertices against the line, single vertices, and pairs of points with their own
// bounds.
TEST_P(SearchDiff, LanesGiveTheScalarFilterValues) {
  for_each_input(GetParam(), 4243u, [](int seed, const Input& in, Rng& rng, int& failures) {
    const int n = static_cast<int>(in.xs.size());
    std::vector<double> bx0, by0, bx1, by1;
    for (int a = 0; a < n; a += uniform_int(rng, 1, 12)) {
      const int b = std::min(n, a + uniform_int(rng, 1, 12));
      bx0.push_back(*std::min_element(in.xs.begin() + a, in.xs.begin() + b));
      bx1.push_back(*std::max_element(in.xs.begin() + a, in.xs.begin() + b));
      by0.push_back(*std::min_element(in.ys.begin() + a, in.ys.begin() + b));
      by1.push_back(*std::max_element(in.ys.begin() + a, in.ys.begin() + b));
    }
    const int boxes = static_cast<int>(bx0.size());
    if (boxes == 0) return;
    const double all_x0 = *std::min_element(bx0.begin(), bx0.end()), all_x1 = *std::max_element(bx1.begin(), bx1.end());
    const double all_y0 = *std::min_element(by0.begin(), by0.end()), all_y1 = *std::max_element(by1.begin(), by1.end());
    for (const SectionLine& s : in.sections) {
      if (failures >= 5) return;
      const SectionFrame f = make_frame(s.x1, s.y1, s.x2, s.y2);
      // The bound the search uses: that of the box of all vertices.
      const double wide_bound = enclosing_bound(f, all_x0, all_y0, all_x1, all_y1);
      const LineLanes lanes(f, wide_bound);
      for (int i = 0; i + 1 < boxes; i += 2) {
        const unsigned pair = lanes.meets_pair(bx0.data(), by0.data(), bx1.data(), by1.data(), i);
        for (int k = 0; k < 2; ++k) {
          const bool one = meets_line(f, wide_bound, bx0[i + k], by0[i + k], bx1[i + k], by1[i + k]);
          if (one != ((pair >> k & 1u) != 0)) {
            ADD_FAILURE() << "seed " << seed << " box " << i + k << ": pair " << pair << ", alone " << one;
            ++failures;
          }
        }
      }
      // Runs of boxes of every length up to a node's children, and a few more.
      for (int i = 0; i < boxes; i += 11) {
        const int count = std::min(boxes - i, 1 + i % 11);
        const unsigned run = lanes.meets_boxes(bx0.data(), by0.data(), bx1.data(), by1.data(), i, count);
        for (int k = 0; k < count; ++k) {
          const bool one = meets_line(f, wide_bound, bx0[i + k], by0[i + k], bx1[i + k], by1[i + k]);
          if (one != ((run >> k & 1u) != 0) || (run >> count) != 0) {
            ADD_FAILURE() << "seed " << seed << " box " << i + k << " of a run of " << count << ": " << run;
            ++failures;
          }
        }
      }
      for (int a = 0; a < n; a += 32) {
        const int count = std::min(32, n - a);
        unsigned left, right;
        lanes.sides(in.xs.data() + a, in.ys.data() + a, count, left, right);
        for (int k = 0; k < count; ++k) {
          const double o = f.ex * (in.ys[a + k] - f.qy1) - f.ey * (in.xs[a + k] - f.qx1);
          if ((o > wide_bound) != ((left >> k & 1u) != 0) || (o < -wide_bound) != ((right >> k & 1u) != 0)) {
            ADD_FAILURE() << "seed " << seed << " vertex " << a + k << ": lanes " << left << "/" << right;
            ++failures;
          }
        }
      }
      // The section's first end against runs of segments' lines.
      for (int a = 0; a + 1 < n; a += 13) {
        const int count = std::min(1 + a % 17, n - 1 - a);
        const unsigned open = points_unplaced(in.xs.data() + a, in.ys.data() + a, count, s.x1, s.y1);
        for (int k = 0; k < count; ++k) {
          const int l = a + k;
          const bool one = point_side(make_frame(in.xs[l], in.ys[l], in.xs[l + 1], in.ys[l + 1]), s.x1, s.y1) == 0;
          if (one != ((open >> k & 1u) != 0) || (open >> count) != 0) {
            ADD_FAILURE() << "seed " << seed << " segment " << l << " of a run of " << count << ": " << open;
            ++failures;
          }
        }
      }
      for (int v = 0; v + 1 < n; v += 2) {
        const unsigned two = point_sides(f, in.xs[v], in.ys[v], in.xs[v + 1], in.ys[v + 1]);
        for (int k = 0; k < 2; ++k) {
          const int lane = (two >> k & 1u) ? 1 : (two >> (k + 2) & 1u) ? -1 : 0;
          const int one = point_side(f, in.xs[v + k], in.ys[v + k]);
          if (lane != one) {
            ADD_FAILURE() << "seed " << seed << " vertex " << v + k << ": lanes " << lane << ", alone " << one;
            ++failures;
          }
        }
      }
    }
  });
}

// The tree's test of a node's children against a box and its gap, in lanes, against the
// same test of each child alone.
TEST_P(SearchDiff, TreeNearNodesIsEachNodesTest) {
  for_each_input(GetParam(), 7919u, [](int seed, const Input& in, Rng&, int& failures) {
    const int n = static_cast<int>(in.xs.size());
    if (n < 2) return;
    const BoxTree tree(in.xs.data(), in.ys.data(), n);
    ASSERT_TRUE(tree.ready());
    for (const SectionLine& s : in.sections) {
      const double x0 = std::min(s.x1, s.x2), x1 = std::max(s.x1, s.x2);
      const double y0 = std::min(s.y1, s.y2), y1 = std::max(s.y1, s.y2);
      const double gap = std::max(x1 - x0, y1 - y0);
      for (int at = 0; at < tree.size() && failures < 5; ++at) {
        const BoxNode& nd = tree.node(at);
        if (nd.leaf) continue;
        const unsigned bits = tree.near_nodes(nd.begin, nd.end - nd.begin, x0, y0, x1, y1, gap);
        for (int c = nd.begin; c < nd.end; ++c) {
          const BoxNode& b = tree.node(c);
          const bool one = (b.x0 - x1 < gap) && (x0 - b.x1 < gap) && (b.y0 - y1 < gap) && (y0 - b.y1 < gap);
          if (one != ((bits >> (c - nd.begin) & 1u) != 0) || (bits >> (nd.end - nd.begin)) != 0) {
            ADD_FAILURE() << "seed " << seed << " node " << c << ": lanes " << bits;
            ++failures;
          }
        }
      }
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Generators, SearchDiff,
                         testing::Values(Kind::Grid, Kind::GridTiny, Kind::GridSubnormal, Kind::GridHuge,
                                         Kind::GridOffset, Kind::Corridor, Kind::CorridorTiny,
                                         Kind::CorridorHuge, Kind::CorridorSurvey, Kind::NearCollinear,
                                         Kind::NearCollinearTiny, Kind::ZigZag, Kind::Serpentine, Kind::Spiral,
                                         Kind::Doubled, Kind::ZeroRuns, Kind::Along, Kind::ZigZagParallel,
                                         Kind::ZigZagEarly, Kind::Hair, Kind::Trap, Kind::Tiny, Kind::Comb,
                                         Kind::Raster, Kind::PointSections, Kind::StreetsBeside,
                                         Kind::StreetsVertices, Kind::TangentPoints, Kind::CorridorPoints,
                                         Kind::Wobble, Kind::StraightGrazing, Kind::RightAngle, Kind::Blocks,
                                         Kind::Joints, Kind::Star, Kind::OneLine),
                         [](const testing::TestParamInfo<Kind>& info) { return std::string(kind_name(info.param)); });

// Zig-zags of long legs at the benchmark's own sizes, where sections' lines run beside
// many legs far from their sections, and enough segments that the index by direction
// cuts its steps finer than on the small inputs above.
TEST(SearchFolded, LongLegZigZagsAnswerLikeTheExhaustiveSearch) {
  struct Family {
    const char* name;
    int n, m, param;
  };
  const Family families[] = {{"zigzag", 6000, 600, 600}, {"zigzag", 4000, 500, 400}, {"zigzag", 12000, 1200, 1000}};
  for (const Family& fam : families) {
    Rng rng(fam.n + fam.param);
    corridor::Alignment a;
    std::vector<corridor::Section> lines;
    ASSERT_TRUE(folded::make(fam.name, fam.n, fam.m, fam.param, rng, a, lines)) << fam.name;
    std::vector<SectionLine> sections;
    for (const corridor::Section& q : lines) sections.push_back({q.x1, q.y1, q.x2, q.y2});
    const int n = static_cast<int>(a.xs.size());
    std::vector<int> expected(sections.size());
    for (std::size_t k = 0; k < sections.size(); ++k) {
      const SectionLine& s = sections[k];
      expected[k] = first_crossed_segment(a.xs.data(), a.ys.data(), n, s.x1, s.y1, s.x2, s.y2);
    }
    for (const Lanes lanes : builds())
      for (const FarBoxes way : {FarBoxes::rented, FarBoxes::opened, FarBoxes::indexed, FarBoxes::settled}) {
        std::vector<int> answers(sections.size(), -7);
        answer_sections_by(way, a.xs.data(), a.ys.data(), n, sections.data(), sections.size(), answers.data(), lanes);
        int failures = 0;
        for (std::size_t k = 0; k < sections.size() && failures < 5; ++k) {
          if (answers[k] != expected[k]) {
            ADD_FAILURE() << fam.name << " " << fam.param << " " << build_name(lanes) << " way "
                          << static_cast<int>(way) << " section " << k << ": got " << answers[k] << ", exhaustive "
                          << expected[k];
            ++failures;
          }
        }
      }
  }
}

// Hand-made cases where the first segment in vertex order must win although a later one
// is met too, or where only an exact zero decides.
struct FixedCase {
  const char* name;
  std::vector<double> xs, ys;
  SectionLine section;
  int expected;
};

void PrintTo(const FixedCase& c, std::ostream* os) { *os << c.name; }

class SearchFixed : public testing::TestWithParam<FixedCase> {};

TEST_P(SearchFixed, AnswersLikeTheExhaustiveSearch) {
  const FixedCase& c = GetParam();
  EXPECT_EQ(c.expected, first_crossed_segment(c.xs.data(), c.ys.data(), static_cast<int>(c.xs.size()), c.section.x1,
                                              c.section.y1, c.section.x2, c.section.y2));
  // Twice over: the set of all directions is made after the first section, and may
  // settle the second.
  const SectionLine twice[] = {c.section, c.section};
  for (const Lanes lanes : builds())
    for (const FarBoxes way : {FarBoxes::rented, FarBoxes::settled}) {
      int answers[] = {-7, -7};
      answer_sections_by(way, c.xs.data(), c.ys.data(), static_cast<int>(c.xs.size()), twice, 2, answers, lanes);
      EXPECT_EQ(answers[0], c.expected) << build_name(lanes) << " way " << static_cast<int>(way);
      EXPECT_EQ(answers[1], c.expected) << build_name(lanes) << " way " << static_cast<int>(way) << ", again";
    }
}

// A long straight polyline (40 unit segments along y = 0) with one more vertex at the end.
FixedCase along_x(const char* name, double last_x, double last_y, SectionLine s, int expected) {
  FixedCase c{name, {}, {}, s, expected};
  for (int i = 0; i <= 40; ++i) {
    c.xs.push_back(i);
    c.ys.push_back(i <= 20 ? 5 : 0);
  }
  c.xs.push_back(last_x);
  c.ys.push_back(last_y);
  return c;
}

// A horizontal section, and far from it a short horizontal segment first, one smallest
// subnormal above its line: every orientation value of the two rounds to zero, so they
// touch, though a later segment crosses the section near it (a leaf of its own).
FixedCase subnormal_level() {
  FixedCase c{"HorizontalOneSubnormalAboveTouches", {5, 5.25}, {0x1p-1074, 0x1p-1074}, {0, 0, 0.25, 0}, 0};
  for (int k = 0; k < 15; ++k) {
    c.xs.push_back(5.25 + k);
    c.ys.push_back(50);
  }
  c.xs.insert(c.xs.end(), {0.1, 0.1});
  c.ys.insert(c.ys.end(), {50, -50});
  return c;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SearchFixed,
    testing::Values(
        // Far beyond the polyline but on the line of the y = 0 run: segment 21 touches.
        along_x("CollinearApartTouches", 41, 10, {100, 0, 200, 0}, 21),
        // A section crossing only the last segment.
        along_x("OnlyLastSegment", 60, 10, {50, 6, 52, 4}, 40),
        along_x("CrossesNothing", 60, 10, {-5, -5, -4, -4.5}, -1),
        // Vertex 0 has the value -1 only in extended precision (0 with double products),
        // so the segment, which the section's ends straddle, is not touched.
        FixedCase{"ExtendedPrecisionDecides", {0, 0x1p26 + 0.25}, {0, 0x1p26 - 0.25}, {0x1p27 + 1, 0x1p27, 0x1p27, 0x1p27 - 1}, -1},
        FixedCase{"SingleVertex", {3}, {4}, {3, 0, 3, 9}, -1},
        // Subnormal coordinates: every orientation value underflows to zero, so all touch.
        subnormal_level(),
        FixedCase{"UnderflowTouches", {0x1p-1074, 0x1p-1073}, {0, 0x1p-1072}, {0x1p-1070, 0, 0x1p-1070, 0x1p-1074}, 0}),
    [](const testing::TestParamInfo<FixedCase>& info) { return std::string(info.param.name); });

}  // namespace
