#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <ctime>
#include <cwctype>
#include <filesystem>
#include <system_error>

#include "platform/os.h"
#include "read_loop.h"
#include "replace_steps.h"

namespace platform {

std::string program_path() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : path.string();
}

std::optional<std::string> current_folder() {
  std::error_code ec;
  auto path = std::filesystem::current_path(ec);
  if (ec) return std::nullopt;
  return path.string();
}

std::string path_from_ansi(std::string_view text) { return std::string(text); }
std::string ansi_from_path(std::string_view path) { return std::string(path); }

PathStyle native_path_style() { return PathStyle::posix; }

int native_message_box(const std::string& text, const std::string& caption, unsigned) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  std::fflush(stderr);
  return answer_ok;
}

std::string upper_ansi(std::string text) {
  // The user's locale decides, as CharUpperA's code page does on Windows.
  std::setlocale(LC_CTYPE, "");
  std::string out;
  std::mbstate_t in_state{}, out_state{};
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    wchar_t wc;
    std::size_t n = std::mbrtowc(&wc, p, static_cast<std::size_t>(end - p), &in_state);
    if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) {
      // Not a character in this locale: keep the byte as it is.
      out.push_back(*p++);
      in_state = std::mbstate_t{};
      continue;
    }
    if (n == 0) n = 1;  // an embedded NUL
    char buf[MB_LEN_MAX];
    std::size_t m = std::wcrtomb(buf, static_cast<wchar_t>(std::towupper(static_cast<wint_t>(wc))), &out_state);
    if (m == static_cast<std::size_t>(-1)) out.append(p, n);
    else out.append(buf, m);
    p += n;
  }
  return out;
}

void prefer_huge_pages(void* data, std::size_t size) {
  // Only the whole 2 MiB pages inside the block; the advice is a hint, its failure harmless.
  constexpr std::uintptr_t huge = std::uintptr_t{2} << 20;
  const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(data) + huge - 1) & ~(huge - 1);
  const std::uintptr_t stop = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(huge - 1);
  if (stop > start) ::madvise(reinterpret_cast<void*>(start), stop - start, MADV_HUGEPAGE);
}

void reuse_freed_memory() {
  // Large blocks from the heap rather than mapped on their own (which free unmaps), and no
  // trimming of the heap's top when they are freed.
  ::mallopt(M_MMAP_MAX, 0);
  ::mallopt(M_TRIM_THRESHOLD, INT_MAX);
}

ReadResult read_file(const std::string& path, FileBytes& bytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ReadResult::not_read;
  struct stat st {};
  ReadResult result = ReadResult::not_read;
  if (::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode)) {
    result = read_into(bytes, static_cast<std::size_t>(st.st_size), [fd](char* into, std::size_t room) {
      ssize_t n;
      do n = ::read(fd, into, room);
      while (n < 0 && errno == EINTR);
      return static_cast<long long>(n);
    });
  }
  ::close(fd);
  return result;
}

InputFile::~InputFile() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

bool InputFile::open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return false;
  }
  handle_ = fd;
  return true;
}

long long InputFile::read(char* into, std::size_t room) {
  ssize_t n;
  do n = ::read(static_cast<int>(handle_), into, room);
  while (n < 0 && errno == EINTR);
  return static_cast<long long>(n);
}

namespace {

// An open file descriptor, closed when it goes.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset(int fd) {
    close();
    fd_ = fd;
  }
  bool close() {
    const bool closed = fd_ < 0 || ::close(fd_) == 0;
    fd_ = -1;
    return closed;
  }

 private:
  int fd_;
};

bool write_all_at(int fd, std::string_view data, off_t offset) {
  while (!data.empty()) {
    const ssize_t n = ::pwrite(fd, data.data(), data.size(), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
    offset += n;
  }
  return true;
}

// fsync that a file system without it (EINVAL) does not turn into a failure.
bool sync_fd(int fd) { return ::fsync(fd) == 0 || errno == EINVAL; }

// The file being written in place, as write_in_place wants it.
struct InPlace {
  int fd;
  ReadResult read_all(FileBytes& bytes) const {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return ReadResult::not_read;
    off_t offset = 0;
    return read_into(bytes, static_cast<std::size_t>(st.st_size), [this, &offset](char* into, std::size_t room) {
      ssize_t n;
      do n = ::pread(fd, into, room, offset);
      while (n < 0 && errno == EINTR);
      if (n > 0) offset += n;
      return static_cast<long long>(n);
    });
  }
  bool write_at_start(std::string_view data) const { return write_all_at(fd, data, 0); }
  bool set_length(std::size_t size) const { return ::ftruncate(fd, static_cast<off_t>(size)) == 0; }
  bool sync() const { return sync_fd(fd); }
};

// Removes temporary files of name in folder left by a process that is gone (a run killed
// before its rename), once untouched for a while; nothing else.
void remove_leftovers(const std::string& folder, const std::string& name) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return;
  const long long now = static_cast<long long>(::time(nullptr));
  while (const dirent* entry = ::readdir(dir)) {
    const auto owner = temp_owner(entry->d_name, name);
    if (!owner) continue;
    // Our own id on a leftover means an earlier process had it: ours are removed before we return.
    const bool gone = *owner == static_cast<unsigned long long>(::getpid()) ||
                      *owner > static_cast<unsigned long long>(INT_MAX) ||
                      (::kill(static_cast<pid_t>(*owner), 0) != 0 && errno == ESRCH);
    struct stat st {};
    if (gone && ::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        now - static_cast<long long>(st.st_mtime) >= stale_after_seconds)
      ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

// After a rename the new name lives in the folder, which a power loss could lose unsynced.
void sync_folder(const std::string& folder) {
  Fd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) sync_fd(dir.get());
}

// The file in place, for when it cannot be replaced through its folder.
WriteResult write_in_place_at(const std::string& path, std::string_view data) {
  Fd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
  if (fd.get() < 0) return WriteResult::not_created;
  InPlace file{fd.get()};
  const WriteResult result = write_in_place(file, data);
  if (!fd.close() && result == WriteResult::ok) return WriteResult::not_written;
  return result;
}

}  // namespace

WriteResult replace_file(const std::string& link_or_path, std::string_view data) {
  // A symbolic link stays one: what it points to is replaced, as writing through it would.
  std::string path = link_or_path;
  struct stat link {};
  if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    if (char* target = ::realpath(path.c_str(), nullptr)) {
      path = target;
      std::free(target);
    }
  }

  // Replacing goes through the folder, which would let a file that its user may not write be
  // replaced all the same: such a file, and anything but a file, is refused as writing would be.
  struct stat existing {};
  const bool exists = ::stat(path.c_str(), &existing) == 0;
  if (exists && (!S_ISREG(existing.st_mode) || ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0))
    return WriteResult::not_created;

  const PathParts parts = split_path(path, PathStyle::posix);
  remove_leftovers(parts.folder, parts.name);

  // A unique name in the same folder, so that rename() replaces atomically.
  static unsigned serial = 0;
  std::string temp;
  Fd fd;
  for (int attempt = 0; attempt < 100 && fd.get() < 0; ++attempt) {
    temp = parts.folder + temp_name(parts.name, static_cast<unsigned long long>(::getpid()), serial++);
    fd.reset(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() < 0 && errno != EEXIST) break;
  }
  // A folder that takes no new file (no right, no room for a name): the file itself may still be writable.
  if (fd.get() < 0) return exists ? write_in_place_at(path, data) : WriteResult::not_created;

  // The new file keeps the permissions of the one it replaces.
  if (exists) ::fchmod(fd.get(), existing.st_mode & 07777);
  bool written = write_all_at(fd.get(), data, 0) && sync_fd(fd.get());
  if (!fd.close()) written = false;
  if (!written) {
    ::unlink(temp.c_str());
    return WriteResult::not_written;
  }
  if (::rename(temp.c_str(), path.c_str()) == 0) {
    sync_folder(parts.folder);
    return WriteResult::ok;
  }
  ::unlink(temp.c_str());
  // Refused (a sticky folder and a file of another user that ours may write): write it in place.
  return exists ? write_in_place_at(path, data) : WriteResult::not_created;
}

}  // namespace platform
