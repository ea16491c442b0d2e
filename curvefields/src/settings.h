#pragma once
// The curve display settings file: its bytes, its lines, and how a line splits into a
// hidden key and up to three cells. Byte strings throughout; no widgets here.

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

// A failure with the message that the error box shows.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct SplitResult {
  std::string key;    // bytes before the first '|'; empty when there is none
  std::string value;  // bytes after the first '|'; the whole line when there is none
};

// Cuts file bytes into lines: CR, LF and CR LF each end a line; a final line end starts
// no further line; zero bytes give no lines.
std::vector<std::string> SplitIntoLines(std::string_view bytes);

// Every line followed by CR LF.
std::string JoinLines(const std::vector<std::string>& lines);

SplitResult SplitLine(std::string_view line);

// Splits a value at '|' with '"' quoting; an empty value gives no cells.
std::vector<std::string> SplitCells(std::string_view value);

// The three grid cells of a line: the first three cells of its value, missing ones empty,
// each cut before its first zero byte (a cell's text cannot hold byte 0; keys and lines can).
std::array<std::string, 3> RowCells(std::string_view line);

// trim(c0) | trim(c1) with '|' turned into '/' | trim(c2); trim drops bytes 0..32 at both ends.
std::string BuildValue(std::string_view c0, std::string_view c1, std::string_view c2);

// The folder of a program's path: everything up to and including its last backslash,
// slash or colon; empty when it holds none.
std::string ProgramFolder(std::string_view program_path);

// The settings file in program_folder (which ends in a path character, or is empty):
// the folder, then "Settings", separator, "CvDisp.cfg". The separator is the platform's
// ('\\' on Windows, '/' elsewhere), passed in by the front-end that knows it.
std::string SettingsPath(std::string_view program_folder, char separator);

// The file's bytes, read through the platform layer. Throws
// Error("Unable to open file \"<path>\"") when it cannot be opened or read (a folder
// included) or is too large to hold.
std::string ReadSettingsFile(const std::string& path);

// Error("Unable to open file \"<path>\""): also what a file read whole but too large to
// hold as a list of lines raises.
Error OpenError(const std::string& path);

// Replaces the file with bytes through the platform layer (platform::replace_file). Throws
// Error("Unable to create file \"<path>\"") or Error("Stream write error"); what either
// leaves on disk is replace_file's to say.
void WriteSettingsFile(const std::string& path, std::string_view bytes);

// The file's lines while the dialog is open; line i belongs to grid row i.
class SettingsList {
 public:
  void Load(std::string_view bytes);     // replaces the lines with those of bytes
  int Count() const { return static_cast<int>(lines_.size()); }
  const std::string& Line(int i) const { return lines_.at(static_cast<std::size_t>(i)); }
  const std::vector<std::string>& Lines() const { return lines_; }

  // Line i becomes its own key, '|', value.
  void StoreValue(int i, std::string_view value);

  // Throws Error("List index (<a>) out of bounds") when either index is outside the list.
  void ExchangeLines(int a, int b);

  std::string Bytes() const { return JoinLines(lines_); }
  void Clear() { lines_.clear(); }

 private:
  std::vector<std::string> lines_;
};

}  // namespace settings
