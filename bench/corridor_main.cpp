// Writes the "DATA.$I$" of a generated road corridor (corridor.h), folded alignment
// (folded.h) or shape built to break the search (breaking.h).
//
// usage: bench_corridor [FAMILY PARAM] N M seed path [every sample_path]
//   FAMILY PARAM: corridor 0 (the default), zigzag LEG, serpentine ROWS, spiral TURNS,
//   long ROWS, or one of breaking.h's families; with every and sample_path, also writes the same polyline with every
//   every-th section.

#include <cstdio>
#include <cstdlib>

#include <string>

#include "breaking.h"

using namespace corridor;

namespace {

bool write(const char* path, const Alignment& a, const std::vector<Section>& sections, int every) {
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  static char buffer[1 << 20];
  std::setvbuf(f, buffer, _IOFBF, sizeof buffer);
  // Four decimals as a survey hands them over, or every digit where the shape needs it.
  const char* const point = a.exact ? "%.17g %.17g\r\n" : "%.4f %.4f\r\n";
  const char* const line = a.exact ? "%.17g %.17g %.17g %.17g\r\n" : "%.4f %.4f %.4f %.4f\r\n";
  std::fprintf(f, "%d\r\n", static_cast<int>(a.xs.size()));
  for (std::size_t i = 0; i < a.xs.size(); ++i) std::fprintf(f, point, a.xs[i], a.ys[i]);
  std::fprintf(f, "%d\r\n", static_cast<int>((sections.size() + every - 1) / every));
  for (std::size_t k = 0; k < sections.size(); k += every) {
    const Section& s = sections[k];
    std::fprintf(f, line, s.x1, s.y1, s.x2, s.y2);
  }
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string family = "corridor";
  int param = 0;
  if (argc > 1 && (argv[1][0] < '0' || argv[1][0] > '9')) {
    if (argc < 3) return 2;
    family = argv[1];
    param = std::atoi(argv[2]);
    argc -= 2;
    argv += 2;
  }
  if (argc != 5 && argc != 7) {
    std::fprintf(stderr, "usage: bench_corridor [FAMILY PARAM] N M seed path [every sample_path]\n");
    return 2;
  }
  const int n = std::atoi(argv[1]);
  const int m = std::atoi(argv[2]);
  if (n < 2 || m < 1) return 2;
  std::mt19937_64 rng(std::strtoull(argv[3], nullptr, 10));
  Alignment a;
  std::vector<Section> sections;
  if (!breaking::make(family, n, m, param, rng, a, sections)) return 2;
  if (!write(argv[4], a, sections, 1)) return 1;
  if (argc == 7 && !write(argv[6], a, sections, std::atoi(argv[5]))) return 1;
  return 0;
}
