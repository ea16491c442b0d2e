// The built mnlwriter run in a scratch folder laid out like the add-on's: ROOT/bin/mnlwriter,
// started from the working folder ROOT/Jobs/North.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "e2e.h"
#include "replace_cases.h"

namespace {

namespace fs = std::filesystem;

const std::string WRONG_ARGUMENTS = "Internal used by Orvanta programs!";
const std::string CANNOT_CREATE = "Cannot create MNL file!";

// Every box of mnlwriter: its caption, the warning icon and OK alone.
void expect_box(const e2e::Result& r, const std::string& text) { e2e::expect_box(r, "MNL Generator", text, 0x30); }

// A folder as the program sees it: under a Windows runner (wine) the Unix root is drive Z:.
std::string seen_folder(const fs::path& folder) {
  std::string text = fs::canonical(folder).string();
  if (text.back() != '/') text += '/';
  return e2e::native() ? text : "Z:" + text;
}

std::string loader(const std::string& line5_folder, const std::string& line12) {
  return "(if (not (assoc \"COMMON\" V:Orvanta_Applications_Path))\r\n"
         "  (progn\r\n"
         "    (setq V:Orvanta_Applications_Path\r\n"
         "      (cons\r\n"
         "        (list \"COMMON\" \"" + line5_folder + "\")\r\n"
         "        V:Orvanta_Applications_Path\r\n"
         "      )\r\n"
         "    )\r\n"
         "    (load (strcat (last (assoc \"COMMON\" V:Orvanta_Applications_Path)) \"COMMON\") nil)\r\n"
         "  )\r\n"
         ")\r\n" + line12 + "\r\n(princ)";
}

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
}

class Mnlwriter : public testing::Test {
 protected:
  Mnlwriter() : exe(scratch.install()), work(scratch.root() / "Jobs" / "North") { fs::create_directories(work); }

  e2e::Scratch scratch;
  fs::path exe;
  fs::path work;
};

struct WriteCase {
  const char* what;
  std::vector<std::string> args;
  std::string file;
  std::string line12;  // {work} stands for the working folder
  std::vector<std::string> env = {};
  bool native_only = false;  // a name that a Windows file name cannot carry
  std::string windows_line12 = {};  // where a Windows code page upper-cases otherwise
};

const std::string LONG_VALUE = "'(" + std::string(5000, '9') + ")";

const WriteCase WRITE_CASES[] = {
    {"Profile", {"Profile", "nil", ".mnl"}, "Profile.mnl", "(P:LoadApplication \"PROFILE\" \"{work}\" nil)"},
    {"QuotedList", {"Profile", "'(1 2)", ".mnl"}, "Profile.mnl", "(P:LoadApplication \"PROFILE\" \"{work}\" '(1 2))"},
    {"SuffixWithoutDot", {"Profile", "nil", "x"}, "Profilex", "(P:LoadApplication \"PROFILE\" \"{work}\" nil)"},
    {"MixedCase", {"cross_Sect1", "t", ".MNL"}, "cross_Sect1.MNL", "(P:LoadApplication \"CROSS_SECT1\" \"{work}\" t)"},
    {"LongValue", {"Profile", LONG_VALUE, ".mnl"}, "Profile.mnl", "(P:LoadApplication \"PROFILE\" \"{work}\" " + LONG_VALUE + ")"},
    {"QuoteAndBackslash", {"a\"b\\c", "nil", ".mnl"}, "a\"b\\c.mnl", "(P:LoadApplication \"A\\\"B\\\\C\" \"{work}\" nil)", {}, true},
    {"NonAsciiLetters", {"Tr\xC3\xA4ger\xC3\xA9", "nil", ".mnl"}, "Tr\xC3\xA4ger\xC3\xA9.mnl",
     "(P:LoadApplication \"TR\xC3\x84GER\xC3\x89\" \"{work}\" nil)", {"LC_ALL=C.UTF-8"}, false,
     // Windows code page 1252 (wine's for a western locale): the same letters, one byte each.
     "(P:LoadApplication \"TR\xC4GER\xC9\" \"{work}\" nil)"},
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.what; }

class Writes : public Mnlwriter, public testing::WithParamInterface<WriteCase> {};

TEST_P(Writes, FileByteForByte) {
  const WriteCase& c = GetParam();
  if (c.native_only && !e2e::native()) GTEST_SKIP() << "not a Windows file name";
  // An older, longer file of the same name is replaced whole.
  e2e::write_file(work / c.file, std::string(2000, 'o') + "\r\n");

  e2e::Result r = e2e::run(exe, c.args, work, c.env);

  EXPECT_EQ(r.status, 0) << r.errors;
  e2e::expect_no_box(r);
  std::string line12 = e2e::native() || c.windows_line12.empty() ? c.line12 : c.windows_line12;
  replace_all(line12, "{work}", seen_folder(work));
  EXPECT_EQ(e2e::read_file(work / c.file), loader(seen_folder(scratch.bin()), line12));
  EXPECT_EQ(names_in(work), std::set<std::string>{c.file}) << "nothing but the loader is written";
}

INSTANTIATE_TEST_SUITE_P(Cases, Writes, testing::ValuesIn(WRITE_CASES),
                         [](const testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.what); });

TEST_F(Mnlwriter, ANewLoaderWithANameNearTheLimitIsWritten) {
  // 249 bytes with its suffix: the temporary file beside it must not pass the 255-byte limit.
  const std::string name(245, 'p');
  const e2e::Result r = e2e::run(exe, {name, "nil", ".mnl"}, work);
  EXPECT_EQ(r.status, 0) << r.errors;
  e2e::expect_no_box(r);
  const std::string line12 = "(P:LoadApplication \"" + std::string(245, 'P') + "\" \"" + seen_folder(work) + "\" nil)";
  EXPECT_EQ(e2e::read_file(work / (name + ".mnl")), loader(seen_folder(scratch.bin()), line12));
  EXPECT_EQ(names_in(work), std::set<std::string>{name + ".mnl"});
}

TEST_F(Mnlwriter, AFolderDeeperThanPathMaxIsRegisteredWhole) {
  if (!e2e::native()) GTEST_SKIP() << "the deep folder is made and walked by a Linux process";
  const e2e::DeepRun deep = e2e::run_in_deep_folder(scratch.root(), exe, {"Profile", "nil", ".mnl"}, "Profile.mnl");
  ASSERT_EQ(deep.result.status, 0) << deep.result.errors;
  EXPECT_EQ(deep.result.errors, "");
  // Both the program's folder and the working folder are the deep one.
  const std::string folder = deep.folder + "/";
  EXPECT_EQ(deep.file, loader(folder, "(P:LoadApplication \"PROFILE\" \"" + folder + "\" nil)"));
}

struct FailCase {
  const char* what;
  std::vector<std::string> args;
  int status;
  std::string message;
};

const FailCase FAIL_CASES[] = {
    {"NoArguments", {}, 1, WRONG_ARGUMENTS},
    {"TwoArguments", {"Profile", "nil"}, 1, WRONG_ARGUMENTS},
    {"FourArguments", {"Profile", "nil", ".mnl", "x"}, 1, WRONG_ARGUMENTS},
    {"FolderMissing", {"nosuch/Profile", "nil", ".mnl"}, 3, CANNOT_CREATE},
    {"FolderIsAFile", {"plain/Profile", "nil", ".mnl"}, 3, CANNOT_CREATE},
};

void PrintTo(const FailCase& c, std::ostream* os) { *os << c.what; }

class Fails : public Mnlwriter, public testing::WithParamInterface<FailCase> {};

TEST_P(Fails, StatusMessageAndNoFileTouched) {
  const FailCase& c = GetParam();
  const std::string old = "old loader\r\n";
  e2e::write_file(work / "Profile.mnl", old);
  e2e::write_file(work / "plain", old);

  e2e::Result r = e2e::run(exe, c.args, work);

  EXPECT_EQ(r.status, c.status);
  expect_box(r, c.message);
  EXPECT_EQ(names_in(work), (std::set<std::string>{"Profile.mnl", "plain"}));
  EXPECT_EQ(e2e::read_file(work / "Profile.mnl"), old);
  EXPECT_EQ(e2e::read_file(work / "plain"), old);
}

INSTANTIATE_TEST_SUITE_P(Cases, Fails, testing::ValuesIn(FAIL_CASES),
                         [](const testing::TestParamInfo<FailCase>& info) { return std::string(info.param.what); });

TEST_F(Mnlwriter, FullDiskLeavesTheOldFileWhole) {
  if (!e2e::native()) GTEST_SKIP() << "resource limits reach only a native program";
  const std::string old = "old loader\r\n";
  e2e::write_file(work / "Profile.mnl", old);

  e2e::Result r;
  {
    e2e::FileSizeLimit limit(64);  // room for the message, not for the loader
    r = e2e::run(exe, {"Profile", "nil", ".mnl"}, work);
  }

  EXPECT_EQ(r.status, 3);
  expect_box(r, CANNOT_CREATE);
  EXPECT_EQ(e2e::read_file(work / "Profile.mnl"), old);
  EXPECT_EQ(names_in(work), std::set<std::string>{"Profile.mnl"}) << "no partial file is left beside it";
}

TEST_F(Mnlwriter, WorkingFolderGoneIsNotWrittenAsGarbage) {
  if (!e2e::native()) GTEST_SKIP() << "needs a POSIX shell to remove the folder under the program";
  fs::create_directories(scratch.root() / "gone");
  // The shell enters the folder, removes it, and starts the program there.
  e2e::Result r = e2e::run("/bin/sh", {"-c", "cd gone && rmdir ../gone && exec \"$0\" Profile nil .mnl", exe.string()},
                           scratch.root());
  EXPECT_EQ(r.status, 3);
  expect_box(r, CANNOT_CREATE);
  EXPECT_EQ(names_in(scratch.root()), (std::set<std::string>{"bin", "Jobs"}));
}

// Sets a variable of the test process for one scope; the programs it starts inherit it.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST_F(Mnlwriter, StartedThroughPathRegistersItsOwnFolder) {
  // Found by its bare name: natively through PATH, which posix_spawnp searches in this
  // process; under wine through WINEPATH, in Windows form.
  const char* path = std::getenv("PATH");
  ScopedEnv native_path("PATH", scratch.bin().string() + ":" + (path ? path : "/usr/bin:/bin"));
  std::string windows_bin = "Z:" + scratch.bin().string();
  std::replace(windows_bin.begin(), windows_bin.end(), '/', '\\');
  ScopedEnv wine_path("WINEPATH", windows_bin);

  e2e::Result r = e2e::run(exe.filename(), {"Profile", "nil", ".mnl"}, work);

  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(e2e::read_file(work / "Profile.mnl"),
            loader(seen_folder(scratch.bin()), "(P:LoadApplication \"PROFILE\" \"" + seen_folder(work) + "\" nil)"));
}

TEST_F(Mnlwriter, RelativeProgramPathRegistersTheRealFolder) {
  // The host reads the loader in a folder of its own: "../../bin/" would lead it astray.
  // Wine would pass its own full path; the tool starts the program by the relative one.
  e2e::Result r = e2e::native()
                      ? e2e::run("../../bin" / exe.filename(), {"Profile", "nil", ".mnl"}, work)
                      : e2e::run(e2e::tool(),
                                 {"run", "--", "..\\..\\bin\\" + exe.filename().string(), "Profile", "nil", ".mnl"},
                                 work);

  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(e2e::read_file(work / "Profile.mnl"),
            loader(seen_folder(scratch.bin()), "(P:LoadApplication \"PROFILE\" \"" + seen_folder(work) + "\" nil)"));
}

TEST_F(Mnlwriter, BackslashesInLinuxFolderNamesStayBackslashes) {
  // On Linux a backslash is a character of a name: turned into '/' it would name another
  // folder. In the loader it is written with the LISP string escape.
  if (!e2e::native()) GTEST_SKIP() << "Windows turns every backslash into '/'";
  const fs::path bin = scratch.root() / "Tools\\Road";
  const fs::path jobs = scratch.root() / "Jobs\\East";
  fs::create_directories(bin);
  fs::create_directories(jobs);
  fs::copy_file(exe, bin / exe.filename());

  e2e::Result r = e2e::run(bin / exe.filename(), {"Profile", "nil", ".mnl"}, jobs);

  EXPECT_EQ(r.status, 0) << r.errors;
  const std::string root = fs::canonical(scratch.root()).string();
  EXPECT_EQ(e2e::read_file(jobs / "Profile.mnl"),
            loader(root + "/Tools\\\\Road/", "(P:LoadApplication \"PROFILE\" \"" + root + "/Jobs\\\\East/\" nil)"));
}

TEST_F(Mnlwriter, DriveRootWorkingFolderGetsNoSecondSlash) {
  if (e2e::native()) GTEST_SKIP() << "drive letters exist only for the Windows program";
  // Drive M: of the wine prefix is the working folder itself, so the program starts in M:\.
  const fs::path drive = e2e::wine_prefix() / "dosdevices" / "m:";
  fs::remove(drive);
  fs::create_directory_symlink(fs::canonical(work), drive);
  e2e::Result r = e2e::run(exe, {"Profile", "nil", ".mnl"}, work);
  fs::remove(drive);

  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(e2e::read_file(work / "Profile.mnl"),
            loader(seen_folder(scratch.bin()), "(P:LoadApplication \"PROFILE\" \"M:/\" nil)"));
}

TEST_F(Mnlwriter, LongFoldersAreWrittenWhole) {
  if (!e2e::native()) GTEST_SKIP() << "Windows paths are shorter than these";
  // Both well past 2047 characters, yet within what the system lets a path be.
  const std::string part(200, 'd');
  fs::path deep_work = work, deep_bin = scratch.root();
  for (int i = 0; i < 14; ++i) deep_work /= part;
  for (int i = 0; i < 12; ++i) deep_bin /= part;
  deep_bin /= "bin";
  fs::create_directories(deep_work);
  fs::create_directories(deep_bin);
  fs::copy_file(exe, deep_bin / exe.filename());
  fs::permissions(deep_bin / exe.filename(), fs::perms::owner_all);

  e2e::Result r = e2e::run(deep_bin / exe.filename(), {"Profile", "nil", ".mnl"}, deep_work);

  EXPECT_EQ(r.status, 0) << r.errors;
  ASSERT_GT(seen_folder(deep_work).size(), 2047u);
  ASSERT_GT(seen_folder(deep_bin).size(), 2047u);
  EXPECT_EQ(e2e::read_file(deep_work / "Profile.mnl"),
            loader(seen_folder(deep_bin), "(P:LoadApplication \"PROFILE\" \"" + seen_folder(deep_work) + "\" nil)"));
}

}  // namespace
