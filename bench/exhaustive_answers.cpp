// The run's search replaced by the plain exhaustive one: the reference the benchmark times
// `lineprobe` against, with the same reader and writer around it.

#include "crossing.h"
#include "search.h"

void answer_sections(const double* xs, const double* ys, int n,
                     const SectionLine* sections, std::size_t m, int* answers, SearchRoom) {
  for (std::size_t k = 0; k < m; ++k) {
    const SectionLine& s = sections[k];
    answers[k] = first_crossed_segment(xs, ys, n, s.x1, s.y1, s.x2, s.y2);
  }
}
