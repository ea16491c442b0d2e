#pragma once
// Inputs built to break a search that prunes by place or by direction: repeated vertices,
// sections lying along many segments or within a hair of them, lines through many folds,
// and the pairs that touch far from the section (collinear and apart). Each is a family of
// the benchmark and of the search's differential test.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "corridor.h"
#include "folded.h"
#include "grazing.h"

namespace breaking {

using corridor::Alignment;
using corridor::Section;

using grazing::uniform;
using grazing::uniform_int;

// A serpentine of `rows` rows whose every vertex is written twice, as CAD exports do:
// every other segment has zero length, and each touches any line through its point.
inline void doubled(int n, int m, int rows, std::mt19937_64& rng, Alignment& a, std::vector<Section>& sections) {
  const Alignment base = folded::serpentine(std::max(2, n / 2), rows);
  sections = corridor::make_sections(base, m, rng);
  a.spacing = base.spacing;
  for (std::size_t i = 0; i < base.xs.size(); ++i) {
    for (int k = 0; k < 2; ++k) {
      a.xs.push_back(base.xs[i]);
      a.ys.push_back(base.ys[i]);
    }
  }
}

// A serpentine of 40 rows with runs of 1 to `run` copies of each vertex.
inline void zero_runs(int n, int m, int run, std::mt19937_64& rng, Alignment& a, std::vector<Section>& sections) {
  const int per = std::max(1, (run + 1) / 2);
  const Alignment base = folded::serpentine(std::max(2, n / per), 40);
  sections = corridor::make_sections(base, m, rng);
  for (std::size_t i = 0; i < base.xs.size() && static_cast<int>(a.xs.size()) < n; ++i) {
    for (int k = uniform_int(rng, 1, std::max(1, run)); k > 0; --k) {
      a.xs.push_back(base.xs[i]);
      a.ys.push_back(base.ys[i]);
    }
  }
}

// A serpentine of `rows` rows with sections lying between two rows, along them: parallel
// to nearly every segment, 10 m from the nearest.
inline void along(int n, int m, int rows, std::mt19937_64& rng, Alignment& a, std::vector<Section>& sections) {
  a = folded::serpentine(n, rows);
  double width = 0;
  for (double x : a.xs) width = std::max(width, x - corridor::X0);
  for (int k = 0; k < m; ++k) {
    const int row = uniform_int(rng, 0, rows - 2);
    const double y = corridor::Y0 + row * 20.0 + 10;
    const double len = uniform(rng, 5, 50), x = corridor::X0 + uniform(rng, 0, std::max(1.0, width - len));
    sections.push_back(corridor::rounded({x, y, x + len, y}));
  }
}

// A zig-zag of integer legs (1, 7) up and (1, -7) down, with short sections parallel to
// the up legs beside one of them: crossing nothing (early == false), or in the first legs
// and long enough to cross the next down leg (early).
inline void zigzag_parallel(int n, int m, bool early, std::mt19937_64& rng, Alignment& a,
                            std::vector<Section>& sections) {
  a.exact = true;
  constexpr double h = 7;
  for (int i = 0; i < n; ++i) {
    a.xs.push_back(i);
    a.ys.push_back(i % 2 == 0 ? 0 : h);
  }
  const int ups = std::max(1, n / 2 - 1);
  for (int k = 0; k < m; ++k) {
    const int j = early ? uniform_int(rng, 0, std::min(ups, 20) - 1) : uniform_int(rng, 0, ups - 1);
    const double x = 2.0 * j + 0.25;  // a quarter to the right of up leg j
    const double t0 = 0.25, t1 = early ? 1.5 : 0.5;
    sections.push_back({x + t0, t0 * h, x + t1, t1 * h});
  }
}

// Teeth whose tips lie one unit in the last place below the line y = x / 3 (which no
// double point is on), with sections along that line: every tip within a hair of it.
inline void hair(int n, int m, std::mt19937_64& rng, Alignment& a, std::vector<Section>& sections) {
  a.exact = true;
  const int teeth = std::max(1, n / 2);
  for (int i = 0; i < teeth; ++i) {
    const double x = i + 0.5;
    a.xs.push_back(i);
    a.ys.push_back(-1.0 - i % 3);
    a.xs.push_back(x);
    a.ys.push_back(std::nextafter(x / 3, -INFINITY));
  }
  for (int k = 0; k < m; ++k) {
    const double x1 = uniform(rng, 0, teeth), x2 = x1 + uniform(rng, 2, 40);
    sections.push_back({x1, x1 / 3, x2, x2 / 3});
  }
}

// A random walk of 1 m steps kept inside a square by turning back at its walls, so that it
// runs over itself again and again; sections perpendicular at regular stations.
inline void trap(int n, int m, std::mt19937_64& rng, Alignment& a, std::vector<Section>& sections) {
  const double side = 2 * std::sqrt(static_cast<double>(n));
  double x = side / 2, y = side / 2, heading = 0;
  for (int i = 0; i < n; ++i) {
    a.xs.push_back(corridor::round4(corridor::X0 + x));
    a.ys.push_back(corridor::round4(corridor::Y0 + y));
    heading += uniform(rng, -0.3, 0.3);
    double nx = x + std::cos(heading), ny = y + std::sin(heading);
    if (nx < 0 || nx > side || ny < 0 || ny > side) {
      heading += std::numbers::pi;  // back the way it came
      nx = x + std::cos(heading);
      ny = y + std::sin(heading);
    }
    x = nx, y = ny;
  }
  sections = corridor::make_sections(a, m, rng);
}

// The benchmark's zig-zag shrunk to a coordinate scale of 1e-9.
inline void tiny(int n, int m, int leg, std::mt19937_64& rng, Alignment& a, std::vector<Section>& sections) {
  Alignment base = folded::zigzag(n, leg);
  for (double& x : base.xs) x -= corridor::X0;
  for (double& y : base.ys) y -= corridor::Y0;
  const std::vector<Section> full = corridor::make_sections(base, m, rng);
  a.exact = true;
  for (std::size_t i = 0; i < base.xs.size(); ++i) {
    a.xs.push_back(base.xs[i] * 1e-9);
    a.ys.push_back(base.ys[i] * 1e-9);
  }
  for (const Section& s : full) sections.push_back({s.x1 * 1e-9, s.y1 * 1e-9, s.x2 * 1e-9, s.y2 * 1e-9});
}

// A comb of vertical teeth 10 m high, 1 m apart, with sections on the lines of teeth
// beyond their tips: collinear and apart, so they touch a tooth far from the section, a
// pair that a box query never sees.
inline void comb(int n, int m, std::mt19937_64& rng, Alignment& a, std::vector<Section>& sections) {
  a.exact = true;
  for (int i = 0; i < n; ++i) {
    const int tooth = i / 2;
    const bool top = (i % 4 == 1) || (i % 4 == 2);
    a.xs.push_back(tooth);
    a.ys.push_back(top ? 10 : 0);
  }
  const int teeth = std::max(1, n / 2);
  for (int k = 0; k < m; ++k) {
    const double x = uniform_int(rng, 0, teeth - 1);
    const double y = 20 + uniform_int(rng, 0, 400) * 0.25;
    sections.push_back({x, y, x, y + uniform_int(rng, 1, 20)});
  }
}

// A coast traced from a raster: unit-grid steps along the axes (1 to 6 cells of 5 m), the
// walk turning back on itself now and then, at projected coordinates. Sections cross it
// along an axis at the middle of a step (exactly parallel to every other step across),
// or lie on the line of another step far away (touching it, and every step on that line),
// or run at any angle across the outline.
inline void raster(int n, int m, std::mt19937_64& rng, Alignment& a, std::vector<Section>& sections) {
  a.exact = true;
  const double cell = 5, x0 = 500000, y0 = 6000000;
  long long x = 0, y = 0;
  int sense = 1;
  for (int i = 0; i < n; ++i) {
    a.xs.push_back(x0 + cell * static_cast<double>(x));
    a.ys.push_back(y0 + cell * static_cast<double>(y));
    if (i % 2 == 0) {
      if (uniform_int(rng, 0, 40) == 0) sense = -sense;
      x += sense * uniform_int(rng, 1, 6);
    } else {
      y += uniform_int(rng, 0, 1) == 0 ? -uniform_int(rng, 1, 6) : uniform_int(rng, 1, 6);
    }
  }
  for (int k = 0; k < m; ++k) {
    const int v = uniform_int(rng, 1, n - 1);
    const double ax = a.xs[v - 1], ay = a.ys[v - 1], bx = a.xs[v], by = a.ys[v];
    const double h = cell * uniform_int(rng, 1, 40);
    const int kind = uniform_int(rng, 0, 3);
    if (kind <= 1) {
      // Across the step at its middle.
      const double mx = (ax + bx) / 2, my = (ay + by) / 2;
      if (ay == by) sections.push_back({mx, my - h, mx, my + h});
      else sections.push_back({mx - h, my, mx + h, my});
    } else if (kind == 2) {
      // On the line of another step, somewhere along the outline.
      const int w = uniform_int(rng, 1, n - 1);
      if (a.ys[w - 1] == a.ys[w]) sections.push_back({bx - h, a.ys[w], bx + h, a.ys[w]});
      else sections.push_back({a.xs[w], by - h, a.xs[w], by + h});
    } else {
      const double t = uniform(rng, 0, 3.14159265358979);
      sections.push_back({bx - h * std::cos(t), by - h * std::sin(t), bx + h * std::cos(t), by + h * std::sin(t)});
    }
  }
}

// A road corridor where every tenth section has zero length, on a vertex or beside one:
// such a section touches every segment whose line passes through its point, wherever it
// lies, and a road's far curves hold such lines' directions.
inline void point_sections(int n, int m, std::mt19937_64& rng, Alignment& a, std::vector<Section>& sections) {
  a = corridor::make_alignment(n, rng);
  sections = corridor::make_sections(a, m, rng);
  for (std::size_t k = 0; k < sections.size(); k += 10) {
    const int v = uniform_int(rng, 0, static_cast<int>(a.xs.size()) - 1);
    const double x = a.xs[v] + (k % 20 == 0 ? 0 : 0.5), y = a.ys[v];
    sections[k] = {x, y, x, y};
  }
}

// Shapes kept out of the benchmark's table, to check the search on afterwards.
//
// A staircase of axis-parallel steps of 1 to 3 m, with short axis-parallel sections on the
// lines of its steps: collinear pairs everywhere, most far apart.
inline void staircase(int n, int m, std::mt19937_64& rng, Alignment& a, std::vector<Section>& sections) {
  a.exact = true;
  double x = 0, y = 0;
  for (int i = 0; i < n; ++i) {
    a.xs.push_back(x);
    a.ys.push_back(y);
    (i % 2 == 0 ? x : y) += uniform_int(rng, 1, 3);
  }
  for (int k = 0; k < m; ++k) {
    const int v = uniform_int(rng, 0, n - 1);
    const double len = uniform_int(rng, 2, 10), shift = uniform_int(rng, -40, 40);
    if (k % 2 == 0) sections.push_back({a.xs[v] + shift, a.ys[v], a.xs[v] + shift + len, a.ys[v]});
    else sections.push_back({a.xs[v], a.ys[v] + shift, a.xs[v], a.ys[v] + shift + len});
  }
}

// A spiral of `turns` turns with long radial sections across many turns.
inline void spiral_long(int n, int m, int turns, std::mt19937_64& rng, Alignment& a, std::vector<Section>& sections) {
  a = folded::spiral(n, turns);
  sections = folded::long_sections(a, m, 200, rng);
}

// The family by name with its parameter, or folded::make's; false for an unknown name.
//   doubled ROWS, zero-runs RUN, along ROWS, zigzag-parallel 0, zigzag-early 0, hair 0,
//   trap 0, tiny LEG, comb 0, raster 0, point-sections 0; kept out of the table:
//   staircase 0, spiral-long TURNS; and grazing.h's families.
inline bool make(const std::string& family, int n, int m, int param, std::mt19937_64& rng, Alignment& a,
                 std::vector<Section>& sections) {
  if (family == "doubled") doubled(n, m, std::max(2, param), rng, a, sections);
  else if (family == "zero-runs") zero_runs(n, m, param, rng, a, sections);
  else if (family == "along") along(n, m, std::max(2, param), rng, a, sections);
  else if (family == "zigzag-parallel") zigzag_parallel(n, m, false, rng, a, sections);
  else if (family == "zigzag-early") zigzag_parallel(n, m, true, rng, a, sections);
  else if (family == "hair") hair(n, m, rng, a, sections);
  else if (family == "trap") trap(n, m, rng, a, sections);
  else if (family == "tiny") tiny(n, m, std::max(2, param), rng, a, sections);
  else if (family == "comb") comb(n, m, rng, a, sections);
  else if (family == "raster") raster(n, m, rng, a, sections);
  else if (family == "staircase") staircase(n, m, rng, a, sections);
  else if (family == "spiral-long") spiral_long(n, m, std::max(1, param), rng, a, sections);
  else if (family == "point-sections") point_sections(n, m, rng, a, sections);
  else if (grazing::make(family, n, m, param, rng, a, sections)) return true;
  else return folded::make(family, n, m, param, rng, a, sections);
  return true;
}

}  // namespace breaking
