#pragma once
// Shapes whose cost for a search that prunes by place or by direction does not fall with
// the size of its boxes: zero-length sections on or beside street networks, diagonals and
// corridors; sections that graze a long straight run from before its start; densified
// tangents with four-decimal coordinates; rotated grids; joints repeated within 1e-8 m;
// and the shapes that attack an index over the segments' lines (many lines through one
// point, the same line again and again). Each is a family of the benchmark and of the
// search's differential test (through breaking::make).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "corridor.h"
#include "folded.h"

namespace grazing {

using corridor::Alignment;
using corridor::Section;

inline double uniform(std::mt19937_64& rng, double lo, double hi) {
  return std::uniform_real_distribution<double>(lo, hi)(rng);
}
inline int uniform_int(std::mt19937_64& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

// A city's streets chained into one polyline, as a network from a map is: a walk over the
// crossings of a grid of blocks 80 to 120 m wide, turned by 0.3 rad, whose streets bend a
// little and carry a vertex every 10 to 20 m. A street walked again has the same vertices
// (in the other order when walked back), the walk stays in a square about as wide as the
// city it makes, and coordinates are rounded to four decimals.
inline Alignment streets(int n, std::mt19937_64& rng) {
  Alignment a;
  const int side = std::max(3, static_cast<int>(std::sqrt(n / 14.0)));
  std::vector<double> cx(side + 1), cy(side + 1);
  for (int i = 0; i <= side; ++i) {
    cx[i] = i == 0 ? 0 : cx[i - 1] + uniform(rng, 80, 120);
    cy[i] = i == 0 ? 0 : cy[i - 1] + uniform(rng, 80, 120);
  }
  const double turn = 0.3, c = std::cos(turn), s = std::sin(turn);
  auto put = [&](double x, double y) {
    a.xs.push_back(corridor::round4(corridor::X0 + c * x - s * y));
    a.ys.push_back(corridor::round4(corridor::Y0 + s * x + c * y));
  };
  // The inner vertices of the street from crossing (i, j) one step up x (dir 0) or y (dir 1),
  // the same whichever way it is walked: drawn from a generator seeded by the street alone.
  auto street = [&](int i, int j, int dir, bool back) {
    const int li = i, lj = j;
    const bool along_x = dir == 0;
    std::mt19937_64 own(static_cast<std::uint64_t>(li) * 1000003u + static_cast<std::uint64_t>(lj) * 7919u + along_x);
    const double x0 = cx[li], y0 = cy[lj];
    const double x1 = along_x ? cx[li + 1] : x0, y1 = along_x ? y0 : cy[lj + 1];
    const double length = std::hypot(x1 - x0, y1 - y0);
    const int inner = static_cast<int>(length / uniform(own, 10, 20));
    const double bend = uniform(own, -2, 2);
    std::vector<double> xs, ys;
    for (int k = 1; k <= inner; ++k) {
      const double t = static_cast<double>(k) / (inner + 1);
      const double off = bend * std::sin(std::numbers::pi * t);
      xs.push_back(x0 + t * (x1 - x0) + (along_x ? 0 : off));
      ys.push_back(y0 + t * (y1 - y0) + (along_x ? off : 0));
    }
    if (back) std::reverse(xs.begin(), xs.end()), std::reverse(ys.begin(), ys.end());
    for (std::size_t k = 0; k < xs.size() && static_cast<int>(a.xs.size()) < n; ++k) put(xs[k], ys[k]);
  };
  int i = side / 2, j = side / 2, dir = 0;
  put(cx[i], cy[j]);
  while (static_cast<int>(a.xs.size()) < n) {
    // Mostly straight on, sometimes a turn; never off the grid.
    if (uniform_int(rng, 0, 3) == 0) dir = (dir + (uniform_int(rng, 0, 1) == 0 ? 1 : 3)) % 4;
    for (int tries = 0; tries < 4; ++tries) {
      const int ni = i + (dir == 0) - (dir == 2), nj = j + (dir == 1) - (dir == 3);
      if (ni >= 0 && ni <= side && nj >= 0 && nj <= side) break;
      dir = (dir + 1) % 4;
    }
    const int ni = i + (dir == 0) - (dir == 2), nj = j + (dir == 1) - (dir == 3);
    const int li = std::min(i, ni), lj = std::min(j, nj);
    street(li, lj, (dir == 0 || dir == 2) ? 0 : 1, dir == 2 || dir == 3);
    i = ni, j = nj;
    if (static_cast<int>(a.xs.size()) < n) put(cx[i], cy[j]);
  }
  return a;
}

// Zero-length sections at random vertices, or at `beside` metres to the left of a random
// point inside a random segment (rounded to four decimals as a file holds them).
inline std::vector<Section> point_sections(const Alignment& a, int m, double beside, std::mt19937_64& rng) {
  std::vector<Section> out;
  const int n = static_cast<int>(a.xs.size());
  for (int k = 0; k < m; ++k) {
    const int v = uniform_int(rng, 0, n - 2);
    double x = a.xs[v], y = a.ys[v];
    if (beside > 0) {
      const double dx = a.xs[v + 1] - x, dy = a.ys[v + 1] - y, len = std::hypot(dx, dy);
      const double t = uniform(rng, 0.1, 0.9);
      if (len > 0) x += t * dx - beside * dy / len, y += t * dy + beside * dx / len;
      x = corridor::round4(x), y = corridor::round4(y);
    }
    out.push_back({x, y, x, y});
  }
  return out;
}

// A tangent of n vertices `spacing` metres apart at 0.7 rad, four decimals.
inline Alignment diagonal(int n, double spacing) {
  Alignment a;
  a.spacing = spacing;
  const double c = std::cos(0.7), s = std::sin(0.7);
  for (int i = 0; i < n; ++i) {
    a.xs.push_back(corridor::round4(corridor::X0 + i * spacing * c));
    a.ys.push_back(corridor::round4(corridor::Y0 + i * spacing * s));
  }
  return a;
}

// The benchmark's road corridor stretched to a vertex every 5 m, four decimals.
inline Alignment corridor5(int n, std::mt19937_64& rng) {
  Alignment a = corridor::make_alignment(n, rng);
  const double scale = 5 / a.spacing;
  for (std::size_t i = 0; i < a.xs.size(); ++i) {
    a.xs[i] = corridor::round4(corridor::X0 + (a.xs[i] - corridor::X0) * scale);
    a.ys[i] = corridor::round4(corridor::Y0 + (a.ys[i] - corridor::Y0) * scale);
  }
  a.spacing = 5;
  return a;
}

// An alignment along y = 0, a vertex every metre, alternately 1e-7 m above and below the
// line; 1 m sections on y = 0 before its start, 1 to 1000 m out.
inline void wobble(int n, int m, std::mt19937_64& rng, Alignment& a, std::vector<Section>& sections) {
  a.exact = true;
  for (int i = 0; i < n; ++i) {
    a.xs.push_back(corridor::X0 + i);
    a.ys.push_back(i % 2 == 0 ? 1e-7 : -1e-7);
  }
  for (int k = 0; k < m; ++k) {
    const double x = corridor::X0 - uniform_int(rng, 1, 1000);
    sections.push_back({x - 1, 0, x, 0});
  }
}

// An exactly straight run (vertices at integer multiples of (3, 4) metres) and 2 m sections
// before its start, on its line 1 to 1000 m out, turned from it by 10^-exponent rad either
// way, with an end on the line or the middle: their lines graze every segment of the run.
inline void straight_grazing(int n, int m, int exponent, std::mt19937_64& rng, Alignment& a,
                             std::vector<Section>& sections) {
  a.exact = true;
  for (int i = 0; i < n; ++i) {
    a.xs.push_back(corridor::X0 + 3.0 * i);
    a.ys.push_back(corridor::Y0 + 4.0 * i);
  }
  const double angle = std::pow(10.0, -exponent), base = std::atan2(4.0, 3.0);
  for (int k = 0; k < m; ++k) {
    const double out = uniform(rng, 1, 1000);
    const double px = corridor::X0 - 0.6 * out, py = corridor::Y0 - 0.8 * out;
    const double t = base + (uniform_int(rng, 0, 1) == 0 ? angle : -angle);
    const double from = uniform_int(rng, 0, 1) == 0 ? 0 : -1;  // an end on the line, or the middle
    sections.push_back({px + from * std::cos(t), py + from * std::sin(t), px + (from + 2) * std::cos(t),
                        py + (from + 2) * std::sin(t)});
  }
}

// A road of two tangents at right angles, a vertex every 10 m, four decimals, turned by
// 0.35 rad, with perpendicular sections 12 to 30 m to each side; with `twice`, every vertex
// written twice.
inline void right_angle(int n, int m, bool twice, std::mt19937_64& rng, Alignment& a, std::vector<Section>& sections) {
  const int base = twice ? std::max(2, n / 2) : n;
  Alignment road;
  road.spacing = 10;
  const double c = std::cos(0.35), s = std::sin(0.35);
  for (int i = 0; i < base; ++i) {
    const double along = std::min(i, base / 2) * 10.0, across = std::max(0, i - base / 2) * 10.0;
    road.xs.push_back(corridor::round4(corridor::X0 + c * along - s * across));
    road.ys.push_back(corridor::round4(corridor::Y0 + s * along + c * across));
  }
  sections = corridor::make_sections(road, m, rng);
  if (!twice) {
    a = road;
    return;
  }
  for (std::size_t i = 0; i < road.xs.size(); ++i)
    for (int k = 0; k < 2; ++k) a.xs.push_back(road.xs[i]), a.ys.push_back(road.ys[i]);
}

// A serpentine of city blocks: rows of `rows` 1 m vertices joined by straight 20 m
// connectors at right angles, turned by 0.6 rad, four decimals; perpendicular sections.
inline void blocks(int n, int m, int rows, std::mt19937_64& rng, Alignment& a, std::vector<Section>& sections) {
  a.spacing = 1;
  const int width = std::max(10, (n - 1) / std::max(1, rows) - 20);
  const double c = std::cos(0.6), s = std::sin(0.6);
  double x = 0, y = 0;
  int row = 0, along = 0;
  for (int i = 0; i < n; ++i) {
    a.xs.push_back(corridor::round4(corridor::X0 + c * x - s * y));
    a.ys.push_back(corridor::round4(corridor::Y0 + s * x + c * y));
    if (along < width) x += row % 2 == 0 ? 1 : -1;
    else y += 1;
    if (++along == width + 20) along = 0, ++row;
  }
  sections = corridor::make_sections(a, m, rng);
}

// A road exported element by element: each element (30 to 300 vertices of the corridor)
// ends on the vertex the next one starts with, written again 1e-8 m off in x.
inline void joints(int n, int m, std::mt19937_64& rng, Alignment& a, std::vector<Section>& sections) {
  const Alignment road = corridor::make_alignment(n, rng);
  sections = corridor::make_sections(road, m, rng);
  a.exact = true;
  a.spacing = road.spacing;
  int next = uniform_int(rng, 30, 300);
  for (std::size_t i = 0; i < road.xs.size() && static_cast<int>(a.xs.size()) < n; ++i) {
    a.xs.push_back(road.xs[i]);
    a.ys.push_back(road.ys[i]);
    if (static_cast<int>(i) == next) {
      a.xs.push_back(road.xs[i] + 1e-8);
      a.ys.push_back(road.ys[i]);
      next += uniform_int(rng, 30, 300);
    }
  }
}

// Against an index over the segments' lines. A star: segments whose lines all pass through
// one point, on rays at `rays` angles, with zero-length sections at that point and near it,
// so that every line is a candidate that rounding alone decides.
inline void star(int n, int m, int rays, std::mt19937_64& rng, Alignment& a, std::vector<Section>& sections) {
  a.exact = true;
  const double cx = corridor::X0, cy = corridor::Y0;
  for (int i = 0; i < n; ++i) {
    const int ray = uniform_int(rng, 0, std::max(1, rays) - 1);
    // Integer directions, so that the rays' points lie exactly on their lines.
    const double dx = 1 + ray % 7, dy = ray / 7 - 3;
    const double t = uniform_int(rng, 1, 400) * (i % 2 == 0 ? 1 : -1);
    a.xs.push_back(cx + t * dx);
    a.ys.push_back(cy + t * dy);
  }
  for (int k = 0; k < m; ++k) {
    const int kind = uniform_int(rng, 0, 2);
    const double x = kind == 0 ? cx : kind == 1 ? std::nextafter(cx, 1e300) : cx + uniform_int(rng, -3, 3) * 0.5;
    const double y = kind == 0 ? cy : cy + uniform_int(rng, -3, 3) * 0.5;
    sections.push_back({x, y, x, y});
  }
}

// The same line again and again: a comb of collinear pieces along y = x / 3 whose ends are
// rounded, pieces apart with teeth between them, and zero-length sections on that line
// far beyond, exactly on it or one unit in the last place off.
inline void one_line(int n, int m, std::mt19937_64& rng, Alignment& a, std::vector<Section>& sections) {
  a.exact = true;
  for (int i = 0; i < n; ++i) {
    const double x = corridor::X0 + 3.0 * (i / 2) + (i % 2) * 1.5;
    a.xs.push_back(x);
    a.ys.push_back(i % 4 == 3 ? x / 3 - 5 : x / 3);
  }
  for (int k = 0; k < m; ++k) {
    const double x = corridor::X0 - 3.0 * uniform_int(rng, 1, 2000);
    const double y = x / 3;
    const int off = uniform_int(rng, -1, 1);
    const double yy = off == 0 ? y : std::nextafter(y, off * 1e300);
    sections.push_back({x, yy, x, yy});
  }
}

// The family by name with its parameter; false for a name not of this file.
//   streets-beside 0 and streets-vertices 0 (zero-length sections 5 m beside the streets or
//   on their vertices), tangent-points SPACING, corridor-points 0, wobble 0,
//   straight-grazing EXPONENT, right-angle TWICE (0 or 1), blocks ROWS, joints 0, star RAYS,
//   one-line 0.
inline bool make(const std::string& family, int n, int m, int param, std::mt19937_64& rng, Alignment& a,
                 std::vector<Section>& sections) {
  if (family == "streets-beside" || family == "streets-vertices") {
    a = streets(n, rng);
    sections = point_sections(a, m, family == "streets-beside" ? 5 : 0, rng);
  } else if (family == "tangent-points") {
    a = diagonal(n, std::max(1, param));
    sections = point_sections(a, m, 0, rng);
  } else if (family == "corridor-points") {
    a = corridor5(n, rng);
    sections = point_sections(a, m, 0, rng);
  } else if (family == "wobble") wobble(n, m, rng, a, sections);
  else if (family == "straight-grazing") straight_grazing(n, m, std::max(1, param), rng, a, sections);
  else if (family == "right-angle") right_angle(n, m, param != 0, rng, a, sections);
  else if (family == "blocks") blocks(n, m, std::max(1, param), rng, a, sections);
  else if (family == "joints") joints(n, m, rng, a, sections);
  else if (family == "star") star(n, m, param, rng, a, sections);
  else if (family == "one-line") one_line(n, m, rng, a, sections);
  else return false;
  return true;
}

}  // namespace grazing
