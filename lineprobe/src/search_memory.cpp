/*
 * Serves blocks from one reserve by moving an offset forward, and from malloc when a request does
 * not fit. Blocks given back are told apart by address. A lent reserve leaves raw_ null, so the
 * destructor does not free it.
 */
#include "search_memory.h"

#include <cstdlib>

#include "huge_pages.h"

SEARCH_BUILD_BEGIN

using huge_pages::ALIGN;

SearchMemory::SearchMemory(std::size_t expected, Advice advise) {
  // Tiny reserves stay on the heap's own pages: a huge page would be mostly empty.
  const bool huge = advise != nullptr && expected >= huge_pages::SMALLEST;
  const std::size_t slack = huge ? huge_pages::PAGE : ALIGN;
  const std::size_t size = huge_pages::round_up(expected, slack);
  raw_ = static_cast<char*>(std::malloc(size + slack));
  if (raw_ == nullptr) return;
  base_ = huge_pages::aligned(raw_, slack);
  size_ = size;
  if (huge) advise(base_, size_);
}

SearchMemory::SearchMemory(void* lent, std::size_t size)
    : base_(static_cast<char*>(lent)), size_(lent != nullptr ? size : 0) {}

SearchMemory::~SearchMemory() { std::free(raw_); }

SearchMemory& SearchMemory::heap() {
  static SearchMemory none;
  return none;
}

void* SearchMemory::take(std::size_t bytes) {
  const std::size_t rounded = huge_pages::round_up(bytes, ALIGN);
  // A huge size can wrap to a small one when rounded up; the comparison with bytes catches that.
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
    // After takes of 100 and 10 bytes, last_ is 128 and used_ 192: giving back the second lowers
    // used_ to 128, but the first, at 0, stays taken.
    if (p == base_ + last_) used_ = last_;  // the last one: its room serves the next
    return;
  }
  std::free(block);
}

SEARCH_BUILD_END
