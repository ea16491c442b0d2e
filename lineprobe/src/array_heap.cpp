#include "array_heap.h"

#include <cstdint>
#include <cstdlib>

#include "huge_pages.h"

ArrayHeap::~ArrayHeap() {
  for (int i = 0; i < used_; ++i) std::free(blocks_[i]);
}

void* ArrayHeap::take_bytes(int count, std::size_t element_size) {
  if (count <= 0) return nullptr;
  const std::size_t elements = static_cast<std::size_t>(count);
  if (elements > SIZE_MAX / element_size) return nullptr;
  return take_block(elements * element_size);
}

void* ArrayHeap::take_block(std::size_t bytes) {
  if (bytes == 0) return nullptr;
  if (bytes > SIZE_MAX - 2 * huge_pages::PAGE) return nullptr;
  const std::size_t rounded = huge_pages::round_up(bytes, huge_pages::ALIGN);
  // Advised arrays share whole 2 MiB pages, one after another: a run's arrays then cost a
  // first touch or two, where 4 KiB pages would cost one a page. Tiny runs keep the heap's
  // own pages (a huge page would be mostly empty); a small block joins a region begun.
  const bool fits = rounded <= region_size_ - region_used_;
  if (advise_ != nullptr && (bytes >= huge_pages::SMALLEST || fits)) {
    if (fits) {
      void* const block = region_ + region_used_;
      region_used_ += rounded;
      return block;
    }
    if (used_ == MAX_BLOCKS) return nullptr;
    const std::size_t size = huge_pages::round_up(rounded, huge_pages::PAGE);
    char* const raw = static_cast<char*>(std::malloc(size + huge_pages::PAGE));
    if (raw == nullptr) return nullptr;
    blocks_[used_++] = raw;
    region_ = huge_pages::aligned(raw, huge_pages::PAGE);
    region_size_ = size;
    region_used_ = rounded;
    advise_(region_, size);
    return region_;
  }
  if (used_ == MAX_BLOCKS) return nullptr;
  void* const block = std::malloc(bytes);
  if (block == nullptr) return nullptr;
  blocks_[used_++] = block;
  if (advise_ != nullptr) advise_(block, bytes);
  return block;
}
