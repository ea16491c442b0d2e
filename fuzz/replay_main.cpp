// Replays stored inputs through a fuzz target's entry point without libFuzzer, so that the
// kept corpus runs as a test in any build (g++, release or sanitizers).
//   replay_<target> PATH...    each PATH a file, or a folder whose files are all fed
// Ends with status 0 when every input passed; a broken property aborts, and the input that
// did it is named on standard error before the process dies.

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/common_interface_defs.h>
#define REPLAY_HAS_SANITIZER 1
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// The input being run, for the death report; fixed storage, as a signal handler reads it.
char current[4096];

void name_current() {
  static const char prefix[] = "replay: failing input: ";
  if (write(STDERR_FILENO, prefix, sizeof prefix - 1) < 0) return;
  if (write(STDERR_FILENO, current, std::strlen(current)) < 0) return;
  if (write(STDERR_FILENO, "\n", 1) < 0) return;
}

void on_fatal_signal(int sig) {
  name_current();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

bool replay_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
    return false;
  }
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::snprintf(current, sizeof current, "%s", path.c_str());
  // libFuzzer never passes a null pointer, not even for an empty input.
  static const std::uint8_t empty = 0;
  const auto* data = bytes.empty() ? &empty : reinterpret_cast<const std::uint8_t*>(bytes.data());
  LLVMFuzzerTestOneInput(data, bytes.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  for (int sig : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) std::signal(sig, on_fatal_signal);
#ifdef REPLAY_HAS_SANITIZER
  // A sanitizer ends the process without a signal.
  __sanitizer_set_death_callback(name_current);
#endif

  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE_OR_FOLDER...\n", argv[0]);
    return 2;
  }
  std::size_t count = 0;
  bool ok = true;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path arg = argv[i];
    std::error_code error;
    if (!std::filesystem::is_directory(arg, error)) {
      ok = replay_file(arg) && ok;
      ++count;
      continue;
    }
    // Sorted, so that two runs feed the same order.
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(arg, error)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
    if (error) {
      std::fprintf(stderr, "replay: cannot list %s\n", arg.c_str());
      ok = false;
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
      ok = replay_file(file) && ok;
      ++count;
    }
  }
  std::printf("replay: %zu inputs\n", count);
  // An empty corpus is a broken test set-up, not a pass.
  return ok && count > 0 ? 0 : 1;
}
