// Faults injected around an mnlwriter run: a working folder the program may not write, a
// loader it may not write, a folder where the loader should go, a full disk with no earlier loader. Each ends with
// status 3 and "Cannot create MNL file!", and the folder holds what it held before.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <map>
#include <string>

#include "e2e.h"

namespace {

namespace fs = std::filesystem;


const std::vector<std::string> PROFILE = {"Profile", "nil", ".mnl"};

// Every file under folder with its bytes; folders show as entries ending in '/'.
std::map<std::string, std::string> contents(const fs::path& folder) {
  std::map<std::string, std::string> all;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(e.path(), folder).string();
    all[e.is_directory() ? name + "/" : name] = e.is_directory() ? "" : e2e::read_file(e.path());
  }
  return all;
}

class MnlwriterFaults : public testing::Test {
 protected:
  MnlwriterFaults() : exe(scratch.install()), work(scratch.root() / "Jobs") { fs::create_directories(work); }
  ~MnlwriterFaults() override { fs::permissions(work, fs::perms::owner_all, fs::perm_options::add); }

  void expect_failed(const e2e::Result& r, const std::map<std::string, std::string>& before) {
    EXPECT_EQ(r.status, 3);
    e2e::expect_box(r, "MNL Generator", "Cannot create MNL file!", 0x30);
    EXPECT_EQ(contents(work), before);
  }

  e2e::Scratch scratch;
  fs::path exe;
  fs::path work;
};

TEST_F(MnlwriterFaults, ReadOnlyWorkingFolderKeepsTheOldLoader) {
  if (!e2e::native()) GTEST_SKIP() << "wine runs as this user, whom the permission bits do not bind when root";
  e2e::write_file(work / "Profile.mnl", "old loader\r\n");
  fs::permissions(work, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const auto before = contents(work);
  expect_failed(e2e::run_unprivileged(exe, PROFILE, work), before);
}

TEST_F(MnlwriterFaults, ReadOnlyLoaderInAWritableFolderIsKept) {
  // Replacing goes through the folder; a loader its user may not write must stay all the same.
  if (!e2e::native()) GTEST_SKIP() << "wine runs as this user, whom the permission bits do not bind when root";
  e2e::write_file(work / "Profile.mnl", "old loader\r\n");
  fs::permissions(work / "Profile.mnl", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(work, fs::perms::all);
  const auto before = contents(work);
  expect_failed(e2e::run_unprivileged(exe, PROFILE, work), before);
}

TEST_F(MnlwriterFaults, FolderInPlaceOfTheLoaderStaysWhole) {
  fs::create_directory(work / "Profile.mnl");
  e2e::write_file(work / "Profile.mnl" / "inside", "kept");
  const auto before = contents(work);
  expect_failed(e2e::run(exe, PROFILE, work), before);
}

TEST_F(MnlwriterFaults, FullDiskLeavesNoPartialLoader) {
  // The host would load a cut-short loader: none may appear where there was none.
  if (!e2e::native()) GTEST_SKIP() << "resource limits reach only a native program";
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit limited = saved;
  limited.rlim_cur = 64;  // room for the message, not for the loader
  const sighandler_t previous = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  const e2e::Result r = e2e::run(exe, PROFILE, work);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previous);
  expect_failed(r, {});
}

}  // namespace
