#include "settings.h"

#include <algorithm>

#include "platform/os.h"

namespace settings {

namespace {

constexpr char kCR = '\r';
constexpr char kLF = '\n';
constexpr char kSeparator = '|';
constexpr char kQuote = '"';

// Bytes 0..32 are the control bytes and the blank; DEL and bytes from 128 up stay.
bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsTrimmed(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsTrimmed(s.back())) s.remove_suffix(1);
  return s;
}

Error IndexError(int index) {
  return Error("List index (" + std::to_string(index) + ") out of bounds");
}

}  // namespace

std::vector<std::string> SplitIntoLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    std::size_t j = bytes.find_first_of("\r\n", i);
    if (j == std::string_view::npos) j = n;
    lines.emplace_back(bytes.substr(i, j - i));
    i = j;
    // One CR, then one LF: CR LF is one line end, LF CR is two.
    if (i < n && bytes[i] == kCR) ++i;
    if (i < n && bytes[i] == kLF) ++i;
  }
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) {
    out += line;
    out += "\r\n";
  }
  return out;
}

SplitResult SplitLine(std::string_view line) {
  const std::size_t bar = line.find(kSeparator);
  if (bar == std::string_view::npos) return {std::string(), std::string(line)};
  return {std::string(line.substr(0, bar)), std::string(line.substr(bar + 1))};
}

std::vector<std::string> SplitCells(std::string_view value) {
  std::vector<std::string> cells;
  const std::size_t n = value.size();
  std::size_t i = 0;
  bool first = true;
  while (i < n) {
    if (!first && value[i] == kSeparator) ++i;
    std::string cell;
    if (i < n && value[i] == kQuote) {
      // Quoted: runs to the closing mark (or the end); "" inside stands for one mark.
      std::size_t j = i + 1;
      while (j < n && (value[j] != kQuote || (j + 1 < n && value[j + 1] == kQuote))) {
        if (value[j] == kQuote) {
          cell += kQuote;
          j += 2;
        } else {
          cell += value[j];
          ++j;
        }
      }
      i = j + 1;
    } else if (i < n) {
      const std::size_t j = std::min(value.find(kSeparator, i), n);
      cell.assign(value.substr(i, j - i));
      i = j;
    }
    // i >= n here only after a final '|': the cell stays empty.
    cells.push_back(std::move(cell));
    first = false;
  }
  return cells;
}

std::array<std::string, 3> RowCells(std::string_view line) {
  std::array<std::string, 3> row;
  const std::vector<std::string> cells = SplitCells(SplitLine(line).value);
  for (std::size_t c = 0; c < row.size() && c < cells.size(); ++c) {
    // A cell's text ends before its first zero byte.
    const std::string& cell = cells[c];
    row[c] = cell.substr(0, cell.find('\0'));
  }
  return row;
}

std::string BuildValue(std::string_view c0, std::string_view c1, std::string_view c2) {
  std::string label(Trim(c1));
  for (char& c : label) {
    if (c == kSeparator) c = '/';
  }
  std::string value(Trim(c0));
  value += kSeparator;
  value += label;
  value += kSeparator;
  value += Trim(c2);
  return value;
}

std::string ProgramFolder(std::string_view program_path) {
  const std::size_t last = program_path.find_last_of("\\/:");
  if (last == std::string_view::npos) return std::string();
  return std::string(program_path.substr(0, last + 1));
}

std::string SettingsPath(std::string_view program_folder, char separator) {
  std::string path(program_folder);
  path += "Settings";
  path += separator;
  path += "CvDisp.cfg";
  return path;
}

std::string ReadSettingsFile(const std::string& path) {
  platform::FileBytes bytes;
  // A folder in the file's place, and a file too large to hold, count as a failed open.
  if (platform::read_file(path, bytes) != platform::ReadResult::ok) {
    throw Error("Unable to open file \"" + path + "\"");
  }
  return std::string(bytes.view());
}

void WriteSettingsFile(const std::string& path, std::string_view bytes) {
  switch (platform::replace_file(path, bytes)) {
    case platform::WriteResult::ok:
      return;
    case platform::WriteResult::not_created:
      throw Error("Unable to create file \"" + path + "\"");
    case platform::WriteResult::not_written:
      break;
  }
  throw Error("Stream write error");
}

void SettingsList::Load(std::string_view bytes) { lines_ = SplitIntoLines(bytes); }

void SettingsList::StoreValue(int i, std::string_view value) {
  if (i < 0 || i >= Count()) throw IndexError(i);
  std::string& line = lines_[static_cast<std::size_t>(i)];
  // Each row goes into its own line, so a file with repeated or missing keys keeps its
  // lines; where keys are unique this is the same line a lookup by key would find.
  std::string updated = SplitLine(line).key;
  updated += kSeparator;
  updated += value;
  line = std::move(updated);
}

void SettingsList::ExchangeLines(int a, int b) {
  if (a < 0 || a >= Count()) throw IndexError(a);
  if (b < 0 || b >= Count()) throw IndexError(b);
  std::swap(lines_[static_cast<std::size_t>(a)], lines_[static_cast<std::size_t>(b)]);
}

}  // namespace settings
