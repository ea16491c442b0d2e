// A replaced file stays what it was, through the platform tool on Linux: owner and group (as
// root and as a member of the file's group), ACL and extended attributes, its other names, a
// symbolic link; a full disk, a long name, a FIFO in its place, two writers at once and injected faults
// neither hang, mix nor misreport. Bytes are compared in every case.

#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "e2e.h"
#include "replace_cases.h"

namespace {

namespace fs = std::filesystem;

const std::string OLD = "'(7 7 )\r\n";
const std::string NEW = "'(0 -1 4 12 )\r\n";

// The tool's status: 0 replaced, 1 not created (nothing written), 2 not written (put back),
// 3 the source not read.
class Replace : public testing::Test {
 protected:
  void SetUp() override {
    if (!e2e::native()) GTEST_SKIP() << "owners, ACLs, links and FIFOs are Linux's here";
    tool_ = scratch_.install();
    target_ = scratch_.root() / "out" / "DATA.$O$";
    scratch_.write("out/DATA.$O$", OLD);
    fs::permissions(folder(), fs::perms::owner_all | fs::perms::group_all | fs::perms::others_read |
                                  fs::perms::others_exec);
  }
  void TearDown() override {
    if (mounted_) ::umount2(folder().c_str(), MNT_DETACH);
  }

  fs::path folder() const { return target_.parent_path(); }

  // The replace as root (or as this user), with bytes from a file outside the folder.
  e2e::Result replace(const fs::path& target, const std::string& bytes) {
    scratch_.write("source", bytes);
    return e2e::run(tool_, {"replace", target.string(), (scratch_.root() / "source").string()}, scratch_.root());
  }
  e2e::Result replace_as(unsigned uid, unsigned gid, const fs::path& target, const std::string& bytes) {
    scratch_.write("source", bytes);
    fs::permissions(scratch_.root() / "source", fs::perms::all);
    return e2e::run_as(uid, gid, tool_, {"replace", target.string(), (scratch_.root() / "source").string()},
                       scratch_.root());
  }

  e2e::Scratch scratch_;
  fs::path tool_;
  fs::path target_;
  bool mounted_ = false;
};

struct stat stat_of(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) ADD_FAILURE() << "no " << path;
  return st;
}

// A folder that takes no new file from its user.
void close(const fs::path& folder) {
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
}

std::set<std::string> others_in(const fs::path& folder, const std::set<std::string>& expected) {
  std::set<std::string> names = e2e::names_in(folder);
  for (const auto& name : expected) names.erase(name);
  return names;
}

TEST_F(Replace, KeepsOwnerAndGroupAsRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  ASSERT_EQ(::chown(target_.c_str(), 3000, 3000), 0);
  fs::permissions(target_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                               fs::perms::group_write);

  const e2e::Result r = replace(target_, NEW);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(e2e::read_file(target_), NEW);
  const struct stat st = stat_of(target_);
  EXPECT_EQ(st.st_uid, 3000u);
  EXPECT_EQ(st.st_gid, 3000u);
  EXPECT_EQ(st.st_mode & 07777, 0660u);
  EXPECT_EQ(others_in(folder(), {"DATA.$O$"}), std::set<std::string>{});
}

TEST_F(Replace, KeepsOwnerAndGroupForAMemberOfTheGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "a second user and a shared group need root to set up";
  // The folder 775 root:3000, the file 660 of user 3000; user 3001 of group 3000 saves it.
  ASSERT_EQ(::chown(folder().c_str(), 0, 3000), 0);
  fs::permissions(folder(), fs::perms::owner_all | fs::perms::group_all | fs::perms::others_read |
                                fs::perms::others_exec);
  ASSERT_EQ(::chown(target_.c_str(), 3000, 3000), 0);
  fs::permissions(target_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                               fs::perms::group_write);

  const e2e::Result r = replace_as(3001, 3000, target_, NEW);
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(e2e::read_file(target_), NEW);
  const struct stat st = stat_of(target_);
  EXPECT_EQ(st.st_uid, 3000u) << "the owner can still use the file";
  EXPECT_EQ(st.st_gid, 3000u);
  EXPECT_EQ(st.st_mode & 07777, 0660u);
  EXPECT_EQ(others_in(folder(), {"DATA.$O$"}), std::set<std::string>{});
}

// An access ACL as the kernel stores it in system.posix_acl_access: version 2, then (tag,
// permissions, id) for user::rw-, user:2005:rw-, group::r--, mask::rw-, other::---.
std::string acl_bytes() {
  struct Entry {
    std::uint16_t tag, perm;
    std::uint32_t id;
  };
  const Entry entries[] = {{0x01, 6, 0xFFFFFFFF}, {0x02, 6, 2005}, {0x04, 4, 0xFFFFFFFF}, {0x10, 6, 0xFFFFFFFF},
                           {0x20, 0, 0xFFFFFFFF}};
  std::string bytes(4, '\0');
  const std::uint32_t version = 2;
  std::memcpy(bytes.data(), &version, 4);
  for (const Entry& e : entries) {
    char raw[8];
    std::memcpy(raw, &e.tag, 2);
    std::memcpy(raw + 2, &e.perm, 2);
    std::memcpy(raw + 4, &e.id, 4);
    bytes.append(raw, 8);
  }
  return bytes;
}

std::optional<std::string> attribute(const fs::path& path, const char* name) {
  char value[256];
  const ssize_t n = ::getxattr(path.c_str(), name, value, sizeof value);
  if (n < 0) return std::nullopt;
  return std::string(value, static_cast<std::size_t>(n));
}

TEST_F(Replace, KeepsTheAclAndExtendedAttributesWithoutWideningTheGroup) {
  const std::string set = acl_bytes();
  if (::setxattr(target_.c_str(), "system.posix_acl_access", set.data(), set.size(), 0) != 0)
    GTEST_SKIP() << "the scratch folder's file system takes no ACL: " << std::strerror(errno);
  ASSERT_EQ(::setxattr(target_.c_str(), "user.note", "checked", 7, 0), 0) << std::strerror(errno);
  const std::optional<std::string> acl = attribute(target_, "system.posix_acl_access");
  ASSERT_TRUE(acl);
  const mode_t mode = stat_of(target_).st_mode & 07777;  // group bits show the mask: rw-

  const e2e::Result r = replace(target_, NEW);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(e2e::read_file(target_), NEW);
  EXPECT_EQ(attribute(target_, "system.posix_acl_access"), acl) << "user:2005:rw- and group::r-- kept";
  EXPECT_EQ(attribute(target_, "user.note"), "checked");
  EXPECT_EQ(stat_of(target_).st_mode & 07777, mode);
  EXPECT_EQ(others_in(folder(), {"DATA.$O$"}), std::set<std::string>{});
}

TEST_F(Replace, AFileWithoutAnAclGetsNoneFromItsFoldersDefault) {
  const std::string acl = acl_bytes();
  if (::setxattr(folder().c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0) != 0)
    GTEST_SKIP() << "the scratch folder's file system takes no ACL: " << std::strerror(errno);
  fs::permissions(target_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                               fs::perms::others_read);

  const e2e::Result r = replace(target_, NEW);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(e2e::read_file(target_), NEW);
  EXPECT_EQ(attribute(target_, "system.posix_acl_access"), std::nullopt) << "user 2005 got no entry";
  EXPECT_EQ(stat_of(target_).st_mode & 07777, 0644u);
  EXPECT_EQ(others_in(folder(), {"DATA.$O$"}), std::set<std::string>{});
}

TEST_F(Replace, EveryNameOfALinkedFileSeesTheNewBytes) {
  fs::create_hard_link(target_, folder() / "other.out");
  const e2e::Result r = replace(target_, NEW);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(e2e::read_file(target_), NEW);
  EXPECT_EQ(e2e::read_file(folder() / "other.out"), NEW);
  EXPECT_EQ(fs::hard_link_count(target_), 2u);
  EXPECT_EQ(others_in(folder(), {"DATA.$O$", "other.out"}), std::set<std::string>{});
}

TEST_F(Replace, ThroughADanglingLinkCreatesItsTargetAndKeepsTheLink) {
  fs::create_symlink("answers.out", folder() / "link.out");
  const e2e::Result r = replace(folder() / "link.out", NEW);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(fs::is_symlink(folder() / "link.out"));
  EXPECT_EQ(fs::read_symlink(folder() / "link.out"), "answers.out");
  EXPECT_EQ(e2e::read_file(folder() / "answers.out"), NEW);
  EXPECT_EQ(others_in(folder(), {"DATA.$O$", "link.out", "answers.out"}), std::set<std::string>{});
}

TEST_F(Replace, ALoopOfLinksIsRefusedAndNothingIsTouched) {
  fs::create_symlink("b.out", folder() / "a.out");
  fs::create_symlink("a.out", folder() / "b.out");
  const e2e::Result r = replace(folder() / "a.out", NEW);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(fs::read_symlink(folder() / "a.out"), "b.out");
  EXPECT_EQ(fs::read_symlink(folder() / "b.out"), "a.out");
  EXPECT_EQ(e2e::read_file(target_), OLD);
  EXPECT_EQ(others_in(folder(), {"DATA.$O$", "a.out", "b.out"}), std::set<std::string>{});
}

TEST_F(Replace, ANameAtTheFileSystemsLimitIsWritten) {
  // 255 bytes: any temporary name longer than the target's would pass the limit.
  const fs::path long_name = folder() / (std::string(251, 'n') + ".mnl");
  e2e::Result r = replace(long_name, NEW);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(e2e::read_file(long_name), NEW);
  r = replace(long_name, OLD);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(e2e::read_file(long_name), OLD);
  EXPECT_EQ(others_in(folder(), {"DATA.$O$", long_name.filename().string()}), std::set<std::string>{});
}

TEST_F(Replace, AFifoInTheFilesPlaceIsRefusedAtOnce) {
  ASSERT_EQ(::mkfifo((folder() / "fifo").c_str(), 0666), 0);
  scratch_.write("source", NEW);
  // Opening it would wait for a reader for ever: a run still going after 20 s has hung.
  e2e::Started run(tool_, {"replace", (folder() / "fifo").string(), (scratch_.root() / "source").string()},
                   scratch_.root());
  EXPECT_EQ(run.wait(20).status, 1);
  EXPECT_TRUE(fs::is_fifo(folder() / "fifo"));
  EXPECT_EQ(others_in(folder(), {"DATA.$O$", "fifo"}), std::set<std::string>{});
}

TEST_F(Replace, OnAFullDiskTheNewBytesThatFitAreWrittenInPlace) {
  if (::unshare(CLONE_NEWNS) != 0) GTEST_SKIP() << "no mount namespace to be had: " << std::strerror(errno);
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount("tmpfs", folder().c_str(), "tmpfs", 0, "size=64k,mode=0777") != 0)
    GTEST_SKIP() << "no tmpfs may be mounted here: " << std::strerror(errno);
  mounted_ = true;
  const std::string old_bytes(8192, 'o');
  e2e::write_file(target_, old_bytes);
  {
    // Every block of the disk taken.
    std::ofstream filler(folder() / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    for (int k = 0; k < 64 && filler.write(block.data(), block.size()); ++k) filler.flush();
  }
  const std::string same_size(8192, 's');
  e2e::Result r = replace(target_, same_size);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(e2e::read_file(target_), same_size);

  // More than the old bytes' room: not written, the earlier bytes whole.
  r = replace(target_, std::string(20000, 'l'));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(e2e::read_file(target_), same_size);
  EXPECT_EQ(others_in(folder(), {"DATA.$O$", "filler"}), std::set<std::string>{});
}

TEST_F(Replace, TwoWritersInPlaceNeverMix) {
  // The folder closed to the user, the file open to them: both write in place.
  const passwd* nobody = ::getpwnam("nobody");
  if (::geteuid() == 0 && nobody == nullptr) GTEST_SKIP() << "no user nobody to write as";
  fs::permissions(target_, fs::perms::all);
  close(folder());
  const std::string large(2'000'000, 'A');
  const std::string small(1000, 'B');
  scratch_.write("large", large);
  scratch_.write("small", small);
  auto words = [&](const char* source) {
    std::vector<std::string> w = {"replace", target_.string(), (scratch_.root() / source).string()};
    if (::geteuid() != 0) return std::pair<fs::path, std::vector<std::string>>(tool_, w);
    w.insert(w.begin(), {"--reuid=" + std::to_string(nobody->pw_uid), "--regid=" + std::to_string(nobody->pw_gid),
                         "--clear-groups", tool_.string()});
    return std::pair<fs::path, std::vector<std::string>>("setpriv", w);
  };
  const auto [large_exe, large_args] = words("large");
  const auto [small_exe, small_args] = words("small");
  // Without a lock a few rounds in a hundred mixed: a small write and its truncation landing
  // inside a large one.
  for (int round = 0; round < 40; ++round) {
    e2e::Started first(large_exe, large_args, scratch_.root());
    e2e::Started second(small_exe, small_args, scratch_.root());
    e2e::Started third(small_exe, small_args, scratch_.root());
    EXPECT_EQ(first.wait(60).status, 0);
    EXPECT_EQ(second.wait(60).status, 0);
    EXPECT_EQ(third.wait(60).status, 0);
    const std::string now = e2e::read_file(target_);
    ASSERT_TRUE(now == large || now == small) << "round " << round << ": " << now.size() << " bytes, mixed";
  }
  EXPECT_EQ(others_in(folder(), {"DATA.$O$"}), std::set<std::string>{});
}

// Faults injected into the system calls of the write path: whatever the status says stands
// on disk, and the file's rights never widen.
struct InjectedCase {
  const char* name;
  const char* inject;     // strace's -e inject= expression
  bool folder_closed;     // the user may not make a file beside it: written in place
  int status;             // the tool's
  bool before_start;      // the call is one a loader of shared libraries makes too
};

void PrintTo(const InjectedCase& c, std::ostream* os) { *os << c.name; }

const InjectedCase INJECTED[] = {
    {"ModeNotSet", "fchmod:error=EPERM", false, 0, false},
    {"NoStatus", "%%stat:error=EIO", false, 1, true},
    {"CloseFailsAfterWritingInPlace", "close:error=EIO", true, 0, true},
};

class ReplaceInjected : public Replace, public testing::WithParamInterface<InjectedCase> {};

TEST_P(ReplaceInjected, StatusSaysWhatIsOnDiskAndRightsNeverWiden) {
  const InjectedCase& c = GetParam();
  if (c.before_start && e2e::read_file(tool_).find("/ld-linux") != std::string::npos)
    GTEST_SKIP() << "a dynamically linked tool (a sanitizer build) needs these calls to be loaded";
  fs::permissions(target_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                               fs::perms::group_write);
  if (c.folder_closed) {
    fs::permissions(target_, fs::perms::all);
    close(folder());
  }
  const mode_t mode = stat_of(target_).st_mode & 07777;
  scratch_.write("source", NEW);
  std::vector<std::string> options = {"-f", "-qq", "-e", "inject=" + std::string(c.inject)};
  // As a user the folder's rights bind: strace starts the tool as nobody.
  if (c.folder_closed && ::geteuid() == 0) options.insert(options.end(), {"-u", "nobody"});
  const std::vector<std::string> args = {"replace", target_.string(), (scratch_.root() / "source").string()};
  const e2e::Result r = e2e::run_traced(tool_, args, scratch_.root(), options);

  EXPECT_EQ(r.status, c.status) << r.errors;
  EXPECT_EQ(e2e::read_file(target_), r.status == 0 ? NEW : OLD);
  EXPECT_EQ(stat_of(target_).st_mode & 07777, mode);
  EXPECT_EQ(others_in(folder(), {"DATA.$O$"}), std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Faults, ReplaceInjected, testing::ValuesIn(INJECTED),
                         [](const auto& info) { return std::string(info.param.name); });

// A limit, a signal or a kill while the file is written in place, and what the next run
// finds. A second name makes the replace write in place; the old bytes are longer than the
// new, so that a write cut short shows the old tail.
class InPlaceInterrupted : public Replace {
 protected:
  void SetUp() override {
    Replace::SetUp();
    if (IsSkipped()) return;
    e2e::write_file(target_, long_old_);
    fs::create_hard_link(target_, folder() / "other.out");
    scratch_.write("source", NEW);
  }
  std::vector<std::string> replace_args() const {
    return {"replace", target_.string(), (scratch_.root() / "source").string()};
  }
  e2e::Result traced(const std::string& inject) {
    return e2e::run_traced(tool_, replace_args(), scratch_.root(), {"-f", "-qq", "-e", "inject=" + inject});
  }
  std::set<std::string> beside() const { return others_in(folder(), {"DATA.$O$", "other.out"}); }

  const std::string long_old_ = std::string(100000, 'o') + "\r\n";
};

TEST_F(InPlaceInterrupted, AFileSizeLimitFailsTheWriteAndPutsTheOldBytesBack) {
  // SIGXFSZ at its default, as a shell's ulimit -f leaves it: the write past the limit must
  // fail and be undone, not end the program with the new bytes half written.
  scratch_.write("source", std::string(150000, 'n'));
  const e2e::Result r = e2e::run("prlimit", {"--fsize=50000", tool_.string(), "replace", target_.string(),
                                             (scratch_.root() / "source").string()}, scratch_.root());
  EXPECT_EQ(r.status, 2) << "not written, the earlier file back";
  EXPECT_EQ(e2e::read_file(target_), long_old_);
  EXPECT_EQ(beside(), std::set<std::string>{});
}

TEST_F(InPlaceInterrupted, AFileSizeLimitOnTheRenamePathLeavesNoTemporaryFile) {
  fs::remove(folder() / "other.out");
  scratch_.write("source", std::string(150000, 'n'));
  const e2e::Result r = e2e::run("prlimit", {"--fsize=50000", tool_.string(), "replace", target_.string(),
                                             (scratch_.root() / "source").string()}, scratch_.root());
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(e2e::read_file(target_), long_old_);
  EXPECT_EQ(others_in(folder(), {"DATA.$O$"}), std::set<std::string>{});
}

class SignalInPlace : public InPlaceInterrupted, public testing::WithParamInterface<const char*> {};

TEST_P(SignalInPlace, IsHeldUntilTheFileIsWhole) {
  if (e2e::read_file(tool_).find("/ld-linux") != std::string::npos)
    GTEST_SKIP() << "a dynamically linked tool's loader writes too";
  // The signal comes with every write, the first of them over the file's old bytes.
  const e2e::Result r = traced(std::string("pwrite64:signal=") + GetParam());
  EXPECT_EQ(r.status, -1) << "ended by the signal, once done: " << r.errors;
  EXPECT_EQ(e2e::read_file(target_), NEW);
  EXPECT_EQ(e2e::read_file(folder() / "other.out"), NEW);
  EXPECT_EQ(beside(), std::set<std::string>{}) << "no recovery copy left";
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalInPlace, testing::Values("SIGTERM", "SIGINT", "SIGHUP"),
                         [](const auto& info) { return std::string(info.param); });

// Killed after the new bytes went over the old ones' start, before the length was set: the
// file is torn, and its recovery copy beside it.
TEST_F(InPlaceInterrupted, AKilledWriteIsPutBackByTheNextRead) {
  const e2e::Result killed = traced("ftruncate:signal=SIGKILL");
  ASSERT_EQ(killed.status, -1);
  ASSERT_EQ(e2e::read_file(target_).substr(0, NEW.size()), NEW) << "torn: the new bytes over the old";
  ASSERT_EQ(beside().size(), 1u) << "the recovery copy";

  const e2e::Result reread = e2e::run(tool_, {"read", target_.string()}, scratch_.root());
  EXPECT_EQ(reread.status, 0);
  EXPECT_EQ(reread.output, long_old_);
  EXPECT_EQ(e2e::read_file(target_), long_old_);
  EXPECT_EQ(beside(), std::set<std::string>{});
}

TEST_F(InPlaceInterrupted, AKilledWriteIsPutBackByTheNextReplaceBeforeItWrites) {
  ASSERT_EQ(traced("ftruncate:signal=SIGKILL").status, -1);
  ASSERT_EQ(beside().size(), 1u);
  // The next replace fails (a full disk): what stands is the earlier file, whole.
  scratch_.write("source", std::string(150000, 'n'));
  const e2e::Result r = e2e::run("prlimit", {"--fsize=110000", tool_.string(), "replace", target_.string(),
                                             (scratch_.root() / "source").string()}, scratch_.root());
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(e2e::read_file(target_), long_old_);
  EXPECT_EQ(beside(), std::set<std::string>{});
}

TEST_F(InPlaceInterrupted, ACopyPlantedByAnotherUserIsNotUsed) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's file needs root to set up";
  fs::permissions(folder(), fs::perms::all | fs::perms::sticky_bit);
  struct stat st = stat_of(target_);
  const std::string planted = ".DATA.$O$." + std::to_string(st.st_ino) + ".recover";
  e2e::write_file(folder() / planted, "'(6 6 6 )\r\n");
  ASSERT_EQ(::chown((folder() / planted).c_str(), 3001, 3001), 0);

  const e2e::Result read = e2e::run(tool_, {"read", target_.string()}, scratch_.root());
  EXPECT_EQ(read.output, long_old_);
  EXPECT_EQ(e2e::run(tool_, replace_args(), scratch_.root()).status, 0);
  EXPECT_EQ(e2e::read_file(target_), NEW);
  EXPECT_EQ(beside(), std::set<std::string>{planted}) << "another user's file is not ours to remove";
}

// A reader waits while a writer holds the file in place, and reads it whole afterwards.
TEST_F(Replace, AReaderWaitsForAWriterInPlace) {
  const int fd = ::open(target_.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  ASSERT_EQ(::pwrite(fd, NEW.data(), 4, 0), 4);  // half way
  e2e::Started reader(tool_, {"read", target_.string()}, scratch_.root());
  ::usleep(500000);
  EXPECT_FALSE(reader.ended()) << "read while the writer was half way";
  ASSERT_EQ(::pwrite(fd, NEW.data(), NEW.size(), 0), static_cast<ssize_t>(NEW.size()));
  ::flock(fd, LOCK_UN);
  ::close(fd);
  const e2e::Result r = reader.wait(20);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, NEW);
}

// Links planted in a shared sticky folder (world-writable, as /tmp) are followed only as the
// kernel's protection of such folders would: the link belongs to the folder's owner or to
// the user who follows it. The tests' user (root) replaces through each link.
struct SharedLinkCase {
  const char* name;
  unsigned folder_owner;
  unsigned link_owner;  // 0: the user
  bool target_exists;
  bool followed;
  bool to_folder = false;  // the link leads to the target's folder, named on the way to it
};

void PrintTo(const SharedLinkCase& c, std::ostream* os) { *os << c.name; }

const SharedLinkCase SHARED_LINKS[] = {
    {"AnotherUsersLinkToAFile", 0, 3001, true, false},
    {"AnotherUsersDanglingLink", 0, 3001, false, false},
    {"AnotherUsersLinkInAThirdUsersFolder", 3000, 3001, true, false},
    {"TheUsersOwnLink", 3000, 0, true, true},
    {"TheFolderOwnersLink", 3000, 3000, true, true},
    {"TheFolderOwnersDanglingLink", 3000, 3000, false, true},
    {"AnotherUsersLinkToAFolder", 0, 3001, true, false, true},
    {"TheUsersOwnLinkToAFolder", 3000, 0, true, true, true},
};

class SharedFolderLink : public Replace, public testing::WithParamInterface<SharedLinkCase> {};

TEST_P(SharedFolderLink, IsFollowedOnlyAsTheKernelWould) {
  const SharedLinkCase& c = GetParam();
  if (::geteuid() != 0) GTEST_SKIP() << "other users' links need root to set up";
  // The target in a folder only root may enter.
  const fs::path hidden = scratch_.root() / "private";
  fs::create_directory(hidden);
  fs::permissions(hidden, fs::perms::owner_all);
  const fs::path victim = hidden / "victim";
  if (c.target_exists) e2e::write_file(victim, OLD);
  const fs::path shared = scratch_.root() / "shared";
  fs::create_directory(shared);
  ASSERT_EQ(::chown(shared.c_str(), c.folder_owner, c.folder_owner), 0);
  fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
  const fs::path link = shared / (c.to_folder ? "jobs" : "APP.mnl");
  fs::create_symlink(c.to_folder ? hidden : victim, link);
  ASSERT_EQ(::lchown(link.c_str(), c.link_owner, c.link_owner), 0);
  const fs::path path = c.to_folder ? link / "victim" : link;

  const e2e::Result r = replace(path, NEW);
  EXPECT_EQ(r.status, c.followed ? 0 : 1);
  EXPECT_TRUE(fs::is_symlink(link));
  if (c.followed) EXPECT_EQ(e2e::read_file(victim), NEW);
  else if (c.target_exists) EXPECT_EQ(e2e::read_file(victim), OLD);
  else EXPECT_FALSE(fs::exists(victim)) << "no file made in a folder the link's owner may not enter";
  EXPECT_EQ(e2e::run(tool_, {"read", path.string()}, scratch_.root()).status, c.followed ? 0 : 1);
  EXPECT_EQ(others_in(shared, {link.filename().string()}), std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, SharedFolderLink, testing::ValuesIn(SHARED_LINKS),
                         [](const auto& info) { return std::string(info.param.name); });

// Names planted in advance where the temporary file would go: the tool runs as process 1 of
// a new process-id namespace, so that its id is known, and its first hundred names of the
// old pattern are taken. The replace still goes by rename and touches none of them.
TEST_F(Replace, PlantedTemporaryNamesAreNotInTheWay) {
  if (e2e::run_tool({"unshare", "--pid", "--fork", "true"}).status != 0)
    GTEST_SKIP() << "no process-id namespace to be had";
  std::set<std::string> planted;
  for (const std::string name : {"DATA.$O$", "fresh.out"})
    for (int n = 0; n < 100; ++n) {
      const std::string entry = "." + name + ".1-" + std::to_string(n) + ".tmp";
      e2e::write_file(folder() / entry, "planted");
      planted.insert(entry);
    }
  const ino_t before = stat_of(target_).st_ino;
  scratch_.write("source", NEW);
  for (const fs::path& target : {target_, folder() / "fresh.out"}) {
    const e2e::Result r = e2e::run("unshare", {"--pid", "--fork", tool_.string(), "replace", target.string(),
                                               (scratch_.root() / "source").string()}, scratch_.root());
    EXPECT_EQ(r.status, 0) << target;
    EXPECT_EQ(e2e::read_file(target), NEW);
  }
  EXPECT_NE(stat_of(target_).st_ino, before) << "replaced by rename, not written in place";
  for (const std::string& entry : planted) EXPECT_EQ(e2e::read_file(folder() / entry), "planted");
  EXPECT_EQ(others_in(folder(), {"DATA.$O$", "fresh.out"}), planted);
}

// A lease on the file, as a file server or an NFS delegation holds one: the replace and the
// read wait for it to be given up, as a plain open would.
TEST_F(Replace, ALeaseIsWaitedFor) {
  for (const char* type : {"r", "w"}) {
    e2e::write_file(target_, OLD);
    fs::create_hard_link(target_, folder() / "other.out");  // held in place: the open itself must wait
    scratch_.write("source", NEW);
    e2e::Result r = e2e::run(tool_, {"run", "--hold", target_.string(), "--lease", type, "--", tool_.string(),
                                     "replace", target_.string(), (scratch_.root() / "source").string()},
                             scratch_.root());
    EXPECT_EQ(r.status, 0) << "lease " << type << ": " << r.output;
    EXPECT_EQ(e2e::read_file(target_), NEW);
    fs::remove(folder() / "other.out");
    r = e2e::run(tool_, {"run", "--hold", target_.string(), "--lease", "w", "--", tool_.string(), "read",
                         target_.string()}, scratch_.root());
    EXPECT_EQ(r.output, NEW + "0\n") << "the bytes, then the status the holder reports";
  }
}

// A folder whose entries can be added but never removed nor renamed (chattr +a).
TEST_F(Replace, AnAppendOnlyFolderIsLeftWithNothingMore) {
  const int dir = ::open(folder().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dir, 0);
  int flags = 0;
  if (::ioctl(dir, FS_IOC_GETFLAGS, &flags) != 0) GTEST_SKIP() << "no file attributes here";
  const int append_only = flags | FS_APPEND_FL;
  if (::ioctl(dir, FS_IOC_SETFLAGS, &append_only) != 0) GTEST_SKIP() << "chattr +a not allowed: " << std::strerror(errno);
  const std::unique_ptr<int, void (*)(int*)> restore(new int(dir), [](int* fd) {
    int plain = 0;
    ::ioctl(*fd, FS_IOC_GETFLAGS, &plain);
    plain &= ~FS_APPEND_FL;
    ::ioctl(*fd, FS_IOC_SETFLAGS, &plain);
    ::close(*fd);
    delete fd;
  });
  EXPECT_EQ(replace(target_, NEW).status, 0);
  EXPECT_EQ(e2e::read_file(target_), NEW);
  EXPECT_EQ(replace(folder() / "fresh.out", NEW).status, 0);
  EXPECT_EQ(e2e::read_file(folder() / "fresh.out"), NEW);
  EXPECT_EQ(others_in(folder(), {"DATA.$O$", "fresh.out"}), std::set<std::string>{});
}

// Set-user-ID and set-group-ID bits of a file saved by its owner, who is not root: the
// kernel clears them on a write, so they are given after it.
class SetIdBits : public Replace, public testing::WithParamInterface<bool> {};

TEST_P(SetIdBits, StayWhenTheOwnerSaves) {
  if (::geteuid() != 0) GTEST_SKIP() << "a second user needs root to set up";
  ASSERT_EQ(::chown(folder().c_str(), 3000, 3000), 0);
  ASSERT_EQ(::chown(target_.c_str(), 3000, 3000), 0);
  ASSERT_EQ(::chmod(target_.c_str(), 06755), 0);
  if (GetParam()) fs::create_hard_link(target_, folder() / "other.out");

  const e2e::Result r = replace_as(3000, 3000, target_, NEW);
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(e2e::read_file(target_), NEW);
  EXPECT_EQ(stat_of(target_).st_mode & 07777, 06755u);
}

INSTANTIATE_TEST_SUITE_P(Paths, SetIdBits, testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "InPlace" : "ByRename"); });

}  // namespace
