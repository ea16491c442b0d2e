#include "platform/os.h"

#include <cctype>
#include <cstdlib>

#include "replace_steps.h"

namespace platform {

int native_message_box(const std::string& text, const std::string& caption, unsigned style);

namespace {
MessageBoxHook hook_in_use = nullptr;
}

MessageBoxHook set_message_box_hook(MessageBoxHook hook) {
  MessageBoxHook previous = hook_in_use;
  hook_in_use = hook;
  return previous;
}

int message_box(const std::string& text, const std::string& caption, unsigned style) {
  return hook_in_use ? hook_in_use(text, caption, style) : native_message_box(text, caption, style);
}

FileBytes::~FileBytes() { std::free(data); }

char preferred_separator(PathStyle style) { return style == PathStyle::windows ? '\\' : '/'; }

bool is_absolute(std::string_view path, PathStyle style) {
  if (style == PathStyle::posix) return !path.empty() && path.front() == '/';
  auto separator = [](char c) { return c == '\\' || c == '/'; };
  // "\\server\share\..." and "\\?\..." name one place; a single "\..." reads against the current drive.
  if (path.size() >= 2 && separator(path[0]) && separator(path[1])) return true;
  return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && separator(path[2]);
}

PathParts split_path(std::string_view path, PathStyle style) {
  const std::size_t last = path.find_last_of(style == PathStyle::windows ? "\\/" : "/");
  if (last == std::string_view::npos) return {std::string(), std::string(path)};
  return {std::string(path.substr(0, last + 1)), std::string(path.substr(last + 1))};
}

std::string temp_name(std::string_view name, unsigned long long process_id, unsigned serial) {
  std::string temp = ".";
  temp += name;
  temp += '.' + std::to_string(process_id) + '-' + std::to_string(serial) + ".tmp";
  return temp;
}

std::optional<unsigned long long> temp_owner(std::string_view entry, std::string_view name) {
  // ".<name>." then digits, '-', digits and ".tmp", and nothing else.
  constexpr std::string_view suffix = ".tmp";
  if (entry.size() < name.size() + 2 + suffix.size() || entry[0] != '.' || entry.substr(1, name.size()) != name ||
      entry[name.size() + 1] != '.' || !entry.ends_with(suffix))
    return std::nullopt;
  const std::string_view middle = entry.substr(name.size() + 2, entry.size() - name.size() - 2 - suffix.size());
  const std::size_t dash = middle.find('-');
  auto digits = [](std::string_view text) {
    if (text.empty() || text.size() > 10) return false;
    for (char c : text)
      if (c < '0' || c > '9') return false;
    return true;
  };
  if (dash == std::string_view::npos || !digits(middle.substr(0, dash)) || !digits(middle.substr(dash + 1)))
    return std::nullopt;
  unsigned long long id = 0;
  for (char c : middle.substr(0, dash)) id = id * 10 + static_cast<unsigned>(c - '0');
  return id;
}

}  // namespace platform
