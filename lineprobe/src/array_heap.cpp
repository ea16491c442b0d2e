#include "array_heap.h"

#include <cstdint>
#include <cstdlib>

ArrayHeap::~ArrayHeap() {
  for (int i = 0; i < used_; ++i) std::free(blocks_[i]);
}

void* ArrayHeap::take_bytes(int count, std::size_t element_size) {
  if (count <= 0 || used_ == MAX_BLOCKS) return nullptr;
  const std::size_t elements = static_cast<std::size_t>(count);
  if (elements > SIZE_MAX / element_size) return nullptr;
  const std::size_t bytes = elements * element_size;
  // An advised block starts on a 2 MiB boundary, so that the advice covers all of it: its
  // first and last 2 MiB would otherwise be shared with other blocks and stay in small pages.
  constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;
  const std::size_t slack = advise_ != nullptr && bytes >= HUGE_PAGE / 2 ? HUGE_PAGE : 0;
  if (bytes > SIZE_MAX - slack) return nullptr;
  char* const raw = static_cast<char*>(std::malloc(bytes + slack));
  if (raw == nullptr) return nullptr;
  blocks_[used_++] = raw;
  char* const block = slack == 0 ? raw : raw + (slack - reinterpret_cast<std::uintptr_t>(raw) % slack) % slack;
  if (advise_ != nullptr) advise_(block, bytes);
  return block;
}
