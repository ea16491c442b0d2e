// The OS layer's replace on its own, through the platform tool, in every situation of the
// shared table: what a program saving a settings file through this layer relies on, such as
// writing in place where the folder takes no new file, and the old bytes back after a failure.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "e2e.h"
#include "replace_cases.h"

namespace {

namespace fs = std::filesystem;

const std::string OLD = "ID|Data field|Label|Show\r\nLEN|Curve length|Lc|On\r\n";

class PlatformReplaces : public testing::TestWithParam<e2e::ReplaceCase> {};

TEST_P(PlatformReplaces, NewBytesOrTheOldOnesWhole) {
  const e2e::ReplaceCase& c = GetParam();
  if (const auto why = e2e::cannot_run(c)) GTEST_SKIP() << *why;
  e2e::Scratch scratch;
  const fs::path tool = scratch.install();
  const fs::path target = scratch.bin() / "Settings" / "CvDisp.cfg";
  scratch.write("bin/Settings/CvDisp.cfg", OLD);
  // More than the full disk's 1024 bytes.
  std::string updated = OLD;
  for (int k = 0; k < 60; ++k) {
    const std::string n = std::to_string(k);
    updated.append("F").append(n).append("|Field ").append(n).append("|x|Off\r\n");
  }
  scratch.write("new.cfg", updated);
  ASSERT_GT(updated.size(), 1024u);

  const std::vector<std::string> args = {"replace", e2e::seen_path(target), e2e::seen_path(scratch.root() / "new.cfg")};
  const e2e::Result r = e2e::run_replace_case(c, tool, args, scratch.bin(), target, 1024);

  // The tool's status: 0 replaced, 1 not created (nothing written), 2 not written (put back).
  EXPECT_EQ(r.status, e2e::replaced(c) ? 0 : c.written_in_place_failed ? 2 : 1);
  EXPECT_EQ(e2e::read_file(target), e2e::replaced(c) ? updated : OLD);
  EXPECT_EQ(fs::status(target).permissions(), e2e::permissions_of(c));
  EXPECT_EQ(e2e::names_in(target.parent_path()), std::set<std::string>{"CvDisp.cfg"}) << "no temporary file is left";
}

INSTANTIATE_TEST_SUITE_P(Cases, PlatformReplaces, testing::ValuesIn(e2e::REPLACE_CASES),
                         [](const auto& info) { return e2e::case_name(info.param); });

}  // namespace
