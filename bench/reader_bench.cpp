// Reading speed of "DATA.$I$" from memory, without the file system: the number scanner
// alone over a polyline's text, and the whole run from the buffer on the reading-speed
// input of the corridor benchmark (the XL polyline with a single section line), which also
// takes the arrays, builds the search's index and answers the one section.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

#include "corridor.h"
#include "number_scanner.h"
#include "run.h"

namespace {

// The text that bench_corridor writes for N vertices and M sections.
std::string corridor_text(int n, int m, unsigned seed) {
  std::mt19937_64 rng(seed);
  const corridor::Alignment a = corridor::make_alignment(n, rng);
  const std::vector<corridor::Section> sections = corridor::make_sections(a, m, rng);
  std::string text;
  text.reserve(static_cast<std::size_t>(n) * 28 + static_cast<std::size_t>(m) * 56 + 32);
  char line[128];
  auto add = [&](int length) { text.append(line, static_cast<std::size_t>(length)); };
  add(std::snprintf(line, sizeof line, "%d\r\n", n));
  for (int i = 0; i < n; ++i) add(std::snprintf(line, sizeof line, "%.4f %.4f\r\n", a.xs[i], a.ys[i]));
  add(std::snprintf(line, sizeof line, "%d\r\n", m));
  for (const corridor::Section& s : sections)
    add(std::snprintf(line, sizeof line, "%.4f %.4f %.4f %.4f\r\n", s.x1, s.y1, s.x2, s.y2));
  return text;
}

const std::string& reading_input() {
  static const std::string text = corridor_text(1'000'000, 1, 13);
  return text;
}

void BM_ScanNumbers(benchmark::State& state) {
  const std::string& text = reading_input();
  double sum = 0;
  for (auto _ : state) {
    InputCursor in{text};
    int n = 0;
    scan_int(in, n);
    double v = 0;
    while (scan_double(in, v)) sum += v;
  }
  benchmark::DoNotOptimize(sum);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ScanNumbers)->Unit(benchmark::kMillisecond);

void BM_RunFromBuffer(benchmark::State& state) {
  const std::string& text = reading_input();
  for (auto _ : state) {
    AnswerText output;
    if (run_lineprobe(text, output) != RESULT_OK) state.SkipWithError("the run failed");
    benchmark::DoNotOptimize(output.view().data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_RunFromBuffer)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
