// Writing a file in place: the old bytes are kept first and put back when the write fails.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "replace_steps.h"

namespace {

using platform::WriteResult;

// A file on a disk with room for `room` bytes: a write past it stops there and fails, as a
// full disk or a file-size limit makes it.
struct DiskFile {
  std::string content;
  std::size_t room = 1 << 20;
  bool readable = true;
  int sync_failures = 0;
  int writes = 0;

  platform::ReadResult read_all(platform::FileBytes& bytes) const {
    if (!readable) return platform::ReadResult::not_read;
    bytes.data = static_cast<char*>(std::malloc(content.size() + 1));
    std::memcpy(bytes.data, content.data(), content.size());
    bytes.size = content.size();
    return platform::ReadResult::ok;
  }
  bool write_at_start(std::string_view data) {
    ++writes;
    const std::size_t n = std::min(data.size(), room);
    if (content.size() < n) content.resize(n);
    content.replace(0, n, data.substr(0, n));
    return n == data.size();
  }
  bool set_length(std::size_t size) {
    if (size > room) return false;
    content.resize(size);
    return true;
  }
  bool sync() { return sync_failures-- <= 0; }
};

struct InPlaceCase {
  const char* what;
  std::string old_bytes;
  std::string new_bytes;
  std::size_t room;
  int sync_failures;
  WriteResult result;
  bool new_bytes_stand;  // otherwise the old ones stand, byte for byte
};

const std::string LONG_NEW = std::string(3000, 'n') + "\r\n";

const InPlaceCase CASES[] = {
    {"Longer", "'(7 7 )\r\n", "'(0 -1 4 )\r\n", 1 << 20, 0, WriteResult::ok, true},
    {"Shorter", std::string(500, 'o'), "'(1 )\r\n", 1 << 20, 0, WriteResult::ok, true},
    {"Empty", "'(7 7 )\r\n", "", 1 << 20, 0, WriteResult::ok, true},
    {"FullDiskPastTheOldLength", "'(7 7 )\r\n", LONG_NEW, 1024, 0, WriteResult::not_written, false},
    {"FullDiskRightAtTheOldLength", std::string(1024, 'o'), LONG_NEW, 1024, 0, WriteResult::not_written, false},
    {"SyncFails", std::string(100, 'o'), "new", 1 << 20, 1, WriteResult::not_written, false},
};

void PrintTo(const InPlaceCase& c, std::ostream* os) { *os << c.what; }

class InPlace : public testing::TestWithParam<InPlaceCase> {};

TEST_P(InPlace, NewBytesOrTheOldOnesWhole) {
  const InPlaceCase& c = GetParam();
  DiskFile file{c.old_bytes, c.room};
  file.sync_failures = c.sync_failures;
  EXPECT_EQ(platform::write_in_place(file, c.new_bytes), c.result);
  EXPECT_EQ(file.content, c.new_bytes_stand ? c.new_bytes : c.old_bytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, InPlace, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<InPlaceCase>& info) { return std::string(info.param.what); });

TEST(InPlaceUnreadable, IsNotStartedWithoutTheOldBytesInHand) {
  DiskFile file{"old", 1 << 20, false};
  EXPECT_EQ(platform::write_in_place(file, "new"), WriteResult::not_created);
  EXPECT_EQ(file.content, "old");
  EXPECT_EQ(file.writes, 0);
}

}  // namespace
