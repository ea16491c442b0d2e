#pragma once
// The MNL loader text and the folders it names, built as strings: no files, no processes.

#include <optional>
#include <string>
#include <string_view>

#include "platform/os.h"

namespace mnl {

// Both take the style of the system whose paths they read. In the Windows style every '\'
// becomes '/'; in the POSIX style a '\' is part of a name and stays (the loader escapes it).

// The process's working folder as the loader names it, with a '/' at its end.
std::string working_folder(std::string_view current, platform::PathStyle style);

// Argument 0 cut after its last separator, which stays: '\' in the Windows style ('/' does
// not count there), '/' in the POSIX style. Nothing when argument 0 holds none: the caller
// must find the folder another way.
std::optional<std::string> program_folder(std::string_view argument0, platform::PathStyle style);

// The contents of a LISP string holding text: '"' and '\' each get a '\' in front, and CR
// and LF become the reader's escapes \r and \n, so the loader keeps its 13 lines.
std::string lisp_string(std::string_view text);

// The 13-line loader: CR LF after lines 1 to 12, nothing after "(princ)". The folders and
// the (already upper-cased) name are written as LISP strings; the value goes in as is.
std::string loader_text(std::string_view program_folder, std::string_view upper_name,
                        std::string_view working_folder, std::string_view value);

}  // namespace mnl
