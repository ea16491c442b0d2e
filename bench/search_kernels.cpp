// Kernel timings of the search on generated corridors, without reading or writing files:
// the indexed search, the exhaustive one on a sample, and the orientation filter alone.

#include <benchmark/benchmark.h>

#include <vector>

#include "corridor.h"
#include "crossing.h"
#include "search.h"
#include "search_filter.h"

namespace {

struct Corridor {
  corridor::Alignment alignment;
  std::vector<SectionLine> sections;
};

// Corridors are kept by (n, m), so a size is generated once, before the timed loop of the first
// benchmark that asks for it. The reference holds only until a call with a new size grows the
// vector.
const Corridor& corridor_of(int n, int m) {
  static std::vector<std::pair<std::pair<int, int>, Corridor>> made;
  for (const auto& entry : made)
    if (entry.first == std::make_pair(n, m)) return entry.second;
  // The fixed seed gives the same corridor in every run. Alignment and sections draw from one
  // generator, so swapping their order would change the data.
  std::mt19937_64 rng(7);
  Corridor c;
  c.alignment = corridor::make_alignment(n, rng);
  for (const corridor::Section& s : corridor::make_sections(c.alignment, m, rng))
    c.sections.push_back({s.x1, s.y1, s.x2, s.y2});
  made.emplace_back(std::make_pair(n, m), std::move(c));
  return made.back().second;
}

void BM_AnswerSections(benchmark::State& state) {
  const Corridor& c = corridor_of(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  std::vector<int> answers(c.sections.size());
  for (auto _ : state) {
    // The search gets the bare arrays each time, so any index it builds over them is part of the
    // time measured.
    answer_sections(c.alignment.xs.data(), c.alignment.ys.data(), static_cast<int>(c.alignment.xs.size()),
                    c.sections.data(), c.sections.size(), answers.data());
    benchmark::DoNotOptimize(answers.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(c.sections.size()));
}
BENCHMARK(BM_AnswerSections)->Args({2000, 500})->Args({100000, 10000})->Args({1000000, 100000})
    ->Unit(benchmark::kMillisecond);

// The exhaustive search on every 100th section.
void BM_ExhaustiveSample(benchmark::State& state) {
  const Corridor& c = corridor_of(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const int n = static_cast<int>(c.alignment.xs.size());
  std::int64_t done = 0;
  for (auto _ : state) {
    // With 10000 sections this makes 100 searches per iteration.
    for (std::size_t k = 0; k < c.sections.size(); k += 100) {
      const SectionLine& s = c.sections[k];
      benchmark::DoNotOptimize(
          first_crossed_segment(c.alignment.xs.data(), c.alignment.ys.data(), n, s.x1, s.y1, s.x2, s.y2));
      ++done;
    }
  }
  // Counts the searches really made, not all sections, so the rate compares with that of
  // BM_AnswerSections.
  state.SetItemsProcessed(done);
}
BENCHMARK(BM_ExhaustiveSample)->Args({100000, 10000})->Unit(benchmark::kMillisecond);

// One box against every section line: the cost of a visited node.
void BM_BoxSide(benchmark::State& state) {
  const Corridor& c = corridor_of(100000, 10000);
  const double* xs = c.alignment.xs.data();
  const double* ys = c.alignment.ys.data();
  std::size_t k = 0;
  int sum = 0;
  for (auto _ : state) {
    const SectionLine& s = c.sections[k];
    // The frame is made anew for each test, so its cost is in the figure too.
    const SectionFrame f = make_frame(s.x1, s.y1, s.x2, s.y2);
    // The box is 5 by 5 with its lower corner on vertex k, so it moves along with the section. k
    // stays below the 10000 sections, well within the 100000 vertices.
    sum += box_side(f, xs[k], ys[k], xs[k] + 5, ys[k] + 5);
    if (++k == c.sections.size()) k = 0;
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BoxSide);

}  // namespace

BENCHMARK_MAIN();
