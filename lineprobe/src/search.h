#pragma once
// Answers every section line of a run: the first crossed segment or -1 for each.

#include <cstddef>

struct SectionLine {
  double x1, y1, x2, y2;
};

// answers[k] := first_crossed_segment for sections[k], for k < m (n vertices in xs, ys):
// the same answers, found through boxes packed by place and the segments sorted by
// direction, both built once per call (O(n log n) time, about 11 bytes per vertex).
// Without memory for them the exhaustive search answers instead.
void answer_sections(const double* xs, const double* ys, int n,
                     const SectionLine* sections, std::size_t m, int* answers);
