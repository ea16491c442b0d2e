/*
 * Checks the settings code from raw bytes to the file on disk. Bytes are cut into lines, a line
 * into key and value, and a value into cells; BuildValue and StoreValue go the other way, and the
 * load, edit and save tests run the whole circle. The file tests work in a scratch folder of their
 * own and compare its entries, so that stray files show. Writes under a size limit or as another
 * user run in a forked child, because those changes must not reach the test process.
 */
#include "settings.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core_test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using Lines = std::vector<std::string>;
using Cells = std::array<std::string, 3>;

// Lines, cells and bytes may hold control bytes; show them escaped in failure messages.
std::string Escaped(const std::string& s) {
  std::ostringstream out;
  // The loop variable is unsigned so that bytes from 128 upward give a table index of 8 to 15 and
  // not a negative one. A tab, byte 9, comes out as \x09.
  for (unsigned char c : s) {
    if (c < 32 || c >= 127) {
      const char* hex = "0123456789abcdef";
      out << "\\x" << hex[c >> 4] << hex[c & 15];
    } else {
      out << c;
    }
  }
  return out.str();
}

std::string Escaped(const Lines& lines) {
  std::string out = "{";
  // The quotation marks keep a list with one empty line apart from a list with no lines.
  for (const std::string& line : lines) out += " \"" + Escaped(line) + "\"";
  return out + " }";
}

using core_test::ErrorOf;
using core_test::ReadBytes;
using core_test::WriteBytes;

// ---------------------------------------------------------------------------------------
// Lines

struct LineCase {
  std::string bytes;
  Lines lines;
};

// GoogleTest finds this overload by the argument's type and uses it to print the parameter; the
// PrintTo functions further down serve the other case types in the same way.
void PrintTo(const LineCase& c, std::ostream* os) { *os << Escaped(c.bytes); }

class LineEnds : public testing::TestWithParam<LineCase> {};

TEST_P(LineEnds, CutIntoLines) {
  const LineCase& c = GetParam();
  EXPECT_EQ(Escaped(settings::SplitIntoLines(c.bytes)), Escaped(c.lines))
      << "bytes: " << Escaped(c.bytes);
}

// CR LF is one line end, and so is a CR or LF on its own. In "a", CR, CR, LF, "b" the first CR
// ends "a" and the pair ends an empty line, which gives three lines. An end at the very end of the
// bytes opens no further line. The s suffix keeps the zero bytes that a plain literal would stop
// at.
INSTANTIATE_TEST_SUITE_P(
    Table, LineEnds,
    testing::Values(LineCase{"", {}},                          //
                    LineCase{"a", {"a"}},                      // no final line end
                    LineCase{"a\r\nb\r\n", {"a", "b"}},        //
                    LineCase{"a\nb\n", {"a", "b"}},            //
                    LineCase{"a\rb\r", {"a", "b"}},            //
                    LineCase{"a\r\nb", {"a", "b"}},            //
                    LineCase{"a\n\rb", {"a", "", "b"}},        // LF CR is two line ends
                    LineCase{"a\r\r\nb", {"a", "", "b"}},      //
                    LineCase{"a\r\n\r\n", {"a", ""}},          // two final ends: one empty line
                    LineCase{"a\n\n", {"a", ""}},              //
                    LineCase{"a\r\r", {"a", ""}},              //
                    LineCase{"\r\n", {""}},                    //
                    LineCase{"\n\nb\n\n\n", {"", "", "b", "", ""}},  //
                    LineCase{"x\0y\r\n\0"s, {"x\0y"s, "\0"s}},  // zero bytes stay in lines
                    LineCase{" \t\x7f\xff\r\n", {" \t\x7f\xff"}}));

TEST(JoinLines, EveryLineEndsInCrLf) {
  // No lines give no bytes, while one empty line gives a single CR LF, so the two cases stay apart
  // in the file.
  EXPECT_EQ(settings::JoinLines({}), "");
  EXPECT_EQ(settings::JoinLines({""}), "\r\n");
  EXPECT_EQ(settings::JoinLines({"a", "", "b\0c"s}), "a\r\n\r\nb\0c\r\n"s);
}

// ---------------------------------------------------------------------------------------
// SplitLine

struct SplitLineCase {
  std::string line, key, value;
};

void PrintTo(const SplitLineCase& c, std::ostream* os) { *os << Escaped(c.line); }

class SplitLineTable : public testing::TestWithParam<SplitLineCase> {};

TEST_P(SplitLineTable, KeyBeforeFirstBar) {
  const SplitLineCase& c = GetParam();
  const settings::SplitResult r = settings::SplitLine(c.line);
  EXPECT_EQ(Escaped(r.key), Escaped(c.key)) << Escaped(c.line);
  EXPECT_EQ(Escaped(r.value), Escaped(c.value)) << Escaped(c.line);
}

// The first bar cuts, whatever stands around it: blanks stay in the key, and quotation marks do
// not protect a bar. Without a bar the key is empty and the whole line is value.
INSTANTIATE_TEST_SUITE_P(Table, SplitLineTable,
                         testing::Values(SplitLineCase{"ID|a|b", "ID", "a|b"},
                                         SplitLineCase{"|a", "", "a"},
                                         SplitLineCase{"k|", "k", ""},
                                         SplitLineCase{"no bar", "", "no bar"},
                                         SplitLineCase{"", "", ""},
                                         SplitLineCase{" k \t|v", " k \t", "v"},
                                         SplitLineCase{"\"k|v\"", "\"k", "v\""}));

// ---------------------------------------------------------------------------------------
// SplitCells

struct CellsCase {
  std::string value;
  Lines cells;
};

void PrintTo(const CellsCase& c, std::ostream* os) { *os << Escaped(c.value); }

class SplitCellsTable : public testing::TestWithParam<CellsCase> {};

TEST_P(SplitCellsTable, Cells) {
  const CellsCase& c = GetParam();
  EXPECT_EQ(Escaped(settings::SplitCells(c.value)), Escaped(c.cells))
      << "value: " << Escaped(c.value);
}

// A value with n bars gives n + 1 cells, so "||" gives three empty ones. The empty value is the
// exception, with no cell at all instead of one empty cell.
INSTANTIATE_TEST_SUITE_P(
    Plain, SplitCellsTable,
    testing::Values(CellsCase{"", {}},                        //
                    CellsCase{"a|b|c", {"a", "b", "c"}},      //
                    CellsCase{"a", {"a"}},                    //
                    CellsCase{"|", {"", ""}},                 //
                    CellsCase{"a|", {"a", ""}},               //
                    CellsCase{"|a", {"", "a"}},               //
                    CellsCase{"a||b", {"a", "", "b"}},        //
                    CellsCase{"||", {"", "", ""}},            //
                    CellsCase{" a |\tb\t", {" a ", "\tb\t"}},  // blanks and controls belong
                    CellsCase{"a\0b|c"s, {"a\0b"s, "c"}}));

// A quotation mark opens a quoted cell only as the cell's first character. Inside, a doubled mark
// stands for one mark and a single mark closes the cell. Of six marks in a row, the first opens,
// the next four make two marks and the last closes. Text right after the closing mark starts a new
// cell without a bar, so "ab" in quotes followed by cd|e gives three cells.
INSTANTIATE_TEST_SUITE_P(
    Quoted, SplitCellsTable,
    testing::Values(CellsCase{"\"x|y\"|z", {"x|y", "z"}},          // '|' inside quotes
                    CellsCase{"\"a\"\"b\"|c", {"a\"b", "c"}},      // doubled mark
                    CellsCase{"\"\"\"\"\"\"", {"\"\""}},           //
                    CellsCase{"a\"b|c\"", {"a\"b", "c\""}},        // mark not first: ordinary
                    CellsCase{"\"ab\"cd|e", {"ab", "cd", "e"}},    // after the closing mark
                    CellsCase{"\"ab\"|", {"ab", ""}},              //
                    CellsCase{"\"ab|cd", {"ab|cd"}},               // unclosed: to the end
                    CellsCase{"a|\"b|c", {"a", "b|c"}},            //
                    CellsCase{"\"a\"\"", {"a\""}},                 // unclosed after a pair
                    CellsCase{"\"", {""}},                         //
                    CellsCase{"\"\"", {""}},                       //
                    CellsCase{"\"\"|\"\"", {"", ""}},              //
                    CellsCase{" \"a\"", {" \"a\""}},               // blank first: plain
                    CellsCase{"\"a\"\"\"|b", {"a\"", "b"}}));

// ---------------------------------------------------------------------------------------
// RowCells: the grid's view of a line

struct RowCase {
  std::string line;
  Cells row;
};

void PrintTo(const RowCase& c, std::ostream* os) { *os << Escaped(c.line); }

class RowCellsTable : public testing::TestWithParam<RowCase> {};

TEST_P(RowCellsTable, FirstThreeCellsCutAtZero) {
  const RowCase& c = GetParam();
  const Cells row = settings::RowCells(c.line);
  // The row has three cells whatever the line holds; cells that the line lacks are expected as
  // empty text.
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Escaped(row[i]), Escaped(c.row[i])) << "cell " << i << " of " << Escaped(c.line);
  }
}

// In the last case the label begins with a zero byte and is therefore empty, while "ca" and "On"
// keep what stands before theirs. The zero byte in the key does not disturb the cut at the first
// bar.
INSTANTIATE_TEST_SUITE_P(
    Table, RowCellsTable,
    testing::Values(RowCase{"K|a|b|c|d", {"a", "b", "c"}},  // the fourth is dropped
                    RowCase{"K|a", {"a", "", ""}},          //
                    RowCase{"K|", {"", "", ""}},            //
                    RowCase{"", {"", "", ""}},              //
                    RowCase{"no bar", {"no bar", "", ""}},  // no key: all of it is value
                    RowCase{"K|\"q|r\"", {"q|r", "", ""}},  //
                    RowCase{"\"q r\"", {"q r", "", ""}},    //
                    RowCase{"K\0X|ca\0p|\0lab|On\0"s, {"ca", "", "On"}}));

// ---------------------------------------------------------------------------------------
// BuildValue

struct BuildCase {
  // Caption, label and show state as typed, then the value expected from them.
  std::string c0, c1, c2, value;
};

void PrintTo(const BuildCase& c, std::ostream* os) { *os << Escaped(c.value); }

class BuildValueTable : public testing::TestWithParam<BuildCase> {};

TEST_P(BuildValueTable, TrimsAndJoins) {
  const BuildCase& c = GetParam();
  EXPECT_EQ(Escaped(settings::BuildValue(c.c0, c.c1, c.c2)), Escaped(c.value));
}

// The control bytes and the blank, which BuildValue trims from both ends of a cell. They are built
// in a loop because the zero byte would end a plain literal.
std::string Bytes0To32() {
  std::string s;
  for (int b = 0; b <= 32; ++b) s += static_cast<char>(b);
  return s;
}

// Trimming stops at the first byte above 32, so the blank inside "a b" stays. The UTF-8 no-break
// space and em space stay as well, since their bytes are all above 127. The literal is split
// before the A because a hex escape takes in every hex digit that follows it.
INSTANTIATE_TEST_SUITE_P(
    Table, BuildValueTable,
    testing::Values(
        BuildCase{"Curve length", "Lc | arc ", "Off", "Curve length|Lc / arc|Off"},
        BuildCase{"", "", "", "||"},
        BuildCase{Bytes0To32() + "a b" + Bytes0To32(), Bytes0To32() + "c" + Bytes0To32(),
                  Bytes0To32(), "a b|c|"},
        // 33, 127 and 128 upward are not trimmed.
        BuildCase{"!x!", "\x7f" "x\x7f", "\x80\xff", "!x!|\x7fx\x7f|\x80\xff"},
        BuildCase{"\xef\xbb\xbf" "A", "\xc2\xa0", "\xe2\x80\x83", "\xef\xbb\xbf" "A|\xc2\xa0|\xe2\x80\x83"},
        // '|' becomes '/' in the label only; quotation marks pass unchanged.
        BuildCase{"a|b", "|c|", "d|e", "a|b|/c/|d|e"},
        BuildCase{"say \"hi\"", "\"L", "\"On\"", "say \"hi\"|\"L|\"On\""},
        BuildCase{"a\0b"s, "c", "d", "a\0b|c|d"s}));

// ---------------------------------------------------------------------------------------
// Load, edit, save

// What the dialog does on OK: every line rewritten from its row of cells.
void Save(settings::SettingsList& list, const std::vector<Cells>& rows) {
  for (int i = 0; i < list.Count(); ++i) {
    // Row i belongs to line i. With fewer rows than lines, at() throws instead of reading outside
    // the vector.
    const Cells& r = rows.at(static_cast<std::size_t>(i));
    list.StoreValue(i, settings::BuildValue(r[0], r[1], r[2]));
  }
}

// One row for each line, in the same order, which is the pairing that Save relies on.
std::vector<Cells> Grid(const settings::SettingsList& list) {
  std::vector<Cells> rows;
  for (const std::string& line : list.Lines()) rows.push_back(settings::RowCells(line));
  return rows;
}

TEST(SaveSettings, FourLineExampleEndToEnd) {
  settings::SettingsList list;
  list.Load(settings::ReadSettingsFile(TEST_DATA_DIR "/example.cfg"));
  ASSERT_EQ(list.Count(), 4);

  std::vector<Cells> grid = Grid(list);
  // Loading does not trim: " Lc " keeps its blanks here and loses them when it is saved. The line
  // with one cell fills up with empty ones.
  const std::vector<Cells> shown = {{"Data field", "Label", "Show"},
                                    {"Curve length", " Lc ", "On"},
                                    {"Arc", "", ""},
                                    {"Spiral length", "Ls", "On"}};
  EXPECT_EQ(grid, shown);

  // A bar inside the label would add a cell on the next load, so the save turns it into a slash.
  grid[1][1] = "Lc | arc ";
  grid[1][2] = "Off";
  Save(list, grid);
  EXPECT_EQ(list.Bytes(), ReadBytes(TEST_DATA_DIR "/example_saved.cfg"));
}

TEST(SaveSettings, ByteOrderMarkStaysInTitleKey) {
  const std::string file = "\xef\xbb\xbfID|Data field|Label|Show\r\nK|Radius|R|On\r\n";
  settings::SettingsList list;
  list.Load(file);
  ASSERT_EQ(list.Count(), 2);
  // The mark is ordinary text to the loader: its three bytes count as the start of the title
  // line's key.
  EXPECT_EQ(settings::SplitLine(list.Line(0)).key, "\xef\xbb\xbfID");
  const std::vector<Cells> grid = Grid(list);
  EXPECT_EQ(grid[0], (Cells{"Data field", "Label", "Show"}));
  Save(list, grid);
  // The cells need no trimming and the lines already end in CR LF, so a save without edits gives
  // back the same bytes.
  EXPECT_EQ(list.Bytes(), file);
}

TEST(SaveSettings, ZeroBytesStayInKeysAndEndCells) {
  settings::SettingsList list;
  list.Load("K\0X|Ra\0dius|R|On\r\n"s);
  const std::vector<Cells> grid = Grid(list);
  EXPECT_EQ(grid[0], (Cells{"Ra", "R", "On"}));
  Save(list, grid);
  // The cell ended at its zero byte when it was read, so the saved caption is "Ra" and the rest of
  // it is gone. The key is not rebuilt from a cell and keeps its zero byte.
  EXPECT_EQ(Escaped(list.Bytes()), Escaped("K\0X|Ra|R|On\r\n"s));
}

TEST(SaveSettings, EveryLineEndBecomesCrLf) {
  settings::SettingsList list;
  // The closing LF CR is two line ends: the LF ends line C and the CR ends an empty fourth line.
  // That line is saved as an empty key, a bar and the two bars between three empty cells, hence
  // "|||".
  list.Load("A|t|u|v\nB|c|l|On\rC|d|m|Off\n\r");
  Save(list, Grid(list));
  EXPECT_EQ(list.Bytes(), "A|t|u|v\r\nB|c|l|On\r\nC|d|m|Off\r\n|||\r\n");
}

TEST(SaveSettings, EmptyFileStaysEmpty) {
  settings::SettingsList list;
  list.Load("");
  EXPECT_EQ(list.Count(), 0);
  // With no lines the save loop does not run, and no line end may appear in the empty file.
  Save(list, {});
  EXPECT_EQ(list.Bytes(), "");
}

// A line loaded, saved from its unedited (or edited) cells, and loaded again.
struct ReadBackCase {
  std::string name;
  std::string line;
  // The cells as first loaded, before the label is typed over.
  Cells shown;
  std::string typed_label;  // empty: keep the shown label
  // The line in the list after the save, without its line end.
  std::string saved;
  // The cells that a second load finds in the saved line; they can differ from those first shown.
  Cells reread;
};

void PrintTo(const ReadBackCase& c, std::ostream* os) { *os << c.name; }

class ReadBack : public testing::TestWithParam<ReadBackCase> {};

TEST_P(ReadBack, SavedLineReadsAgain) {
  const ReadBackCase& c = GetParam();
  settings::SettingsList list;
  list.Load(c.line);
  std::vector<Cells> grid = Grid(list);
  ASSERT_EQ(grid.size(), 1u);
  EXPECT_EQ(grid[0], c.shown);
  // An empty typed_label means no edit, so this table cannot express a label being cleared.
  if (!c.typed_label.empty()) grid[0][1] = c.typed_label;
  Save(list, grid);
  EXPECT_EQ(list.Line(0), c.saved);
  EXPECT_EQ(settings::RowCells(list.Line(0)), c.reread);
}

// Quotation marks that only wrapped a cell are not written back. "a|b" is thus saved bare and read
// again as two cells, which moves the label L into the state column. A typed mark without a
// partner does the opposite: the next load takes the bar behind it as text and reads abc|On as the
// label. A line without a bar gains an empty key and the bar.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadBack,
    testing::Values(
        ReadBackCase{"QuotedCaptionWithBar", "K|\"a|b\"|L|On", {"a|b", "L", "On"}, "",
                     "K|a|b|L|On", {"a", "b", "L"}},
        ReadBackCase{"UnclosedQuoteInLabel", "K|Cap|L|On", {"Cap", "L", "On"}, "\"abc",
                     "K|Cap|\"abc|On", {"Cap", "abc|On", ""}},
        ReadBackCase{"LabelInQuotes", "K|Cap|L|On", {"Cap", "L", "On"}, "\"abc\"",
                     "K|Cap|\"abc\"|On", {"Cap", "abc", "On"}},
        ReadBackCase{"DoubledMark", "K|\"say \"\"hi\"\"\"|L|On", {"say \"hi\"", "L", "On"}, "",
                     "K|say \"hi\"|L|On", {"say \"hi\"", "L", "On"}},
        ReadBackCase{"NoBar", " plain text ", {" plain text ", "", ""}, "",
                     "|plain text||", {"plain text", "", ""}},
        ReadBackCase{"SingleCell", "K|Arc", {"Arc", "", ""}, "", "K|Arc||", {"Arc", "", ""}},
        ReadBackCase{"EmptyValue", " K |", {"", "", ""}, "", " K |||", {"", "", ""}}),
    [](const testing::TestParamInfo<ReadBackCase>& info) { return info.param.name; });

TEST(StoreValue, EachRowWritesItsOwnLineWhenKeysRepeatOrLack) {
  settings::SettingsList list;
  // Keys that repeat, differ only in case or are missing: a store that looked its line up by key
  // would hit the wrong one. The lines are addressed by index, and the lines without a bar get one
  // in front of the new value.
  list.Load("ID|t\r\ndup|a\r\nDUP|b\r\ndup|c\r\nno bar\r\n\r\n|x\r\n");
  const int count = list.Count();
  for (int i = 0; i < count; ++i) list.StoreValue(i, "v" + std::to_string(i));
  EXPECT_EQ(Escaped(list.Lines()),
            Escaped(Lines{"ID|v0", "dup|v1", "DUP|v2", "dup|v3", "|v4", "|v5", "|v6"}));
}

TEST(StoreValue, IndexOutsideListThrows) {
  settings::SettingsList list;
  list.Load("A|a\r\n");
  // The list has one line, so 1 is the first index outside. The message names the index, and the
  // line that exists stays as it was.
  EXPECT_EQ(ErrorOf([&] { list.StoreValue(1, "v"); }), "List index (1) out of bounds");
  EXPECT_EQ(list.Line(0), "A|a");
}

// ---------------------------------------------------------------------------------------
// ExchangeLines

TEST(ExchangeLines, SwapsTwoLines) {
  settings::SettingsList list;
  list.Load("T\r\nA\r\nB\r\nC\r\n");
  // The larger index comes first: the two may be given in either order.
  list.ExchangeLines(3, 1);
  EXPECT_EQ(list.Lines(), (Lines{"T", "C", "B", "A"}));
  // Exchanging a line with itself is allowed and changes nothing.
  list.ExchangeLines(2, 2);
  EXPECT_EQ(list.Lines(), (Lines{"T", "C", "B", "A"}));
}

struct ExchangeCase {
  // Number of lines in the list, then the two indexes in the order in which they are passed.
  int count, a, b;
  std::string message;
};

void PrintTo(const ExchangeCase& c, std::ostream* os) {
  *os << c.count << " lines, " << c.a << " and " << c.b;
}

class ExchangeBounds : public testing::TestWithParam<ExchangeCase> {};

TEST_P(ExchangeBounds, NamesTheIndexOutside) {
  const ExchangeCase& c = GetParam();
  settings::SettingsList list;
  std::string bytes;
  for (int i = 0; i < c.count; ++i) bytes += "L" + std::to_string(i) + "\n";
  list.Load(bytes);
  // Kept to show that a refused exchange has not moved any line, even when one of its two indexes
  // was valid.
  const Lines before = list.Lines();
  EXPECT_EQ(ErrorOf([&] { list.ExchangeLines(c.a, c.b); }), c.message);
  EXPECT_EQ(list.Lines(), before);
}

// Valid indexes run from 0 to count - 1. The first argument is checked first: with 5 and 7 on
// three lines the message names 5, and with 2 and 3 it names 3, as 2 is inside.
INSTANTIATE_TEST_SUITE_P(Table, ExchangeBounds,
                         testing::Values(ExchangeCase{0, 1, 2, "List index (1) out of bounds"},
                                         ExchangeCase{0, 2, 1, "List index (2) out of bounds"},
                                         ExchangeCase{3, 3, 2, "List index (3) out of bounds"},
                                         ExchangeCase{3, -1, 0, "List index (-1) out of bounds"},
                                         ExchangeCase{3, 2, 3, "List index (3) out of bounds"},
                                         ExchangeCase{3, 5, 7, "List index (5) out of bounds"}));

// ---------------------------------------------------------------------------------------
// The file

TEST(SettingsPath, FolderThenSettingsFile) {
  // The separator is an argument, so both platforms' paths can be checked on one machine. The
  // folder must bring its own closing separator; an empty folder gives a relative path.
  EXPECT_EQ(settings::SettingsPath("C:\\Apps\\bin\\", '\\'), "C:\\Apps\\bin\\Settings\\CvDisp.cfg");
  EXPECT_EQ(settings::SettingsPath("/opt/road tools/bin/", '/'),
            "/opt/road tools/bin/Settings/CvDisp.cfg");
  EXPECT_EQ(settings::SettingsPath("", '/'), "Settings/CvDisp.cfg");
}

TEST(ProgramFolder, UpToTheLastPathCharacter) {
  // The folder keeps its last separator, the form that SettingsPath expects. Slash, backslash and
  // the colon of a drive all count, whichever comes last, and a bare name gives an empty folder.
  EXPECT_EQ(settings::ProgramFolder("C:\\Apps\\bin\\curvefields.exe"), "C:\\Apps\\bin\\");
  EXPECT_EQ(settings::ProgramFolder("/opt/road tools/bin/curvefields"), "/opt/road tools/bin/");
  EXPECT_EQ(settings::ProgramFolder("C:/mixed\\bin/cf.exe"), "C:/mixed\\bin/");
  EXPECT_EQ(settings::ProgramFolder("C:cf.exe"), "C:");
  EXPECT_EQ(settings::ProgramFolder("cf.exe"), "");
}

// Gives each test a fresh scratch folder and the path of a settings file in it that does not exist
// yet.
class SettingsFile : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the folder's real name over the six X characters, so the pattern has to be a
    // string that can be changed.
    std::string pattern = (fs::temp_directory_path() / "cvdisp-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // Others may pass through, so that a child running as another user reaches the file.
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    file_ = dir_ / "CvDisp.cfg";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Every entry of the scratch folder, so that a leftover temporary file shows.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    // A directory iterator gives entries in no fixed order; sorting makes the lists comparable.
    std::sort(names.begin(), names.end());
    return names;
  }

  // Runs action in a forked child (after prepare) and gives back the error it raised.
  static std::string ErrorInChild(const std::function<void()>& prepare,
                                  const std::function<void()>& action) {
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      // This runs after the fork, so a size limit or a change of user made here ends with the
      // child.
      prepare();
      const std::string message = ErrorOf(action);
      const ssize_t written = write(fds[1], message.data(), message.size());
      // _exit leaves without running the test program's exit handlers or its fixture's TearDown a
      // second time. Status 0 states that the whole message went into the pipe.
      _exit(written == static_cast<ssize_t>(message.size()) ? 0 : 1);
    }
    // The parent has to close its own write end, or the read loop below would never see the end of
    // the pipe.
    close(fds[1]);
    std::string message;
    char buffer[256];
    ssize_t got;
    while ((got = read(fds[0], buffer, sizeof buffer)) > 0) message.append(buffer, got);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child stopped by a signal, or one that left with another status, gives a text that matches
    // none of the expected messages, so the calling test fails.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
    return message;
  }

  fs::path dir_;
  fs::path file_;
};

TEST_F(SettingsFile, ReadsEveryByteUnchanged) {
  std::string all;
  // All 256 byte values, then mixed line ends and a byte order mark at the end: reading must
  // neither convert nor strip any of them.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  all += "\r\n\n\r\xef\xbb\xbf";
  WriteBytes(file_, all);
  EXPECT_EQ(settings::ReadSettingsFile(file_.string()), all);
}

TEST_F(SettingsFile, ReadFailuresNameThePath) {
  fs::create_directory(dir_ / "Settings");
  // A missing file, a missing folder and a folder in place of the file. On POSIX systems a folder
  // can be opened for reading, so the last case does not follow from a failed open alone.
  for (const fs::path& path : {dir_ / "missing.cfg", dir_ / "nofolder" / "CvDisp.cfg",
                               dir_ / "Settings"}) {
    EXPECT_EQ(ErrorOf([&] { settings::ReadSettingsFile(path.string()); }),
              "Unable to open file \"" + path.string() + "\"");
  }
}

TEST_F(SettingsFile, WriteReplacesTheFile) {
  WriteBytes(file_, "a much longer earlier content\r\n");
  // The new content is shorter than the old, so a tail left over from the earlier file would show.
  settings::WriteSettingsFile(file_.string(), "A|b\r\n\0\xff"s);
  EXPECT_EQ(Escaped(ReadBytes(file_)), Escaped("A|b\r\n\0\xff"s));
  // Saving no bytes leaves an empty file, not a missing one.
  settings::WriteSettingsFile(file_.string(), "");
  EXPECT_TRUE(fs::exists(file_));
  EXPECT_EQ(fs::file_size(file_), 0u);
  EXPECT_EQ(Entries(), Lines{"CvDisp.cfg"});
}

TEST_F(SettingsFile, WriteCreatesAMissingFile) {
  settings::WriteSettingsFile(file_.string(), "A|b\r\n");
  EXPECT_EQ(ReadBytes(file_), "A|b\r\n");
}

TEST_F(SettingsFile, CreateFailureNamesThePathAndCreatesNoFolder) {
  const fs::path in_missing_folder = dir_ / "Settings" / "CvDisp.cfg";
  EXPECT_EQ(ErrorOf([&] { settings::WriteSettingsFile(in_missing_folder.string(), "x"); }),
            "Unable to create file \"" + in_missing_folder.string() + "\"");
  EXPECT_FALSE(fs::exists(dir_ / "Settings"));

  const fs::path folder = dir_ / "Folder";
  fs::create_directory(folder);
  // The folder gets an entry so that the test can tell whether its content was touched when the
  // write was refused.
  WriteBytes(folder / "inside", "kept");
  EXPECT_EQ(ErrorOf([&] { settings::WriteSettingsFile(folder.string(), "x"); }),
            "Unable to create file \"" + folder.string() + "\"");
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(ReadBytes(folder / "inside"), "kept");
  // The refused write leaves no temporary file beside the folder.
  EXPECT_EQ(Entries(), (Lines{"Folder"}));
}

// A full disk, made by a file size limit in a child process with SIGXFSZ at its default; the
// earlier file stays whole, whether replaced by rename or, with a second name, in place.
class SettingsFullDisk : public SettingsFile, public testing::WithParamInterface<bool> {};

TEST_P(SettingsFullDisk, IsAStreamWriteErrorAndKeepsTheFile) {
  const std::string earlier = "ID|Data field|Label|Show\r\nK|Radius|R|On\r\n";
  WriteBytes(file_, earlier);
  Lines names = {"CvDisp.cfg"};
  // True gives the file a second name by a hard link. Both names must still be there afterwards,
  // listed in the sorted order of Entries.
  if (GetParam()) {
    fs::create_hard_link(file_, dir_ / "CvDisp.bak");
    names = {"CvDisp.bak", "CvDisp.cfg"};
  }
  // 64 KiB against a limit of 4096 bytes, so the write must fail after it has begun.
  const std::string big(64 * 1024, 'x');
  const std::string message = ErrorInChild(
      [] {
        const rlimit limit{4096, 4096};
        // At its default, SIGXFSZ ends the process. If the write let it through, ErrorInChild
        // would return "child failed" in place of the expected message.
        setrlimit(RLIMIT_FSIZE, &limit);
      },
      [&] { settings::WriteSettingsFile(file_.string(), big); });
  EXPECT_EQ(message, "Stream write error");
  EXPECT_EQ(ReadBytes(file_), earlier);
  EXPECT_EQ(Entries(), names);
}

INSTANTIATE_TEST_SUITE_P(Names, SettingsFullDisk, testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Linked" : "Single"); });

// Another save writing the file in place holds its lock: the dialog's load waits for it and
// reads the whole file, never half of it.
TEST_F(SettingsFile, ReadWaitsForAWriterInPlace) {
  const std::string whole = "ID|Data field|Label|Show\r\nK|Radius|R|On\r\nL|Length|Lc|Off\r\n";
  WriteBytes(file_, "");
  // A flock lock belongs to the open file, not to the process, so it also holds off a reader that
  // opens the file again within this same test program.
  const int fd = open(file_.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  // The first line takes 26 bytes with its line end, so 30 bytes stop inside the second, after
  // "K|Ra". A read that did not wait would return that.
  ASSERT_EQ(write(fd, whole.data(), 30), 30);
  // launch::async starts the read on a thread at once; a deferred one would begin only at get()
  // and never meet the lock.
  auto read = std::async(std::launch::async, [this] { return settings::ReadSettingsFile(file_.string()); });
  // A timeout is the wanted result: the read is still waiting after half a second.
  EXPECT_EQ(read.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout) << "read half a file";
  ASSERT_EQ(write(fd, whole.data() + 30, whole.size() - 30), static_cast<ssize_t>(whole.size() - 30));
  // The lock goes only after the rest is written, so the waiting read finds the whole file.
  flock(fd, LOCK_UN);
  close(fd);
  EXPECT_EQ(read.get(), whole);
}

// Runs as a user who may not create files in the scratch folder: "nobody" when the tests
// run as root (root passes every permission bit), otherwise this user with the folder
// made read-only.
class LockedFolder : public SettingsFile {
 protected:
  void SetUp() override {
    SettingsFile::SetUp();
    if (geteuid() == 0) {
      const passwd* nobody = getpwnam("nobody");
      // Skipping in SetUp also keeps the test body from running.
      if (nobody == nullptr) GTEST_SKIP() << "no user nobody to drop to";
      as_other_user_ = true;
      uid_ = nobody->pw_uid;
      gid_ = nobody->pw_gid;
    } else {
      // Write permission on a folder governs creating, renaming and removing entries. A file
      // already in it can still be opened for writing if its own permissions allow that.
      fs::permissions(dir_, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
    }
  }
  void TearDown() override {
    // The owner's write permission has to return first, because removing the entries needs it.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    SettingsFile::TearDown();
  }
  // The file, writable by that user or not.
  void MakeFile(const std::string& bytes, bool writable) {
    WriteBytes(file_, bytes);
    if (as_other_user_) {
      // As root the choice is made by ownership: the file goes to the other user, or to root.
      ASSERT_EQ(chown(file_.c_str(), writable ? uid_ : 0, writable ? gid_ : 0), 0);
    } else if (!writable) {
      fs::permissions(file_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
  }
  std::string WriteAsThatUser(const std::string& bytes) {
    return ErrorInChild(
        [this] {
          // The group must change first, as setuid gives up the right to change it. If either call
          // fails, status 2 makes ErrorInChild report "child failed", so the write is not tried as
          // root by mistake.
          if (as_other_user_ && (setgid(gid_) != 0 || setuid(uid_) != 0)) _exit(2);
        },
        [&] { settings::WriteSettingsFile(file_.string(), bytes); });
  }
  // Set when the tests run as root; uid_ and gid_ hold that user's ids only then.
  bool as_other_user_ = false;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
};

TEST_F(LockedFolder, WritableFileIsWrittenInPlace) {
  MakeFile("earlier content\r\n", true);
  EXPECT_EQ(WriteAsThatUser("A|b\r\n"), "no error");
  // The new content is shorter than the earlier one, so writing in place must also cut the file to
  // its new length.
  EXPECT_EQ(ReadBytes(file_), "A|b\r\n");
  EXPECT_EQ(Entries(), Lines{"CvDisp.cfg"});
}

TEST_F(LockedFolder, ReadOnlyFileIsACreateErrorAndStaysUnchanged) {
  MakeFile("earlier content\r\n", false);
  // With neither a new file nor the old one open to that user, the message is the same as for a
  // file that cannot be created.
  EXPECT_EQ(WriteAsThatUser("A|b\r\n"), "Unable to create file \"" + file_.string() + "\"");
  EXPECT_EQ(ReadBytes(file_), "earlier content\r\n");
  EXPECT_EQ(Entries(), Lines{"CvDisp.cfg"});
}

TEST_F(LockedFolder, MissingFileIsACreateError) {
  EXPECT_EQ(WriteAsThatUser("A|b\r\n"), "Unable to create file \"" + file_.string() + "\"");
  // The failed attempt must not leave an empty or temporary file behind.
  EXPECT_TRUE(Entries().empty());
}

}  // namespace
