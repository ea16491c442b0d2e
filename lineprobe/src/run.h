#pragma once
// One run of lineprobe between the bytes of "DATA.$I$" and the line of "DATA.$O$", free of
// files so that it can be driven from a buffer: reading every record, then answering every
// section line.

#include <string_view>

#include "answer_text.h"
#include "array_heap.h"
#include "search.h"

// Result codes of a run; the code becomes the exit status.
inline constexpr int RESULT_OK = 0;
inline constexpr int RESULT_MEMORY = 1;  // an array was not obtained (also a count of 0 or less)
inline constexpr int RESULT_DATA = 2;    // a record did not yield all its numbers

// Exit statuses of the program's other endings, which no box of report_error announces.
inline constexpr int STATUS_ARGUMENTS = 1;       // started with an argument: ends at once
inline constexpr int STATUS_INPUT_NOT_READ = 1;  // "DATA.$I$" could not be read
inline constexpr int STATUS_OUTPUT_NOT_WRITTEN = 3;

// The polyline and the section lines as read, in arrays of the run's heap.
struct Records {
  const double* xs = nullptr;
  const double* ys = nullptr;
  int n = 0;  // vertices
  const SectionLine* sections = nullptr;
  int m = 0;  // section lines
};

// The text of "DATA.$I$" as the run reads it: a window [p, end) of it that holds whole
// numbers only, since it ends at white space or at the end of the text. The run moves p
// on as it reads.
class TextWindow {
 public:
  TextWindow(const char* begin, const char* stop) : p(begin), end(stop) {}
  virtual ~TextWindow() = default;
  // Moves the window on over more of the text, keeping what is unread from p; false when
  // no more text comes. The whole text in one window has none to add.
  virtual bool more() { return false; }

  const char* p;
  const char* end;
};

// Reads N vertices and M section lines from text into arrays taken from heap. Anything
// after the last record is not read, and the text is not used once this returns, so the
// caller may release it. Returns RESULT_OK, RESULT_MEMORY or RESULT_DATA.
int read_records(TextWindow& text, ArrayHeap& heap, Records& records);

// Answers every section line of records and sets output to the line of "DATA.$O$".
// Returns RESULT_OK or RESULT_MEMORY; output is left alone on failure. With line_heap the
// line is taken from it (format_answers), and output must not outlive it.
int answer_records(const Records& records, ArrayHeap& heap, AnswerText& output, ArrayHeap* line_heap = nullptr);

// Both steps on a heap of its own, without advice.
int run_lineprobe(std::string_view input, AnswerText& output);
