// The whole lineprobe run on a byte buffer: it ends with 0, 1 or 2 only, and a run that
// succeeds writes "'(", one "%d " per section line, ")" and CR LF, each answer a segment
// of the polyline or -1. Reads beyond an array are AddressSanitizer's to catch.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "number_scanner.h"
#include "run.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "lineprobe property broken: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  AnswerText output;
  const int code = run_lineprobe(input, output);
  if (code != RESULT_OK && code != RESULT_MEMORY && code != RESULT_DATA) fail("result code");
  if (code != RESULT_OK) {
    if (!output.view().empty()) fail("output set by a failed run");
    return 0;
  }

  // The counts as the run read them: N, N vertex records, then M.
  InputCursor in{input};
  int n = 0;
  int m = 0;
  scan_int(in, n);
  for (int i = 0; i < 2 * n; ++i) {
    double ignored = 0;
    if (!scan_double(in, ignored)) fail("success with a short vertex record");
  }
  scan_int(in, m);
  if (n < 1 || m < 1) fail("success with a count below 1");

  const std::string_view out = output.view();
  if (out.substr(0, 2) != "'(") fail("output does not start with '(");
  if (out.size() < 5 || out.substr(out.size() - 3) != ")\r\n") fail("output does not end with ) CR LF");
  std::string_view body = out.substr(2, out.size() - 5);
  long long entries = 0;
  while (!body.empty()) {
    const std::size_t blank = body.find(' ');
    if (blank == std::string_view::npos) fail("entry without its blank");
    const std::string_view number = body.substr(0, blank);
    long long value = 0;
    std::size_t digits = 0;
    const bool negative = !number.empty() && number[0] == '-';
    for (std::size_t k = negative ? 1 : 0; k < number.size(); ++k, ++digits) {
      if (number[k] < '0' || number[k] > '9' || digits > 10) fail("entry is not a number");
      value = value * 10 + (number[k] - '0');
    }
    if (digits == 0) fail("empty entry");
    if (negative) value = -value;
    // Segment l joins vertices l and l+1.
    if (value < -1 || value > static_cast<long long>(n) - 2) fail("answer outside -1 .. N-2");
    if (negative && value != -1) fail("negative answer other than -1");
    ++entries;
    body.remove_prefix(blank + 1);
  }
  if (entries != m) fail("not exactly M entries");
  return 0;
}
