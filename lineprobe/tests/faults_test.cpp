// Faults injected around a lineprobe run: files and folders the program may not use, and a
// full disk where no earlier output lies. Each ends with its status and message, and
// whatever "DATA.$O$" was before is still there, byte for byte (or still absent).

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "e2e.h"
#include "replace_cases.h"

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
    // Nor may the file itself be written: a writable one would be written in place.
    fs::permissions(scratch_.bin() / "DATA.$O$", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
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
  limited.rlim_cur = 1024;  // the answers take 3 KB; SIGXFSZ stays at its default
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  const e2e::Result r = e2e::run(exe, {}, scratch.bin());
  ::setrlimit(RLIMIT_FSIZE, &saved);

  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.errors, "Update Cross Section Procedure: Output data (file): Unable to write file \"" +
                          (scratch.bin() / "DATA.$O$").string() + "\"\n");
  EXPECT_FALSE(scratch.exists("bin/DATA.$O$"));
  EXPECT_EQ(entries(scratch.bin()), 2u);
}

// An input that is not a regular file is refused at once with the read error: a FIFO would
// wait for a writer for ever, a device never end.
struct SpecialInput {
  const char* name;
  bool fifo;  // otherwise a link to /dev/zero
};

void PrintTo(const SpecialInput& c, std::ostream* os) { *os << c.name; }

class LineprobeSpecialInput : public ::testing::TestWithParam<SpecialInput> {};

TEST_P(LineprobeSpecialInput, IsRefusedAtOnceWithTheReadError) {
  if (!e2e::native()) GTEST_SKIP() << "FIFOs and devices are Linux's here";
  e2e::Scratch scratch;
  const fs::path exe = scratch.install();
  const fs::path input = scratch.bin() / "DATA.$I$";
  if (GetParam().fifo) ASSERT_EQ(::mkfifo(input.c_str(), 0666), 0);
  else fs::create_symlink("/dev/zero", input);
  scratch.write("bin/DATA.$O$", kEarlier);

  e2e::Started run(exe, {}, scratch.bin());
  const e2e::Result r = run.wait(20);  // still running then: it hung
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errors,
            "Update Cross Section Procedure: Input data (file): Unable to read file \"" + input.string() + "\"\n");
  EXPECT_EQ(scratch.read("bin/DATA.$O$"), kEarlier);
  EXPECT_EQ(entries(scratch.bin()), 3u);
}

const SpecialInput kSpecialInputs[] = {{"Fifo", true}, {"DevZero", false}};

INSTANTIATE_TEST_SUITE_P(Cases, LineprobeSpecialInput, ::testing::ValuesIn(kSpecialInputs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LineprobeInput, ALongRunOfBlanksTakesNoMoreMemoryThanAPiece) {
  if (!e2e::native()) GTEST_SKIP() << "resource limits reach only a native program";
  e2e::Scratch scratch;
  const fs::path exe = scratch.install();
  if (e2e::read_file(exe).find("/ld-linux") != std::string::npos)
    GTEST_SKIP() << "a dynamically linked build (a sanitizer's) maps more than the limit allows";
  {
    std::string input = "2\n0 0\n1 0\n";
    input.append(std::size_t{64} << 20, ' ');
    input += "1\n0.5 -1 0.5 1\n";
    scratch.write("bin/DATA.$I$", input);
  }
  // 64 MiB of blanks, and room for half of it: blanks are dropped as they are read.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_DATA, &saved), 0);
  rlimit limited = saved;
  limited.rlim_cur = rlim_t{32} << 20;
  ASSERT_EQ(::setrlimit(RLIMIT_DATA, &limited), 0);
  e2e::Started run(exe, {}, scratch.bin());
  ::setrlimit(RLIMIT_DATA, &saved);
  const e2e::Result r = run.wait();
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(scratch.read("bin/DATA.$O$"), "'(0 )\r\n");
}

TEST(LineprobeDeepFolder, TheBoxNamesTheInputWithItsWholeFolder) {
  if (!e2e::native()) GTEST_SKIP() << "the deep folder is made and walked by a Linux process";
  e2e::Scratch scratch;
  const fs::path exe = scratch.install();
  // No path that long opens: the read error, naming the file where it lies.
  const e2e::DeepRun deep = e2e::run_in_deep_folder(scratch.root(), exe, {}, "DATA.$O$");
  EXPECT_EQ(deep.result.status, 1);
  EXPECT_EQ(deep.result.errors,
            "Update Cross Section Procedure: Input data (file): Unable to read file \"" + deep.folder + "/DATA.$I$\"\n");
  EXPECT_FALSE(deep.file);
}

// Replacing "DATA.$O$" in every situation of the shared table. 1000 section lines that meet
// nothing give 3005 bytes of answers: more than the earlier file and the full disk's 1024.
std::string many_sections_input() {
  std::string input = "2\n0 0\n1 0\n1000\n";
  for (int k = 0; k < 1000; ++k) input += "5 5 6 6\n";
  return input;
}

std::string many_sections_answers() {
  std::string answers = "'(";
  for (int k = 0; k < 1000; ++k) answers += "-1 ";
  return answers + ")\r\n";
}

class LineprobeReplaces : public ::testing::TestWithParam<e2e::ReplaceCase> {};

TEST_P(LineprobeReplaces, NewAnswersOrTheEarlierOutputWhole) {
  const e2e::ReplaceCase& c = GetParam();
  if (const auto why = e2e::cannot_run(c)) GTEST_SKIP() << *why;
  e2e::Scratch scratch;
  const fs::path exe = scratch.install();
  const fs::path output = scratch.bin() / "DATA.$O$";
  scratch.write("bin/DATA.$I$", many_sections_input());
  scratch.write("bin/DATA.$O$", kEarlier);
  const auto names = e2e::names_in(scratch.bin());

  const e2e::Result r = e2e::run_replace_case(c, exe, {}, scratch.bin(), output, 1024);

  if (e2e::replaced(c)) {
    EXPECT_EQ(r.status, 0);
    e2e::expect_no_box(r);
    EXPECT_EQ(scratch.read("bin/DATA.$O$"), many_sections_answers());
  } else {
    EXPECT_EQ(r.status, 3);
    e2e::expect_box(r, "Update Cross Section Procedure",
                    "Output data (file): Unable to write file \"" + e2e::seen_path(output) + "\"", 0x10);
    EXPECT_EQ(scratch.read("bin/DATA.$O$"), kEarlier);
  }
  EXPECT_EQ(fs::status(output).permissions(), e2e::permissions_of(c)) << "a read-only file stays read-only";
  EXPECT_EQ(e2e::names_in(scratch.bin()), names) << "nothing is left beside the program";
}

INSTANTIATE_TEST_SUITE_P(Cases, LineprobeReplaces, ::testing::ValuesIn(e2e::REPLACE_CASES),
                         [](const auto& info) { return e2e::case_name(info.param); });

TEST(LineprobeInput, IsReadWhileTheAddOnStillHoldsItOpenForAppending) {
  e2e::Scratch scratch;
  const fs::path exe = scratch.install();
  scratch.write("bin/DATA.$I$", kInput);
  const e2e::Result r = e2e::run(e2e::tool(),
                                 {"run", "--hold", e2e::seen_path(scratch.bin() / "DATA.$I$"), "--share", "rw", "--",
                                  e2e::seen_path(exe)},
                                 scratch.bin());
  EXPECT_EQ(r.status, 0);
  e2e::expect_no_box(r);
  EXPECT_EQ(scratch.read("bin/DATA.$O$"), "'(0 -1 1 )\r\n");
  EXPECT_EQ(scratch.read("bin/DATA.$I$"), kInput);
}

// A folder with the input and an earlier output, for runs that replace it.
class LineprobeRerun : public ::testing::Test {
 protected:
  LineprobeRerun() : exe(scratch.install()) {
    scratch.write("bin/DATA.$I$", kInput);
    scratch.write("bin/DATA.$O$", kEarlier);
  }
  e2e::Scratch scratch;
  fs::path exe;
};

TEST_F(LineprobeRerun, StaleLeftoversOfItsOwnGoAndNothingElse) {
  const e2e::Leftovers planted = e2e::plant_leftovers(scratch.bin() / "DATA.$O$");

  EXPECT_EQ(e2e::run(exe, {}, scratch.bin()).status, 0);

  EXPECT_EQ(scratch.read("bin/DATA.$O$"), "'(0 -1 1 )\r\n");
  for (const std::string& name : planted.stale) EXPECT_FALSE(fs::exists(scratch.bin() / name)) << name;
  for (const std::string& name : planted.kept) EXPECT_TRUE(fs::exists(scratch.bin() / name)) << name;
}

TEST_F(LineprobeRerun, AKilledRunLeavesAHiddenFileThatALaterRunRemoves) {
  if (!e2e::native()) GTEST_SKIP() << "strace reaches only a native program";
  const auto names = e2e::names_in(scratch.bin());

  // Killed at the rename, as a power cut or the task manager would end it there.
  const e2e::Result killed = e2e::run_traced(exe, {}, scratch.bin(),
                                             {"-f", "-o", "/dev/null", "-e", "trace=rename,renameat,renameat2", "-e",
                                              "inject=rename,renameat,renameat2:signal=KILL"});
  EXPECT_NE(killed.status, 0);
  EXPECT_EQ(scratch.read("bin/DATA.$O$"), kEarlier);
  std::set<std::string> left;
  for (const std::string& name : e2e::names_in(scratch.bin()))
    if (!names.count(name)) left.insert(name);
  ASSERT_EQ(left.size(), 1u);
  const std::string leftover = *left.begin();
  EXPECT_EQ(leftover.rfind(".DATA.$O$.", 0), 0u) << leftover << " is hidden and names its file";
  EXPECT_TRUE(leftover.ends_with(".tmp")) << leftover;
  EXPECT_EQ(scratch.read("bin/" + leftover), "'(0 -1 1 )\r\n");

  e2e::age(scratch.bin() / leftover, 120);
  EXPECT_EQ(e2e::run(exe, {}, scratch.bin()).status, 0);
  EXPECT_EQ(scratch.read("bin/DATA.$O$"), "'(0 -1 1 )\r\n");
  EXPECT_EQ(e2e::names_in(scratch.bin()), names);
}

TEST_F(LineprobeRerun, TheFolderIsSyncedAfterTheRename) {
  if (!e2e::native()) GTEST_SKIP() << "strace reaches only a native program; Windows writes through";
  const fs::path log = scratch.root() / "strace.log";
  const std::vector<std::string> strace = {"-f", "-y", "-o", log.string(),
                                           "-e", "trace=rename,renameat,renameat2,fsync"};
  const e2e::Result r = e2e::run_traced(exe, {}, scratch.bin(), strace);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(scratch.read("bin/DATA.$O$"), "'(0 -1 1 )\r\n");
  EXPECT_TRUE(e2e::folder_synced_after_rename(e2e::read_file(log), scratch.bin() / "DATA.$O$")) << e2e::read_file(log);
}

// "DATA.$O$" with a second name is written in place: a limit, a signal or a lease there.
class LineprobeInPlace : public LineprobeRerun {
 protected:
  void SetUp() override {
    if (!e2e::native()) GTEST_SKIP() << "limits, signals and leases reach only a native program";
    scratch.write("bin/DATA.$I$", many_sections_input());
    scratch.write("bin/DATA.$O$", earlier_);
    fs::create_hard_link(scratch.bin() / "DATA.$O$", scratch.root() / "answers.kept");
    names_ = e2e::names_in(scratch.bin());
  }
  void expect_earlier(const e2e::Result& r) {
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.errors, "Update Cross Section Procedure: Output data (file): Unable to write file \"" +
                            (scratch.bin() / "DATA.$O$").string() + "\"\n");
    EXPECT_EQ(scratch.read("bin/DATA.$O$"), earlier_);
    EXPECT_EQ(e2e::names_in(scratch.bin()), names_);
  }
  // Longer than the limit below and than the new answers, so that a write cut short shows.
  const std::string earlier_ = "'(" + std::string(5000, '0') + " )\r\n";
  std::set<std::string> names_;
};

TEST_F(LineprobeInPlace, AFileSizeLimitIsAWriteErrorAndTheEarlierAnswersStayWhole) {
  e2e::Result r;
  {
    e2e::FileSizeLimit limit(1024);
    r = e2e::run(exe, {}, scratch.bin());
  }
  expect_earlier(r);
}

TEST_F(LineprobeInPlace, ATerminationSignalWaitsUntilTheAnswersAreWhole) {
  // Sent as the answers go over the earlier ones.
  const e2e::Result r = e2e::run_traced(exe, {}, scratch.bin(), {"-f", "-qq", "-e", "inject=pwrite64:signal=TERM"});
  EXPECT_EQ(r.status, -1) << "ended by the signal once done";
  EXPECT_EQ(scratch.read("bin/DATA.$O$"), many_sections_answers());
  EXPECT_EQ(e2e::names_in(scratch.bin()), names_);
}

// A lease (a file server's, an NFS delegation) on either exchange file is waited for, as a
// plain open would wait, and the run goes on.
struct LeaseCase {
  const char* name;
  const char* file;
  const char* type;
};

void PrintTo(const LeaseCase& c, std::ostream* os) { *os << c.name; }

class LineprobeLease : public LineprobeInPlace, public ::testing::WithParamInterface<LeaseCase> {};

TEST_P(LineprobeLease, IsWaitedFor) {
  const LeaseCase& c = GetParam();
  const e2e::Result r = e2e::run(e2e::tool(), {"run", "--hold", (scratch.bin() / c.file).string(), "--lease", c.type,
                                               "--", exe.string()}, scratch.bin());
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(scratch.read("bin/DATA.$O$"), many_sections_answers());
}

const LeaseCase kLeases[] = {{"ReadLeaseOnTheOutput", "DATA.$O$", "r"}, {"WriteLeaseOnTheInput", "DATA.$I$", "w"}};

INSTANTIATE_TEST_SUITE_P(Cases, LineprobeLease, ::testing::ValuesIn(kLeases),
                         [](const auto& info) { return std::string(info.param.name); });

// The add-on, or another lineprobe, writing "DATA.$I$" in place under its lock: the run
// waits for it and reads the whole input, never half of it.
TEST_F(LineprobeInPlace, TheInputIsReadOnlyWhenItsWriterIsDone) {
  const fs::path input = scratch.bin() / "DATA.$I$";
  const int fd = ::open(input.c_str(), O_RDWR | O_TRUNC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  ASSERT_EQ(::write(fd, kInput.data(), 20), 20);
  e2e::Started run(exe, {}, scratch.bin());
  ::usleep(500000);
  EXPECT_FALSE(run.ended()) << "read the input half written";
  ASSERT_EQ(::write(fd, kInput.data() + 20, kInput.size() - 20), static_cast<ssize_t>(kInput.size() - 20));
  ::flock(fd, LOCK_UN);
  ::close(fd);
  const e2e::Result r = run.wait(20);
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(scratch.read("bin/DATA.$O$"), "'(0 -1 1 )\r\n");
}

}  // namespace
