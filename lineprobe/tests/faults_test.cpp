// Faults injected around a lineprobe run: files and folders the program may not use, and a
// full disk where no earlier output lies. Each ends with its status and message, and
// whatever "DATA.$O$" was before is still there, byte for byte (or still absent).

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <iterator>
#include <string>

#include "e2e.h"

namespace {

namespace fs = std::filesystem;

const std::string kInput = "3\r\n0 0\r\n10 0\r\n10 10\r\n3\r\n5 -1 5 1\r\n20 20 30 30\r\n9 5 11 5\r\n";
const std::string kEarlier = "'(7 7 )\r\n";

std::size_t entries(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

struct LockCase {
  const char* name;
  bool input_unreadable;  // DATA.$I$ with no read permission
  bool folder_read_only;  // no new file may be made beside the program
  int status;
  const char* place;  // the box names this place and the file's full path
  const char* verb;
  const char* file;
};

void PrintTo(const LockCase& c, std::ostream* os) { *os << c.name; }

class LineprobeLocked : public ::testing::TestWithParam<LockCase> {
 protected:
  void TearDown() override { fs::permissions(scratch_.bin(), fs::perms::owner_all, fs::perm_options::add); }
  e2e::Scratch scratch_;
};

TEST_P(LineprobeLocked, FailsWithItsBoxAndKeepsTheEarlierOutput) {
  if (!e2e::native()) GTEST_SKIP() << "wine runs as this user, whom the permission bits do not bind when root";
  const LockCase& c = GetParam();
  const fs::path exe = scratch_.install();
  scratch_.write("bin/DATA.$I$", kInput);
  scratch_.write("bin/DATA.$O$", kEarlier);
  if (c.input_unreadable) fs::permissions(scratch_.bin() / "DATA.$I$", fs::perms::none);
  if (c.folder_read_only) {
    fs::permissions(scratch_.bin(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }

  const e2e::Result r = e2e::run_unprivileged(exe, {}, scratch_.bin());

  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.errors, std::string("Update Cross Section Procedure: ") + c.place + ": Unable to " + c.verb +
                          " file \"" + (scratch_.bin() / c.file).string() + "\"\n");
  EXPECT_EQ(scratch_.read("bin/DATA.$O$"), kEarlier);
  EXPECT_EQ(entries(scratch_.bin()), 3u) << "no temporary file is left beside the program";
}

const LockCase kLockCases[] = {
    {"InputUnreadable", true, false, 1, "Input data (file)", "read", "DATA.$I$"},
    {"FolderReadOnly", false, true, 3, "Output data (file)", "write", "DATA.$O$"},
};

INSTANTIATE_TEST_SUITE_P(Cases, LineprobeLocked, ::testing::ValuesIn(kLockCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LineprobeFullDisk, FirstRunLeavesNoPartialOutput) {
  // The add-on reads whatever "DATA.$O$" it finds: a cut-short list must never appear.
  if (!e2e::native()) GTEST_SKIP() << "wine needs to write its own files";
  e2e::Scratch scratch;
  const fs::path exe = scratch.install();
  std::string input = "2\n0 0\n1 0\n1000\n";
  for (int k = 0; k < 1000; ++k) input += "5 5 6 6\n";
  scratch.write("bin/DATA.$I$", input);

  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit limited = saved;
  limited.rlim_cur = 1024;  // the answers take 3 KB
  const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  const e2e::Result r = e2e::run(exe, {}, scratch.bin());
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous_handler);

  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.errors, "Update Cross Section Procedure: Output data (file): Unable to write file \"" +
                          (scratch.bin() / "DATA.$O$").string() + "\"\n");
  EXPECT_FALSE(scratch.exists("bin/DATA.$O$"));
  EXPECT_EQ(entries(scratch.bin()), 2u);
}

}  // namespace
