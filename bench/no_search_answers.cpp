// The run without a search: the same reader, arrays and writer around a search that
// answers -1 for every section. What is left of a run's time once the search costs nothing.

#include "search.h"

void answer_sections(const double*, const double*, int, const SectionLine*, std::size_t m, int* answers,
                     SearchRoom) {
  for (std::size_t k = 0; k < m; ++k) answers[k] = -1;
}
