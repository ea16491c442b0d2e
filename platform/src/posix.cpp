#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/auxv.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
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
#include <vector>

#include "platform/os.h"
#include "read_loop.h"
#include "replace_steps.h"

namespace platform {

std::string program_path() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) return path.string();
  // The system gives no path longer than PATH_MAX there; the path the program was started
  // by, read against the working folder (the one it was started in), names it all the same.
  const char* started = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
  if (started == nullptr || *started == '\0') return {};
  if (*started == '/') return started;
  const std::optional<std::string> folder = current_folder();
  if (!folder) return {};
  return (std::filesystem::path(*folder) / started).lexically_normal().string();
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

namespace {
// Gives advice on the whole pages of unit bytes inside the block; the advice is a hint, its
// failure harmless.
void advise_whole_pages(void* data, std::size_t size, std::uintptr_t unit, int advice) {
  const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(data) + unit - 1) & ~(unit - 1);
  const std::uintptr_t stop = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(unit - 1);
  if (stop > start) ::madvise(reinterpret_cast<void*>(start), stop - start, advice);
}
}  // namespace

void prefer_huge_pages(void* data, std::size_t size) {
  advise_whole_pages(data, size, std::uintptr_t{2} << 20, MADV_HUGEPAGE);
}

void populate_pages(void* data, std::size_t size) {
#ifdef MADV_POPULATE_WRITE
  // A first write to each small page is a fault, dearer than the page itself under a
  // hypervisor; older kernels refuse the advice.
  advise_whole_pages(data, size, static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE)), MADV_POPULATE_WRITE);
#else
  (void)data, (void)size;
#endif
}

void reuse_freed_memory() {
  // Large blocks from the heap rather than mapped on their own (which free unmaps), and no
  // trimming of the heap's top when they are freed.
  ::mallopt(M_MMAP_MAX, 0);
  ::mallopt(M_TRIM_THRESHOLD, INT_MAX);
}

namespace {

// Opens path only when it is a regular file, without waiting: opening a FIFO would wait for a
// writer, and a device (a terminal, /dev/zero) never ends. The descriptor, blocking again, or
// -1 with errno set.
int open_regular(const char* path, int flags, struct stat& st) {
  const int fd = ::open(path, flags | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  int error = 0;
  if (::fstat(fd, &st) != 0) error = errno;
  else if (!S_ISREG(st.st_mode)) error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) error = errno;
  if (error != 0) {
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

}  // namespace

ReadResult read_file(const std::string& path, FileBytes& bytes) {
  struct stat st {};
  const int fd = open_regular(path.c_str(), O_RDONLY, st);
  if (fd < 0) return ReadResult::not_read;
  const ReadResult result = read_into(bytes, static_cast<std::size_t>(st.st_size), [fd](char* into, std::size_t room) {
    ssize_t n;
    do n = ::read(fd, into, room);
    while (n < 0 && errno == EINTR);
    return static_cast<long long>(n);
  });
  ::close(fd);
  return result;
}

InputFile::~InputFile() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

bool InputFile::open(const std::string& path) {
  struct stat st {};
  const int fd = open_regular(path.c_str(), O_RDONLY, st);
  if (fd < 0) return false;
  handle_ = fd;
  size_when_opened_ = static_cast<std::uint64_t>(st.st_size);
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
void remove_leftovers(const std::string& folder, const std::string& name, std::size_t name_limit) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return;
  const long long now = static_cast<long long>(::time(nullptr));
  while (const dirent* entry = ::readdir(dir)) {
    const auto owner = temp_owner(entry->d_name, name, name_limit);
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

// The longest name the folder takes, so that a temporary name never passes it.
std::size_t name_limit_of(const std::string& folder) {
  const long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<std::size_t>(limit) : usual_name_limit;
}

// Where path leads through symbolic links, followed one by one as opening it would: a link
// whose target does not exist yet leads to that name, which writing through the link creates.
// Nothing for a loop, or a chain longer than the system itself follows.
std::optional<std::string> through_links(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return std::nullopt;
    target.resize(static_cast<std::size_t>(n));
    path = target.front() == '/' ? target : split_path(path, PathStyle::posix).folder + target;
  }
  return std::nullopt;
}

// The names of a file's extended attributes, its ACL among them (system.posix_acl_access), or
// nothing when they cannot be listed. A file system without them gives none.
std::optional<std::vector<std::string>> attribute_names(int fd) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size < 0) return errno == ENOTSUP ? std::optional(std::vector<std::string>()) : std::nullopt;
    std::string list(static_cast<std::size_t>(size), '\0');
    const ssize_t got = size == 0 ? 0 : ::flistxattr(fd, list.data(), list.size());
    if (got < 0 && errno == ERANGE) continue;  // grown meanwhile
    if (got < 0) return std::nullopt;
    std::vector<std::string> names;
    for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
      const std::size_t end = list.find('\0', at);
      if (end == std::string::npos) break;
      if (end > at) names.push_back(list.substr(at, end - at));
      at = end + 1;
    }
    return names;
  }
  return std::nullopt;
}

std::optional<std::string> attribute_value(int fd, const std::string& name) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
    if (size < 0) return std::nullopt;
    std::string value(static_cast<std::size_t>(size), '\0');
    const ssize_t got = size == 0 ? 0 : ::fgetxattr(fd, name.c_str(), value.data(), value.size());
    if (got < 0 && errno == ERANGE) continue;
    if (got < 0) return std::nullopt;
    value.resize(static_cast<std::size_t>(got));
    return value;
  }
  return std::nullopt;
}

// Gives the file to the extended attributes of from, and only those: an ACL the folder's default
// gave it goes. Copying the ACL as an attribute needs no ACL library.
bool copy_attributes(int from, int to) {
  const auto wanted = attribute_names(from);
  const auto present = attribute_names(to);
  if (!wanted || !present) return false;
  for (const std::string& name : *present)
    if (std::find(wanted->begin(), wanted->end(), name) == wanted->end() && ::fremovexattr(to, name.c_str()) != 0)
      return false;
  for (const std::string& name : *wanted) {
    const auto value = attribute_value(from, name);
    if (!value || ::fsetxattr(to, name.c_str(), value->data(), value->size(), 0) != 0) return false;
  }
  return true;
}

// Gives the new file everything the old one had: owner and group, extended attributes and
// ACL, and last the mode, so that its rights never widen meanwhile. False when any of them
// cannot be given (another user's file, a group we are not in, attributes we may not set).
bool give_what_it_had(int temp, int old, const struct stat& had) {
  struct stat now {};
  if (::fstat(temp, &now) != 0) return false;
  if ((now.st_uid != had.st_uid || now.st_gid != had.st_gid) && ::fchown(temp, had.st_uid, had.st_gid) != 0)
    return false;
  if (!copy_attributes(old, temp) || ::fchmod(temp, had.st_mode & 07777) != 0) return false;
  // The system may drop a bit silently (set-group-ID outside the group): then it is not the same file.
  return ::fstat(temp, &now) == 0 && now.st_uid == had.st_uid && now.st_gid == had.st_gid &&
         (now.st_mode & 07777) == (had.st_mode & 07777);
}

enum class Renamed { ok, no_new_file, not_written, refused };

// Writes data to a new file beside path and renames it over path. had and old describe the
// file it replaces (nullptr and -1 where there is none).
Renamed replace_by_rename(const std::string& path, const PathParts& parts, std::size_t name_limit,
                          std::string_view data, const struct stat* had, int old) {
  static unsigned serial = 0;
  std::string temp;
  Fd fd;
  for (int attempt = 0; attempt < 100 && fd.get() < 0; ++attempt) {
    temp = parts.folder + temp_name(parts.name, static_cast<unsigned long long>(::getpid()), serial++, name_limit);
    // Private until it has what the old file had.
    fd.reset(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, had ? 0600 : 0666));
    if (fd.get() < 0 && errno != EEXIST) break;
  }
  if (fd.get() < 0) return Renamed::no_new_file;
  if (had && !give_what_it_had(fd.get(), old, *had)) {
    ::unlink(temp.c_str());
    return Renamed::no_new_file;
  }
  bool written = write_all_at(fd.get(), data, 0) && sync_fd(fd.get());
  if (!fd.close()) written = false;
  if (!written) {
    ::unlink(temp.c_str());
    return Renamed::not_written;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return Renamed::refused;
  }
  sync_folder(parts.folder);
  return Renamed::ok;
}

// Writes the open file in place under an exclusive lock, so that two such writers and their
// restores never mix. A file system without locks is written as before; a lock held
// elsewhere for half a minute refuses the write rather than wait for ever.
WriteResult write_locked_in_place(int fd, std::string_view data) {
  for (int waited_ms = 0; ::flock(fd, LOCK_EX | LOCK_NB) != 0; waited_ms += 10) {
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    if (waited_ms >= 30000) return WriteResult::not_created;
    ::usleep(10000);
  }
  InPlace file{fd};
  const WriteResult result = write_in_place(file, data);
  ::flock(fd, LOCK_UN);
  return result;
}

}  // namespace

WriteResult replace_file(const std::string& link_or_path, std::string_view data) {
  // A symbolic link stays one: what it leads to is written, as writing through it would.
  const std::optional<std::string> resolved = through_links(link_or_path);
  if (!resolved) return WriteResult::not_created;
  const std::string& path = *resolved;

  // Replacing goes through the folder, which would let a file that its user may not write be
  // replaced all the same: such a file, and anything but a regular file, is refused as writing
  // would be. The old file stays open to read what it has, and to be written in place.
  struct stat had {};
  if (::lstat(path.c_str(), &had) == 0 && !S_ISREG(had.st_mode)) return WriteResult::not_created;
  Fd old(open_regular(path.c_str(), O_RDWR | O_NOFOLLOW, had));
  bool readable = true;
  if (old.get() < 0 && errno == EACCES) {
    old.reset(open_regular(path.c_str(), O_WRONLY | O_NOFOLLOW, had));
    readable = false;
  }
  const bool exists = old.get() >= 0;
  if (!exists && errno != ENOENT) return WriteResult::not_created;

  const PathParts parts = split_path(path, PathStyle::posix);
  const std::size_t name_limit = name_limit_of(parts.folder);
  remove_leftovers(parts.folder, parts.name, name_limit);

  // By rename only when the new file can have all the old one had, a single name included:
  // every other name of a linked file must see the new bytes too.
  if (!exists || had.st_nlink == 1) {
    switch (replace_by_rename(path, parts, name_limit, data, exists ? &had : nullptr, old.get())) {
      case Renamed::ok:
        return WriteResult::ok;
      case Renamed::not_written:
        // The new file could not be filled (a full disk): where the new bytes fit in the old
        // ones' room, writing in place takes no more.
        if (!exists || data.size() > static_cast<std::size_t>(had.st_size)) return WriteResult::not_written;
        break;
      case Renamed::no_new_file:  // a folder that takes no new file, an owner or ACL we cannot give
      case Renamed::refused:      // a sticky folder
        if (!exists) return WriteResult::not_created;
        break;
    }
  }
  // In place, with the old bytes held to put back; that needs the right to read them.
  if (!readable) return WriteResult::not_created;
  return write_locked_in_place(old.get(), data);
}

}  // namespace platform
