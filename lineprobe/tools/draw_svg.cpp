// Draws a lineprobe run as SVG: the alignment, every section line, and the segment that
// each section line meets. Usage: lineprobe_svg DATA.$I$ DATA.$O$ > picture.svg

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "number_scanner.h"

namespace {

// Binary mode keeps CR LF bytes as they are. A file that can't be opened gives an empty string,
// just as an empty file does.
std::string read_all(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Line {
  double x1, y1, x2, y2;
};

}  // namespace

// Exits with 2 on a wrong argument count and 1 when a count or coordinate can't be read. Nothing
// reaches standard output before the whole picture is built.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s DATA.$I$ DATA.$O$\n", argv[0]);
    return 2;
  }
  const std::string input = read_all(argv[1]);
  const std::string output = read_all(argv[2]);

  InputCursor in{input};
  int n = 0, m = 0;
  std::vector<double> xs, ys;
  std::vector<Line> sections;
  // At least one vertex is required because xs[0] and ys[0] seed the bounds below.
  if (!scan_int(in, n) || n < 1) return 1;
  for (int i = 0; i < n; ++i) {
    double x, y;
    if (!scan_double(in, x) || !scan_double(in, y)) return 1;
    xs.push_back(x);
    ys.push_back(y);
  }
  if (!scan_int(in, m) || m < 1) return 1;
  for (int k = 0; k < m; ++k) {
    Line s;
    if (!scan_double(in, s.x1) || !scan_double(in, s.y1) || !scan_double(in, s.x2) || !scan_double(in, s.y2)) return 1;
    sections.push_back(s);
  }
  // The answers: the numbers between "'(" and ")".
  std::vector<int> answers;
  // rfind from position 0 tests only the prefix. Without it the cursor starts at the end of the
  // text and no answers are read.
  InputCursor out{output, output.rfind("'(", 0) == 0 ? 2u : output.size()};
  for (int a; scan_int(out, a);) answers.push_back(a);
  // Pads missing answers with -1 and drops extras, so answers[k] exists for each section.
  answers.resize(sections.size(), -1);

  double minx = xs[0], maxx = xs[0], miny = ys[0], maxy = ys[0];
  auto widen = [&](double x, double y) {
    minx = std::min(minx, x), maxx = std::max(maxx, x), miny = std::min(miny, y), maxy = std::max(maxy, y);
  };
  for (int i = 0; i < n; ++i) widen(xs[i], ys[i]);
  // Section lines can reach past the alignment, so without them in the bounds their ends would be
  // cut off.
  for (const Line& s : sections) widen(s.x1, s.y1), widen(s.x2, s.y2);
  // One scale serves both axes, which keeps angles true; the longer side becomes 900. A plan 300
  // by 150 gets scale 3, width 940 and height 540.
  const double margin = 20, scale = 900 / std::max(maxx - minx, maxy - miny);
  const double top = 50;  // room for the caption
  const double width = (maxx - minx) * scale + 2 * margin, height = (maxy - miny) * scale + 2 * margin + top;
  // y grows upwards in the plan and downwards in SVG.
  auto px = [&](double x) { return margin + (x - minx) * scale; };
  // maxy lands at 70, just under the caption, and miny at height - 20.
  auto py = [&](double y) { return margin + top + (maxy - y) * scale; };

  std::ostringstream svg;
  svg.precision(2);
  // With fixed, the precision means two decimals; without it, two significant digits, too coarse
  // for coordinates.
  svg << std::fixed;
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
      << "\" viewBox=\"0 0 " << width << ' ' << height << "\" font-family=\"sans-serif\">\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
      << "<text x=\"" << margin << "\" y=\"22\" font-size=\"15\">lineprobe: " << n << " vertices, " << m
      << " section lines, each labelled with its answer</text>\n"
      << "<text x=\"" << margin << "\" y=\"42\" font-size=\"12\">grey: alignment; blue: section line; "
         "red: the segment it meets first; orange dashed: meets none (-1)</text>\n";
  svg << "<polyline fill=\"none\" stroke=\"#888\" stroke-width=\"2\" points=\"";
  for (int i = 0; i < n; ++i) svg << px(xs[i]) << ',' << py(ys[i]) << ' ';
  svg << "\"/>\n";
  for (std::size_t k = 0; k < sections.size(); ++k) {
    const Line& s = sections[k];
    const int a = answers[k];
    // Answer a names the segment from vertex a to a + 1, counted from 0: five vertices allow 0 to
    // 3. It is drawn first so the thin section line stays visible on top.
    if (a >= 0 && a + 1 < n)
      svg << "<line x1=\"" << px(xs[a]) << "\" y1=\"" << py(ys[a]) << "\" x2=\"" << px(xs[a + 1]) << "\" y2=\""
          << py(ys[a + 1]) << "\" stroke=\"#d00\" stroke-width=\"6\" stroke-linecap=\"round\"/>\n";
    svg << "<line x1=\"" << px(s.x1) << "\" y1=\"" << py(s.y1) << "\" x2=\"" << px(s.x2) << "\" y2=\"" << py(s.y2)
        << (a >= 0 ? "\" stroke=\"#1565c0\" stroke-width=\"1.5\"/>\n"
                   : "\" stroke=\"#f57c00\" stroke-width=\"2\" stroke-dasharray=\"5,3\"/>\n");
    // The label sits 3 right of and 3 above the section's first end; subtracting moves up in SVG.
    svg << "<text x=\"" << px(s.x1) + 3 << "\" y=\"" << py(s.y1) - 3 << "\" font-size=\"9\" fill=\"#333\">" << a
        << "</text>\n";
  }
  svg << "</svg>\n";
  std::fputs(svg.str().c_str(), stdout);
  return 0;
}
