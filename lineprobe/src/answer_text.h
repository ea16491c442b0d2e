#pragma once
// The line of "DATA.$O$", held in a block that is taken without exceptions, so that running
// out of memory while writing the answers ends the run like any other memory failure.

#include <cstddef>
#include <string_view>

#include "array_heap.h"

class AnswerText {
 public:
  AnswerText() = default;
  AnswerText(const AnswerText&) = delete;
  AnswerText& operator=(const AnswerText&) = delete;
  ~AnswerText();

  std::string_view view() const { return {data_, size_}; }

 private:
  friend bool format_answers(const int* answers, std::size_t count, AnswerText& text, ArrayHeap* heap);
  char* data_ = nullptr;
  std::size_t size_ = 0;
  bool owned_ = false;  // data_ from malloc, not from a heap
};

// Sets text to "'(", each of the count answers with "%d ", ")" and CR LF (CR LF on every
// platform, since the add-on reads the file on Windows). Returns false, leaving text as it
// was, when no block for the line can be had. With a heap the block is taken from it, where
// the run's arrays have already touched the pages; text must then not outlive the heap.
bool format_answers(const int* answers, std::size_t count, AnswerText& text, ArrayHeap* heap = nullptr);
