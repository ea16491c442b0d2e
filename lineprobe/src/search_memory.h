#pragma once
// Where the search's indexes live: one block reserved for all of them, advised to be backed
// by huge pages, handed out in order. A first touch of each 4 KiB page costs more than the
// work done on most of them, and the indexes are touched once, in full, as they are built.
// A block given back last is taken back for the next; any other stays until the end.
// Beyond the block, or for a default SearchMemory, memory comes from the heap as usual.

#include <cstddef>

#include "search_build.h"

SEARCH_BUILD_BEGIN

class SearchMemory {
 public:
  using Advice = void (*)(void* data, std::size_t size);
  SearchMemory() = default;
  // Reserves about expected bytes (nothing is touched) and tells advise of them.
  SearchMemory(std::size_t expected, Advice advise);
  // Hands out the caller's block (64-byte aligned), which stays the caller's.
  SearchMemory(void* lent, std::size_t size);
  ~SearchMemory();
  SearchMemory(const SearchMemory&) = delete;
  SearchMemory& operator=(const SearchMemory&) = delete;

  // bytes, aligned to 64; nullptr without memory.
  void* take(std::size_t bytes);
  void give(void* block);

  // The heap's: for indexes built on their own (tests).
  static SearchMemory& heap();

 private:
  char* raw_ = nullptr;
  char* base_ = nullptr;
  std::size_t size_ = 0;
  std::size_t used_ = 0;
  std::size_t last_ = 0;  // where the last block taken from the reserve begins
};

SEARCH_BUILD_END
