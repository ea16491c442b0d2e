#include <fcntl.h>
#include <malloc.h>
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
#include <cwctype>
#include <filesystem>
#include <system_error>

#include "platform/os.h"
#include "read_loop.h"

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

  // Replacing goes through the folder, which would let a file that its user may not
  // write be replaced all the same: such a file is refused as writing it would be.
  struct stat existing {};
  const bool exists = ::stat(path.c_str(), &existing) == 0;
  if (exists && ::access(path.c_str(), W_OK) != 0) return WriteResult::not_created;

  // A unique name in the same folder, so that rename() replaces atomically.
  static unsigned counter = 0;
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = path + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return WriteResult::not_created;
  // The new file keeps the permissions of the one it replaces.
  if (exists && S_ISREG(existing.st_mode)) ::fchmod(fd, existing.st_mode & 07777);

  bool written = true;
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) { written = false; break; }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (written && ::fsync(fd) != 0 && errno != EINVAL) written = false;
  if (::close(fd) != 0) written = false;
  if (written && ::rename(temp.c_str(), path.c_str()) == 0) return WriteResult::ok;
  ::unlink(temp.c_str());
  return written ? WriteResult::not_created : WriteResult::not_written;
}

}  // namespace platform
