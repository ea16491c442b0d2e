// Faults around the settings file that the file tests beside this one leave out: a file
// the user may not read, a FIFO or a device in its place, and a full disk when no file was
// there before.

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "field_grid.h"
#include "settings.h"

namespace {

namespace fs = std::filesystem;

struct ChildAnswer {
  bool ended = false;  // false: still running after 20 s, then killed
  std::string text;    // what it wrote before it ended
};

// Runs answer() in a child process, so that a hang or a resource limit stays there.
ChildAnswer InChild(const std::function<std::string()>& answer) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    const std::string text = answer();
    _exit(write(pipe_ends[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 1);
  }
  close(pipe_ends[1]);
  ChildAnswer result;
  int status = 0;
  for (int waited = 0; waited < 200 && !result.ended; ++waited) {
    result.ended = waitpid(child, &status, WNOHANG) == child;
    if (!result.ended) usleep(100000);
  }
  if (!result.ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  char text[512];
  ssize_t n;
  while ((n = read(pipe_ends[0], text, sizeof text)) > 0) result.text.append(text, static_cast<std::size_t>(n));
  close(pipe_ends[0]);
  if (WIFSIGNALED(status) && result.ended) result.text += "killed by signal " + std::to_string(WTERMSIG(status));
  return result;
}

class SettingsFaults : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "cvfaults-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    file_ = dir_ / "CvDisp.cfg";
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Bytes(const fs::path& path) const {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // The error ReadSettingsFile raises, or "no error".
  std::string ReadError() const {
    try {
      settings::ReadSettingsFile(file_.string());
    } catch (const settings::Error& e) {
      return e.what();
    }
    return "no error";
  }

  fs::path dir_;
  fs::path file_;
};

TEST_F(SettingsFaults, UnreadableFileIsAnOpenErrorAndStaysUnchanged) {
  const std::string earlier = "ID|Data field|Label|Show\r\nK|Radius|R|On\r\n";
  std::ofstream(file_, std::ios::binary) << earlier;
  fs::permissions(file_, fs::perms::none);

  std::string message;
  if (geteuid() == 0) {
    // Root reads any file: look as nobody, then be root again (the real user stays root).
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no user nobody to look as";
    ASSERT_EQ(seteuid(nobody->pw_uid), 0);
    message = ReadError();
    ASSERT_EQ(seteuid(0), 0);
  } else {
    message = ReadError();
  }

  EXPECT_EQ(message, "Unable to open file \"" + file_.string() + "\"");
  fs::permissions(file_, fs::perms::owner_read);
  EXPECT_EQ(Bytes(file_), earlier);
}

TEST_F(SettingsFaults, AFifoOrADeviceIsAnOpenErrorAtOnce) {
  // The dialog reads its settings before any window shows: a wait there would hang it unseen.
  // The read runs in a child, so that a hang fails the test instead of stopping it.
  for (const bool fifo : {true, false}) {
    fs::remove(file_);
    if (fifo) ASSERT_EQ(mkfifo(file_.c_str(), 0666), 0);
    else fs::create_symlink("/dev/zero", file_);
    const ChildAnswer child = InChild([this] { return ReadError(); });
    EXPECT_TRUE(child.ended) << (fifo ? "a FIFO" : "/dev/zero") << " kept the read waiting for 20 s";
    EXPECT_EQ(child.text, "Unable to open file \"" + file_.string() + "\"");
  }
}

TEST_F(SettingsFaults, FullDiskWithNoEarlierFileLeavesNone) {
  // A cut-short file would load next time as fewer rows: none may appear.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit limited = saved;
  limited.rlim_cur = 4096;  // SIGXFSZ at its default: the save must not end the program on it
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  std::string message = "no error";
  try {
    settings::WriteSettingsFile(file_.string(), std::string(64 * 1024, 'x'));
  } catch (const settings::Error& e) {
    message = e.what();
  }
  setrlimit(RLIMIT_FSIZE, &saved);

  EXPECT_EQ(message, "Stream write error");
  EXPECT_TRUE(fs::is_empty(dir_));
}

// The process's data segment and private mappings now, the measure RLIMIT_DATA limits.
std::size_t DataBytes() {
  std::ifstream status("/proc/self/status");
  std::string field;
  std::size_t kib = 0;
  while (status >> field) {
    if (field == "VmData:" && status >> kib) return kib << 10;
  }
  return 0;
}

TEST_F(SettingsFaults, ALargeFileTakesAboutTwiceItsSizeAtMost) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the address sanitizer keeps freed memory and maps its own beside the heap";
#endif
  // A sparse file: 64 MiB of zero bytes, one line whose cells are all empty. What the dialog
  // keeps is that line; reading it may take about as much again, and no more.
  constexpr std::size_t kSize = std::size_t{64} << 20;
  std::ofstream(file_).close();
  fs::resize_file(file_, kSize);
  const auto load_under_limit = [&](std::size_t limit_in_eighths) {
    return InChild([&] {
      FieldGrid grid;
      std::string answer;
      answer.reserve(1024);
      rlimit limited{};
      getrlimit(RLIMIT_DATA, &limited);
      limited.rlim_cur = DataBytes() + kSize / 8 * limit_in_eighths;
      if (setrlimit(RLIMIT_DATA, &limited) != 0) return std::string("no limit set");
      try {
        grid.LoadSettings(file_.string());
        answer = "loaded";
      } catch (const std::exception& e) {
        answer = e.what();
      }
      const bool empty_cells = grid.Bytes(0, 0).empty() && grid.Bytes(0, 1).empty() && grid.Bytes(0, 2).empty();
      answer += "; lines " + std::to_string(grid.List().Count()) + ", first of " +
                std::to_string(grid.List().Count() > 0 ? grid.List().Line(0).size() : 0) + " bytes; rows " +
                std::to_string(grid.RowCount()) + (empty_cells ? ", empty" : ", not empty") + "; OK " +
                (grid.OkEnabled() ? "on" : "off");
      return answer;
    });
  };

  // Room for two and a half times the file: it loads whole.
  const ChildAnswer roomy = load_under_limit(20);
  EXPECT_TRUE(roomy.ended);
  EXPECT_EQ(roomy.text, "loaded; lines 1, first of " + std::to_string(kSize) + " bytes; rows 1, empty; OK on");

  // Room for the file once and a half: it cannot be held, which is said at once as for a
  // file that cannot be read, and the grid stays as designed with OK off.
  const ChildAnswer tight = load_under_limit(12);
  EXPECT_TRUE(tight.ended);
  EXPECT_EQ(tight.text, "Unable to open file \"" + file_.string() +
                            "\"; lines 0, first of 0 bytes; rows 5, empty; OK off");
}

}  // namespace
