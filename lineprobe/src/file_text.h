#pragma once
// "DATA.$I$" read from the file a piece at a time into one small buffer, as the run asks
// for more: however large the file, the run holds its arrays and this buffer only.

#include <cstddef>
#include <string>

#include "platform/os.h"
#include "run.h"

class FileText : public TextWindow {
 public:
  FileText() : TextWindow(nullptr, nullptr) {}
  ~FileText() override;
  FileText(const FileText&) = delete;
  FileText& operator=(const FileText&) = delete;

  // False when the file cannot be opened for reading.
  bool open(const std::string& path) { return file_.open(path); }
  bool more() override;

  // Why more() last gave no text although the file had not ended.
  bool read_failed() const { return read_failed_; }
  bool out_of_memory() const { return out_of_memory_; }

 private:
  // Large enough that reading costs few calls (a few hundred for the largest runs), small
  // enough that its pages, each a fault to take, are few beside the arrays'.
  static constexpr std::size_t PIECE = std::size_t{1} << 16;

  platform::InputFile file_;
  char* buffer_ = nullptr;
  std::size_t capacity_ = 0;
  const char* filled_ = nullptr;  // the end of the text in the buffer
  bool at_end_ = false;
  bool read_failed_ = false;
  bool out_of_memory_ = false;
};
