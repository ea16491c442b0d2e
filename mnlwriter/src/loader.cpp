#include "loader.h"

#include <algorithm>

namespace mnl {

namespace {

std::string forward_slashes(std::string text, platform::PathStyle style) {
  if (style == platform::PathStyle::windows) std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

// Outside its strings a LISP reader takes a line break as a blank; the loader keeps its 13 lines.
std::string one_line(std::string_view value) {
  std::string text(value);
  std::replace(text.begin(), text.end(), '\r', ' ');
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

}  // namespace

std::string working_folder(std::string_view current, platform::PathStyle style) {
  std::string folder = forward_slashes(std::string(current), style);
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::optional<std::string> program_folder(std::string_view argument0, platform::PathStyle style) {
  std::size_t last = argument0.rfind(platform::preferred_separator(style));
  if (last == std::string_view::npos) return std::nullopt;
  return forward_slashes(std::string(argument0.substr(0, last + 1)), style);
}

std::string lisp_string(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // A line break would end the loader's line: written as the reader's escapes instead.
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
  }
  return out;
}

std::string loader_text(std::string_view program_folder, std::string_view upper_name,
                        std::string_view working_folder, std::string_view value) {
  const std::string lines[] = {
      "(if (not (assoc \"COMMON\" V:Orvanta_Applications_Path))",
      "  (progn",
      "    (setq V:Orvanta_Applications_Path",
      "      (cons",
      "        (list \"COMMON\" \"" + lisp_string(program_folder) + "\")",
      "        V:Orvanta_Applications_Path",
      "      )",
      "    )",
      "    (load (strcat (last (assoc \"COMMON\" V:Orvanta_Applications_Path)) \"COMMON\") nil)",
      "  )",
      ")",
      "(P:LoadApplication \"" + lisp_string(upper_name) + "\" \"" + lisp_string(working_folder) + "\" " +
          one_line(value) + ")",
      "(princ)",
  };
  // The host reads Windows text: CR LF between lines, none after the last.
  std::string text;
  for (const std::string& line : lines) {
    if (!text.empty()) text += "\r\n";
    text += line;
  }
  return text;
}

}  // namespace mnl
