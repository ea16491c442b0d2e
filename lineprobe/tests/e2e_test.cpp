// The built lineprobe in a scratch folder laid out like the add-on's: files in, files and
// exit status out. The program comes from E2E_PROGRAM (and E2E_RUNNER, for wine).

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "e2e.h"

namespace {

namespace fs = std::filesystem;

const std::string kInput = "3\r\n0 0\r\n10 0\r\n10 10\r\n3\r\n5 -1 5 1\r\n20 20 30 30\r\n9 5 11 5\r\n";
const std::string kAnswers = "'(0 -1 1 )\r\n";
const std::string kEarlier = "'(7 7 )\r\n";  // what an earlier run left

class Lineprobe : public ::testing::Test {
 protected:
  void SetUp() override { exe_ = scratch_.install(); }

  e2e::Result run(const std::vector<std::string>& args = {}) { return e2e::run(exe_, args, scratch_.bin()); }

  // Every box of lineprobe: its caption, the error icon and OK alone.
  void expect_box(const e2e::Result& r, const std::string& text) {
    e2e::expect_box(r, "Update Cross Section Procedure", text, 0x10);
  }

  e2e::Scratch scratch_;
  fs::path exe_;
};

TEST_F(Lineprobe, AnswersEverySectionLine) {
  scratch_.write("bin/DATA.$I$", kInput);
  const auto r = run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(scratch_.read("bin/DATA.$O$"), kAnswers);
  EXPECT_EQ(scratch_.read("bin/DATA.$I$"), kInput);  // never changed
  e2e::expect_no_box(r);
}

TEST_F(Lineprobe, OutputThroughASymbolicLinkKeepsTheLink) {
  // An add-on folder may link its exchange file elsewhere; the answers go where it points.
  if (!e2e::native()) GTEST_SKIP() << "a link of the Linux host, which wine does not show as one";
  scratch_.write("bin/DATA.$I$", kInput);
  scratch_.write("shared/answers", kEarlier);
  fs::create_symlink(scratch_.root() / "shared" / "answers", scratch_.bin() / "DATA.$O$");
  EXPECT_EQ(run().status, 0);
  EXPECT_TRUE(fs::is_symlink(scratch_.bin() / "DATA.$O$"));
  EXPECT_EQ(scratch_.read("shared/answers"), kAnswers);
}

TEST_F(Lineprobe, TwelveByteExample) {
  // Answers 0, -1 and 4: segment 0 and segment 4 of a staircase, and one line that misses.
  scratch_.write("bin/DATA.$I$",
                 "6\n0 0\n1 0\n1 1\n2 1\n2 2\n3 2\n3\n0.5 -1 0.5 0.5\n9 9 9 8\n2.5 1.5 2.5 2.5\n");
  EXPECT_EQ(run().status, 0);
  const std::string out = scratch_.read("bin/DATA.$O$");
  EXPECT_EQ(out, "'(0 -1 4 )\r\n");
  EXPECT_EQ(out.size(), 12u);
}

TEST_F(Lineprobe, OrientationKeepsExtendedPrecision) {
  // With 64-bit products the section line passes the segment (-1); with products rounded
  // to double every orientation value would be 0 and it would touch (0).
  scratch_.write("bin/DATA.$I$", "2\n134217729 134217728\n134217728 134217727\n1\n0 0 -268435457 -268435455\n");
  EXPECT_EQ(run().status, 0);
  EXPECT_EQ(scratch_.read("bin/DATA.$O$"), "'(-1 )\r\n");
}

TEST_F(Lineprobe, SameAnswersForLfAndOneLine) {
  for (const std::string& input : {std::string("3\n0 0\n10 0\n10 10\n3\n5 -1 5 1\n20 20 30 30\n9 5 11 5\n"),
                                   std::string("3 0 0 10 0 10 10 3 5 -1 5 1 20 20 30 30 9 5 11 5")}) {
    scratch_.write("bin/DATA.$I$", input);
    EXPECT_EQ(run().status, 0);
    EXPECT_EQ(scratch_.read("bin/DATA.$O$"), kAnswers);
  }
}

TEST_F(Lineprobe, OneVertexMeetsNothing) {
  scratch_.write("bin/DATA.$I$", "1\n0 0\n2\n-1 0 1 0\n0 -1 0 1\n");
  EXPECT_EQ(run().status, 0);
  EXPECT_EQ(scratch_.read("bin/DATA.$O$"), "'(-1 -1 )\r\n");
}

TEST_F(Lineprobe, FindsItsFilesBesideItselfFromAnotherFolder) {
  scratch_.write("bin/DATA.$I$", kInput);
  scratch_.write("DATA.$I$", "1 0 0 1 0 0 0 0\n");  // a decoy in the working folder
  const auto r = e2e::run(exe_, {}, scratch_.root());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(scratch_.read("bin/DATA.$O$"), kAnswers);
  EXPECT_FALSE(scratch_.exists("DATA.$O$"));
}

TEST_F(Lineprobe, ArgumentsEndTheRunSilently) {
  scratch_.write("bin/DATA.$I$", kInput);
  scratch_.write("bin/DATA.$O$", kEarlier);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"x"}, std::vector<std::string>{"a", "b"}}) {
    const auto r = run(args);
    EXPECT_EQ(r.status, 1);
    e2e::expect_no_box(r);
    EXPECT_EQ(scratch_.read("bin/DATA.$O$"), kEarlier);
  }
}

TEST_F(Lineprobe, UnreadableInputShowsItsFullPath) {
  scratch_.write("bin/DATA.$O$", kEarlier);
  for (bool folder : {false, true}) {
    // Missing, or a folder in its place (which opens on some systems but never reads).
    if (folder) fs::create_directory(scratch_.bin() / "DATA.$I$");
    const auto r = run();
    EXPECT_EQ(r.status, 1);
    expect_box(r, "Input data (file): Unable to read file \"" + e2e::seen_path(scratch_.bin() / "DATA.$I$") + "\"");
    EXPECT_EQ(scratch_.read("bin/DATA.$O$"), kEarlier);
  }
}

TEST_F(Lineprobe, LongProgramPathIsNotTruncated) {
  // Beyond MAX_PATH (260) on Windows too: the files are opened through the long-path calls.
  const fs::path deep = scratch_.root() / std::string(200, 'a') / std::string(120, 'b');
  fs::create_directories(deep);
  const fs::path exe = deep / exe_.filename();
  fs::copy_file(exe_, exe);
  e2e::write_file(deep / "DATA.$I$", kInput);
  ASSERT_GT(exe.string().size(), 330u);
  EXPECT_EQ(e2e::run(exe, {}, scratch_.root()).status, 0);
  EXPECT_EQ(e2e::read_file(deep / "DATA.$O$"), kAnswers);
}

TEST_F(Lineprobe, FindsItsFilesInAFolderOfAnyName) {
  // Omega is in no western ANSI code page: the files are found through the wide-character calls.
  const fs::path folder = scratch_.root() / "Lp \xCE\xA9";
  fs::create_directories(folder);
  const fs::path exe = folder / exe_.filename();
  fs::copy_file(exe_, exe);
  e2e::write_file(folder / "DATA.$I$", kInput);
  e2e::write_file(folder / "DATA.$O$", kEarlier);
  const auto r = e2e::run(exe, {}, scratch_.root());
  EXPECT_EQ(r.status, 0);
  e2e::expect_no_box(r);
  EXPECT_EQ(e2e::read_file(folder / "DATA.$O$"), kAnswers);
}

struct FailCase {
  const char* name;
  const char* input;
  int status;
  const char* message;
};

void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

class LineprobeFails : public Lineprobe, public ::testing::WithParamInterface<FailCase> {};

TEST_P(LineprobeFails, ShowsTheBoxAndLeavesTheEarlierOutput) {
  const FailCase& c = GetParam();
  scratch_.write("bin/DATA.$I$", c.input);
  scratch_.write("bin/DATA.$O$", kEarlier);
  const auto r = run();
  EXPECT_EQ(r.status, c.status);
  expect_box(r, c.message);
  EXPECT_EQ(scratch_.read("bin/DATA.$O$"), kEarlier);
  // Nothing else is left beside the program (no half-written output).
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch_.bin()), fs::directory_iterator()), 3);
}

const char kMemory[] = "Main: Unable to allocate memory!";
const char kData[] = "Main: Unable to initialize data!";

const FailCase kFailCases[] = {
    {"n_zero", "0\n1\n0 0 1 1\n", 1, kMemory},
    {"empty_file", "", 1, kMemory},
    {"m_missing", "2\n0 0\n1 1\n", 1, kMemory},
    {"m_zero", "2\n0 0\n1 1\n0\n", 1, kMemory},
    {"negative_count", "-2\n0 0\n1 1\n1\n0 0 1 1\n", 1, kMemory},
    {"vertex_comma", "2\n1,5 2\n3 4\n1\n0 0 1 1\n", 2, kData},
    {"vertex_cut_short", "2\n0 0\n1\n", 2, kData},
    {"section_three_numbers", "2\n0 0\n1 1\n1\n0 0 1\n", 2, kData},
};

INSTANTIATE_TEST_SUITE_P(Cases, LineprobeFails, ::testing::ValuesIn(kFailCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Lineprobe, HugeCountFailsWithoutCrashOrSwap) {
  scratch_.write("bin/DATA.$I$", "2147483647\n0 0\n1 1\n");
  scratch_.write("bin/DATA.$O$", kEarlier);
  // A sanitizer build refuses the 16 GiB arrays at once instead of poisoning them for
  // minutes; other builds ignore the variable.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string saved = asan ? asan : "";
  ::setenv("ASAN_OPTIONS", (saved + ":allocator_may_return_null=1:max_allocation_size_mb=4096").c_str(), 1);
  const auto r = run();
  if (asan) ::setenv("ASAN_OPTIONS", saved.c_str(), 1);
  else ::unsetenv("ASAN_OPTIONS");
  // Refused (1) or taken untouched and then short of records (2), depending on the machine.
  EXPECT_TRUE(r.status == 1 || r.status == 2) << r.status;
  EXPECT_EQ(scratch_.read("bin/DATA.$O$"), kEarlier);
}

TEST_F(Lineprobe, UnwritableOutputIsAFailureAndLeavesNoFile) {
  // A folder where the output should go cannot be replaced by a file, even for root.
  scratch_.write("bin/DATA.$I$", kInput);
  fs::create_directory(scratch_.bin() / "DATA.$O$");
  scratch_.write("bin/DATA.$O$/keep", "x");
  const auto r = run();
  EXPECT_EQ(r.status, 3);
  expect_box(r, "Output data (file): Unable to write file \"" + e2e::seen_path(scratch_.bin() / "DATA.$O$") + "\"");
  EXPECT_TRUE(fs::is_directory(scratch_.bin() / "DATA.$O$"));
  EXPECT_EQ(scratch_.read("bin/DATA.$O$/keep"), "x");
  // The program, the input and the folder: no temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch_.bin()), fs::directory_iterator()), 3);
}

TEST_F(Lineprobe, FullDiskIsAFailureAndKeepsTheEarlierOutput) {
  // A file size limit stands in for a full disk (root is bound by it too): the answers,
  // 3 KB, cannot be written whole, while the box text still fits.
  if (!e2e::native()) GTEST_SKIP() << "wine needs to write its own files";
  std::string input = "2\n0 0\n1 0\n1000\n";
  for (int k = 0; k < 1000; ++k) input += "5 5 6 6\n";
  scratch_.write("bin/DATA.$I$", input);
  scratch_.write("bin/DATA.$O$", kEarlier);

  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit limited = saved;
  limited.rlim_cur = 1024;
  // The child inherits it, with SIGXFSZ at its default: the program must not end on it.
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  const auto r = run();
  ::setrlimit(RLIMIT_FSIZE, &saved);

  EXPECT_EQ(r.status, 3);
  expect_box(r, "Output data (file): Unable to write file \"" + e2e::seen_path(scratch_.bin() / "DATA.$O$") + "\"");
  EXPECT_EQ(scratch_.read("bin/DATA.$O$"), kEarlier);
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch_.bin()), fs::directory_iterator()), 3);
}

TEST_F(Lineprobe, SuccessThenFailureKeepsTheFirstAnswers) {
  scratch_.write("bin/DATA.$I$", kInput);
  ASSERT_EQ(run().status, 0);
  scratch_.write("bin/DATA.$I$", "2\n0 0\n1 1\n1\n0 0 x 1\n");
  EXPECT_EQ(run().status, 2);
  EXPECT_EQ(scratch_.read("bin/DATA.$O$"), kAnswers);
}

}  // namespace
