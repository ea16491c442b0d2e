#pragma once
// The search is built twice from the same sources: for the x86-64 baseline, and with AVX2,
// where its lanes test four boxes or points at once (answer_sections picks one per run).
// Each build's names live in a namespace of their own, so that at link time an inline
// function or template of one build can never stand in for the other's.

#if defined(LINEPROBE_WIDE_LANES)
#define SEARCH_BUILD_BEGIN inline namespace search_wide {
#else
#define SEARCH_BUILD_BEGIN inline namespace search_base {
#endif
#define SEARCH_BUILD_END }
