#pragma once
// Blocks on 2 MiB pages: a first touch of each 4 KiB page costs more than the work done on
// most of them. Shared by the run's arrays and the search's indexes.

#include <cstddef>
#include <cstdint>

#include "search_build.h"

SEARCH_BUILD_BEGIN

namespace huge_pages {

constexpr std::size_t PAGE = std::size_t{2} << 20;
constexpr std::size_t SMALLEST = std::size_t{64} << 10;  // below: the heap's own pages
constexpr std::size_t ALIGN = 64;

// bytes rounded up to a multiple of unit (no overflow check: callers bound bytes first).
constexpr std::size_t round_up(std::size_t bytes, std::size_t unit) { return (bytes + unit - 1) / unit * unit; }

// The first address in raw that is a multiple of unit; raw must hold unit - 1 bytes more.
inline char* aligned(char* raw, std::size_t unit) {
  return raw + (unit - reinterpret_cast<std::uintptr_t>(raw) % unit) % unit;
}

}  // namespace huge_pages

SEARCH_BUILD_END
