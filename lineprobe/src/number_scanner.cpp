#include "number_scanner.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>

namespace {

// The white space of the C locale, which is what formatted input skips: ' ' and '\t' to '\r'.
inline bool is_space(char c) { return c == ' ' || static_cast<unsigned char>(c - '\t') < 5; }

// The digit's value, or 10 and above for anything else.
inline unsigned digit_of(char c) { return static_cast<unsigned char>(c - '0'); }

inline const char* skip_space(const char* p, const char* end) {
  while (p != end && is_space(*p)) ++p;
  return p;
}

// An optional '+' or '-' at p; true for '-'.
inline bool take_sign(const char*& p, const char* end) {
  if (p != end && (*p == '+' || *p == '-')) return *p++ == '-';
  return false;
}

// from_chars reports a result beyond the double range without a value; strtod gives an
// infinity for a number of magnitude 1 or more and a zero below. digits is the mantissa
// without sign ("123.45"), exponent its decimal exponent, saturated.
double out_of_range_value(std::string_view digits, long long exponent, bool negative) {
  const std::size_t point = std::min(digits.find('.'), digits.size());
  const std::size_t first = digits.find_first_of("123456789");
  long long order;  // decimal order of the first significant digit, before the exponent
  if (first < point) order = static_cast<long long>(point - first) - 1;
  else order = -static_cast<long long>(first - point);
  const bool large = order + exponent >= 0;  // both far from the long long limits
  const double magnitude = large ? std::numeric_limits<double>::infinity() : 0.0;
  return negative ? -magnitude : magnitude;
}

// Powers of ten that a double holds exactly.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The one-operation path below is correctly rounded only when double arithmetic is done in
// double, as SSE does; with excess precision (x87) every number goes to from_chars.
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD == 0
constexpr bool kDoubleArithmetic = true;
#else
constexpr bool kDoubleArithmetic = false;
#endif

// Eight bytes of text as one little-endian word: the first character in the lowest byte.
inline std::uint64_t load8(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

// How many of the word's characters, from the first on, are digits (0 to 8). A byte is a
// digit when its high nibble is 3 both before and after adding 6; a carry out of a byte
// only reaches later bytes, which are behind the first non-digit anyway.
inline int leading_digits(std::uint64_t v) {
  const std::uint64_t high = 0xF0F0F0F0F0F0F0F0;
  const std::uint64_t t = ((v & high) | (((v + 0x0606060606060606) & high) >> 4)) ^ 0x3333333333333333;
  return std::countr_zero(t) / 8;  // 64 / 8 when all are digits
}

// The value of the word's first count digits (1 to 8), three multiplications in all.
inline std::uint64_t digits_value(std::uint64_t v, int count) {
  v = (v - 0x3030303030303030) << (8 * (8 - count));  // leading zeros in front
  v = v * 10 + (v >> 8);
  return (((v & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
          (((v >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >> 32;
}

constexpr std::uint64_t kIntPowers[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};

// The common number of the file, a few digits with a short fraction and no exponent, read
// a word at a time: up to 15 digits before the point and up to 7 after it, 15 in all (a
// projected map's coordinates have 8 before it), at least 16 bytes before the end. Its
// digits then fit 53 bits and one division rounds it correctly. Returns nullptr for
// anything else, which the full scanner takes from the start.
inline const char* scan_short_number(const char* p, const char* end, double& magnitude) {
  if (end - p < 16) return nullptr;
  std::uint64_t v = load8(p);
  int whole = leading_digits(v);
  std::uint64_t w = whole ? digits_value(v, whole) : 0;
  if (whole == 8) {
    v = load8(p + 8);
    const int more = leading_digits(v);
    if (more == 8) return nullptr;
    if (more) w = w * kIntPowers[more] + digits_value(v, more);
    whole += more;
  }
  p += whole;
  int fraction = 0;
  if (*p == '.') {
    ++p;
    if (end - p < 8) return nullptr;
    v = load8(p);
    fraction = leading_digits(v);
    if (fraction == 8) return nullptr;
    if (fraction) w = w * kIntPowers[fraction] + digits_value(v, fraction);
    p += fraction;
  }
  if (whole + fraction == 0 || whole + fraction > 15 || *p == 'e' || *p == 'E') return nullptr;
  magnitude = static_cast<double>(w) / kExactPowers[fraction];
  return p;
}

}  // namespace

const char* scan_int_at(const char* p, const char* end, int& value, bool& ok) {
  p = skip_space(p, end);
  const bool negative = take_sign(p, end);
  const char* const digits = p;
  // Accumulate towards the sign's side so that INT_MIN itself fits; clamp beyond.
  long long v = 0;
  for (unsigned d; p != end && (d = digit_of(*p)) < 10; ++p) {
    if (v <= static_cast<long long>(INT_MAX) + 1) v = v * 10 + d;
  }
  ok = p != digits;
  if (ok) value = static_cast<int>(std::clamp<long long>(negative ? -v : v, INT_MIN, INT_MAX));
  return p;
}

// One pass: the grammar is checked while up to 19 significant digits are gathered. When
// they fit 53 bits and the power of ten is exact (|e| <= 22), one multiplication or
// division in double is the correctly rounded result (Clinger); every other number goes
// to from_chars, which is correctly rounded for all.
const char* scan_double_at(const char* p, const char* end, double& value, bool& ok) {
  p = skip_space(p, end);
  const bool negative = take_sign(p, end);
  const char* const mantissa = p;

  if (kDoubleArithmetic) {
    double magnitude;
    if (const char* const after = scan_short_number(p, end, magnitude)) {
      ok = true;
      value = negative ? -magnitude : magnitude;
      return after;
    }
  }

  std::uint64_t w = 0;          // the significant digits gathered
  int significant = 0;          // digits in w from the first nonzero one on
  bool exact = true;            // false once a digit did not fit in w
  long long fraction = 0;       // fraction digits gathered into w: the exponent's offset
  for (unsigned d; p != end && (d = digit_of(*p)) < 10; ++p) {
    if (significant < 19) {
      w = w * 10 + d;
      significant += w != 0;
    } else {
      exact = false;
    }
  }
  std::size_t digit_count = static_cast<std::size_t>(p - mantissa);
  if (p != end && *p == '.') {
    const char* const first_fraction = ++p;
    for (unsigned d; p != end && (d = digit_of(*p)) < 10; ++p) {
      if (significant < 19) {
        w = w * 10 + d;
        significant += w != 0;
        ++fraction;
      } else {
        exact = false;
      }
    }
    digit_count += static_cast<std::size_t>(p - first_fraction);
  }
  const char* const mantissa_end = p;
  if (digit_count == 0) {
    ok = false;
    return p;
  }
  ok = true;

  // An "e" and its sign without a digit after them are taken up and ignored.
  long long exponent = 0;
  const char* number_end = mantissa_end;
  if (p != end && (*p == 'e' || *p == 'E')) {
    ++p;
    const bool exponent_negative = take_sign(p, end);
    const char* const exponent_digits = p;
    for (unsigned d; p != end && (d = digit_of(*p)) < 10; ++p) {
      if (exponent < 1'000'000'000'000'000LL) exponent = exponent * 10 + d;
    }
    if (p != exponent_digits) {
      number_end = p;
      if (exponent_negative) exponent = -exponent;
    }
  }

  if (kDoubleArithmetic && exact) {
    const long long e = exponent - fraction;
    if (w == 0) {
      value = negative ? -0.0 : 0.0;
      return p;
    }
    if (w <= (std::uint64_t{1} << 53) && e >= -22 && e <= 22) {
      const double m = static_cast<double>(w);
      const double magnitude = e < 0 ? m / kExactPowers[-e] : m * kExactPowers[e];
      value = negative ? -magnitude : magnitude;
      return p;
    }
  }

  // The sign is applied here: from_chars takes no '+', and the magnitude is the same.
  double magnitude = 0;
  const auto [stop, ec] = std::from_chars(mantissa, number_end, magnitude, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    value = out_of_range_value(std::string_view(mantissa, static_cast<std::size_t>(mantissa_end - mantissa)),
                               exponent, negative);
  } else {
    value = negative ? -magnitude : magnitude;
  }
  return p;
}

bool scan_int(InputCursor& in, int& value) {
  const char* const begin = in.text.data();
  bool ok = false;
  in.pos = static_cast<std::size_t>(scan_int_at(begin + in.pos, begin + in.text.size(), value, ok) - begin);
  return ok;
}

bool scan_double(InputCursor& in, double& value) {
  const char* const begin = in.text.data();
  bool ok = false;
  in.pos = static_cast<std::size_t>(scan_double_at(begin + in.pos, begin + in.text.size(), value, ok) - begin);
  return ok;
}
