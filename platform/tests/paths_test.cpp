// Path styles and the temporary file's name, both forms on any host.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/os.h"
#include "replace_steps.h"

namespace {

using platform::PathStyle;

// Table-driven checks of pure path rules: which paths are absolute, where a path splits into
// folder and name, and how a temporary file's name is made and read back. Styles are passed in
// rather than taken from the host, so Windows rules are tested on Linux too. temp_name and
// temp_owner are tested as a pair: the owner read from a made name must be the process id that
// went in, and only when asked about the same target.
struct AbsoluteCase {
  PathStyle style;
  const char* path;
  bool absolute;
};

// On Windows a root alone or a drive alone is not enough: "/opt/road/mnlwriter" still depends on
// the current drive. For posix a leading slash decides, so drive and server forms are relative
// there.
TEST(PathStyle, AbsoluteOnlyWhereTheWorkingFolderCannotMatter) {
  const AbsoluteCase cases[] = {
      {PathStyle::windows, "D:\\Tools\\Road\\mnlwriter.exe", true},
      {PathStyle::windows, "D:/Tools/mnlwriter.exe", true},
      {PathStyle::windows, "\\\\server\\share\\mnlwriter.exe", true},
      {PathStyle::windows, "\\\\?\\D:\\long\\mnlwriter.exe", true},
      {PathStyle::windows, "..\\..\\Tools\\Road\\mnlwriter.exe", false},
      {PathStyle::windows, "Tools\\mnlwriter.exe", false},
      {PathStyle::windows, "\\Tools\\mnlwriter.exe", false},  // the current drive's root
      {PathStyle::windows, "D:Tools\\mnlwriter.exe", false},  // the drive's current folder
      {PathStyle::windows, "/opt/road/mnlwriter", false},
      {PathStyle::windows, "", false},
      {PathStyle::posix, "/opt/road/mnlwriter", true},
      {PathStyle::posix, "../bin/mnlwriter", false},
      {PathStyle::posix, "D:\\Tools\\mnlwriter.exe", false},
      {PathStyle::posix, "\\\\server\\share", false},
      {PathStyle::posix, "", false},
  };
  // EXPECT lets the later rows run after a failure; the printed path tells which row failed.
  for (const auto& c : cases) EXPECT_EQ(platform::is_absolute(c.path, c.style), c.absolute) << c.path;
}

TEST(PathStyle, SeparatorAndTheHostsStyle) {
  EXPECT_EQ(platform::preferred_separator(PathStyle::windows), '\\');
  EXPECT_EQ(platform::preferred_separator(PathStyle::posix), '/');
  // These tests run on Linux; the Windows build answers the other style.
  EXPECT_EQ(platform::native_path_style(), PathStyle::posix);
}

// In each row folder and name joined give the path back unchanged, so callers can append a name to
// the folder without adding a separator.
struct SplitCase {
  PathStyle style;
  const char* path;
  const char* folder;
  const char* name;
};

// Windows splits at the last separator of either kind, even in a mixed path; with no separator the
// folder is empty.
TEST(SplitPath, FolderKeepsItsLastSeparator) {
  const SplitCase cases[] = {
      {PathStyle::posix, "/opt/road/DATA.$O$", "/opt/road/", "DATA.$O$"},
      {PathStyle::posix, "Profile.mnl", "", "Profile.mnl"},
      {PathStyle::posix, "/opt/a\\b", "/opt/", "a\\b"},  // a backslash is part of a Linux name
      {PathStyle::windows, "D:\\Jobs\\Profile.mnl", "D:\\Jobs\\", "Profile.mnl"},
      {PathStyle::windows, "D:\\Jobs/Profile.mnl", "D:\\Jobs/", "Profile.mnl"},
      {PathStyle::windows, "Profile.mnl", "", "Profile.mnl"},
  };
  for (const auto& c : cases) {
    const platform::PathParts parts = platform::split_path(c.path, c.style);
    EXPECT_EQ(parts.folder, c.folder) << c.path;
    EXPECT_EQ(parts.name, c.name) << c.path;
  }
}

TEST(TempName, HiddenAndNamedAfterItsTargetAndProcess) {
  EXPECT_EQ(platform::temp_name("DATA.$O$", 4711, 0), ".DATA.$O$.4711-0.tmp");
  // The largest 32-bit id must print unsigned and in full.
  EXPECT_EQ(platform::temp_name("Profile.mnl", 4294967295ull, 12), ".Profile.mnl.4294967295-12.tmp");
}

struct OwnerCase {
  const char* entry;
  const char* target;
  std::optional<unsigned long long> owner;
};

// The entry must match from its first dot to the final ".tmp". The id is bounded by digits, not by
// 32 bits: ten digits pass, eleven do not.
TEST(TempName, OnlyOurOwnPatternIsRecognised) {
  const OwnerCase cases[] = {
      {".DATA.$O$.4711-0.tmp", "DATA.$O$", 4711},
      {".Profile.mnl.9999999999-3.tmp", "Profile.mnl", 9999999999ull},
      {".DATA.$O$.4711-0.tmp", "DATA.$I$", std::nullopt},       // another target's
      {".DATA.$O$x.4711-0.tmp", "DATA.$O$", std::nullopt},      // a longer name's
      {".x.4711-0.tmp", "DATA.$O$", std::nullopt},
      {"DATA.$O$.tmp4711_0", "DATA.$O$", std::nullopt},         // not hidden
      {"DATA.$O$.4711-0.tmp", "DATA.$O$", std::nullopt},
      {".DATA.$O$.4711-0.tmp.keep", "DATA.$O$", std::nullopt},
      {".DATA.$O$.4711.tmp", "DATA.$O$", std::nullopt},         // no serial
      {".DATA.$O$.-0.tmp", "DATA.$O$", std::nullopt},
      {".DATA.$O$.47a1-0.tmp", "DATA.$O$", std::nullopt},
      {".DATA.$O$.4711-0-1.tmp", "DATA.$O$", std::nullopt},
      {".DATA.$O$.12345678901-0.tmp", "DATA.$O$", std::nullopt},  // more digits than any id
      {".DATA.$O$", "DATA.$O$", std::nullopt},
      {"", "DATA.$O$", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::temp_owner(c.entry, c.target), c.owner) << c.entry;
}

TEST(TempName, ReadsBackWhatItMakes) {
  // Id 0 must come back as a value, distinct from no owner.
  for (unsigned long long id : {0ull, 7ull, 4194304ull, 4294967295ull})
    EXPECT_EQ(platform::temp_owner(platform::temp_name("a b.c", id, 99), "a b.c"), id);
}

TEST(TempName, ALongNameIsCutToTheLimitAndStillRecognised) {
  // 249 bytes: with the dot and ".7-12.tmp" the uncut name would take 259, with the ten-digit id
  // 268.
  const std::string name = std::string(245, 'p') + ".mnl";
  for (unsigned long long id : {7ull, 4294967295ull}) {
    const std::string temp = platform::temp_name(name, id, 12);
    EXPECT_EQ(temp.size(), 255u);
    std::string tail = ".";
    tail.append(std::to_string(id)).append("-12.tmp");
    EXPECT_TRUE(temp.starts_with(".ppp") && temp.ends_with(tail)) << temp;
    // temp_owner gets the full name, so it must allow for the same cut, which varies with the id's
    // length.
    EXPECT_EQ(platform::temp_owner(temp, name), id);
    // Another name's where the cut keeps it: never this name's.
    EXPECT_EQ(platform::temp_owner(temp, "q" + std::string(244, 'p') + ".mnl"), std::nullopt);
  }
  // A shorter limit, and never a cut inside a UTF-8 character ("é" is two bytes).
  std::string accented;
  for (int k = 0; k < 20; ++k) accented += "\xc3\xa9";
  const std::string temp = platform::temp_name(accented, 4711, 0, 30);
  // At most, not exactly: stopping before a character that does not fit may leave a byte unused.
  EXPECT_LE(temp.size(), 30u);
  // Without the leading dot and the tail only the name's bytes remain; an odd count would mean
  // half a character.
  EXPECT_EQ((temp.size() - std::string(".4711-0.tmp").size() - 1) % 2, 0u) << temp;
  // The limit must be the one the name was made with, since the cut depends on it.
  EXPECT_EQ(platform::temp_owner(temp, accented, 30), 4711u);
}

}  // namespace
