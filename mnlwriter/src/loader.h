#pragma once
// The MNL loader text and the folders it names, built as strings: no files, no processes.

#include <optional>
#include <string>
#include <string_view>

namespace mnl {

// The character that ends the program's folder in argument 0: '\' on Windows, '/' on
// Linux. The build picks it (MNL_FOLDER_SEPARATOR, a character code).
inline constexpr char FOLDER_SEPARATOR = static_cast<char>(MNL_FOLDER_SEPARATOR);

// The process's working folder as the loader names it: every '\' turned into '/', and a
// '/' at its end.
std::string working_folder(std::string_view current);

// Argument 0 cut after its last separator (which stays), then every '\' turned into '/'.
// Nothing when argument 0 holds no separator: the caller must find the folder another way.
std::optional<std::string> program_folder(std::string_view argument0, char separator);

// The contents of a LISP string holding text: '"' and '\' each get a '\' in front, and CR
// and LF become the reader's escapes \r and \n, so the loader keeps its 13 lines.
std::string lisp_string(std::string_view text);

// The 13-line loader: CR LF after lines 1 to 12, nothing after "(princ)". The folders and
// the (already upper-cased) name are written as LISP strings; the value goes in as is.
std::string loader_text(std::string_view program_folder, std::string_view upper_name,
                        std::string_view working_folder, std::string_view value);

}  // namespace mnl
