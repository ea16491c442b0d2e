#include "search_memory.h"

#include <cstdint>
#include <cstdlib>

namespace {
constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;
constexpr std::size_t ALIGN = 64;
}  // namespace

SearchMemory::SearchMemory(std::size_t expected, Advice advise) {
  // Tiny reserves stay on the heap's own pages: a huge page would be mostly empty.
  const bool huge = advise != nullptr && expected >= (std::size_t{64} << 10);
  const std::size_t size = huge ? (expected + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE : (expected + ALIGN - 1) / ALIGN * ALIGN;
  const std::size_t slack = huge ? HUGE_PAGE : ALIGN;
  raw_ = static_cast<char*>(std::malloc(size + slack));
  if (raw_ == nullptr) return;
  const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(raw_);
  base_ = raw_ + ((slack - at % slack) % slack);
  size_ = size;
  if (huge) advise(base_, size_);
}

SearchMemory::~SearchMemory() { std::free(raw_); }

SearchMemory& SearchMemory::heap() {
  static SearchMemory none;
  return none;
}

void* SearchMemory::take(std::size_t bytes) {
  const std::size_t rounded = (bytes + ALIGN - 1) / ALIGN * ALIGN;
  if (base_ != nullptr && rounded >= bytes && rounded <= size_ - used_) {
    last_ = used_;
    used_ += rounded;
    return base_ + last_;
  }
  return std::malloc(bytes);
}

void SearchMemory::give(void* block) {
  char* const p = static_cast<char*>(block);
  if (p == nullptr) return;
  if (base_ != nullptr && p >= base_ && p < base_ + size_) {
    if (p == base_ + last_) used_ = last_;  // the last one: its room serves the next
    return;
  }
  std::free(block);
}
