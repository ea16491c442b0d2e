#pragma once
// The few operating-system services that lineprobe and mnlwriter need.
// One header, one implementation per platform (src/posix.cpp, src/win32.cpp),
// chosen by the build.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Message box styles and answers, with the values the Win32 API gives them.
inline constexpr unsigned box_ok = 0x00;
inline constexpr unsigned box_ok_cancel = 0x01;
inline constexpr unsigned box_icon_error = 0x10;
inline constexpr unsigned box_icon_warning = 0x30;
inline constexpr int answer_ok = 1;
inline constexpr int answer_cancel = 2;

// Paths and texts that the functions below take and give are bytes on Linux and UTF-8 on
// Windows, where the wide-character calls then reach every file whatever its folder's name.

// Full path of the running program's executable file as the system reports it
// (not argv[0], not the working folder). Empty when it cannot be had.
std::string program_path();

// The process's working folder, or nothing when it cannot be read.
std::optional<std::string> current_folder();

// Texts in the user's ANSI code page (command-line words, what a loader for the host holds)
// and paths as above: on Windows characters the code page lacks become '?'; unchanged on Linux.
std::string path_from_ansi(std::string_view text);
std::string ansi_from_path(std::string_view path);

// How a system spells paths, as a value, so that both forms can be tested on one host.
enum class PathStyle { posix, windows };

// The style of the system the program runs on.
PathStyle native_path_style();

// The separator the style writes between a folder and a name: '/' or a backslash.
char preferred_separator(PathStyle style);

// True when the path names one place whatever the working folder: "/..." in the POSIX style;
// "X:\...", "X:/..." or "\\server\..." (a network path) in the Windows style.
bool is_absolute(std::string_view path, PathStyle style);

// A modal box with no owner window; returns the answer (answer_ok, answer_cancel). On Windows
// the texts are shown in the user's code page (MessageBoxA).
// On Linux it writes "caption: text" to standard error and answers OK.
int message_box(const std::string& text, const std::string& caption, unsigned style);

// Tests replace the box to see what would be shown and to pick the answer.
// Passing nullptr restores the platform's own. Returns the previous hook.
using MessageBoxHook = int (*)(const std::string& text, const std::string& caption, unsigned style);
MessageBoxHook set_message_box_hook(MessageBoxHook hook);

// Upper-cases by the user's ANSI code page (Windows) or the C library's
// locale mapping (Linux, multibyte-aware).
std::string upper_ansi(std::string text);

// Asks the system to back a large block with huge pages where it can (Linux), so that filling
// it does not fault in one small page at a time. Touches no memory; a no-op elsewhere.
void prefer_huge_pages(void* data, std::size_t size);

// Maps in the whole pages inside a block that is about to be written, in one call (Linux),
// so that writing them takes no page fault each. Touches no memory itself; a no-op elsewhere
// and where the system cannot do it.
void populate_pages(void* data, std::size_t size);

// From here on, memory that the program frees stays with it for its later allocations
// instead of going back to the system, so that blocks taken after a large one was freed
// reuse its pages rather than fault in new ones. A no-op where the C library has no such
// setting.
void reuse_freed_memory();

// The bytes of a whole file, in a heap buffer that can fail without an exception.
struct FileBytes {
  char* data = nullptr;
  std::size_t size = 0;
  FileBytes() = default;
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  ~FileBytes();
  std::string_view view() const { return {data, size}; }
};

// Reads the whole file in one piece, sized from the file itself; on Windows others may go on
// reading, writing or replacing it meanwhile. On Linux it reads under replace_file's lock,
// shared, so never while a writer is half way through the file in place (waiting as long as
// replace_file does), follows links as replace_file does, waits for a lease to be given up as
// a plain open would, and first puts back a file torn by a run that did not finish (see
// replace_file), or reads the recovery copy where it may not write the file.
// not_read when it cannot be opened or read, or is not a regular file (a folder, a FIFO, a
// device: refused at once, nothing waits); no_memory when no buffer for it can be had.
enum class ReadResult { ok, not_read, no_memory };
ReadResult read_file(const std::string& path, FileBytes& bytes);

// A file read from its start in pieces, so that reading a large file needs no buffer of its
// size. Closed when the object ends.
class InputFile {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();
  // False when the file cannot be opened for reading or is not a regular file (as read_file,
  // whose lock it holds until it is closed).
  bool open(const std::string& path);
  // Reads up to room bytes into into: the count read, 0 at the end of the file, -1 on an error.
  long long read(char* into, std::size_t room);
  // The file's size when it was opened: a hint, since others may change it meanwhile.
  std::uint64_t size_when_opened() const { return size_when_opened_; }

 private:
  std::intptr_t handle_ = -1;
  std::uint64_t size_when_opened_ = 0;
};

// Replaces the file at path with data, never losing the earlier bytes, and writes a file that
// its user may write whenever it can be written; the file stays what it was (owner, group,
// mode, ACL and extended attributes, its other names; on Windows what ReplaceFileW keeps):
// - A file that its user may not write (no write right, the read-only attribute), a folder or
//   another non-file in its place is refused: not_created, nothing touched. So is a loop of
//   symbolic links; a link whose target does not exist yet creates that target. On Linux links
//   are followed as the kernel's protection of shared folders would follow them, whatever the
//   system's setting: a link in a sticky world-writable folder only when it belongs to the
//   folder's owner or to the user; another is refused (not_created).
// - Otherwise data goes to a new file beside it, hidden under ".<name>.<process id>-<n>.tmp"
//   (the name cut short where the folder's name limit asks; n random on Linux, and there the
//   file has no name at all while it is written where the file system allows), which is given
//   everything the old file had once written, synced and renamed over it, so that a reader finds
//   the earlier bytes or the new ones; on Linux the folder is synced after the rename. On
//   Windows a replace refused while another replace of the file is in progress is retried for
//   about 1 s.
// - Where that cannot be (no new file can be made beside it, the new file cannot be given the
//   old one's owner, group, ACL or attributes, the file has more than one name, the rename is
//   refused, the new file cannot be filled but the new bytes fit in the old ones' room), the
//   file is written in place under a lock (flock, LockFileEx) that other in-place writers
//   (and on Linux readers) wait for, half a minute at most (then not_created): its old bytes are kept first and, should the write fail, written back and the
//   old length set again (not_written). Only a failure while restoring could leave it damaged.
//   A file that can be written but not read is not written in place (not_created). On Linux
//   the old bytes also go to a recovery copy beside the file (".<name>.<inode>.recover",
//   private to its user) where the folder takes one, kept until the new bytes are synced: a
//   later read_file or replace_file of the file by that name puts a file found with one back
//   first. Set-ID bits that the write cleared are given back where the owner may. A folder
//   whose entries can never be removed (append-only) is always written in place, and a new
//   file there made whole before it takes its name.
// - On Linux nothing the program can catch stops it half way: SIGXFSZ is ignored during the
//   call (a write past the file-size limit fails and is undone), and signals that end the
//   program by default are held while a file is between versions and delivered afterwards.
// - A file under a lease is waited for as in read_file.
// - Leftovers of that name pattern whose process is gone and that have not been touched for a
//   minute (a run killed before its rename) are removed first; nothing else is.
// not_created: nothing was written; not_written: a write failed and the earlier file stands.
enum class WriteResult { ok, not_created, not_written };
WriteResult replace_file(const std::string& path, std::string_view data);

}  // namespace platform
