// Faults injected around an mnlwriter run: a working folder the program may not write, a
// loader it may not write, a folder where the loader should go, a full disk with no earlier loader. Each ends with
// status 3 and "Cannot create MNL file!", and the folder holds what it held before.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/xattr.h>

#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "e2e.h"
#include "replace_cases.h"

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
  // Nor may the loader itself be written: a writable one would be written in place.
  fs::permissions(work / "Profile.mnl", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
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
  e2e::Result r;
  {
    e2e::FileSizeLimit limit(64);  // room for the message, not for the loader
    r = e2e::run(exe, PROFILE, work);
  }
  expect_failed(r, {});
}

// The working folder with the loader a run writes there, kept as the bytes to expect, and an
// earlier loader in its place.
class MnlwriterRerun : public MnlwriterFaults {
 protected:
  void SetUp() override {
    ASSERT_EQ(e2e::run(exe, PROFILE, work).status, 0);
    loader = e2e::read_file(work / "Profile.mnl");
    e2e::write_file(work / "Profile.mnl", OLD);
  }
  const std::string OLD = "old loader\r\n";
  std::string loader;
};

class MnlwriterReplaces : public MnlwriterRerun, public testing::WithParamInterface<e2e::ReplaceCase> {};

TEST_P(MnlwriterReplaces, NewLoaderOrTheEarlierOneWhole) {
  const e2e::ReplaceCase& c = GetParam();
  if (const auto why = e2e::cannot_run(c)) GTEST_SKIP() << *why;
  const fs::path file = work / "Profile.mnl";

  // The loader takes some 390 bytes: a limit of 64 leaves room for the earlier one only.
  const e2e::Result r = e2e::run_replace_case(c, exe, PROFILE, work, file, 64);

  if (e2e::replaced(c)) {
    EXPECT_EQ(r.status, 0);
    e2e::expect_no_box(r);
    EXPECT_EQ(e2e::read_file(file), loader);
  } else {
    EXPECT_EQ(r.status, 3);
    e2e::expect_box(r, "MNL Generator", "Cannot create MNL file!", 0x30);
    EXPECT_EQ(e2e::read_file(file), OLD);
  }
  EXPECT_EQ(fs::status(file).permissions(), e2e::permissions_of(c)) << "a read-only loader stays read-only";
  EXPECT_EQ(e2e::names_in(work), std::set<std::string>{"Profile.mnl"}) << "nothing is left beside it";
}

INSTANTIATE_TEST_SUITE_P(Cases, MnlwriterReplaces, testing::ValuesIn(e2e::REPLACE_CASES),
                         [](const auto& info) { return e2e::case_name(info.param); });

TEST_F(MnlwriterRerun, StaleLeftoversOfItsOwnGoAndNothingElse) {
  // Job folders are where leftovers of killed runs would pile up.
  const e2e::Leftovers planted = e2e::plant_leftovers(work / "Profile.mnl");
  EXPECT_EQ(e2e::run(exe, PROFILE, work).status, 0);
  EXPECT_EQ(e2e::read_file(work / "Profile.mnl"), loader);
  for (const std::string& name : planted.stale) EXPECT_FALSE(fs::exists(work / name)) << name;
  for (const std::string& name : planted.kept) EXPECT_TRUE(fs::exists(work / name)) << name;
}

TEST_F(MnlwriterRerun, TheFolderIsSyncedAfterTheRename) {
  if (!e2e::native()) GTEST_SKIP() << "strace reaches only a native program; Windows writes through";
  const fs::path log = scratch.root() / "strace.log";
  const std::vector<std::string> strace = {"-f", "-y", "-o", log.string(),
                                           "-e", "trace=rename,renameat,renameat2,fsync"};
  const e2e::Result r = e2e::run_traced(exe, PROFILE, work, strace);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(e2e::read_file(work / "Profile.mnl"), loader);
  EXPECT_TRUE(e2e::folder_synced_after_rename(e2e::read_file(log), fs::canonical(work) / "Profile.mnl"))
      << e2e::read_file(log);
}

ino_t file_id(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST_F(MnlwriterRerun, ARenameRefusedForAMomentIsRetried) {
  // On Windows a replace in progress elsewhere refuses the rename for a moment, as the file
  // held open here does until 0.2 s after the program has made its temporary file: the rename
  // is tried again, neither failing nor falling back to writing in place, so the loader
  // afterwards is a new file.
  const fs::path file = work / "Profile.mnl";
  const ino_t before = file_id(file);
  std::vector<std::string> words = {"run",  "--hold", e2e::seen_path(file), "--share", "rw", "--release-after-new-file",
                                    "200", "--",     e2e::seen_path(exe)};
  words.insert(words.end(), PROFILE.begin(), PROFILE.end());
  const e2e::Result r = e2e::run(e2e::tool(), words, work);
  EXPECT_EQ(r.status, 0);
  e2e::expect_no_box(r);
  EXPECT_EQ(e2e::read_file(file), loader);
  EXPECT_NE(file_id(file), before) << "replaced through its rename, not written in place";
  EXPECT_EQ(e2e::names_in(work), std::set<std::string>{"Profile.mnl"});
}

TEST_F(MnlwriterRerun, ItsFileBeingWrittenIsHiddenOnWindows) {
  if (e2e::native()) GTEST_SKIP() << "on Linux its leading dot hides it (see lineprobe's killed run)";
  // Held without write sharing, the loader refuses the rename for about a second, and then
  // the writing in place: meanwhile the new file lies beside it, where wine keeps its
  // attributes in an extended attribute of the Linux file. wine drops that attribute again
  // while the file is written (a dot file counts as hidden to it anyway), so it can be seen
  // only for a moment: a few runs give it that moment.
  const fs::path file = work / "Profile.mnl";
  std::vector<std::string> words = {"run", "--hold", e2e::seen_path(file), "--share", "r", "--", e2e::seen_path(exe)};
  words.insert(words.end(), PROFILE.begin(), PROFILE.end());
  bool temp_seen = false;
  std::string attributes;
  for (int attempt = 0; attempt < 6 && attributes.empty(); ++attempt) {
    std::atomic<bool> done = false;
    e2e::Result r;
    std::thread writer([&] {
      r = e2e::run(e2e::tool(), words, work);
      done = true;
    });
    while (!done && attributes.empty()) {
      std::error_code ec;
      for (const auto& entry : fs::directory_iterator(work, ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(".Profile.mnl.") || !name.ends_with(".tmp")) continue;
        temp_seen = true;
        char value[32] = {};
        if (::getxattr(entry.path().c_str(), "user.DOSATTRIB", value, sizeof value - 1) > 0) attributes = value;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    writer.join();
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(e2e::read_file(file), OLD);
    EXPECT_EQ(e2e::names_in(work), std::set<std::string>{"Profile.mnl"});
  }

  ASSERT_TRUE(temp_seen) << "the file being written was not seen";
  ASSERT_FALSE(attributes.empty()) << "its attributes were never seen";
  EXPECT_NE(std::stoul(attributes, nullptr, 16) & 0x2, 0u) << "FILE_ATTRIBUTE_HIDDEN in " << attributes;
}

TEST_F(MnlwriterRerun, ManyStartedAtOnceAllWriteTheLoader) {
  // The add-on may start several at once in one job folder; on Windows one replace refuses
  // another's rename for a moment. Two rounds of eight, each started by the tool at once.
  for (int round = 0; round < 2; ++round) {
    std::vector<std::string> words = {"run", "--times", "8", "--", e2e::seen_path(exe)};
    words.insert(words.end(), PROFILE.begin(), PROFILE.end());
    const e2e::Result r = e2e::run(e2e::tool(), words, work);
    EXPECT_EQ(r.status, 0) << "statuses:\n" << r.output;
    EXPECT_EQ(r.output, "0\n0\n0\n0\n0\n0\n0\n0\n");
    e2e::expect_no_box(r);
    EXPECT_EQ(e2e::read_file(work / "Profile.mnl"), loader);
    EXPECT_EQ(e2e::names_in(work), std::set<std::string>{"Profile.mnl"});
  }
}

TEST_F(MnlwriterRerun, AFileSizeLimitLeavesALinkedLoaderWhole) {
  // A loader with a second name is written in place; the limit stops the write past 300
  // bytes with SIGXFSZ at its default: the host must never load a cut-short loader.
  if (!e2e::native()) GTEST_SKIP() << "resource limits reach only a native program";
  fs::create_hard_link(work / "Profile.mnl", work / "Profile.bak");
  const auto before = contents(work);
  e2e::Result r;
  {
    e2e::FileSizeLimit limit(300);
    r = e2e::run(exe, PROFILE, work);
  }
  expect_failed(r, before);
}

TEST_F(MnlwriterFaults, ALinkAnotherUserPlantedInASharedFolderIsNotFollowed) {
  // The working folder shared as /tmp is (sticky, world-writable); another user's link in it
  // leads to a file only root may reach. Root's run must not write through it.
  if (!e2e::native() || ::geteuid() != 0) GTEST_SKIP() << "other users' links need root natively";
  const fs::path hidden = scratch.root() / "private";
  fs::create_directory(hidden);
  fs::permissions(hidden, fs::perms::owner_all);
  e2e::write_file(hidden / "victim", "root's own\n");
  fs::permissions(work, fs::perms::all | fs::perms::sticky_bit);
  fs::create_symlink(hidden / "victim", work / "APP.mnl");
  ASSERT_EQ(::lchown((work / "APP.mnl").c_str(), 3001, 3001), 0);
  expect_failed(e2e::run(exe, {"APP", "1", ".mnl"}, work), contents(work));
  EXPECT_EQ(e2e::read_file(hidden / "victim"), "root's own\n");

  // Nor is a file made where a dangling one leads.
  fs::create_symlink(hidden / "made", work / "NEW.mnl");
  ASSERT_EQ(::lchown((work / "NEW.mnl").c_str(), 3001, 3001), 0);
  const e2e::Result r = e2e::run(exe, {"NEW", "1", ".mnl"}, work);
  EXPECT_EQ(r.status, 3);
  e2e::expect_box(r, "MNL Generator", "Cannot create MNL file!", 0x30);
  EXPECT_FALSE(fs::exists(hidden / "made"));
  EXPECT_TRUE(fs::is_symlink(work / "NEW.mnl"));
}

}  // namespace
