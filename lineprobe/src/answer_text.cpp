#include "answer_text.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>

AnswerText::~AnswerText() {
  if (owned_) std::free(data_);
}

bool format_answers(const int* answers, std::size_t count, AnswerText& text, ArrayHeap* heap) {
  // Room for the longest answers at once ("-2147483648 "): the line is never copied while
  // it grows, and pages that the answers do not reach are never touched.
  constexpr std::size_t widest = 12;
  if (count > (SIZE_MAX - 5) / widest) return false;
  const std::size_t room = 2 + count * widest + 3;
  char* const line = heap != nullptr ? heap->take_chars(room) : static_cast<char*>(std::malloc(room));
  if (line == nullptr) return false;
  char* p = line;
  *p++ = '\'';
  *p++ = '(';
  for (std::size_t k = 0; k < count; ++k) {
    p = std::to_chars(p, p + widest, answers[k]).ptr;
    *p++ = ' ';
  }
  std::memcpy(p, ")\r\n", 3);
  if (text.owned_) std::free(text.data_);
  text.data_ = line;
  text.owned_ = heap == nullptr;
  text.size_ = static_cast<std::size_t>(p + 3 - line);
  return true;
}
