#include "settings.h"

#include <algorithm>
#include <new>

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

// Calls line(begin, length) for each line of bytes, in file order.
template <class Line>
void ForEachLine(std::string_view bytes, Line line) {
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    std::size_t j = bytes.find_first_of("\r\n", i);
    if (j == std::string_view::npos) j = n;
    line(i, j - i);
    i = j;
    // One CR, then one LF: CR LF is one line end, LF CR is two.
    if (i < n && bytes[i] == kCR) ++i;
    if (i < n && bytes[i] == kLF) ++i;
  }
}

// The bytes before a line's first '|' (none when it has none), and the bytes after it (the
// whole line when it has none).
std::string_view KeyOf(std::string_view line) {
  const std::size_t bar = line.find(kSeparator);
  return bar == std::string_view::npos ? std::string_view() : line.substr(0, bar);
}

std::string_view ValueOf(std::string_view line) {
  const std::size_t bar = line.find(kSeparator);
  return bar == std::string_view::npos ? line : line.substr(bar + 1);
}

// Reads the cell that starts at value[i] into cell, past the '|' before it unless it is the
// first, and returns where the next cell starts. With cut, the cell keeps only the bytes
// before its first zero byte.
std::size_t ReadCell(std::string_view value, std::size_t i, bool first, bool cut, std::string& cell) {
  const std::size_t n = value.size();
  if (!first && value[i] == kSeparator) ++i;
  if (i < n && value[i] == kQuote) {
    // Quoted: runs to the closing mark (or the end); "" inside stands for one mark.
    bool keep = true;
    std::size_t j = i + 1;
    while (j < n && (value[j] != kQuote || (j + 1 < n && value[j + 1] == kQuote))) {
      const char c = value[j];
      j += c == kQuote ? 2 : 1;
      if (cut && c == '\0') keep = false;
      if (keep) cell += c;
    }
    return j + 1;
  }
  if (i < n) {
    const std::size_t j = std::min(value.find(kSeparator, i), n);
    std::string_view plain = value.substr(i, j - i);
    if (cut) plain = plain.substr(0, plain.find('\0'));
    cell.assign(plain);
    return j;
  }
  // Only after a final '|': the cell stays empty.
  return i;
}

}  // namespace

std::vector<std::string> SplitIntoLines(std::string_view bytes) {
  // Counted first, so that the list is taken once at its size and never grows by doubling.
  std::size_t count = 0;
  ForEachLine(bytes, [&](std::size_t, std::size_t) { ++count; });
  std::vector<std::string> lines;
  lines.reserve(count);
  ForEachLine(bytes, [&](std::size_t begin, std::size_t length) {
    lines.emplace_back(bytes.substr(begin, length));
  });
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::size_t size = 0;
  for (const std::string& line : lines) size += line.size() + 2;
  std::string out;
  out.reserve(size);
  for (const std::string& line : lines) {
    out += line;
    out += "\r\n";
  }
  return out;
}

SplitResult SplitLine(std::string_view line) {
  return {std::string(KeyOf(line)), std::string(ValueOf(line))};
}

std::vector<std::string> SplitCells(std::string_view value) {
  std::vector<std::string> cells;
  for (std::size_t i = 0; i < value.size();) {
    const bool first = cells.empty();
    i = ReadCell(value, i, first, false, cells.emplace_back());
  }
  return cells;
}

std::array<std::string, 3> RowCells(std::string_view line) {
  // Cells are read from the line in place, and a cell's bytes past its first zero byte are
  // never copied: a line as large as the file costs no copy of itself here.
  std::array<std::string, 3> row;
  const std::string_view value = ValueOf(line);
  std::size_t i = 0;
  for (std::size_t c = 0; c < row.size() && i < value.size(); ++c) {
    i = ReadCell(value, i, c == 0, true, row[c]);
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
    throw OpenError(path);
  }
  try {
    return std::string(bytes.view());
  } catch (const std::bad_alloc&) {
    throw OpenError(path);
  }
}

Error OpenError(const std::string& path) { return Error("Unable to open file \"" + path + "\""); }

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
  std::string updated(KeyOf(line));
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
