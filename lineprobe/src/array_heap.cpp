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
  void* const block = std::malloc(elements * element_size);
  if (block == nullptr) return nullptr;
  blocks_[used_++] = block;
  if (advise_ != nullptr) advise_(block, elements * element_size);
  return block;
}
