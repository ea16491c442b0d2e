/*
 * Converts text between the ANSI code page, UTF-8 and UTF-16, which is the step between the two
 * byte encodings.
 */
#include "text.h"

#include <windows.h>

#include "field_grid.h"

namespace {

// The first call measures, the second fills; the explicit size keeps a terminator out of n.
// Failure gives an empty string, just as empty input does.
std::wstring Decode(UINT code_page, DWORD flags, std::string_view bytes) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  const int n = MultiByteToWideChar(code_page, flags, bytes.data(), size, nullptr, 0);
  if (n <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(code_page, flags, bytes.data(), size, wide.data(), n);
  return wide;
}

}  // namespace

std::string AnsiUtf8(std::string_view bytes) { return Utf8(Decode(CP_ACP, 0, bytes)); }

std::string ShownUtf8(std::string_view bytes) { return FieldGrid::ShownText(bytes, AnsiUtf8); }

// With flags 0, malformed UTF-8 becomes U+FFFD rather than an error.
std::wstring Wide(std::string_view utf8) { return Decode(CP_UTF8, 0, utf8); }

std::string Utf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // n counts bytes, not characters: a lone euro sign gives 3.
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string bytes(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, bytes.data(), n, nullptr, nullptr);
  return bytes;
}
