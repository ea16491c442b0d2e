#pragma once
// The read loop both platforms share; only the call that reads a chunk differs.

#include <cstdlib>

#include "platform/os.h"

namespace platform {

// read_chunk(into, room) returns the bytes read, 0 at the end of the file, -1 on an error.
template <class ReadChunk>
ReadResult read_into(FileBytes& bytes, std::size_t size_hint, ReadChunk read_chunk) {
  // Sized from the file with one byte more, to see its end without growing; a file that
  // grows meanwhile doubles the buffer as it goes.
  std::size_t capacity = (size_hint > 0 ? size_hint : 4095) + 1;
  for (;;) {
    if (!bytes.data || bytes.size == capacity) {
      const std::size_t grown = bytes.data ? capacity * 2 : capacity;
      char* larger = grown >= capacity ? static_cast<char*>(std::realloc(bytes.data, grown)) : nullptr;
      if (!larger) return ReadResult::no_memory;
      bytes.data = larger;
      capacity = grown;
      prefer_huge_pages(bytes.data, capacity);
    }
    const long long n = read_chunk(bytes.data + bytes.size, capacity - bytes.size);
    if (n < 0) return ReadResult::not_read;
    if (n == 0) return ReadResult::ok;
    bytes.size += static_cast<std::size_t>(n);
  }
}

}  // namespace platform
