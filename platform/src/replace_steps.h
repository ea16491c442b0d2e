#pragma once
// The parts of replacing a file that both platforms share: the temporary file's name, the
// folder and name of a path, and writing in place with the old bytes kept to restore.

#include <optional>
#include <string>
#include <string_view>

#include "platform/os.h"

namespace platform {

// A path's folder (with its last separator, empty for a bare name) and its name.
struct PathParts {
  std::string folder;
  std::string name;
};
PathParts split_path(std::string_view path, PathStyle style);

// The longest name most file systems take (bytes on Linux, UTF-16 units on Windows).
inline constexpr std::size_t usual_name_limit = 255;

// "." + name + tail, name cut short where the whole would pass name_limit bytes.
std::string hidden_name(std::string_view name, std::string_view tail, std::size_t name_limit = usual_name_limit);

// The temporary file that replaces name: ".<name>.<process id>-<serial>.tmp", hidden by its dot
// where names say so and recognisably ours, so that a leftover can be told apart and removed.
// Where that would pass name_limit bytes, name is cut short so that it does not.
std::string temp_name(std::string_view name, unsigned long long process_id, unsigned serial,
                      std::size_t name_limit = usual_name_limit);

// The process id in entry when it is a temporary file of name as temp_name makes them (with
// the same limit); nothing for every other entry, which is never ours to remove.
std::optional<unsigned long long> temp_owner(std::string_view entry, std::string_view name,
                                             std::size_t name_limit = usual_name_limit);

// Leftovers untouched for this long may be removed once their process is gone: a writer on
// another machine sharing the folder has a process id that means nothing here.
inline constexpr long long stale_after_seconds = 60;

// How long an in-place writer waits for another one's lock before it gives up (not_created)
// rather than wait for ever behind a process that hangs.
inline constexpr unsigned in_place_lock_wait_ms = 30000;

// Where Windows's in-place writers lock (LockFileEx): one byte far past any file's end, so
// that locking it keeps no reader from the bytes themselves.
inline constexpr unsigned long long in_place_lock_offset = 0x7FFFFFFFFFFFFFFEull;

// Writes data over the start of an open file and sets its length, keeping the old bytes first
// so that a failed write can be undone. File offers read_all(FileBytes&) -> ReadResult,
// write_at_start(string_view) -> bool, set_length(size_t) -> bool and sync() -> bool.
template <class File>
WriteResult write_in_place(File& file, std::string_view data) {
  FileBytes old;
  // Without the old bytes in hand a failure could not be undone: then do not start.
  if (file.read_all(old) != ReadResult::ok) return WriteResult::not_created;
  if (file.write_at_start(data) && file.set_length(data.size()) && file.sync()) return WriteResult::ok;
  // The old bytes fit where they stood, so putting them back takes no new room; the old
  // length is set afterwards, as a file grown by the failed write must shrink again.
  file.write_at_start(old.view());
  file.set_length(old.size);
  file.sync();
  return WriteResult::not_written;
}

}  // namespace platform
