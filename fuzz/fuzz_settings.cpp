// The settings file as the dialog treats it, through the dialog's core (FieldGrid): load,
// fill the rows, store every row without an edit, save, load again. It never crashes, and the lines keep their number and keys.
//
// Where the file keeps the key rule (every line holds '|' with at least one byte before
// it, keys unique ignoring ASCII case), each line reads back with its cells trimmed (the
// label with '|' as '/'), in order up to the first cell that cannot come back as it was
// by the file's own quoting: a trimmed cell starting with '"' (it would open a quoted
// cell), or a first or third cell holding '|' (only a quoted cell can; it is saved
// unquoted and splits). A file whose cells all come back saves to the same bytes again.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "field_grid.h"
#include "settings.h"

namespace {

[[noreturn]] void fail(const char* what, std::size_t line) {
  std::fprintf(stderr, "settings property broken on line %zu: %s\n", line, what);
  std::abort();
}

std::string Trimmed(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= 32) s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.remove_suffix(1);
  return std::string(s);
}

std::string LowerAscii(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

bool KeepsKeyRule(const std::vector<std::string>& lines) {
  std::set<std::string> keys;
  for (const std::string& line : lines) {
    const std::size_t bar = line.find('|');
    if (bar == std::string::npos || bar == 0) return false;
    if (!keys.insert(LowerAscii(line.substr(0, bar))).second) return false;
  }
  return true;
}

// The save the dialog makes when OK is pressed without an edit.
std::string SaveUnedited(std::string_view bytes) {
  FieldGrid grid;
  grid.Load(bytes);
  return grid.Store();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> before = settings::SplitIntoLines(bytes);
  const std::string saved = SaveUnedited(bytes);
  const std::vector<std::string> after = settings::SplitIntoLines(saved);

  if (after.size() != before.size()) fail("number of lines changed", after.size());
  if (!KeepsKeyRule(before)) return 0;

  bool all_back = true;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (settings::SplitLine(after[i]).key != settings::SplitLine(before[i]).key) fail("key changed", i);
    const std::array<std::string, 3> was = settings::RowCells(before[i]);
    const std::array<std::string, 3> now = settings::RowCells(after[i]);
    for (std::size_t c = 0; c < 3; ++c) {
      std::string want = Trimmed(was[c]);
      const bool opens_quote = !want.empty() && want.front() == '"';
      if (opens_quote || (c != 1 && want.find('|') != std::string::npos)) {
        all_back = false;
        break;
      }
      if (c == 1) {
        for (char& ch : want) {
          if (ch == '|') ch = '/';
        }
      }
      if (now[c] != want) fail("cell did not come back trimmed", i);
    }
  }
  if (all_back && SaveUnedited(saved) != saved) fail("second save differs from the first", 0);
  return 0;
}
