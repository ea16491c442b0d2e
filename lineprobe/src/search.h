#pragma once
// Answers every section line of a run: the first crossed segment or -1 for each.

#include <cstddef>

struct SectionLine {
  double x1, y1, x2, y2;
};

// Memory that the caller lends the search for its indexes, 64-byte aligned: used where they
// fit, instead of a block of the search's own, and free again once the call returns. Lent
// from pages the run has touched already, it spares the first touches of new ones.
struct SearchRoom {
  void* data = nullptr;
  std::size_t size = 0;
};

// answers[k] := first_crossed_segment for sections[k], for k < m (n vertices in xs, ys):
// the same answers, found by walking boxes packed by place lowest segment index first, and
// the segments sorted by direction for those that the distance to the section cannot rule
// out, built once per call. Without memory for them the exhaustive search answers.
void answer_sections(const double* xs, const double* ys, int n,
                     const SectionLine* sections, std::size_t m, int* answers, SearchRoom room = {});

// The same with far boxes that may hold a candidate always opened (opened), always left to
// the index by direction (indexed), as answer_sections does it (rented), or as it does with
// the set of all directions made before the first section (settled), so that tests can
// hold each way to the exhaustive answers. Zero-length sections likewise: always walked by
// place (opened), always through the tree over the segments' lines (indexed), or by place
// until the walks have cost what the tree costs to build (rented, settled).
// lanes picks the build of the search: the one for this processor (best), the x86-64
// baseline (base), or the AVX2 one (wide, only where wide_lanes_available()).
enum class FarBoxes { rented, opened, indexed, settled };
enum class Lanes { best, base, wide };
void answer_sections_by(FarBoxes way, const double* xs, const double* ys, int n,
                        const SectionLine* sections, std::size_t m, int* answers, Lanes lanes = Lanes::best,
                        SearchRoom room = {});

// Whether this program holds the AVX2 build of the search and the processor runs it.
bool wide_lanes_available();
