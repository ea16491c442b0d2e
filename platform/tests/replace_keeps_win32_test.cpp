// A replaced file stays what it was on Windows, as wine shows it: the attributes and the
// creation time that ReplaceFileW keeps, and every name of a file with several, also while
// another process holds it open; and how long a writer in place waits for another's lock.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "e2e.h"
#include "replace_cases.h"

namespace {

namespace fs = std::filesystem;

const std::string OLD = "'(7 7 )\r\n";
const std::string NEW = "'(0 -1 4 12 )\r\n";

class ReplaceOnWindows : public testing::Test {
 protected:
  void SetUp() override {
    if (e2e::native()) GTEST_SKIP() << "what ReplaceFileW keeps is Windows's";
    tool_ = scratch_.install();
    target_ = scratch_.root() / "out" / "DATA.$O$";
    scratch_.write("out/DATA.$O$", OLD);
    scratch_.write("source", NEW);
  }

  e2e::Result tool(const std::string& command, const fs::path& file) {
    return e2e::run(tool_, {command, e2e::seen_path(file)}, scratch_.root());
  }
  e2e::Result replace(const fs::path& target) {
    return e2e::run(tool_, {"replace", e2e::seen_path(target), e2e::seen_path(scratch_.root() / "source")},
                    scratch_.root());
  }

  e2e::Scratch scratch_;
  fs::path tool_;
  fs::path target_;
};

// One field of the tool's description: "attributes 22 created 1262... links 1".
std::string field(const std::string& description, const std::string& name) {
  const std::size_t at = description.find(name + " ");
  if (at == std::string::npos) return "";
  const std::size_t start = at + name.size() + 1;
  return description.substr(start, description.find_first_of(" \n", start) - start);
}

// 2001-02-03 04:05:06 UTC, which the tool's mark sets, in 100-ns ticks from 1601.
const std::string LONG_AGO = "126256467060000000";

TEST_F(ReplaceOnWindows, KeepsAttributes) {
  ASSERT_EQ(tool("mark", target_).status, 0);
  const std::string before = tool("describe", target_).output;
  ASSERT_NE(field(before, "attributes"), "80") << "the mark gave the file attributes of its own: " << before;

  EXPECT_EQ(replace(target_).status, 0);
  EXPECT_EQ(e2e::read_file(target_), NEW);
  EXPECT_EQ(field(tool("describe", target_).output, "attributes"), field(before, "attributes"));
  EXPECT_EQ(e2e::names_in(target_.parent_path()), std::set<std::string>{"DATA.$O$"});
}

TEST_F(ReplaceOnWindows, KeepsTheCreationTime) {
  ASSERT_EQ(tool("mark", target_).status, 0);
  const std::string before = tool("describe", target_).output;
  if (field(before, "created") != LONG_AGO)
    GTEST_SKIP() << "this system keeps no creation time that can be set (wine shows the Linux birth time): "
                 << before;
  EXPECT_EQ(replace(target_).status, 0);
  EXPECT_EQ(e2e::read_file(target_), NEW);
  EXPECT_EQ(field(tool("describe", target_).output, "created"), LONG_AGO);
}

TEST_F(ReplaceOnWindows, EveryNameOfALinkedFileSeesTheNewBytes) {
  fs::create_hard_link(target_, target_.parent_path() / "other.out");
  EXPECT_EQ(replace(target_).status, 0);
  EXPECT_EQ(e2e::read_file(target_), NEW);
  EXPECT_EQ(e2e::read_file(target_.parent_path() / "other.out"), NEW);
  EXPECT_EQ(fs::hard_link_count(target_), 2u);
  EXPECT_EQ(e2e::names_in(target_.parent_path()), (std::set<std::string>{"DATA.$O$", "other.out"}));
}

// A file of two names held open by another process: however that process shares it, either
// both names see the new bytes or the replace fails and both keep the old ones; never is one
// name replaced alone (status 0 with the other name still old).
struct HeldLinkCase {
  const char* name;
  const char* sharing;  // what the holder lets others do: read, write, delete
  int status;           // the tool's: 0 replaced, 1 not created
};

void PrintTo(const HeldLinkCase& c, std::ostream* os) { *os << c.name; }

const HeldLinkCase HELD_LINKS[] = {
    {"SharingEverything", "rwd", 0},
    // Neither written in place nor renamed: the holder lets no one write.
    {"SharingReadAndDelete", "rd", 1},
    {"SharingRead", "r", 1},
};

class HeldLinkedFile : public ReplaceOnWindows, public testing::WithParamInterface<HeldLinkCase> {};

TEST_P(HeldLinkedFile, EveryNameSeesTheSameBytes) {
  const HeldLinkCase& c = GetParam();
  const fs::path other = target_.parent_path() / "other.out";
  fs::create_hard_link(target_, other);
  const e2e::Result r = e2e::run(tool_,
                                 {"run", "--hold", e2e::seen_path(target_), "--share", c.sharing, "--",
                                  e2e::seen_path(tool_), "replace", e2e::seen_path(target_),
                                  e2e::seen_path(scratch_.root() / "source")},
                                 scratch_.root());
  const std::string expected = c.status == 0 ? NEW : OLD;
  EXPECT_EQ(r.status, c.status) << r.output;
  EXPECT_EQ(e2e::read_file(target_), expected);
  EXPECT_EQ(e2e::read_file(other), expected);
  EXPECT_EQ(fs::hard_link_count(target_), 2u);
  EXPECT_EQ(e2e::names_in(target_.parent_path()), (std::set<std::string>{"DATA.$O$", "other.out"}));
}

INSTANTIATE_TEST_SUITE_P(Sharing, HeldLinkedFile, testing::ValuesIn(HELD_LINKS),
                         [](const auto& info) { return std::string(info.param.name); });

// A file written in place (it has two names) whose writers' lock another process holds and
// never lets go: the replace gives up after half a minute (not created), as on Linux, instead
// of waiting for ever. The holder ends only once the replace it started has ended.
TEST_F(ReplaceOnWindows, GivesUpOnAWritersLockThatIsNeverReleased) {
  const fs::path other = target_.parent_path() / "other.out";
  fs::create_hard_link(target_, other);
  e2e::Started holder(tool_,
                      {"run", "--hold", e2e::seen_path(target_), "--share", "rwd", "--lock", "writers", "--",
                       e2e::seen_path(tool_), "replace", e2e::seen_path(target_),
                       e2e::seen_path(scratch_.root() / "source")},
                      scratch_.root());
  // Far past the bound: a replace that waits for ever is killed with its holder (status -1).
  const e2e::Result r = holder.wait(150);
  EXPECT_EQ(r.status, 1) << "-1: still waiting for the lock after 150 s";
  EXPECT_EQ(e2e::read_file(target_), OLD);
  EXPECT_EQ(e2e::read_file(other), OLD);
  EXPECT_EQ(e2e::names_in(target_.parent_path()), (std::set<std::string>{"DATA.$O$", "other.out"}));
}

}  // namespace
