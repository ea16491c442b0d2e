// mnlwriter's loader text on arbitrary arguments. The input bytes, split at byte 0 (which
// no argument can hold), give argument 0, the application name, the working folder and
// the value; the first byte picks the path style (Windows or POSIX) of the folders.
// Whatever they hold: 13 lines, 12 CR LF and none after "(princ)", and on lines 5 and 12
// the program folder, the name and the working folder each stay one well-formed LISP string
// that reads back as the text put in.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "loader.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "mnlwriter property broken: %s\n", what);
  std::abort();
}

// Reads a LISP string at text[pos] (which must be '"') up to its unescaped closing '"'.
// After a backslash come \n \r \t \e, up to three octal digits, or any other byte as it is.
// Gives the position after the closing mark and the contents.
std::size_t scan_string(std::string_view text, std::size_t pos, std::string& contents) {
  if (pos >= text.size() || text[pos] != '"') fail("no string where one belongs");
  contents.clear();
  for (std::size_t i = pos + 1; i < text.size(); ++i) {
    if (text[i] == '"') return i + 1;
    if (text[i] != '\\') {
      contents += text[i];
      continue;
    }
    if (++i == text.size()) fail("escape at the end of the line");
    switch (text[i]) {
      case 'n': contents += '\n'; break;
      case 'r': contents += '\r'; break;
      case 't': contents += '\t'; break;
      case 'e': contents += '\x1b'; break;
      default:
        if (text[i] >= '0' && text[i] <= '7') {
          int code = 0;
          for (int d = 0; d < 3 && i < text.size() && text[i] >= '0' && text[i] <= '7'; ++d, ++i)
            code = code * 8 + (text[i] - '0');
          --i;
          contents += static_cast<char>(code);
        } else {
          contents += text[i];
        }
    }
  }
  fail("string not closed on its line");
}

void expect(std::string_view text, std::size_t& pos, std::string_view literal) {
  if (text.substr(pos, literal.size()) != literal) fail("fixed text of the line changed");
  pos += literal.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const platform::PathStyle style = (data[0] & 1) ? platform::PathStyle::windows : platform::PathStyle::posix;
  std::vector<std::string> args(4);
  std::size_t k = 0;
  for (std::size_t i = 1; i < size; ++i) {
    if (data[i] == 0) {
      if (++k == args.size()) break;
    } else {
      args[k] += static_cast<char>(data[i]);
    }
  }
  // As main: with no separator in argument 0 the system names the folder; stand in for it.
  const std::string program = mnl::program_folder(args[0], style).value_or("/opt/road/bin/");
  const std::string working = mnl::working_folder(args[2], style);
  // Upper-casing maps letters to letters; the name goes in as arbitrary bytes here.
  const std::string text = mnl::loader_text(program, args[1], working, args[3]);

  std::vector<std::string_view> lines;
  std::string_view rest = text;
  for (std::size_t end; (end = rest.find("\r\n")) != std::string_view::npos; rest.remove_prefix(end + 2))
    lines.push_back(rest.substr(0, end));
  lines.push_back(rest);
  if (lines.size() != 13) fail("not 13 lines");
  for (std::string_view line : lines) {
    if (line.find_first_of("\r\n") != std::string_view::npos) fail("line break inside a line");
  }
  if (lines[12] != "(princ)") fail("last line is not (princ) alone");

  std::string contents;
  std::size_t pos = 0;
  expect(lines[4], pos, "        (list \"COMMON\" ");
  pos = scan_string(lines[4], pos, contents);
  if (contents != program) fail("program folder not read back whole");
  expect(lines[4], pos, ")");
  if (pos != lines[4].size()) fail("line 5 goes on after its list");

  pos = 0;
  expect(lines[11], pos, "(P:LoadApplication ");
  pos = scan_string(lines[11], pos, contents);
  if (contents != args[1]) fail("application name not read back whole");
  expect(lines[11], pos, " ");
  pos = scan_string(lines[11], pos, contents);
  if (contents != working) fail("working folder not read back whole");
  expect(lines[11], pos, " ");
  // Then the value, a LISP expression by its role, and the closing ')': written as passed,
  // but for line breaks, which become blanks so that the loader keeps its lines.
  std::string value = args[3];
  for (char& c : value)
    if (c == '\r' || c == '\n') c = ' ';
  if (lines[11].substr(pos) != value + ")") fail("value not written as passed");
  return 0;
}
