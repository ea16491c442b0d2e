// Writes the demo's "DATA.$I$" to standard output: a road alignment of tangents joined by
// circular curves, as vertices every few metres, and a cross-section line every 20 m,
// square to the alignment and 30 m wide. Two more section lines lie past the end and
// meet nothing. Line ends are CR LF, as the add-on writes them on Windows.

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

struct Point {
  double x, y;
};

constexpr double kPi = 3.14159265358979323846;

struct Walker {
  double x = 2000, y = 5000, heading = 0.35;  // heading in radians from the x axis
  double station = 0;
  std::vector<Point> vertices{{2000, 5000}};
  std::vector<double> stations{0};

  void tangent(double length, double step) {
    const int n = static_cast<int>(std::ceil(length / step));
    for (int i = 1; i <= n; ++i) {
      const double s = length * i / n;
      vertices.push_back({x + s * std::cos(heading), y + s * std::sin(heading)});
      stations.push_back(station + s);
    }
    x = vertices.back().x;
    y = vertices.back().y;
    station += length;
  }

  // A circular curve of radius r turning by angle (left when positive).
  void curve(double r, double angle, double step) {
    const double side = angle > 0 ? 1 : -1;
    const double cx = x - side * r * std::sin(heading), cy = y + side * r * std::cos(heading);
    const double length = r * std::fabs(angle);
    const int n = static_cast<int>(std::ceil(length / step));
    for (int i = 1; i <= n; ++i) {
      const double h = heading + angle * i / n;
      vertices.push_back({cx + side * r * std::sin(h), cy - side * r * std::cos(h)});
      stations.push_back(station + length * i / n);
    }
    heading += angle;
    x = vertices.back().x;
    y = vertices.back().y;
    station += length;
  }
};

// Point and direction of the alignment at station s, along the vertex chords.
void locate(const Walker& w, double s, Point& at, Point& dir) {
  std::size_t i = 1;
  while (i + 1 < w.stations.size() && w.stations[i] < s) ++i;
  const Point a = w.vertices[i - 1], b = w.vertices[i];
  const double t = (s - w.stations[i - 1]) / (w.stations[i] - w.stations[i - 1]);
  at = {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
  const double len = std::hypot(b.x - a.x, b.y - a.y);
  dir = {(b.x - a.x) / len, (b.y - a.y) / len};
}

}  // namespace

int main() {
  Walker w;
  w.tangent(140, 20);
  w.curve(180, 75 * kPi / 180, 2);
  w.tangent(90, 20);
  w.curve(70, -150 * kPi / 180, 1.5);  // a tight hairpin to the right
  w.tangent(60, 20);
  w.curve(120, 60 * kPi / 180, 2);
  w.tangent(130, 20);

  std::vector<Point> starts, ends;
  const double half = 15;
  for (double s = 0; s <= w.station + 1e-9; s += 20) {
    Point at, dir;
    locate(w, s, at, dir);
    starts.push_back({at.x - half * dir.y, at.y + half * dir.x});
    ends.push_back({at.x + half * dir.y, at.y - half * dir.x});
  }
  // Beyond the end of the alignment: these meet no segment.
  const Point last = w.vertices.back();
  for (double beyond : {25.0, 45.0}) {
    const Point c = {last.x + beyond * std::cos(w.heading), last.y + beyond * std::sin(w.heading)};
    starts.push_back({c.x - half * std::sin(w.heading), c.y + half * std::cos(w.heading)});
    ends.push_back({c.x + half * std::sin(w.heading), c.y - half * std::cos(w.heading)});
  }

  std::printf("%zu\r\n", w.vertices.size());
  for (const Point& p : w.vertices) std::printf("%.3f %.3f\r\n", p.x, p.y);
  std::printf("%zu\r\n", starts.size());
  for (std::size_t k = 0; k < starts.size(); ++k)
    std::printf("%.3f %.3f %.3f %.3f\r\n", starts[k].x, starts[k].y, ends[k].x, ends[k].y);
  return 0;
}
