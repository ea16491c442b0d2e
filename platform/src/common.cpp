/*
 * Holds the parts of the platform layer that need no system call: sending message boxes to a hook
 * or to the native box, taking paths apart by style, and naming temporary files. temp_name builds
 * such a name through hidden_name, and temp_owner recognises one by building it again, so both
 * must be given the same name limit.
 */
#include "platform/os.h"

#include <cctype>
#include <cstdlib>

#include "replace_steps.h"

namespace platform {

int native_message_box(const std::string& text, const std::string& caption, unsigned style);

namespace {
// Null selects the native box. The pointer has no lock, so it must not be changed while another
// thread may show a box.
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

// The buffer must therefore come from malloc or its relatives, not from new; a null pointer is
// fine.
FileBytes::~FileBytes() { std::free(data); }

char preferred_separator(PathStyle style) { return style == PathStyle::windows ? '\\' : '/'; }

bool is_absolute(std::string_view path, PathStyle style) {
  if (style == PathStyle::posix) return !path.empty() && path.front() == '/';
  auto separator = [](char c) { return c == '\\' || c == '/'; };
  // "\\server\share\..." and "\\?\..." name one place; a single "\..." reads against the current drive.
  if (path.size() >= 2 && separator(path[0]) && separator(path[1])) return true;
  // "C:name" gives false, as it is read against that drive's current folder. The cast is needed
  // because isalpha is undefined for negative char values, which UTF-8 bytes can be.
  return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && separator(path[2]);
}

// The folder keeps its separator, so folder plus name gives the path back. Without a separator the
// folder is empty; with one at the end the name is.
PathParts split_path(std::string_view path, PathStyle style) {
  const std::size_t last = path.find_last_of(style == PathStyle::windows ? "\\/" : "/");
  if (last == std::string_view::npos) return {std::string(), std::string(path)};
  return {std::string(path.substr(0, last + 1)), std::string(path.substr(last + 1))};
}

std::string hidden_name(std::string_view name, std::string_view tail, std::size_t name_limit) {
  // A long name is cut so that the whole stays within the folder's limit, never inside a
  // UTF-8 character (the Windows names are UTF-8 here).
  std::size_t keep = name.size();
  if (1 + keep + tail.size() > name_limit) {
    // The comparison keeps the unsigned subtraction from wrapping. With a limit of 20 and the tail
    // ".123-4.tmp" (10 bytes), "Profile.mnl" keeps 9 bytes: ".Profile.m.123-4.tmp". The tail is
    // never cut, so a very small limit can still be exceeded.
    keep = name_limit > tail.size() + 1 ? name_limit - tail.size() - 1 : 0;
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  }
  std::string hidden = ".";
  hidden += name.substr(0, keep);
  hidden += tail;
  return hidden;
}

std::string temp_name(std::string_view name, unsigned long long process_id, unsigned serial,
                      std::size_t name_limit) {
  return hidden_name(name, '.' + std::to_string(process_id) + '-' + std::to_string(serial) + ".tmp", name_limit);
}

std::optional<unsigned long long> temp_owner(std::string_view entry, std::string_view name, std::size_t name_limit) {
  // "...<digits>-<digits>.tmp", read from its end; the entry is ours only when temp_name
  // makes exactly it from name, its process id and its serial.
  constexpr std::string_view suffix = ".tmp";
  if (!entry.ends_with(suffix)) return std::nullopt;
  std::string_view rest = entry.substr(0, entry.size() - suffix.size());
  // Takes the digits off the end of rest, at most ten, so the value cannot overflow. For
  // ".Profile.mnl.123-4.tmp" the first call yields serial 4 and the second process id 123.
  auto take_number = [&rest](unsigned long long& value) {
    std::size_t digits = 0;
    while (digits < rest.size() && rest[rest.size() - 1 - digits] >= '0' && rest[rest.size() - 1 - digits] <= '9')
      ++digits;
    if (digits == 0 || digits > 10) return false;
    value = 0;
    for (char c : rest.substr(rest.size() - digits)) value = value * 10 + static_cast<unsigned>(c - '0');
    rest.remove_suffix(digits);
    return true;
  };
  unsigned long long serial = 0, id = 0;
  if (!take_number(serial) || !rest.ends_with('-')) return std::nullopt;
  rest.remove_suffix(1);
  // A larger serial would wrap in the cast to unsigned below.
  if (!take_number(id) || serial > 0xFFFFFFFFull) return std::nullopt;
  // Rebuilding the name rejects another file's leftovers and spellings temp_name never makes, such
  // as leading zeros.
  if (temp_name(name, id, static_cast<unsigned>(serial), name_limit) != entry) return std::nullopt;
  return id;
}

}  // namespace platform
