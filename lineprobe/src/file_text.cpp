#include "file_text.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
// The white space that separates numbers (formatted input's, in the C locale).
bool is_space(char c) { return c == ' ' || static_cast<unsigned char>(c - '\t') < 5; }
}  // namespace

FileText::~FileText() { std::free(buffer_); }

bool FileText::more() {
  if (at_end_) return false;
  // White space ahead only separates numbers: it is dropped rather than kept, so that a long
  // run of it takes no more memory than a piece.
  while (p < filled_ && is_space(*p)) ++p;
  const std::size_t unread_window = p < end ? static_cast<std::size_t>(end - p) : 0;
  std::size_t kept = static_cast<std::size_t>(filled_ - p);
  if (buffer_ != nullptr) std::memmove(buffer_, p, kept);
  for (;;) {
    if (kept == capacity_) {
      // Only a number longer than the buffer (or the first piece) gets here.
      const std::size_t grown = capacity_ == 0 ? PIECE : capacity_ * 2;
      char* const larger = static_cast<char*>(std::realloc(buffer_, grown));
      if (larger == nullptr) {
        out_of_memory_ = at_end_ = true;
        break;
      }
      buffer_ = larger;
      capacity_ = grown;
      // The reads fill what the file holds of it: those pages in one call, not a fault each.
      platform::populate_pages(buffer_ + kept, std::min<std::uint64_t>(capacity_ - kept, file_.size_when_opened()));
    }
    const long long n = file_.read(buffer_ + kept, capacity_ - kept);
    if (n <= 0) {
      read_failed_ = n < 0;
      at_end_ = true;
      break;
    }
    const std::size_t before = kept;
    kept += static_cast<std::size_t>(n);
    // The window ends after the last white space, so no number is cut in two.
    std::size_t cut = kept;
    while (cut > before && !is_space(buffer_[cut - 1])) --cut;
    if (cut > before) {
      p = buffer_;
      end = buffer_ + cut;
      filled_ = buffer_ + kept;
      return true;
    }
  }
  p = buffer_;
  end = filled_ = buffer_ + kept;
  return !out_of_memory_ && kept > unread_window;
}
