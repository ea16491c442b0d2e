/*
 * Checks the functions that build the loader text, as pure string work: strings go in, strings
 * come out, and no file is written or program started. One complete loader is compared byte for
 * byte, then a parameterised test varies the names, folders and value and looks at the lines that
 * change. Tables of cases cover the string escaping and the two folder functions that shape such
 * inputs. The path style is passed as an argument, so the Windows and POSIX rows both run on
 * either system.
 */
#include "loader.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The whole file for Profile, nil, .mnl run in D:\Jobs\North by D:\Tools\Road\mnlwriter.exe.
const std::string PROFILE_LOADER =
    "(if (not (assoc \"COMMON\" V:Orvanta_Applications_Path))\r\n"
    "  (progn\r\n"
    "    (setq V:Orvanta_Applications_Path\r\n"
    "      (cons\r\n"
    "        (list \"COMMON\" \"D:/Tools/Road/\")\r\n"
    "        V:Orvanta_Applications_Path\r\n"
    "      )\r\n"
    "    )\r\n"
    "    (load (strcat (last (assoc \"COMMON\" V:Orvanta_Applications_Path)) \"COMMON\") nil)\r\n"
    "  )\r\n"
    ")\r\n"
    "(P:LoadApplication \"PROFILE\" \"D:/Jobs/North/\" nil)\r\n"
    "(princ)";

// Comparing the whole text also pins what the line tests pass over, such as the indentation and
// the absence of a line break after the closing (princ).
TEST(LoaderText, ProfileExampleByteForByte) {
  EXPECT_EQ(mnl::loader_text("D:/Tools/Road/", "PROFILE", "D:/Jobs/North/", "nil"), PROFILE_LOADER);
}

// Line 5 and line 12 as the host will read them, for the parts that vary.
struct LineCase {
  // Becomes the last part of the test's name, so it must be unique among the cases and hold only
  // letters, digits and underscores.
  const char* what;
  std::string program_folder, upper_name, working_folder, value;
  std::string line5, line12;
};

// GoogleTest finds this by argument-dependent lookup. It keeps the parameter's printout to the
// short label instead of a dump of the object's bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.what; }

class LoaderLines : public testing::TestWithParam<LineCase> {};

TEST_P(LoaderLines, VaryingLines) {
  const LineCase& c = GetParam();
  std::string text = mnl::loader_text(c.program_folder, c.upper_name, c.working_folder, c.value);
  std::vector<std::string> lines;
  // Only the pair CR LF ends a line here, so a lone CR or LF stays inside its piece and is caught
  // by the check below. The last line has no CR LF after it and is added once the loop ends:
  // twelve breaks give thirteen lines.
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  lines.push_back(text.substr(start));
  // An assertion that stops the test, since the fixed indexes below would run past the end of a
  // shorter vector.
  ASSERT_EQ(lines.size(), 13u);
  for (const std::string& line : lines) EXPECT_EQ(line.find_first_of("\r\n\t"), std::string::npos) << line;
  EXPECT_EQ(lines[4], c.line5);
  EXPECT_EQ(lines[11], c.line12);
  EXPECT_EQ(lines[12], "(princ)");
}

// 5002 characters with both slashes, and the value below has 4003, so a fixed-size buffer or a
// length limit in the building of the text would show as a cut line.
const std::string LONG_FOLDER = "/" + std::string(5000, 'f') + "/";
const std::string LONG_VALUE = "'(" + std::string(4000, '7') + ")";

// Names and folders stand inside quoted strings, so their line breaks turn into the two-character
// escapes \r and \n. The value stands outside quotes and is otherwise copied as is, so each CR or
// LF in it becomes one space: "(x\r\ny)" ends up with two spaces between x and y.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoaderLines,
    testing::Values(
        LineCase{"QuotedListValue", "D:/Tools/Road/", "PROFILE", "D:/Jobs/North/", "'(1 2)",
                 "        (list \"COMMON\" \"D:/Tools/Road/\")",
                 "(P:LoadApplication \"PROFILE\" \"D:/Jobs/North/\" '(1 2))"},
        LineCase{"NameWithQuoteAndBackslash", "D:/", "A\"B\\C", "D:/", "nil",
                 "        (list \"COMMON\" \"D:/\")",
                 "(P:LoadApplication \"A\\\"B\\\\C\" \"D:/\" nil)"},
        LineCase{"FoldersWithQuotes", "/opt/\"road\"/", "P", "/home/u/\"x\"/", "t",
                 "        (list \"COMMON\" \"/opt/\\\"road\\\"/\")",
                 "(P:LoadApplication \"P\" \"/home/u/\\\"x\\\"/\" t)"},
        LineCase{"ValueWrittenAsIs", "/b/", "N", "/w/", "\"a\\b\" (x)",
                 "        (list \"COMMON\" \"/b/\")",
                 "(P:LoadApplication \"N\" \"/w/\" \"a\\b\" (x))"},
        LineCase{"LineBreaksKeepThirteenLines", "/a\nb/", "N\rM", "/w\r\n/", "(x\r\ny)",
                 "        (list \"COMMON\" \"/a\\nb/\")",
                 "(P:LoadApplication \"N\\rM\" \"/w\\r\\n/\" (x  y))"},
        LineCase{"LongTextsWhole", LONG_FOLDER, std::string(3000, 'N'), LONG_FOLDER, LONG_VALUE,
                 "        (list \"COMMON\" \"" + LONG_FOLDER + "\")",
                 "(P:LoadApplication \"" + std::string(3000, 'N') + "\" \"" + LONG_FOLDER + "\" " + LONG_VALUE + ")"}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.what); });

struct EscapeCase {
  std::string in, out;
};

TEST(LispString, EscapesQuoteBackslashAndLineBreaks) {
  // The row of backslash, quote, backslash grows from three characters to six. It would fail if
  // quotes were escaped first and backslashes afterwards, because the added backslash would then
  // be doubled too. Tabs, apostrophes, parentheses and UTF-8 bytes pass through unchanged.
  const EscapeCase cases[] = {
      {"", ""},
      {"PROFILE", "PROFILE"},
      {"\"", "\\\""},
      {"\\", "\\\\"},
      {"A\"B\\C", "A\\\"B\\\\C"},
      {"\\\"\\", "\\\\\\\"\\\\"},
      {"a\rb\nc", "a\\rb\\nc"},
      {"TR\xC3\x84GER 'x' (y)\t", "TR\xC3\x84GER 'x' (y)\t"},
  };
  for (const auto& c : cases) EXPECT_EQ(mnl::lisp_string(c.in), c.out) << c.in;
}

constexpr platform::PathStyle WINDOWS = platform::PathStyle::windows;
constexpr platform::PathStyle POSIX = platform::PathStyle::posix;

struct WorkingCase {
  platform::PathStyle style;
  std::string in, out;
};

TEST(WorkingFolder, SlashesForwardOnWindowsAndOneAtTheEnd) {
  // A folder that already ends in its separator gets no second one, and an empty one becomes "/".
  // The last row strips the final slash from the long folder and expects it back.
  const WorkingCase cases[] = {
      {WINDOWS, "D:\\Jobs\\North", "D:/Jobs/North/"},
      {WINDOWS, "D:\\", "D:/"},
      {WINDOWS, "\\\\server\\share\\jobs", "//server/share/jobs/"},
      {WINDOWS, "", "/"},
      {POSIX, "/home/user/jobs", "/home/user/jobs/"},
      {POSIX, "/", "/"},
      {POSIX, "", "/"},
      // On Linux a backslash is part of a folder's name.
      {POSIX, "/home/a\\b", "/home/a\\b/"},
      {POSIX, "/home/ab\\", "/home/ab\\/"},
      {POSIX, LONG_FOLDER.substr(0, LONG_FOLDER.size() - 1), LONG_FOLDER},
  };
  for (const auto& c : cases) EXPECT_EQ(mnl::working_folder(c.in, c.style), c.out) << c.in;
}

struct ProgramCase {
  platform::PathStyle style;
  std::string argument0;
  // Holds nothing when the argument has no separator to cut at, which differs from a root folder,
  // given as "/".
  std::optional<std::string> folder;
};

TEST(ProgramFolder, CutAfterTheLastSeparator) {
  // On Windows the cut comes before the slashes are turned: "D:\Tools/Road/mnlwriter.exe" is cut
  // after its one backslash, leaving "D:\", which then becomes "D:/". Turning first would have
  // given "D:/Tools/Road/".
  const ProgramCase cases[] = {
      {WINDOWS, "D:\\Tools\\Road\\mnlwriter.exe", "D:/Tools/Road/"},
      {WINDOWS, "D:\\Tools/Road/mnlwriter.exe", "D:/"},  // only '\' cuts on Windows
      {WINDOWS, "D:\\mnlwriter.exe", "D:/"},
      {WINDOWS, "mnlwriter.exe", std::nullopt},
      {WINDOWS, "D:/Tools/mnlwriter.exe", std::nullopt},
      {POSIX, "/opt/road/bin/mnlwriter", "/opt/road/bin/"},
      {POSIX, "/mnlwriter", "/"},
      {POSIX, "bin/mnlwriter", "bin/"},
      {POSIX, "/opt/a\\b/mnlwriter", "/opt/a\\b/"},  // a backslash in a Linux folder's name stays
      {POSIX, "/opt/ab\\mnlwriter", "/opt/"},
      {POSIX, "mnlwriter", std::nullopt},
      {POSIX, "", std::nullopt},
      {POSIX, LONG_FOLDER + "mnlwriter", LONG_FOLDER},
  };
  for (const auto& c : cases) EXPECT_EQ(mnl::program_folder(c.argument0, c.style), c.folder) << c.argument0;
}

}  // namespace
