// A replaced file stays what it was, through the platform tool on Linux: owner and group (as
// root and as a member of the file's group), ACL and extended attributes, its other names, a
// symbolic link; a full disk, a long name, a FIFO in its place, two writers at once and injected faults
// neither hang, mix nor misreport. Bytes are compared in every case.

#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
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

}  // namespace
