#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/auxv.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/random.h>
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
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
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

// An open file descriptor, closed when it goes.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { close(); }
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    reset(other.release());
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset(int fd) {
    close();
    fd_ = fd;
  }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  bool close() {
    const bool closed = fd_ < 0 || ::close(fd_) == 0;
    fd_ = -1;
    return closed;
  }

 private:
  int fd_;
};

// Waits for the lock as long as other writers and readers hold it, within the same bound for
// all: half a minute, after which the caller gives up rather than wait for ever. A file
// system without locks counts as locked.
bool lock_within_bound(int fd, int operation) {
  for (unsigned waited_ms = 0; ::flock(fd, operation | LOCK_NB) != 0; waited_ms += 10) {
    if (errno != EWOULDBLOCK && errno != EINTR) return true;
    if (waited_ms >= in_place_lock_wait_ms) return false;
    ::usleep(10000);
  }
  return true;
}

// The lock taken, given back when it goes.
class Locked {
 public:
  Locked(int fd, int operation) : fd_(lock_within_bound(fd, operation) ? fd : -1) {}
  ~Locked() {
    if (fd_ >= 0) ::flock(fd_, LOCK_UN);
  }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_;
};

// Signals that end a program by default, caught while a file is between two whole versions
// and delivered once it is whole again, so that nothing the program can catch stops it half
// way. Actions the program set itself are left alone. Nested holds act as one.
volatile sig_atomic_t signal_arrived[NSIG];
void note_signal(int number) { signal_arrived[number] = 1; }

class HeldSignals {
 public:
  HeldSignals() {
    if (depth_++ > 0) return;
    struct sigaction note {};
    note.sa_handler = note_signal;
    note.sa_flags = SA_RESTART;
    ::sigfillset(&note.sa_mask);
    for (int number : ending_signals()) {
      struct sigaction now {};
      replaced_[number] = ::sigaction(number, nullptr, &now) == 0 && now.sa_handler == SIG_DFL &&
                          !(now.sa_flags & SA_SIGINFO) && ::sigaction(number, &note, &old_[number]) == 0;
    }
  }
  ~HeldSignals() {
    if (--depth_ > 0) return;
    for (int number : ending_signals()) {
      if (!replaced_[number]) continue;
      ::sigaction(number, &old_[number], nullptr);
      replaced_[number] = false;
      if (signal_arrived[number]) {
        signal_arrived[number] = 0;
        ::raise(number);
      }
    }
  }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  // Those whose default ends the process, but for the faults the program raises itself
  // (SIGSEGV, SIGBUS...), which cannot wait, and SIGXFSZ, which replace_file ignores.
  static std::vector<int> ending_signals() {
    std::vector<int> numbers = {SIGHUP,    SIGINT,    SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM,
                                SIGTERM,   SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR};
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) numbers.push_back(number);
    return numbers;
  }
  static inline int depth_ = 0;
  static inline struct sigaction old_[NSIG];
  static inline bool replaced_[NSIG];
};

// A write past the file-size limit then fails (EFBIG) and is undone like any failed write,
// rather than end the program half way with SIGXFSZ.
class FileSizeSignalIgnored {
 public:
  FileSizeSignalIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ignored_ = ::sigaction(SIGXFSZ, &ignore, &old_) == 0;
  }
  ~FileSizeSignalIgnored() {
    if (ignored_) ::sigaction(SIGXFSZ, &old_, nullptr);
  }
  FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
  FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

 private:
  struct sigaction old_ {};
  bool ignored_ = false;
};

// Where a path leads: the folder that holds the file, open only to name things in it, and
// the file's name there.
struct Place {
  Fd folder;
  std::string name;
};

// Follows symbolic links one name at a time as the kernel does, whatever the system's own
// setting, with its protection of shared folders: a link in a sticky world-writable folder
// is followed only when it belongs to the folder's owner or to the user. A link whose target
// does not exist yet leads to that name. Nothing (errno set) for a refused link, a loop, a
// chain longer than the kernel follows, a path that names a folder, or a folder that cannot
// be reached.
std::optional<Place> locate(const std::string& path) {
  if (path.empty() || path.back() == '/') {
    errno = path.empty() ? ENOENT : EISDIR;
    return std::nullopt;
  }
  std::deque<std::string> rest;
  auto put_first = [&rest](std::string_view names) {
    std::vector<std::string> parts;
    for (std::size_t at = 0; at <= names.size();) {
      const std::size_t end = std::min(names.find('/', at), names.size());
      if (end > at) parts.emplace_back(names.substr(at, end - at));
      at = end + 1;
    }
    rest.insert(rest.begin(), parts.begin(), parts.end());
  };
  put_first(path);
  Fd folder(::open(path.front() == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  for (int links = 0; folder.get() >= 0 && !rest.empty();) {
    std::string name = std::move(rest.front());
    rest.pop_front();
    struct stat st {};
    if (::fstatat(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT || !rest.empty()) return std::nullopt;
      return Place{std::move(folder), std::move(name)};
    }
    if (S_ISLNK(st.st_mode)) {
      struct stat holder {};
      if (++links > 40) {
        errno = ELOOP;
        return std::nullopt;
      }
      if (::fstat(folder.get(), &holder) != 0) return std::nullopt;
      if ((holder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH) && st.st_uid != holder.st_uid &&
          st.st_uid != ::geteuid()) {
        errno = EACCES;
        return std::nullopt;
      }
      std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
      const ssize_t n = ::readlinkat(folder.get(), name.c_str(), target.data(), target.size());
      if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return std::nullopt;
      target.resize(static_cast<std::size_t>(n));
      // A target ending in '/' names a folder, which is no file to replace.
      if (rest.empty() && target.back() == '/') {
        errno = EISDIR;
        return std::nullopt;
      }
      put_first(target);
      if (target.front() == '/') folder.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
      continue;
    }
    if (rest.empty()) {
      if (S_ISDIR(st.st_mode)) break;  // "." and ".." among them
      return Place{std::move(folder), std::move(name)};
    }
    folder.reset(::openat(folder.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  }
  if (folder.get() >= 0) errno = EISDIR;
  return std::nullopt;
}

// Opens name in folder only when it is a regular file, without waiting on it: opening a FIFO
// would wait for a writer, and a device (a terminal, /dev/zero) never ends. A file under a
// lease (a file server's, an NFS delegation) is opened once its holder lets it go, as a plain
// open would wait; a holder that never does is given up after two minutes. The descriptor,
// blocking again, or -1 with errno set.
int open_regular_at(int folder, const std::string& name, int flags, struct stat& st) {
  int fd = -1;
  for (int waited_ms = 0; (fd = ::openat(folder, name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)) < 0;
       waited_ms += 10) {
    if ((errno != EWOULDBLOCK && errno != EINTR) || waited_ms >= 120000) return -1;
    ::usleep(10000);
  }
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

ReadResult read_whole(int fd, FileBytes& bytes) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return ReadResult::not_read;
  off_t offset = 0;
  return read_into(bytes, static_cast<std::size_t>(st.st_size), [fd, &offset](char* into, std::size_t room) {
    ssize_t n;
    do n = ::pread(fd, into, room, offset);
    while (n < 0 && errno == EINTR);
    if (n > 0) offset += n;
    return static_cast<long long>(n);
  });
}

// fsync that a file system without it (EINVAL) does not turn into a failure.
bool sync_fd(int fd) { return ::fsync(fd) == 0 || errno == EINVAL; }

// A new name lives in its folder, which a power loss could lose unsynced. A folder that may
// not be read cannot be opened to sync: then the system syncs it in its own time.
bool sync_folder(int folder) {
  Fd dir(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return dir.get() < 0 || sync_fd(dir.get());
}

// The longest name the folder takes, so that a hidden name never passes it.
std::size_t name_limit_of(int folder) {
  const long limit = ::fpathconf(folder, _PC_NAME_MAX);
  return limit > 0 ? static_cast<std::size_t>(limit) : usual_name_limit;
}

// A folder whose entries may be added but not removed nor renamed (chattr +a).
bool append_only(int folder) {
  struct statx st {};
  return ::statx(folder, "", AT_EMPTY_PATH, 0, &st) == 0 && (st.stx_attributes_mask & STATX_ATTR_APPEND) &&
         (st.stx_attributes & STATX_ATTR_APPEND);
}

// A number no one can guess, for temporary names that cannot be planted in advance.
unsigned unpredictable() {
  unsigned value = 0;
  if (::getrandom(&value, sizeof value, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof value)) return value;
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<unsigned>(now.tv_nsec) ^ static_cast<unsigned>(now.tv_sec) * 2654435761u;
}

// A new file in folder: without a name while it is written where the file system can
// (O_TMPFILE), otherwise under an unpredictable temporary name, made only if it did not exist
// and private (0600) until it is complete.
struct NewFile {
  Fd fd;
  std::string name;  // empty while it has none
};

NewFile new_file(int folder, const std::string& beside, std::size_t name_limit, mode_t mode) {
  NewFile file{Fd(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode)), {}};
  for (int attempt = 0; attempt < 100 && file.fd.get() < 0; ++attempt) {
    file.name = temp_name(beside, static_cast<unsigned long long>(::getpid()), unpredictable(), name_limit);
    file.fd.reset(::openat(folder, file.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.fd.get() < 0 && errno != EEXIST) break;
  }
  if (file.fd.get() < 0) file.name.clear();
  return file;
}

// Gives a complete unnamed file an unpredictable temporary name (a file that has one keeps it).
bool give_name(int folder, const std::string& beside, std::size_t name_limit, NewFile& file) {
  if (!file.name.empty()) return true;
  const std::string self = "/proc/self/fd/" + std::to_string(file.fd.get());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = temp_name(beside, static_cast<unsigned long long>(::getpid()), unpredictable(), name_limit);
    if (::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      file.name = std::move(name);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

void remove_new_file(int folder, const NewFile& file) {
  if (!file.name.empty()) ::unlinkat(folder, file.name.c_str(), 0);
}

// Errors that say the folder takes no new file (no right, no room) rather than that
// something failed.
bool no_room_or_right(int error) {
  return error == EACCES || error == EPERM || error == EROFS || error == ENOSPC || error == EDQUOT ||
         error == EFBIG || error == ENAMETOOLONG || error == EMLINK;
}

// The recovery copy of a file written in place: the old bytes, beside it under a name made
// from its name and its inode, from before the first byte is overwritten until the new bytes
// are synced. Found by the next run, it means the file may be torn: its bytes are put back.
std::string copy_name(const std::string& name, const struct stat& st, std::size_t name_limit) {
  return hidden_name(name, '.' + std::to_string(st.st_ino) + ".recover", name_limit);
}

// The recovery copy of the file (described by st), open for reading, when one lies beside it
// that someone who may write the file made: its owner, this user or the administrator.
// Anything else under that name (another user's file, a link, a FIFO) is not one.
Fd recovery_copy(int folder, const std::string& name, const struct stat& st, std::size_t name_limit) {
  const std::string copy = copy_name(name, st, name_limit);
  struct stat seen {};
  if (::fstatat(folder, copy.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0) return Fd();
  Fd fd(::openat(folder, copy.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0 || ::fstat(fd.get(), &seen) != 0 || !S_ISREG(seen.st_mode) || seen.st_nlink != 1 ||
      (seen.st_uid != ::geteuid() && seen.st_uid != st.st_uid && seen.st_uid != 0))
    return Fd();
  return fd;
}

// The kernel clears set-ID bits on a write by anyone without the right to keep them: they
// are given back where the owner may.
void keep_mode(int fd, mode_t mode) {
  struct stat now {};
  if (::fstat(fd, &now) == 0 && (now.st_mode & 07777) != (mode & 07777)) ::fchmod(fd, mode & 07777);
}

// Writes bytes over the file open as fd and sets its length, with nothing caught stopping it
// half way.
bool overwrite(int fd, std::string_view bytes, mode_t mode) {
  const HeldSignals held;
  const bool written = write_all_at(fd, bytes, 0) && ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0;
  keep_mode(fd, mode);
  return sync_fd(fd) && written;
}

// With the file locked against other writers: puts its bytes back from a recovery copy left
// beside it by a run that did not finish, then removes the copy. False when a copy is there
// and the file could not be put back (it stays, for a run that can).
bool put_back_if_torn(int folder, const std::string& name, int fd, std::size_t name_limit) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  const Fd copy = recovery_copy(folder, name, st, name_limit);
  if (copy.get() < 0) return true;
  FileBytes old;
  if (read_whole(copy.get(), old) != ReadResult::ok || !overwrite(fd, old.view(), st.st_mode)) return false;
  const HeldSignals held;
  ::unlinkat(folder, copy_name(name, st, name_limit).c_str(), 0);
  sync_folder(folder);
  return true;
}

// Whether a recovery copy of the file may be there, worth locking the file to look.
bool copy_beside(int folder, const std::string& name, int fd, std::size_t name_limit) {
  struct stat st {}, seen {};
  return ::fstat(fd, &st) == 0 &&
         ::fstatat(folder, copy_name(name, st, name_limit).c_str(), &seen, AT_SYMLINK_NOFOLLOW) == 0;
}

// Opens a file for reading under a shared lock, so that it is never read while a writer is
// half way through it in place; a file torn by a run that did not finish is first put back
// from its recovery copy, or, by a user who may not write it, read from the copy instead.
int open_for_reading(const std::string& path, struct stat& st) {
  std::optional<Place> place = locate(path);
  if (!place) return -1;
  const int folder = place->folder.get();
  Fd fd(open_regular_at(folder, place->name, O_RDONLY, st));
  if (fd.get() < 0) return -1;
  if (!lock_within_bound(fd.get(), LOCK_SH)) return -1;
  const std::size_t name_limit = name_limit_of(folder);
  if (!copy_beside(folder, place->name, fd.get(), name_limit)) return fd.release();
  ::flock(fd.get(), LOCK_UN);
  {
    struct stat rw_st {};
    const Fd rw(open_regular_at(folder, place->name, O_RDWR, rw_st));
    if (rw.get() >= 0 && rw_st.st_ino == st.st_ino && rw_st.st_dev == st.st_dev) {
      const Locked locked(rw.get(), LOCK_EX);
      if (locked.held()) put_back_if_torn(folder, place->name, rw.get(), name_limit);
    }
  }
  if (!lock_within_bound(fd.get(), LOCK_SH)) return -1;
  Fd copy = recovery_copy(folder, place->name, st, name_limit);
  if (copy.get() < 0) return ::fstat(fd.get(), &st) == 0 ? fd.release() : -1;
  // Never changed once in place, the copy needs no lock.
  if (::fstat(copy.get(), &st) != 0) return -1;
  return copy.release();
}

// The file being written in place, as write_in_place wants it. Its old bytes are kept in a
// recovery copy beside it too, where the folder takes one, and it is written with nothing
// caught stopping it half way.
struct InPlace {
  int fd;
  int folder;
  const std::string& name;
  std::size_t name_limit;
  const struct stat& had;
  bool copy_wanted;
  bool copied = false;
  bool failed = false;
  bool failed_again = false;  // while putting the old bytes back

  enum class Copy { made, none, failed };

  ReadResult read_all(FileBytes& bytes) {
    const ReadResult result = read_whole(fd, bytes);
    if (result != ReadResult::ok || !copy_wanted) return result;
    switch (keep_copy(bytes.view())) {
      case Copy::made: copied = true; break;
      case Copy::none: break;
      case Copy::failed: return ReadResult::not_read;
    }
    return result;
  }
  bool write_at_start(std::string_view data) { return noted(write_all_at(fd, data, 0)); }
  bool set_length(std::size_t size) { return noted(::ftruncate(fd, static_cast<off_t>(size)) == 0); }
  bool sync() {
    keep_mode(fd, had.st_mode);
    return noted(sync_fd(fd));
  }

  bool noted(bool ok) {
    if (!ok) {
      failed_again = failed;
      failed = true;
    }
    return ok;
  }

  // Written whole and synced before it takes its name, and the folder synced then, so that a
  // copy found later is always whole. A folder that takes no new file (no right, no room) gets
  // none, nor does one where something else has the copy's name: that is never replaced.
  Copy keep_copy(std::string_view old) {
    NewFile file = new_file(folder, name, name_limit, 0600);
    if (file.fd.get() < 0) return no_room_or_right(errno) ? Copy::none : Copy::failed;
    const std::string copy = copy_name(name, had, name_limit);
    const std::string self = "/proc/self/fd/" + std::to_string(file.fd.get());
    bool named = write_all_at(file.fd.get(), old, 0) && sync_fd(file.fd.get()) &&
                 (file.name.empty()
                      ? ::linkat(AT_FDCWD, self.c_str(), folder, copy.c_str(), AT_SYMLINK_FOLLOW) == 0
                      : ::renameat2(folder, file.name.c_str(), folder, copy.c_str(), RENAME_NOREPLACE) == 0);
    const int error = errno;
    file.fd.close();
    if (!named) remove_new_file(folder, file);
    if (!named) return no_room_or_right(error) || error == EEXIST || error == EINVAL ? Copy::none : Copy::failed;
    if (!sync_folder(folder)) {
      ::unlinkat(folder, copy.c_str(), 0);
      return Copy::failed;
    }
    return Copy::made;
  }
};

// Removes temporary files of name in folder left by a process that is gone (a run killed
// before its rename), once untouched for a while; nothing else.
void remove_leftovers(int folder, const std::string& name, std::size_t name_limit) {
  const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
  if (!dir) {
    if (listing >= 0) ::close(listing);
    return;
  }
  const long long now = static_cast<long long>(::time(nullptr));
  while (const dirent* entry = ::readdir(dir)) {
    const auto owner = temp_owner(entry->d_name, name, name_limit);
    if (!owner) continue;
    // Our own id on a leftover means an earlier process had it: ours are removed before we return.
    const bool gone = *owner == static_cast<unsigned long long>(::getpid()) ||
                      *owner > static_cast<unsigned long long>(INT_MAX) ||
                      (::kill(static_cast<pid_t>(*owner), 0) != 0 && errno == ESRCH);
    struct stat st {};
    if (gone && ::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        now - static_cast<long long>(st.st_mtime) >= stale_after_seconds)
      ::unlinkat(folder, entry->d_name, 0);
  }
  ::closedir(dir);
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

// Gives the new file, once written, everything the old one had: owner and group, extended
// attributes and ACL, and last the mode, so that its rights never widen meanwhile and no
// write clears its set-ID bits afterwards. False when any of them cannot be given (another
// user's file, a group we are not in, attributes we may not set).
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

// A new file, made private under a temporary name, gets the mode a plain create would have
// given it.
bool give_new_file_mode(const NewFile& file) {
  if (file.name.empty()) return true;  // made unnamed with that mode
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return ::fchmod(file.fd.get(), 0666 & ~mask) == 0;
}

enum class Renamed { ok, no_new_file, not_written, refused };

// Writes data to a new file beside name and renames it over name. had and old describe the
// file it replaces (nullptr and -1 where there is none).
Renamed replace_by_rename(int folder, const std::string& name, std::size_t name_limit, std::string_view data,
                          const struct stat* had, int old) {
  NewFile file = new_file(folder, name, name_limit, had ? 0600 : 0666);
  if (file.fd.get() < 0) return Renamed::no_new_file;
  const HeldSignals held;  // a run stopped here would leave its temporary file behind
  if (!write_all_at(file.fd.get(), data, 0)) {
    remove_new_file(folder, file);
    return Renamed::not_written;
  }
  if (had ? !give_what_it_had(file.fd.get(), old, *had) : !give_new_file_mode(file)) {
    remove_new_file(folder, file);
    return Renamed::no_new_file;
  }
  if (!sync_fd(file.fd.get())) {
    remove_new_file(folder, file);
    return Renamed::not_written;
  }
  if (!give_name(folder, name, name_limit, file)) return Renamed::no_new_file;
  if (!file.fd.close()) {
    remove_new_file(folder, file);
    return Renamed::not_written;
  }
  if (::renameat(folder, file.name.c_str(), folder, name.c_str()) != 0) {
    remove_new_file(folder, file);
    return Renamed::refused;
  }
  sync_folder(folder);
  return Renamed::ok;
}

// A new file in a folder whose entries cannot be renamed nor removed: written unnamed and
// given its name only when complete, so that a failure leaves nothing. Where the file system
// cannot make a file without a name, none is made.
WriteResult create_whole(int folder, const std::string& name, std::string_view data) {
  Fd fd(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
  if (fd.get() < 0) return WriteResult::not_created;
  if (!write_all_at(fd.get(), data, 0) || !sync_fd(fd.get())) return WriteResult::not_written;
  const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
  if (::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) != 0) return WriteResult::not_created;
  sync_folder(folder);
  return WriteResult::ok;
}

// Writes the open file in place under an exclusive lock, so that two such writers, their
// restores and readers never mix; a file torn by a run that did not finish is put back first.
WriteResult write_locked_in_place(int folder, const std::string& name, std::size_t name_limit, int fd,
                                  const struct stat& had, bool copy_wanted, std::string_view data) {
  const Locked locked(fd, LOCK_EX);
  if (!locked.held()) return WriteResult::not_created;
  if (!put_back_if_torn(folder, name, fd, name_limit)) return WriteResult::not_created;
  const HeldSignals held;
  InPlace file{fd, folder, name, name_limit, had, copy_wanted};
  WriteResult result = write_in_place(file, data);
  if (!file.copied) return result;
  // The copy goes once the file is whole (or stays for the next run when it is not); a copy
  // that cannot go would put the old bytes back later, so they are put back now.
  const std::string copy = copy_name(name, had, name_limit);
  if (result == WriteResult::not_written && file.failed_again) return result;
  if (::unlinkat(folder, copy.c_str(), 0) != 0) {
    if (result == WriteResult::ok) {
      put_back_if_torn(folder, name, fd, name_limit);
      result = WriteResult::not_written;
    }
    return result;
  }
  sync_folder(folder);
  return result;
}

}  // namespace

ReadResult read_file(const std::string& path, FileBytes& bytes) {
  struct stat st {};
  const Fd fd(open_for_reading(path, st));
  if (fd.get() < 0) return ReadResult::not_read;
  return read_into(bytes, static_cast<std::size_t>(st.st_size), [&fd](char* into, std::size_t room) {
    ssize_t n;
    do n = ::read(fd.get(), into, room);
    while (n < 0 && errno == EINTR);
    return static_cast<long long>(n);
  });
}

InputFile::~InputFile() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

bool InputFile::open(const std::string& path) {
  struct stat st {};
  const int fd = open_for_reading(path, st);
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

WriteResult replace_file(const std::string& path, std::string_view data) {
  const FileSizeSignalIgnored no_size_signal;
  // A symbolic link stays one: what it leads to is written, as writing through it would.
  const std::optional<Place> place = locate(path);
  if (!place) return WriteResult::not_created;
  const int folder = place->folder.get();
  const std::string& name = place->name;

  // Replacing goes through the folder, which would let a file that its user may not write be
  // replaced all the same: such a file, and anything but a regular file, is refused as writing
  // would be. The old file stays open to read what it has, and to be written in place.
  struct stat had {};
  if (::fstatat(folder, name.c_str(), &had, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(had.st_mode))
    return WriteResult::not_created;
  Fd old(open_regular_at(folder, name, O_RDWR, had));
  bool readable = true;
  if (old.get() < 0 && errno == EACCES) {
    old.reset(open_regular_at(folder, name, O_WRONLY, had));
    readable = false;
  }
  const bool exists = old.get() >= 0;
  if (!exists && errno != ENOENT) return WriteResult::not_created;

  const std::size_t name_limit = name_limit_of(folder);
  remove_leftovers(folder, name, name_limit);
  // A file torn by a run that did not finish is whole again before anything else: a failure
  // now must leave its earlier bytes.
  if (exists && copy_beside(folder, name, old.get(), name_limit)) {
    const Locked locked(old.get(), LOCK_EX);
    if (!locked.held() || !put_back_if_torn(folder, name, old.get(), name_limit) || ::fstat(old.get(), &had) != 0)
      return WriteResult::not_created;
  }

  // A folder that keeps every entry (append-only) would keep a temporary file or copy too.
  const bool keeps_entries = append_only(folder);
  if (keeps_entries && !exists) return create_whole(folder, name, data);
  // By rename only when the new file can have all the old one had, a single name included:
  // every other name of a linked file must see the new bytes too.
  if (!keeps_entries && (!exists || had.st_nlink == 1)) {
    switch (replace_by_rename(folder, name, name_limit, data, exists ? &had : nullptr, old.get())) {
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
  return write_locked_in_place(folder, name, name_limit, old.get(), had, !keeps_entries, data);
}

}  // namespace platform
