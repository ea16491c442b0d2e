#pragma once
// The blocks that hold one run's arrays. Whoever owns the heap owns the blocks: each array
// is taken once, at full size, without touching its memory (a huge count costs address
// space only until the records fill it), and all of them are released when the heap ends.

#include <cstddef>

class ArrayHeap {
 public:
  // Told of each block as soon as it is taken, before anything is written to it: the
  // owner's advice to the system about the block (huge pages, for instance).
  using Advice = void (*)(void* data, std::size_t size);

  explicit ArrayHeap(Advice advise = nullptr) : advise_(advise) {}
  ArrayHeap(const ArrayHeap&) = delete;
  ArrayHeap& operator=(const ArrayHeap&) = delete;
  ~ArrayHeap();

  // An array of count elements, uninitialised; nullptr when count is below 1 or there is
  // no memory for it.
  template <typename T>
  T* take(int count) {
    return static_cast<T*>(take_bytes(count, sizeof(T)));
  }
  // count bytes, uninitialised; nullptr when count is 0 or there is no memory for them.
  char* take_chars(std::size_t count) { return static_cast<char*>(take_block(count)); }
  // The rest of the advised region being filled (64-byte aligned; size 0 when none), lent
  // without being taken: the next take may hand out the same bytes, so whoever borrows it
  // must be done with it by then.
  char* spare(std::size_t& size) const {
    size = region_ != nullptr ? region_size_ - region_used_ : 0;
    return size > 0 ? region_ + region_used_ : nullptr;
  }

 private:
  void* take_bytes(int count, std::size_t element_size);
  void* take_block(std::size_t bytes);

  // A run takes five arrays and its answers' line.
  static constexpr int MAX_BLOCKS = 8;
  void* blocks_[MAX_BLOCKS] = {};
  char* region_ = nullptr;  // the advised block being filled
  std::size_t region_size_ = 0;
  std::size_t region_used_ = 0;
  int used_ = 0;
  Advice advise_;
};
