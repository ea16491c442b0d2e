/*
 * Picks for each call which build of the search answers the whole run of sections: the AVX2 one if
 * it is compiled in, lanes does not ask for the baseline and the processor runs it, and the
 * baseline one otherwise.
 */
#include "search.h"

// Each build of the search (search_build.h) defines its own.
namespace search_base {
void answer_all_sections(FarBoxes way, const double* xs, const double* ys, int n,
                         const SectionLine* sections, std::size_t m, int* answers, SearchRoom room);
}
#if defined(LINEPROBE_HAS_WIDE_LANES)
namespace search_wide {
void answer_all_sections(FarBoxes way, const double* xs, const double* ys, int n,
                         const SectionLine* sections, std::size_t m, int* answers, SearchRoom room);
}
#endif

bool wide_lanes_available() {
#if defined(LINEPROBE_HAS_WIDE_LANES)
  // The processor's AVX2, and the system's saving of its registers, which the check includes.
  static const bool available = [] {
    // A first call from a static initialiser may come before the runtime has filled in the
    // processor data that the next line reads.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return available;
#else
  return false;
#endif
}

void answer_sections(const double* xs, const double* ys, int n,
                     const SectionLine* sections, std::size_t m, int* answers, SearchRoom room) {
  answer_sections_by(FarBoxes::rented, xs, ys, n, sections, m, answers, Lanes::best, room);
}

void answer_sections_by(FarBoxes way, const double* xs, const double* ys, int n,
                        const SectionLine* sections, std::size_t m, int* answers, Lanes lanes,
                        SearchRoom room) {
#if defined(LINEPROBE_HAS_WIDE_LANES)
  // Lanes::wide without AVX2 falls through to the baseline build, with no sign to the caller.
  if (lanes != Lanes::base && wide_lanes_available()) {
    search_wide::answer_all_sections(way, xs, ys, n, sections, m, answers, room);
    return;
  }
#endif
  (void)lanes;
  search_base::answer_all_sections(way, xs, ys, n, sections, m, answers, room);
}
