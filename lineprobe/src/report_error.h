#pragma once
// The one way lineprobe's failures reach the user: a modal box captioned
// "Update Cross Section Procedure", then, by mode, the end of the process or a question.

#include <string>

// Modes of report_error.
inline constexpr int SHOW_AND_EXIT = 1;  // show with OK, then end the process with the code
inline constexpr int ASK_ALWAYS = 2;     // ask; Cancel ends the process, OK returns
inline constexpr int ASK_ONCE = 3;       // ask at the code's first report only

// Codes reported so far in this process, in the order of their first report.
// Full at REPORTED_CODES_SIZE entries: a further distinct code is reported as if it were
// new, every time, and is not registered.
inline constexpr int REPORTED_CODES_SIZE = 128;
struct ReportedCodes {
  int codes[REPORTED_CODES_SIZE];
  int count;
};
extern ReportedCodes reported_codes;

// Reports code at place by mode and returns the code (0 for 0, when nothing happens).
// Code -1 asks for a fresh code: the smallest of 1..128 not yet registered, or 129 when
// all of them are. The text "place: message" is kept within 255 characters by shortening
// the place, so the message and the question are always shown whole.
int report_error(int code, int mode, const char* place);

// A failure that names what failed in its own words (a file with its full path, which has
// no length limit): shows "place: detail" like mode SHOW_AND_EXIT and ends the process with
// code.
[[noreturn]] void report_failure(int code, const char* place, const std::string& detail);
