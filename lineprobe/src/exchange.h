#pragma once
// The two exchange files: reading "DATA.$I$" from its bytes, writing "DATA.$O$" as bytes,
// and the whole run between them, free of files so that it can be driven from a buffer.

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr char INPUT_FILE_NAME[] = "DATA.$I$";
inline constexpr char OUTPUT_FILE_NAME[] = "DATA.$O$";

// Result codes of a run; the code becomes the exit status.
inline constexpr int RESULT_OK = 0;
inline constexpr int RESULT_MEMORY = 1;  // an array was not obtained (also a count of 0 or less)
inline constexpr int RESULT_DATA = 2;    // a record did not yield all its numbers

// The program's folder: the path up to and including its last '\' or '/'. Empty when the
// path holds neither.
std::string program_directory(std::string_view program_path);

// The folder of the program directly followed by the file name; no separator is added.
std::string exchange_path(std::string_view program_path, std::string_view file_name);

// Position in the input text. The scanners below read numbers as the conversions "%d" and
// "%lf" of formatted input do: white space (space, tab, CR, LF, VT, FF) is skipped first,
// and a failed conversion leaves the value as it was.
struct InputCursor {
  std::string_view text;
  std::size_t pos = 0;
};

// "%d": an optional sign and at least one decimal digit. Values beyond the 32-bit range
// are clamped to INT_MIN or INT_MAX.
bool scan_int(InputCursor& in, int& value);

// "%lf": an optional sign, digits with an optional fraction after a point (at least one
// digit in all), then an optional exponent. An "e" or "E" (and its sign) with no digit
// after it is taken up and ignored, as the C library does. Results beyond the double
// range become an infinity or a zero, as strtod gives them.
bool scan_double(InputCursor& in, double& value);

// The line of "DATA.$O$": "'(", each answer with "%d ", ")" and CR LF. The line end is
// CR LF on every platform because the add-on reads the file on Windows.
std::string format_answers(const int* answers, std::size_t count);

// One whole run on the bytes of "DATA.$I$": reads N vertices and M section lines, answers
// every section line, and on success sets output to the bytes of "DATA.$O$". Returns
// RESULT_OK, RESULT_MEMORY or RESULT_DATA; output is left alone on failure.
int run_lineprobe(std::string_view input, std::string& output);
