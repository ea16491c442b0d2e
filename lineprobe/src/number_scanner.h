#pragma once
// The numbers of "DATA.$I$", read as the conversions "%d" and "%lf" of formatted input read
// them: white space (space, tab, CR, LF, VT, FF) is skipped first, and a failed conversion
// leaves the value as it was.
//
// It exists for reading speed: the common short number is read a word at a time and
// rounded with one division, which makes reading several times faster than strtod.
// std::from_chars reads every other number, and it is the oracle the tests hold this
// scanner to (bit for bit, and where reading stops).

#include <cstddef>
#include <string_view>

// "%d" from p, reading no further than end; returns where reading stops. ok tells whether
// a number was converted; value changes only then. An optional sign and at least one
// decimal digit; values beyond the 32-bit range are clamped to INT_MIN or INT_MAX.
const char* scan_int_at(const char* p, const char* end, int& value, bool& ok);

// "%lf" from p, reading no further than end; returns where reading stops, ok and value as
// above. An optional sign, digits with an optional fraction after a point (at least one
// digit in all), then an optional exponent. An "e" or "E" (and its sign) with no digit
// after it is taken up and ignored, as the C library does. Results beyond the double range
// become an infinity or a zero, as strtod gives them.
const char* scan_double_at(const char* p, const char* end, double& value, bool& ok);

// Position in a text, for reading it number by number.
struct InputCursor {
  std::string_view text;
  std::size_t pos = 0;
};

// The two conversions on a cursor, which moves past what they read; true when a number
// was converted.
bool scan_int(InputCursor& in, int& value);
bool scan_double(InputCursor& in, double& value);
