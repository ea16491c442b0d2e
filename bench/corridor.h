#pragma once
// A realistic road corridor for the benchmarks: an alignment of tangents, clothoid
// spirals and circular arcs sampled at a fixed spacing, with cross sections at regular
// stations, nearly perpendicular, and a few long ones drawn as shifted chords of a curve so
// that they cross the alignment twice. Coordinates sit at projected-grid magnitudes and
// rounded to four decimals, as a survey would hand them over.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <random>
#include <vector>

namespace corridor {

inline constexpr double X0 = 512000.0;
inline constexpr double Y0 = 4480000.0;

struct Section {
  double x1, y1, x2, y2;
};

// As the file holds it.
inline double round4(double v) { return std::round(v * 1e4) / 1e4; }
inline Section rounded(const Section& s) { return {round4(s.x1), round4(s.y1), round4(s.x2), round4(s.y2)}; }

// A stretch whose curvature runs linearly from k0 to k1 (a tangent, spiral or arc).
struct Element {
  double length, k0, k1;
};

struct Alignment {
  std::vector<double> xs, ys;
  double spacing = 1;
  bool exact = false;  // written with every digit, not rounded to four decimals

  // The point at station s, interpolated on the polyline, and the unit tangent there.
  void at(double s, double& x, double& y, double& tx, double& ty) const {
    const int last = static_cast<int>(xs.size()) - 2;
    int i = static_cast<int>(s / spacing);
    if (i > last) i = last;
    if (i < 0) i = 0;
    const double f = s / spacing - i;
    const double dx = xs[i + 1] - xs[i], dy = ys[i + 1] - ys[i];
    x = xs[i] + f * dx;
    y = ys[i] + f * dy;
    const double len = std::hypot(dx, dy);
    tx = dx / len;
    ty = dy / len;
  }
};

inline Alignment make_alignment(int n, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> unit(0, 1);
  Alignment a;
  const double total = std::max((n - 1) * 0.1, 2000.0);
  a.spacing = total / (n - 1);
  std::vector<Element> elements;
  for (double covered = 0; covered < total + 1;) {
    const double radius = 250 + 1750 * unit(rng);
    const double k = (unit(rng) < 0.5 ? -1 : 1) / radius;
    const double spiral = 60 + 90 * unit(rng);
    const double arc = std::min(100 + 500 * unit(rng), 1.2 * radius);
    for (const Element& e : {Element{300 + 1200 * unit(rng), 0, 0}, Element{spiral, 0, k},
                             Element{arc, k, k}, Element{spiral, k, 0}}) {
      elements.push_back(e);
      covered += e.length;
    }
  }
  double x = 0, y = 0, heading = 2 * std::numbers::pi * unit(rng);
  std::size_t e = 0;
  double start = 0;  // station where element e begins
  auto heading_at = [&](double s) {
    // Where a wide spacing takes the last half step past the elements (few vertices), the
    // last element goes on.
    while (e + 1 < elements.size() && s > start + elements[e].length) {
      const Element& el = elements[e];
      heading += el.length * (el.k0 + el.k1) / 2;
      start += el.length;
      ++e;
    }
    const Element& el = elements[e];
    const double t = s - start;
    return heading + el.k0 * t + (el.k1 - el.k0) * t * t / (2 * el.length);
  };
  a.xs.resize(n);
  a.ys.resize(n);
  for (int i = 0; i < n; ++i) {
    // Rounded as the file will hold them, so interpolation works on the written values.
    a.xs[i] = round4(X0 + x);
    a.ys[i] = round4(Y0 + y);
    const double theta = heading_at((i + 0.5) * a.spacing);
    x += a.spacing * std::cos(theta);
    y += a.spacing * std::sin(theta);
  }
  return a;
}


inline std::vector<Section> make_sections(const Alignment& a, int m, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> unit(0, 1);
  const double total = a.spacing * (static_cast<double>(a.xs.size()) - 1);
  const double chord = std::min(300.0, total / 8);
  std::vector<Section> out;
  out.reserve(m);
  for (int k = 0; k < m; ++k) {
    // A station inside a segment, clear of its vertices.
    const double base = (k + 0.5) * total / m;
    const double s = (std::floor(base / a.spacing) + 0.25 + 0.5 * unit(rng)) * a.spacing;
    double x, y, tx, ty;
    a.at(s, x, y, tx, ty);
    if (k % 37 == 19 && s + chord < total) {
      double bx, by, mx, my, dummy1, dummy2;
      a.at(s + chord, bx, by, dummy1, dummy2);
      a.at(s + chord / 2, mx, my, dummy1, dummy2);
      const double ox = mx - (x + bx) / 2, oy = my - (y + by) / 2;
      if (std::hypot(ox, oy) > 2) {
        // The chord moved a third of the way towards the curve, 20% longer at each end.
        const double sx = x + ox / 3, sy = y + oy / 3, ex = bx + ox / 3, ey = by + oy / 3;
        out.push_back(rounded({sx - 0.2 * (ex - sx), sy - 0.2 * (ey - sy), ex + 0.2 * (ex - sx), ey + 0.2 * (ey - sy)}));
        continue;
      }
    }
    const double skew = (unit(rng) - 0.5) * 0.1;
    const double nx = -ty * std::cos(skew) - tx * std::sin(skew);
    const double ny = tx * std::cos(skew) - ty * std::sin(skew);
    const double left = 12 + 18 * unit(rng), right = 12 + 18 * unit(rng);
    out.push_back(rounded({x + left * nx, y + left * ny, x - right * nx, y - right * ny}));
  }
  return out;
}

}  // namespace corridor

