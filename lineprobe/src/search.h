#pragma once
// Answers every section line of a run: the first crossed segment or -1 for each.

#include <cstddef>

struct SectionLine {
  double x1, y1, x2, y2;
};

// answers[k] := first_crossed_segment for sections[k], for k < m (n vertices in xs, ys):
// the same answers, found by walking boxes over the polyline in vertex order, and where
// that proves costly (an alignment that folds back on itself) through boxes packed by
// place and the segments sorted by direction, built once per call. Beside the vertex
// arrays it takes at most about three quarters of their size; without that memory the
// exhaustive search answers.
void answer_sections(const double* xs, const double* ys, int n,
                     const SectionLine* sections, std::size_t m, int* answers);

// The same with the way chosen: adaptive (what answer_sections does), or one way for every
// section, so that tests can hold each to the exhaustive answers.
enum class SearchWay { adaptive, vertex_order, by_place };
void answer_sections_by(SearchWay way, const double* xs, const double* ys, int n,
                        const SectionLine* sections, std::size_t m, int* answers);
