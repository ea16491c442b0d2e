// A test tool beside the programs (never installed), built for each platform:
//   platform_tool replace TARGET SOURCE
//       replaces TARGET with the bytes of SOURCE through the OS layer; exit status 0 ok,
//       1 not created, 2 not written
//   platform_tool read FILE
//       writes the bytes of FILE, read through the OS layer, to standard output; exit status 0,
//       or 1 when it cannot be read
//   platform_tool run [--hold FILE] [--share r|rw|rwd] [--release-after-new-file MS] [--times N]
//                     -- PROGRAM [ARGUMENTS...]
//       holds FILE open for reading and writing (the sharing matters on Windows only) until the
//       end, or until MS milliseconds after a new file has appeared beside it (a program's
//       temporary file, just before its rename); starts PROGRAM N times at once with the
//       arguments as given, prints each exit status and ends with the first that is not 0, or 0
//   --lease r|w (the Linux build only) holds FILE under a read or write lease instead, as a file
//       server or an NFS delegation does, and gives it up 500 ms after the system asks for it
//       back (another process opening the file)
//   platform_tool describe FILE, platform_tool mark FILE (the Windows build only)
//       prints what ReplaceFileW keeps of FILE (attributes, creation time, links); gives FILE
//       attributes and a creation time that a plain write would not
// This is the Linux build; platform_tool_win32.cpp is the Windows one.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "entries_beside.h"
#include "platform/os.h"

extern char** environ;

namespace {

// The source read with nothing but open and read, so that faults injected into the write
// path's other calls reach the replace alone.
bool read_source(const char* source, std::string& bytes) {
  const int fd = ::open(source, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char piece[65536];
  ssize_t n;
  while ((n = ::read(fd, piece, sizeof piece)) > 0) bytes.append(piece, static_cast<std::size_t>(n));
  ::close(fd);
  return n == 0;
}

int replace(const char* target, const char* source) {
  std::string bytes;
  if (!read_source(source, bytes)) return 3;
  switch (platform::replace_file(target, bytes)) {
    case platform::WriteResult::ok: return 0;
    case platform::WriteResult::not_created: return 1;
    case platform::WriteResult::not_written: return 2;
  }
  return 3;
}

int print(const char* file) {
  platform::FileBytes bytes;
  if (platform::read_file(file, bytes) != platform::ReadResult::ok) return 1;
  return std::fwrite(bytes.data, 1, bytes.size, stdout) == bytes.size ? 0 : 3;
}

bool any_running(const std::vector<pid_t>& started) {
  for (pid_t pid : started) {
    siginfo_t info{};
    // Looks without reaping: the exit status is read at the end.
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0)
      return true;
  }
  return false;
}

// Until a program started makes a file beside the held one, for at most 20 s. Here a rename
// is never refused, so the program may be done before the wait begins: then it ends at once.
void wait_for_new_entry(const std::filesystem::path& file, std::size_t entries_before,
                        const std::vector<pid_t>& started) {
  for (int waited = 0; waited < 20000 && entries_beside(file) <= entries_before; ++waited) {
    if (!any_running(started)) return;
    ::usleep(1000);
  }
}

volatile sig_atomic_t lease_asked_back = 0;
void note_lease_break(int) { lease_asked_back = 1; }

// Holds file under a lease of the given type ('r' or 'w'); -1 when it cannot be had.
int lease(const char* file, char type) {
  struct sigaction note {};
  note.sa_handler = note_lease_break;
  ::sigaction(SIGIO, &note, nullptr);
  const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
  if (fd >= 0 && ::fcntl(fd, F_SETLEASE, type == 'w' ? F_WRLCK : F_RDLCK) == 0) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

// Until the system asks for the lease back (or the programs end), then 500 ms more.
void give_up_lease(int fd, const std::vector<pid_t>& started) {
  for (int waited = 0; waited < 20000 && !lease_asked_back; ++waited) {
    if (!any_running(started)) break;
    ::usleep(1000);
  }
  if (lease_asked_back) ::usleep(500000);
  ::fcntl(fd, F_SETLEASE, F_UNLCK);
}

int run(int argc, char** argv) {
  const char* hold = nullptr;
  char lease_type = 0;
  int times = 1;
  int release_after = -1;
  int i = 2;
  for (; i < argc && std::string(argv[i]) != "--"; i += 2) {
    if (i + 1 >= argc) return 125;
    const std::string option = argv[i];
    if (option == "--hold") hold = argv[i + 1];
    else if (option == "--lease") lease_type = argv[i + 1][0];
    else if (option == "--times") times = std::atoi(argv[i + 1]);
    else if (option == "--release-after-new-file") release_after = std::atoi(argv[i + 1]);
    else if (option != "--share") return 125;
  }
  if (i + 1 >= argc || times < 1) return 125;
  const std::size_t entries_before = hold ? entries_beside(hold) : 0;
  int held = !hold ? -1 : lease_type ? lease(hold, lease_type) : ::open(hold, O_RDWR | O_CLOEXEC);
  if (hold && held < 0) return 124;

  std::vector<pid_t> started;
  for (int k = 0; k < times; ++k) {
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[i + 1], nullptr, nullptr, argv + i + 1, environ) == 0) started.push_back(pid);
  }
  if (held >= 0 && lease_type) give_up_lease(held, started);
  if (held >= 0 && release_after >= 0) {
    wait_for_new_entry(hold, entries_before, started);
    ::usleep(static_cast<useconds_t>(release_after) * 1000);
    ::close(held);
    held = -1;
  }
  int first_failure = static_cast<int>(started.size()) == times ? 0 : 126;
  for (pid_t pid : started) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    std::printf("%d\n", code);
    if (first_failure == 0) first_failure = code;
  }
  if (held >= 0) ::close(held);
  return first_failure;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "replace" && argc == 4) return replace(argv[2], argv[3]);
  if (command == "read" && argc == 3) return print(argv[2]);
  if (command == "run") return run(argc, argv);
  std::fprintf(stderr,
               "usage: platform_tool replace TARGET SOURCE\n"
               "       platform_tool read FILE\n"
               "       platform_tool run [--hold FILE] [--share r|rw|rwd] [--release-after-new-file MS] [--times N]\n"
               "                         [--lease r|w]\n"
               "                         -- PROGRAM [ARGUMENTS...]\n");
  return 125;
}
