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
#include <iterator>
#include <string>

#include "settings.h"

namespace {

namespace fs = std::filesystem;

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
    int answer[2];
    ASSERT_EQ(pipe(answer), 0);
    const pid_t child = fork();
    if (child == 0) {
      const std::string error = ReadError();
      _exit(write(answer[1], error.data(), error.size()) == static_cast<ssize_t>(error.size()) ? 0 : 1);
    }
    close(answer[1]);
    int status = 0;
    bool ended = false;
    for (int waited = 0; waited < 200 && !ended; ++waited) {
      ended = waitpid(child, &status, WNOHANG) == child;
      if (!ended) usleep(100000);
    }
    if (!ended) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
    }
    char text[512];
    const ssize_t n = read(answer[0], text, sizeof text);
    close(answer[0]);
    EXPECT_TRUE(ended) << (fifo ? "a FIFO" : "/dev/zero") << " kept the read waiting for 20 s";
    EXPECT_EQ(std::string(text, n > 0 ? static_cast<std::size_t>(n) : 0),
              "Unable to open file \"" + file_.string() + "\"");
  }
}

TEST_F(SettingsFaults, FullDiskWithNoEarlierFileLeavesNone) {
  // A cut-short file would load next time as fewer rows: none may appear.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit limited = saved;
  limited.rlim_cur = 4096;
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  std::string message = "no error";
  try {
    settings::WriteSettingsFile(file_.string(), std::string(64 * 1024, 'x'));
  } catch (const settings::Error& e) {
    message = e.what();
  }
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  EXPECT_EQ(message, "Stream write error");
  EXPECT_TRUE(fs::is_empty(dir_));
}

}  // namespace
