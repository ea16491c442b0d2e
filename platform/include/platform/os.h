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

// Full path of the running program's executable file as the system reports it
// (not argv[0], not the working folder). Empty when it cannot be had.
std::string program_path();

// The process's working folder, or nothing when it cannot be read.
std::optional<std::string> current_folder();

// A modal box with no owner window; returns the answer (answer_ok, answer_cancel).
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

// Reads the whole file in one piece, sized from the file itself. not_read when it cannot be
// opened or read (a folder included); no_memory when no buffer for it can be had.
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
  // False when the file cannot be opened for reading (a folder included).
  bool open(const std::string& path);
  // Reads up to room bytes into into: the count read, 0 at the end of the file, -1 on an error.
  long long read(char* into, std::size_t room);

 private:
  std::intptr_t handle_ = -1;
};

// Writes data to a new file beside path and moves it over path only once it is
// complete and closed, so that a failure leaves any earlier file as it was.
enum class WriteResult { ok, not_created, not_written };
WriteResult replace_file(const std::string& path, std::string_view data);

}  // namespace platform
