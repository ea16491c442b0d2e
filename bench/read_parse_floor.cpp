// The floor under any run of lineprobe: read "DATA.$I$" (the path given) in one piece and
// convert its numbers with std::from_chars into arrays of the sizes the counts give, with
// no search and no output. What lineprobe does beyond this is its own cost.
//
// usage: bench_read_parse_floor PATH; prints nothing (the numbers' sum decides the exit
// status, so that none of them can be skipped).

#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const char* skip(const char* p, const char* end) {
  while (p != end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
  return p;
}

template <typename T>
bool next(const char*& p, const char* end, T& value) {
  p = skip(p, end);
  if (p != end && *p == '+') ++p;
  const auto [stop, ec] = std::from_chars(p, end, value);
  if (ec != std::errc()) return false;
  p = stop;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::FILE* f = std::fopen(argv[1], "rb");
  if (!f) return 1;
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  std::unique_ptr<char[]> text(new char[static_cast<std::size_t>(size)]);
  if (std::fread(text.get(), 1, static_cast<std::size_t>(size), f) != static_cast<std::size_t>(size)) return 1;
  std::fclose(f);
  const char* p = text.get();
  const char* const end = p + size;
  int n = 0, m = 0;
  if (!next(p, end, n) || n < 1) return 1;
  std::vector<double> xs(static_cast<std::size_t>(n)), ys(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    if (!next(p, end, xs[i]) || !next(p, end, ys[i])) return 2;
  if (!next(p, end, m) || m < 1) return 1;
  std::vector<double> sections(4 * static_cast<std::size_t>(m));
  for (double& v : sections)
    if (!next(p, end, v)) return 2;
  double sum = 0;
  for (int i = 0; i < n; ++i) sum += xs[i] + ys[i];
  for (const double v : sections) sum += v;
  return std::isnan(sum) ? 3 : 0;
}
