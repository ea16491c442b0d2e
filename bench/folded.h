#pragma once
// Alignments that fold back on themselves, the worst shapes for a search that prunes by the
// section's infinite line: a zig-zag of long, nearly antiparallel legs, a serpentine road
// of rows joined by hairpins, and a spiral; each with sections perpendicular at regular
// stations (corridor.h's), or long ones that cross many rows.

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "corridor.h"

namespace folded {

using corridor::Alignment;
using corridor::Section;

// n vertices one metre apart along legs of `leg` metres that alternate up and down, each
// leaning 3 degrees, so that neighbouring legs stand about leg/10 apart.
inline Alignment zigzag(int n, int leg) {
  Alignment a;
  a.spacing = 1;
  const double lean = 3 * std::numbers::pi / 180;
  double x = 0, y = 0;
  for (int i = 0; i < n; ++i) {
    a.xs.push_back(corridor::round4(corridor::X0 + x));
    a.ys.push_back(corridor::round4(corridor::Y0 + y));
    const bool up = (i / leg) % 2 == 0;
    x += std::sin(lean);
    y += up ? std::cos(lean) : -std::cos(lean);
  }
  return a;
}

// n vertices one metre apart in `rows` rows 20 m apart, joined by half circles.
inline Alignment serpentine(int n, int rows) {
  Alignment a;
  a.spacing = 1;
  const double gap = 20, radius = gap / 2;
  const double turn = std::numbers::pi * radius;
  const double width = std::max(10.0, (n - 1.0) / rows - turn);
  int row = 0;
  double along = 0;  // metres into the current row and its hairpin
  for (int i = 0; i < n; ++i, along += 1) {
    if (along >= width + turn) along -= width + turn, ++row;
    const bool east = row % 2 == 0;
    double x, y;
    if (along < width) {
      x = east ? along : width - along;
      y = row * gap;
    } else {
      const double t = (along - width) / radius;  // angle into the hairpin
      x = east ? width + radius * std::sin(t) : -radius * std::sin(t);
      y = row * gap + radius - radius * std::cos(t);
    }
    a.xs.push_back(corridor::round4(corridor::X0 + x));
    a.ys.push_back(corridor::round4(corridor::Y0 + y));
  }
  return a;
}

// n vertices one metre apart on an Archimedean spiral of `turns` turns from radius 50.
inline Alignment spiral(int n, int turns) {
  Alignment a;
  a.spacing = 1;
  const double r0 = 50;
  const double length = n - 1.0;
  const double pitch = std::max(0.5, 2 * (length / (2 * std::numbers::pi * turns) - r0) / turns);
  const double b = pitch / (2 * std::numbers::pi);
  double theta = 0;
  for (int i = 0; i < n; ++i) {
    const double r = r0 + b * theta;
    a.xs.push_back(corridor::round4(corridor::X0 + r * std::cos(theta)));
    a.ys.push_back(corridor::round4(corridor::Y0 + r * std::sin(theta)));
    theta += 1 / std::hypot(r, b);
  }
  return a;
}

// m sections perpendicular to the alignment at regular stations, reaching `reach` metres
// (times 1 to 2.5) to each side.
inline std::vector<Section> long_sections(const Alignment& a, int m, double reach, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> unit(0, 1);
  const double total = a.spacing * (static_cast<double>(a.xs.size()) - 1);
  std::vector<Section> out;
  for (int k = 0; k < m; ++k) {
    const double s = (std::floor((k + 0.5) * total / m / a.spacing) + 0.25 + 0.5 * unit(rng)) * a.spacing;
    double x, y, tx, ty;
    a.at(s, x, y, tx, ty);
    const double left = reach * (1 + 1.5 * unit(rng)), right = reach * (1 + 1.5 * unit(rng));
    out.push_back(corridor::rounded({x - left * ty, y + left * tx, x + right * ty, y - right * tx}));
  }
  return out;
}

// The family by name with its parameter: "corridor", "zigzag" (leg length), "serpentine"
// (rows), "spiral" (turns), "long" (a serpentine of `param` rows with sections 200 m and
// more to each side). Empty for an unknown name.
inline bool make(const std::string& family, int n, int m, int param, std::mt19937_64& rng, Alignment& a,
                 std::vector<Section>& sections) {
  if (family == "corridor") a = corridor::make_alignment(n, rng);
  else if (family == "zigzag") a = zigzag(n, param);
  else if (family == "serpentine" || family == "long") a = serpentine(n, param);
  else if (family == "spiral") a = spiral(n, param);
  else return false;
  sections = family == "corridor" ? corridor::make_sections(a, m, rng)
             : family == "long"   ? long_sections(a, m, 200, rng)
                                  : corridor::make_sections(a, m, rng);
  return true;
}

}  // namespace folded
