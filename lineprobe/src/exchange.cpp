#include "exchange.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <system_error>

#include "search.h"

std::string program_directory(std::string_view program_path) {
  const std::size_t last = program_path.find_last_of("\\/");
  if (last == std::string_view::npos) return {};
  return std::string(program_path.substr(0, last + 1));
}

std::string exchange_path(std::string_view program_path, std::string_view file_name) {
  std::string path = program_directory(program_path);
  path += file_name;
  return path;
}

namespace {

// The white space of the C locale, which is what formatted input skips.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

void skip_space(InputCursor& in) {
  while (in.pos < in.text.size() && is_space(in.text[in.pos])) ++in.pos;
}

// An optional '+' or '-' at pos; true for '-'.
bool take_sign(std::string_view text, std::size_t& pos) {
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) return text[pos++] == '-';
  return false;
}

std::size_t skip_digits(std::string_view text, std::size_t pos) {
  while (pos < text.size() && is_digit(text[pos])) ++pos;
  return pos;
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

}  // namespace

bool scan_int(InputCursor& in, int& value) {
  skip_space(in);
  const std::string_view t = in.text;
  std::size_t p = in.pos;
  const bool negative = take_sign(t, p);
  const std::size_t digits = p;
  p = skip_digits(t, p);
  in.pos = p;
  if (p == digits) return false;
  // Accumulate towards the sign's side so that INT_MIN itself fits; clamp beyond.
  long long v = 0;
  for (std::size_t i = digits; i < p; ++i) {
    v = v * 10 + (t[i] - '0');
    if (v > static_cast<long long>(INT_MAX) + 1) break;
  }
  if (negative) v = -v;
  value = static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
  return true;
}

bool scan_double(InputCursor& in, double& value) {
  skip_space(in);
  const std::string_view t = in.text;
  std::size_t p = in.pos;
  const bool negative = take_sign(t, p);
  const std::size_t mantissa = p;
  p = skip_digits(t, p);
  std::size_t digit_count = p - mantissa;
  if (p < t.size() && t[p] == '.') {
    const std::size_t fraction = ++p;
    p = skip_digits(t, p);
    digit_count += p - fraction;
  }
  const std::size_t mantissa_end = p;
  if (digit_count == 0) {
    in.pos = p;
    return false;
  }
  long long exponent = 0;
  std::size_t number_end = mantissa_end;
  if (p < t.size() && (t[p] == 'e' || t[p] == 'E')) {
    ++p;
    const bool exponent_negative = take_sign(t, p);
    const std::size_t exponent_digits = p;
    p = skip_digits(t, p);
    if (p > exponent_digits) {
      number_end = p;
      for (std::size_t i = exponent_digits; i < p && exponent < 1'000'000'000'000'000LL; ++i)
        exponent = exponent * 10 + (t[i] - '0');
      if (exponent_negative) exponent = -exponent;
    }
  }
  in.pos = p;

  // The sign is applied here: from_chars takes no '+', and the magnitude is the same.
  double magnitude = 0;
  const char* first = t.data() + mantissa;
  const auto [end, ec] = std::from_chars(first, t.data() + number_end, magnitude, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    value = out_of_range_value(t.substr(mantissa, mantissa_end - mantissa), exponent, negative);
    return true;
  }
  value = negative ? -magnitude : magnitude;
  return true;
}

std::string format_answers(const int* answers, std::size_t count) {
  std::string line = "'(";
  char digits[16];
  for (std::size_t k = 0; k < count; ++k) {
    const auto result = std::to_chars(digits, digits + sizeof digits, answers[k]);
    line.append(digits, result.ptr);
    line += ' ';
  }
  line += ")\r\n";
  return line;
}

namespace {

// Arrays are taken at full size without touching their memory: a huge count costs address
// space only until the records fill it. No count below 1 gives an array.
template <typename T>
std::unique_ptr<T[]> take_array(int count) {
  if (count <= 0) return nullptr;
  return std::unique_ptr<T[]>(new (std::nothrow) T[static_cast<std::size_t>(count)]);
}

}  // namespace

int run_lineprobe(std::string_view input, std::string& output) {
  InputCursor in{input};

  int n = 0;  // a count that cannot be read stays 0
  scan_int(in, n);
  std::unique_ptr<double[]> xs = take_array<double>(n);
  std::unique_ptr<double[]> ys = take_array<double>(n);
  if (!xs || !ys) return RESULT_MEMORY;
  for (int i = 0; i < n; ++i) {
    if (!scan_double(in, xs[i]) || !scan_double(in, ys[i])) return RESULT_DATA;
  }

  int m = 0;
  scan_int(in, m);
  std::unique_ptr<SectionLine[]> sections = take_array<SectionLine>(m);
  if (!sections) return RESULT_MEMORY;
  for (int k = 0; k < m; ++k) {
    SectionLine& s = sections[k];
    if (!scan_double(in, s.x1) || !scan_double(in, s.y1) || !scan_double(in, s.x2) || !scan_double(in, s.y2))
      return RESULT_DATA;
  }
  // Anything after the last record is not read.

  std::unique_ptr<int[]> answers = take_array<int>(m);
  if (!answers) return RESULT_MEMORY;
  std::fill(answers.get(), answers.get() + m, -1);
  answer_sections(xs.get(), ys.get(), n, sections.get(), static_cast<std::size_t>(m), answers.get());
  output = format_answers(answers.get(), static_cast<std::size_t>(m));
  return RESULT_OK;
}
