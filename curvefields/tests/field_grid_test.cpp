// The grid's rules on FieldGrid alone, as tables: what a key or a press does, when Up and
// Down are offered, what a row move does, what a save writes. The widget tests beside
// these prove that each front-end forwards the same input and shows the same state.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core_test_support.h"
#include "field_grid.h"
#include "grid_files.h"

namespace {

using namespace std::string_literals;
using Button = FieldGrid::MouseButton;
using Cell = FieldGrid::Cell;
using Step = FieldGrid::Step;

using grid_files::kSix;

// A file of `rows` lines: the title line and rows - 1 field lines keyed K1, K2, ...
std::string FileOfRows(int rows) {
  std::string file = "H|a|b|c\r\n";
  for (int i = 1; i < rows; ++i) {
    const std::string n = std::to_string(i);
    file.append("K").append(n).append("|x").append(n).append("|y|On\r\n");
  }
  return file;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

FieldGrid Loaded(const std::string& bytes) {
  FieldGrid grid;
  grid.Load(bytes);
  return grid;
}

// The keys of the grid's settings lines, in the file's order.
std::vector<std::string> LineKeys(const FieldGrid& grid) {
  std::vector<std::string> keys;
  for (int i = 0; i < grid.List().Count(); ++i) keys.push_back(settings::SplitLine(grid.List().Line(i)).key);
  return keys;
}

using core_test::ErrorOf;

// ---------------------------------------------------------------------------------------
// Before and after a load

TEST(FieldGridStart, DesignStateBeforeAnyFile) {
  const FieldGrid grid;
  EXPECT_EQ(grid.RowCount(), 5);
  EXPECT_EQ(grid.ColumnCount(), 3);
  for (int row = 0; row < 5; ++row)
    for (int col = 0; col < 3; ++col) EXPECT_EQ(grid.Text(row, col), "") << row << "," << col;
  EXPECT_EQ(grid.Current(), (Cell{1, 0}));
  EXPECT_FALSE(grid.Editing());
  EXPECT_FALSE(grid.UpEnabled());
  EXPECT_FALSE(grid.DownEnabled());
  EXPECT_FALSE(grid.OkEnabled());
}

TEST(FieldGridStart, LoadFillsRowIFromLineI) {
  const FieldGrid grid = Loaded("ID|Data field|Label|Show\r\nLEN|Curve length| Lc |On\r\nARC|Arc\r\n"
                                "SPI|Spiral length|Ls|On|spare\r\n");
  const std::vector<std::vector<std::string>> expected = {
      {"Data field", "Label", "Show"}, {"Curve length", " Lc ", "On"}, {"Arc", "", ""},
      {"Spiral length", "Ls", "On"}};
  ASSERT_EQ(grid.RowCount(), 4);
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 3; ++col) EXPECT_EQ(grid.Text(row, col), expected[row][col]);
  EXPECT_EQ(grid.Current(), (Cell{1, 0}));
  EXPECT_FALSE(grid.Editing());
  EXPECT_FALSE(grid.EditorShown());
  EXPECT_FALSE(grid.UpEnabled());
  EXPECT_FALSE(grid.DownEnabled());
  EXPECT_TRUE(grid.OkEnabled());
}

TEST(FieldGridStart, FailedReadLeavesTheDesignGridWithAnEmptyTitleRow) {
  const std::filesystem::path missing =
      std::filesystem::temp_directory_path() / "no-such-folder-fieldgrid" / "CvDisp.cfg";
  FieldGrid grid;
  EXPECT_EQ(ErrorOf([&] { grid.LoadSettings(missing.string()); }),
            "Unable to open file \"" + missing.string() + "\"");
  EXPECT_EQ(grid.Path(), missing.string());
  EXPECT_EQ(grid.RowCount(), 5);
  for (int col = 0; col < 3; ++col) EXPECT_EQ(grid.Text(0, col), "");  // no column numbers
  EXPECT_EQ(grid.List().Count(), 0);
  EXPECT_FALSE(grid.OkEnabled());
  // The design rows cannot move: the list holds no line behind them.
  for (int row = 1; row < 5; ++row) {
    grid.SelectCell(row, 0);
    EXPECT_FALSE(grid.UpEnabled()) << row;
    EXPECT_FALSE(grid.DownEnabled()) << row;
  }
  // A move asked for all the same fails before any cell changes, editing off.
  grid.SelectCell(3, 1);
  grid.SetLabel(3, "x");
  EXPECT_EQ(ErrorOf([&] { grid.ExchangeRow(3, 2); }), "List index (2) out of bounds");
  EXPECT_EQ(grid.Text(3, 1), "x");
  EXPECT_EQ(grid.Text(2, 1), "");
  EXPECT_FALSE(grid.Editing());
  EXPECT_EQ(grid.Current(), (Cell{3, 1}));
}

TEST(FieldGridStart, FileOfOneLineIsTheTitleRowAlone) {
  FieldGrid grid = Loaded("K| Data | Label |Show");
  EXPECT_EQ(grid.RowCount(), 1);
  EXPECT_EQ(grid.Text(0, 1), " Label ");
  EXPECT_EQ(grid.Current(), (Cell{-1, -1}));
  grid.Press(Button::Left, 0, 2);
  grid.KeyPress(U' ');
  grid.SelectCell(1, 1);
  grid.StepTo(Step::Down);
  EXPECT_EQ(grid.Current(), (Cell{-1, -1}));
  EXPECT_FALSE(grid.EditorShown());
  EXPECT_FALSE(grid.UpEnabled());
  EXPECT_FALSE(grid.DownEnabled());
  EXPECT_EQ(grid.Store(), "K|Data|Label|Show\r\n");
}

TEST(FieldGridStart, EmptyFileHasNeitherRowsNorColumns) {
  FieldGrid grid = Loaded("");
  EXPECT_EQ(grid.RowCount(), 0);
  EXPECT_EQ(grid.ColumnCount(), 0);
  EXPECT_EQ(grid.Current(), (Cell{-1, -1}));
  EXPECT_TRUE(grid.OkEnabled());
  EXPECT_EQ(grid.Store(), "");
}

// ---------------------------------------------------------------------------------------
// {rows, row} -> {up, down}

struct UpDownCase {
  int rows;
  int row;
  bool up;
  bool down;
};

void PrintTo(const UpDownCase& c, std::ostream* os) { *os << c.rows << " rows, row " << c.row; }

class UpDown : public testing::TestWithParam<UpDownCase> {};

TEST_P(UpDown, FollowTheRowMadeCurrent) {
  const UpDownCase& c = GetParam();
  FieldGrid grid = Loaded(FileOfRows(c.rows));
  for (int col = 0; col < 3; ++col) {
    grid.SelectCell(c.row, col);
    EXPECT_EQ(grid.UpEnabled(), c.up) << "column " << col;
    EXPECT_EQ(grid.DownEnabled(), c.down) << "column " << col;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, UpDown, testing::Values(
    // rows row   up     down
    UpDownCase{3, 1, false, false}, UpDownCase{3, 2, false, false},
    UpDownCase{4, 1, false, false}, UpDownCase{4, 2, false, true}, UpDownCase{4, 3, true, false},
    UpDownCase{5, 1, false, false}, UpDownCase{5, 2, false, true}, UpDownCase{5, 3, true, true},
    UpDownCase{5, 4, true, false},
    UpDownCase{6, 1, false, false}, UpDownCase{6, 2, false, true}, UpDownCase{6, 3, true, true},
    UpDownCase{6, 4, true, true}, UpDownCase{6, 5, true, false},
    UpDownCase{9, 1, false, false}, UpDownCase{9, 2, false, true}, UpDownCase{9, 7, true, true},
    UpDownCase{9, 8, true, false}));

// ---------------------------------------------------------------------------------------
// {col, row, input, state} -> state

enum class Input { Space, OtherKey, Left, Right, Middle, LeftDownOnly, LeftOnTitle };

// A press toggles only the current state cell itself, and never row 1's: every press that
// lands elsewhere (another cell, the title row, outside the cells) only moves, or nothing.

struct InputCase {
  const char* name;
  Cell from;           // the current cell before the input
  const char* state;   // the text of the state cell of the current row before
  Input input;
  Cell pressed;        // where a press lands
  const char* after;   // that state cell's text after
  Cell to;             // the current cell after
  bool editing;        // editing after
};

void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

class Inputs : public testing::TestWithParam<InputCase> {};

TEST_P(Inputs, ChangeStateAndCurrentCell) {
  const InputCase& c = GetParam();
  FieldGrid grid = Loaded("H|a|b|c\r\nK1|x|y|On\r\nK2|x|y|On\r\nK3|x|y|" + std::string(c.state) +
                          "\r\nK4|x|y|On\r\nK5|x|y|Off\r\n");
  if (c.from.row == 1) {  // the pinned row: its own state is set by the file's line 1
    grid = Loaded("H|a|b|c\r\nK1|x|y|" + std::string(c.state) + "\r\nK2|x|y|On\r\nK3|x|y|On\r\n");
  }
  grid.SelectCell(c.from.row, c.from.col);
  switch (c.input) {
    case Input::Space: grid.KeyPress(U' '); break;
    case Input::OtherKey: grid.KeyPress(U'x'); break;
    case Input::Left: grid.Press(Button::Left, c.pressed.row, c.pressed.col); break;
    case Input::Right: grid.Press(Button::Right, c.pressed.row, c.pressed.col); break;
    case Input::Middle: grid.Press(Button::Middle, c.pressed.row, c.pressed.col); break;
    case Input::LeftDownOnly: grid.MouseDown(Button::Left, c.pressed.row, c.pressed.col); break;
    case Input::LeftOnTitle: grid.Press(Button::Left, 0, c.pressed.col); break;
  }
  EXPECT_EQ(grid.Text(c.from.row, 2), c.after);
  EXPECT_EQ(grid.Current(), c.to);
  EXPECT_EQ(grid.Editing(), c.editing);
}

INSTANTIATE_TEST_SUITE_P(Table, Inputs, testing::Values(
    // name                     from    state    input               pressed  after   to      editing
    InputCase{"SpaceOffToOn",    {3, 2}, "Off",   Input::Space,       {},      "On",   {3, 2}, false},
    InputCase{"SpaceOnToOff",    {3, 2}, "On",    Input::Space,       {},      "Off",  {3, 2}, false},
    InputCase{"SpaceLowerOff",   {3, 2}, "off",   Input::Space,       {},      "Off",  {3, 2}, false},
    InputCase{"SpaceUpperOff",   {3, 2}, "OFF",   Input::Space,       {},      "Off",  {3, 2}, false},
    InputCase{"SpaceEmpty",      {3, 2}, "",      Input::Space,       {},      "Off",  {3, 2}, false},
    InputCase{"SpaceOther",      {3, 2}, "Shown", Input::Space,       {},      "Off",  {3, 2}, false},
    InputCase{"SpaceRowOne",     {1, 2}, "On",    Input::Space,       {},      "Off",  {1, 2}, false},
    InputCase{"SpaceInCaption",  {3, 0}, "On",    Input::Space,       {},      "On",   {3, 0}, false},
    InputCase{"SpaceInLabel",    {3, 1}, "On",    Input::Space,       {},      "On",   {3, 1}, true},
    InputCase{"OtherKey",        {3, 2}, "On",    Input::OtherKey,    {},      "On",   {3, 2}, false},
    InputCase{"PressOwnState",   {3, 2}, "On",    Input::Left,        {3, 2},  "Off",  {3, 2}, false},
    InputCase{"PressOwnStateOff",{3, 2}, "Off",   Input::Left,        {3, 2},  "On",   {3, 2}, false},
    InputCase{"PressOtherState", {3, 2}, "Off",   Input::Left,        {5, 2},  "Off",  {5, 2}, false},
    InputCase{"PressCaption",    {3, 2}, "On",    Input::Left,        {4, 0},  "On",   {4, 0}, false},
    InputCase{"PressOwnCaption", {3, 2}, "On",    Input::Left,        {3, 0},  "On",   {3, 0}, false},
    InputCase{"PressLabel",      {3, 2}, "On",    Input::Left,        {2, 1},  "On",   {2, 1}, true},
    InputCase{"PressFromCaption",{3, 0}, "On",    Input::Left,        {3, 2},  "On",   {3, 2}, false},
    InputCase{"PressFromLabel",  {3, 1}, "On",    Input::Left,        {3, 2},  "On",   {3, 2}, false},
    InputCase{"PressRowOne",     {1, 2}, "On",    Input::Left,        {1, 2},  "On",   {1, 2}, false},
    InputCase{"PressTitle",      {3, 2}, "On",    Input::LeftOnTitle, {0, 2},  "On",   {3, 2}, false},
    InputCase{"PressOutside",    {3, 2}, "On",    Input::Left,        {-1,-1}, "On",   {3, 2}, false},
    InputCase{"DownOnOwnState",  {3, 2}, "Off",   Input::LeftDownOnly,{3, 2},  "On",   {3, 2}, false},
    InputCase{"DownElsewhere",   {3, 2}, "Off",   Input::LeftDownOnly,{4, 2},  "Off",  {3, 2}, false},
    InputCase{"RightNever",      {3, 2}, "On",    Input::Right,       {4, 1},  "On",   {3, 2}, false},
    InputCase{"MiddleNever",     {3, 2}, "On",    Input::Middle,      {4, 1},  "On",   {3, 2}, false}),
    [](const testing::TestParamInfo<InputCase>& info) { return std::string(info.param.name); });

TEST(Inputs, ASecondPressOnAStateCellTogglesItAndNoOtherRow) {
  FieldGrid grid = Loaded(kSix);
  grid.SelectCell(3, 2);
  grid.Press(Button::Left, 5, 2);
  EXPECT_EQ(grid.Text(3, 2), "On");
  EXPECT_EQ(grid.Text(5, 2), "On");
  grid.Press(Button::Left, 5, 2);
  EXPECT_EQ(grid.Text(5, 2), "Off");
  EXPECT_EQ(grid.Text(3, 2), "On");
}

TEST(Inputs, SelectingAskedCellsOutsideTheFieldRowsChangesNothing) {
  FieldGrid grid = Loaded(kSix);
  grid.SelectCell(3, 1);
  for (const Cell& outside : {Cell{0, 1}, Cell{6, 1}, Cell{2, 3}, Cell{2, -1}, Cell{-1, -1}}) {
    grid.SelectCell(outside.row, outside.col);
    EXPECT_EQ(grid.Current(), (Cell{3, 1}));
    EXPECT_TRUE(grid.Editing());
  }
}

// ---------------------------------------------------------------------------------------
// Keyboard steps

struct StepCase {
  Cell from;
  Step step;
  Cell to;
};

class Steps : public testing::TestWithParam<StepCase> {};

TEST_P(Steps, LeadWithinTheFieldRows) {
  const StepCase& c = GetParam();
  FieldGrid grid = Loaded(kSix);
  grid.SelectCell(c.from.row, c.from.col);
  EXPECT_EQ(grid.StepTarget(c.step, 2), c.to);
  grid.StepTo(c.step, 2);
  EXPECT_EQ(grid.Current(), c.to);
  EXPECT_EQ(grid.Editing(), c.to.col == 1);
}

INSTANTIATE_TEST_SUITE_P(Table, Steps, testing::Values(
    StepCase{{3, 1}, Step::Left, {3, 0}},     StepCase{{3, 0}, Step::Left, {3, 0}},
    StepCase{{3, 1}, Step::Right, {3, 2}},    StepCase{{3, 2}, Step::Right, {3, 2}},
    StepCase{{3, 1}, Step::Up, {2, 1}},       StepCase{{1, 1}, Step::Up, {1, 1}},
    StepCase{{3, 1}, Step::Down, {4, 1}},     StepCase{{5, 1}, Step::Down, {5, 1}},
    StepCase{{3, 2}, Step::Home, {3, 0}},     StepCase{{3, 0}, Step::End, {3, 2}},
    StepCase{{3, 2}, Step::First, {1, 2}},    StepCase{{2, 0}, Step::Last, {5, 0}},
    StepCase{{4, 1}, Step::PageUp, {2, 1}},   StepCase{{2, 1}, Step::PageUp, {1, 1}},
    StepCase{{2, 1}, Step::PageDown, {4, 1}}, StepCase{{4, 1}, Step::PageDown, {5, 1}}));

// ---------------------------------------------------------------------------------------
// Row moves

struct MoveCase {
  const char* name;
  Cell from;
  bool up;                          // Up pressed, else Down
  std::vector<std::string> keys;    // the lines' keys in order afterwards
  Cell to;
  bool up_after;
  bool down_after;
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class Moves : public testing::TestWithParam<MoveCase> {};

TEST_P(Moves, KeepLineIWithRowI) {
  const MoveCase& c = GetParam();
  FieldGrid grid = Loaded(kSix);
  grid.SelectCell(c.from.row, c.from.col);
  if (c.up) grid.PressUp(); else grid.PressDown();
  EXPECT_EQ(LineKeys(grid), c.keys);
  // Row i shows line i.
  for (int i = 0; i < grid.RowCount(); ++i) {
    const auto cells = settings::RowCells(grid.List().Line(i));
    for (int col = 0; col < 3; ++col) EXPECT_EQ(grid.Bytes(i, col), cells[static_cast<std::size_t>(col)]);
  }
  EXPECT_EQ(grid.Current(), c.to);
  EXPECT_EQ(grid.Editing(), c.to.col == 1);
  EXPECT_EQ(grid.UpEnabled(), c.up_after);
  EXPECT_EQ(grid.DownEnabled(), c.down_after);
}

INSTANTIATE_TEST_SUITE_P(Table, Moves, testing::Values(
    MoveCase{"UpFromThree", {3, 1}, true, {"HEAD", "RAD", "TAN", "LEN", "EXT", "DEF"}, {2, 1}, false, true},
    MoveCase{"UpFromLast", {5, 0}, true, {"HEAD", "RAD", "LEN", "TAN", "DEF", "EXT"}, {4, 0}, true, true},
    MoveCase{"DownFromTwo", {2, 2}, false, {"HEAD", "RAD", "TAN", "LEN", "EXT", "DEF"}, {3, 2}, true, true},
    MoveCase{"DownToLast", {4, 1}, false, {"HEAD", "RAD", "LEN", "TAN", "DEF", "EXT"}, {5, 1}, true, false},
    // Disabled buttons do nothing (a platform may deliver a press to a disabled button).
    MoveCase{"UpOnTwoIsOff", {2, 0}, true, {"HEAD", "RAD", "LEN", "TAN", "EXT", "DEF"}, {2, 0}, false, true},
    MoveCase{"DownOnOneIsOff", {1, 0}, false, {"HEAD", "RAD", "LEN", "TAN", "EXT", "DEF"}, {1, 0}, false, false},
    MoveCase{"DownOnLastIsOff", {5, 1}, false, {"HEAD", "RAD", "LEN", "TAN", "EXT", "DEF"}, {5, 1}, true, false}),
    [](const testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// The key table

using Key = FieldGrid::Key;
using KeyAction = FieldGrid::KeyAction;
using Stroke = FieldGrid::KeyStroke;
using Focus = FieldGrid::KeyFocus;

constexpr Focus kOnGrid{};
constexpr Focus kEditorMiddle{true, false, false, false};
constexpr Focus kEditorStart{true, true, false, false};
constexpr Focus kEditorEnd{true, false, true, false};
constexpr Focus kEditorAllSelected{true, true, true, true};

Stroke Plain(Key key) { return {key}; }
Stroke Alt(Key key) { return {key, false, true}; }
Stroke Ctrl(Key key) { return {key, true}; }
Stroke Shift(Key key) { return {key, false, false, true}; }

struct KeyCase {
  const char* name;
  Cell from;
  Stroke stroke;
  Focus focus;
  KeyAction action;
  Cell to;                       // the current cell afterwards
  std::vector<std::string> keys = {};  // the lines' keys afterwards; empty: as kSix has them
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class Keys : public testing::TestWithParam<KeyCase> {};

TEST_P(Keys, DoWhatTheTableSays) {
  const KeyCase& c = GetParam();
  FieldGrid grid = Loaded(kSix);
  grid.SelectCell(c.from.row, c.from.col);
  const FieldGrid::KeyDecision decision = grid.KeyDown(c.stroke, c.focus, 2);
  EXPECT_EQ(decision.action, c.action);
  EXPECT_EQ(grid.Current(), c.to);
  const std::vector<std::string> unmoved = {"HEAD", "RAD", "LEN", "TAN", "EXT", "DEF"};
  EXPECT_EQ(LineKeys(grid), c.keys.empty() ? unmoved : c.keys);
}

INSTANTIATE_TEST_SUITE_P(Table, Keys, testing::Values(
    // In the grid: steps, Ctrl+Home and Ctrl+End to the first and last row.
    KeyCase{"GridDown", {2, 0}, Plain(Key::Down), kOnGrid, KeyAction::StepTo, {3, 0}},
    KeyCase{"GridPageDown", {2, 2}, Plain(Key::PageDown), kOnGrid, KeyAction::StepTo, {4, 2}},
    KeyCase{"GridCtrlHome", {4, 2}, Ctrl(Key::Home), kOnGrid, KeyAction::StepTo, {1, 2}},
    KeyCase{"GridCtrlEnd", {2, 1}, Ctrl(Key::End), kOnGrid, KeyAction::StepTo, {5, 1}},
    KeyCase{"GridHome", {4, 2}, Plain(Key::Home), kOnGrid, KeyAction::StepTo, {4, 0}},
    // In the editor: Left and Right leave only from the edge with nothing selected.
    KeyCase{"EditorLeftAtStart", {3, 1}, Plain(Key::Left), kEditorStart, KeyAction::StepTo, {3, 0}},
    KeyCase{"EditorLeftInside", {3, 1}, Plain(Key::Left), kEditorMiddle, KeyAction::Control, {3, 1}},
    KeyCase{"EditorRightAtEnd", {3, 1}, Plain(Key::Right), kEditorEnd, KeyAction::StepTo, {3, 2}},
    KeyCase{"EditorRightAllSelected", {3, 1}, Plain(Key::Right), kEditorAllSelected, KeyAction::Control, {3, 1}},
    KeyCase{"EditorUp", {3, 1}, Plain(Key::Up), kEditorMiddle, KeyAction::StepTo, {2, 1}},
    KeyCase{"EditorHomeIsTheCaret", {3, 1}, Plain(Key::Home), kEditorEnd, KeyAction::Control, {3, 1}},
    KeyCase{"EditorShiftLeftSelects", {3, 1}, Shift(Key::Left), kEditorStart, KeyAction::Control, {3, 1}},
    KeyCase{"EditorCtrlEndIsTheCaret", {3, 1}, Ctrl(Key::End), kEditorMiddle, KeyAction::Control, {3, 1}},
    // F2 edits a label from its end; elsewhere it does nothing.
    KeyCase{"F2OnLabel", {3, 1}, Plain(Key::F2), kOnGrid, KeyAction::CaretToEnd, {3, 1}},
    KeyCase{"F2InEditor", {3, 1}, Plain(Key::F2), kEditorAllSelected, KeyAction::CaretToEnd, {3, 1}},
    KeyCase{"F2OnCaption", {3, 0}, Plain(Key::F2), kOnGrid, KeyAction::Control, {3, 0}},
    KeyCase{"F2OnState", {3, 2}, Plain(Key::F2), kOnGrid, KeyAction::Control, {3, 2}},
    // Esc restores only in the editor; on the grid it is nobody's.
    KeyCase{"EscInEditor", {3, 1}, Plain(Key::Escape), kEditorMiddle, KeyAction::RestoreLabel, {3, 1}},
    KeyCase{"EscOnGrid", {3, 2}, Plain(Key::Escape), kOnGrid, KeyAction::Control, {3, 2}},
    // Alt+Up and Alt+Down move the row as Up and Down do, from the grid or the editor.
    KeyCase{"AltUp", {3, 2}, Alt(Key::Up), kOnGrid, KeyAction::MoveUp, {2, 2},
            {"HEAD", "RAD", "TAN", "LEN", "EXT", "DEF"}},
    KeyCase{"AltDownInEditor", {4, 1}, Alt(Key::Down), kEditorMiddle, KeyAction::MoveDown, {5, 1},
            {"HEAD", "RAD", "LEN", "TAN", "DEF", "EXT"}},
    // Row 1 is pinned: it neither moves nor is displaced; the last row goes no lower.
    KeyCase{"AltDownOnRowOne", {1, 0}, Alt(Key::Down), kOnGrid, KeyAction::MoveDown, {1, 0}},
    KeyCase{"AltUpOnRowTwo", {2, 1}, Alt(Key::Up), kEditorMiddle, KeyAction::MoveUp, {2, 1}},
    KeyCase{"AltDownOnLast", {5, 2}, Alt(Key::Down), kOnGrid, KeyAction::MoveDown, {5, 2}},
    // Alt with any other key is no move and no step.
    KeyCase{"AltLeft", {3, 1}, Alt(Key::Left), kOnGrid, KeyAction::Control, {3, 1}},
    KeyCase{"CtrlAltUp", {3, 1}, {Key::Up, true, true}, kOnGrid, KeyAction::Control, {3, 1}}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST(Keys, EscPutsBackTheLabelAsItWasWhenEditingBegan) {
  FieldGrid grid = Loaded("H|a|b|c\r\nK1|x|one|On\r\nK2|y|L\xe4|On\r\nK3|z|three|On\r\n");
  grid.SelectCell(2, 1);
  grid.SetLabel(2, "typed");
  // Making the same cell current again, as a front-end asks, is no new beginning.
  grid.SelectCell(2, 1);
  grid.SetLabel(2, "typed more");
  EXPECT_EQ(grid.KeyDown(Plain(Key::Escape), kEditorMiddle).action, KeyAction::RestoreLabel);
  EXPECT_EQ(grid.Bytes(2, 1), "L\xe4");  // its very bytes, not UTF-8 of what was shown
  EXPECT_TRUE(grid.EditorShown());

  // A label left and come back to begins again from what it then holds.
  grid.SetLabel(2, "kept");
  grid.SelectCell(3, 1);
  grid.SelectCell(2, 1);
  grid.SetLabel(2, "gone");
  grid.KeyDown(Plain(Key::Escape), kEditorMiddle);
  EXPECT_EQ(grid.Bytes(2, 1), "kept");

  // A moved label begins again on its new row, with what was typed before the move.
  grid.SetLabel(2, "moved");
  grid.KeyDown(Alt(Key::Down), kEditorMiddle);
  EXPECT_EQ(grid.Current(), (Cell{3, 1}));
  grid.SetLabel(3, "after");
  grid.KeyDown(Plain(Key::Escape), kEditorMiddle);
  EXPECT_EQ(grid.Bytes(3, 1), "moved");
  EXPECT_EQ(grid.Bytes(2, 1), "three");
}

TEST(Keys, NoCurrentCellNoKeys) {
  FieldGrid grid = Loaded("H|a|b|c\r\n");
  for (const Stroke stroke : {Plain(Key::F2), Plain(Key::Down), Alt(Key::Up), Plain(Key::Escape)})
    EXPECT_EQ(grid.KeyDown(stroke, kEditorMiddle).action, KeyAction::Control);
  EXPECT_EQ(grid.Current(), Cell{});
}

TEST(Moves, ExchangeRowSwapsAllThreeCellsAndTheirOriginalBytes) {
  FieldGrid grid = Loaded("H|a|b|c\r\nK1|x|y|On\r\nK2|Caf\xe9|\xff|Off\r\nK3|Tan|T|On\r\n");
  grid.SelectCell(3, 1);
  grid.SetLabel(3, "Typed");
  grid.ExchangeRow(3, 2);
  EXPECT_EQ(grid.Bytes(2, 0), "Tan");
  EXPECT_EQ(grid.Bytes(2, 1), "Typed");
  EXPECT_EQ(grid.Bytes(3, 0), "Caf\xe9");
  EXPECT_EQ(grid.Bytes(3, 1), "\xff");
  EXPECT_EQ(grid.Bytes(3, 2), "Off");
  EXPECT_EQ(grid.Current(), (Cell{2, 1}));
  EXPECT_TRUE(grid.EditorShown());  // the editor opens again, on the moved label
  EXPECT_EQ(grid.Store(), "H|a|b|c\r\nK1|x|y|On\r\nK3|Tan|Typed|On\r\nK2|Caf\xe9|\xff|Off\r\n");
}

TEST(Moves, IndexOutsideTheListNamesTheTarget) {
  FieldGrid grid = Loaded(kSix);
  grid.SelectCell(5, 1);
  EXPECT_EQ(ErrorOf([&] { grid.ExchangeRow(5, 6); }), "List index (6) out of bounds");
  EXPECT_EQ(grid.Text(5, 0), "Deflection");
  EXPECT_FALSE(grid.Editing());
}

// ---------------------------------------------------------------------------------------
// Labels

struct LabelCase {
  const char* name;
  std::string typed;
  std::string cell;
};

void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.name; }

class Labels : public testing::TestWithParam<LabelCase> {};

// A label lives inside one line: a line break entering it becomes one blank, there and then.
TEST_P(Labels, EnterTheCellOnOneLine) {
  const LabelCase& c = GetParam();
  FieldGrid grid = Loaded(kSix);
  grid.SetLabel(2, c.typed);
  EXPECT_EQ(grid.Bytes(2, 1), c.cell);
  const std::string saved = grid.Store();
  EXPECT_EQ(settings::SplitIntoLines(saved).size(), 6u);
  EXPECT_EQ(settings::SplitIntoLines(saved)[3], "TAN|Tangent|T|On");
}

INSTANTIATE_TEST_SUITE_P(Table, Labels, testing::Values(
    LabelCase{"Plain", "abc", "abc"},
    LabelCase{"Lf", "one\ntwo", "one two"},
    LabelCase{"Cr", "one\rtwo", "one two"},
    LabelCase{"CrLf", "one\r\ntwo", "one two"},
    LabelCase{"LfCr", "one\n\rtwo", "one  two"},
    LabelCase{"Several", "\r\na\n\nb\r", " a  b "},
    LabelCase{"Utf8", "\xce\x94 U|x", "\xce\x94 U|x"}),
    [](const testing::TestParamInfo<LabelCase>& info) { return std::string(info.param.name); });

TEST(Labels, OnlyLabelCellsOfFieldRowsTakeText) {
  FieldGrid grid = Loaded(kSix);
  grid.SetLabel(0, "title");
  grid.SetLabel(6, "past the end");
  EXPECT_EQ(grid.Text(0, 1), "Label");
  for (int row = 0; row < 6; ++row) {
    for (int col = 0; col < 3; ++col) EXPECT_EQ(grid.Editable(row, col), row >= 1 && col == 1);
  }
}

// What the user leaves of a label keeps its bytes, also bytes that are not UTF-8 (shown as
// Windows-1252 reads them); what the user types is stored as UTF-8.
struct ByteCase {
  const char* name;
  std::string bytes;                // the label in the file
  std::string shown;                // as the grid shows it
  std::vector<std::string> edits;   // the editor's text after each change, in order
  std::string saved;                // the label's bytes then
};

void PrintTo(const ByteCase& c, std::ostream* os) { *os << c.name; }

class LabelBytes : public testing::TestWithParam<ByteCase> {};

TEST_P(LabelBytes, UntouchedBytesStayAndTypedTextIsUtf8) {
  const ByteCase& c = GetParam();
  FieldGrid grid = Loaded("H|a|b|c\r\nK|Cap|" + c.bytes + "|On\r\n");
  EXPECT_EQ(grid.Text(1, 1), c.shown);
  for (const std::string& edit : c.edits) grid.SetLabel(1, edit);
  EXPECT_EQ(grid.Bytes(1, 1), c.saved);
  EXPECT_EQ(grid.Store(), "H|a|b|c\r\nK|Cap|" + c.saved + "|On\r\n");
}

INSTANTIATE_TEST_SUITE_P(Table, LabelBytes, testing::Values(
    ByteCase{"AppendAfterAnsi", "L\xe4", "L\xc3\xa4", {"L\xc3\xa4x"}, "L\xe4x"},
    ByteCase{"InsertBetweenAnsi", "\xe4\xf6", "\xc3\xa4\xc3\xb6", {"\xc3\xa4-\xc3\xb6"}, "\xe4-\xf6"},
    ByteCase{"TypeAnsiLetter", "L\xe4", "L\xc3\xa4", {"L\xc3\xa4\xc3\xa4"}, "L\xe4\xc3\xa4"},
    ByteCase{"DeleteOneAnsiByte", "\xe4\xf6\xfc", "\xc3\xa4\xc3\xb6\xc3\xbc", {"\xc3\xa4\xc3\xbc"}, "\xe4\xfc"},
    ByteCase{"ReplaceAll", "Caf\xe9", "Caf\xc3\xa9", {"New"}, "New"},
    ByteCase{"TypedBackAsShown", "Caf\xe9", "Caf\xc3\xa9", {"", "Caf\xc3\xa9"}, "Caf\xe9"},
    ByteCase{"StepByStep", "\x80x", "\xe2\x82\xacx", {"\xe2\x82\xacx1", "\xe2\x82\xacx12", "\xe2\x82\xac" "12"}, "\x80" "12"},
    ByteCase{"Cp1252Gaps", "\x81\x8d\x9f", "\xc2\x81\xc2\x8d\xc5\xb8", {"\xc2\x81\xc2\x8d\xc5\xb8!"}, "\x81\x8d\x9f!"},
    ByteCase{"CutShortUtf8", "\xe2\x82z", "\xc3\xa2\xe2\x80\x9az", {"\xc3\xa2\xe2\x80\x9a"}, "\xe2\x82"},
    ByteCase{"Utf8KeptAsItIs", "Stra\xc3\x9f" "e", "Stra\xc3\x9f" "e", {"Stra\xc3\x9f" "en"}, "Stra\xc3\x9f" "en"},
    ByteCase{"PastedLineBreaks", "\xe4", "\xc3\xa4", {"\xc3\xa4 a\r\nb\nc\rd"}, "\xe4 a b c d"}),
    [](const testing::TestParamInfo<ByteCase>& info) { return std::string(info.param.name); });

TEST(Labels, AFrontEndsCodePageDecidesWhatIsShownAndKept) {
  // As the Win32 front-end's system ANSI code page would: here one where two bytes make one
  // character, which is kept or replaced as a whole.
  FieldGrid grid([](std::string_view bytes) { return bytes == "\x82\xa0" ? std::string("\xe3\x81\x82") : std::string("?"); });
  grid.Load("H|a|b|c\r\nK|Cap|x\x82\xa0|On\r\n");
  EXPECT_EQ(grid.Text(1, 1), "x\xe3\x81\x82");
  grid.SetLabel(1, "x\xe3\x81\x82y");
  EXPECT_EQ(grid.Bytes(1, 1), "x\x82\xa0y");
  grid.SetLabel(1, "y");
  EXPECT_EQ(grid.Bytes(1, 1), "y");
}

TEST(Labels, ALabelOfAnyLengthIsEditedWhole) {
  const std::string long_label(40000, 'x');
  FieldGrid grid = Loaded("H|a|b|c\r\nK|Cap|" + long_label + "|On\r\n");
  EXPECT_EQ(grid.Text(1, 1).size(), 40000u);
  grid.SetLabel(1, long_label.substr(0, 39999));
  EXPECT_EQ(grid.Store(), "H|a|b|c\r\nK|Cap|" + long_label.substr(0, 39999) + "|On\r\n");
}

// ---------------------------------------------------------------------------------------
// Save bytes

struct SaveCase {
  const char* name;
  std::string file;
  std::function<void(FieldGrid&)> edit;
  std::string saved;
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class Saves : public testing::TestWithParam<SaveCase> {};

TEST_P(Saves, WriteEachRowIntoItsOwnLine) {
  const SaveCase& c = GetParam();
  FieldGrid grid = Loaded(c.file);
  c.edit(grid);
  EXPECT_EQ(grid.Store(), c.saved);
  // The list keeps the rewritten lines: a second store writes the same.
  EXPECT_EQ(grid.Store(), c.saved);
}

const auto kNoEdit = [](FieldGrid&) {};

INSTANTIATE_TEST_SUITE_P(Table, Saves, testing::Values(
    SaveCase{"Untouched",
             "\xef\xbb\xbfID|Data field|Label|Show\r\nLEN|Curve length| Lc |On\nARC|Arc\rLAT|Caf\xe9|x|Off\r\n"
             "SPI|Spiral length|Ls|On|spare",
             kNoEdit,
             "\xef\xbb\xbfID|Data field|Label|Show\r\nLEN|Curve length|Lc|On\r\nARC|Arc||\r\n"
             "LAT|Caf\xe9|x|Off\r\nSPI|Spiral length|Ls|On\r\n"},
    SaveCase{"ExampleOfPartOne",
             "ID|Data field|Label|Show\r\nLEN|Curve length| Lc |On\r\n", [](FieldGrid& g) {
               g.SelectCell(1, 2);
               g.KeyPress(U' ');
               g.SetLabel(1, "Lc | arc ");
             },
             "ID|Data field|Label|Show\r\nLEN|Curve length|Lc / arc|Off\r\n"},
    SaveCase{"EditedLabelIsUtf8", "H|a|b|c\r\nK|Cap|Caf\xe9|On\r\n",
             [](FieldGrid& g) { g.SetLabel(1, "T\xc3\xa9" "a"); }, "H|a|b|c\r\nK|Cap|T\xc3\xa9" "a|On\r\n"},
    SaveCase{"PastedLineBreak", "H|a|b|c\r\nK1|x|L1|On\r\nK2|y|L2|Off\r\n",
             [](FieldGrid& g) { g.SetLabel(1, "one\ntwo"); },
             "H|a|b|c\r\nK1|x|one two|On\r\nK2|y|L2|Off\r\n"},
    SaveCase{"MovesAndEdits", kSix, [](FieldGrid& g) {
               g.SelectCell(2, 0);
               g.PressDown();
               g.PressDown();  // LEN to row 4
               g.SelectCell(5, 1);
               g.SetLabel(5, "  \xce\x94 U|x ");
               g.PressUp();
               g.PressUp();  // DEF to row 3
               g.SelectCell(3, 2);
               g.KeyPress(U' ');  // DEF off
               g.SelectCell(1, 2);
               g.KeyPress(U' ');  // the pinned row by key
             },
             "HEAD|Data field|Label|Show\r\nRAD|Radius|R|Off\r\nTAN|Tangent|T|On\r\n"
             "DEF|Deflection|\xce\x94 U/x|Off\r\nEXT|External|E|Off\r\nLEN|Length|L|Off\r\n"},
    SaveCase{"RepeatedAndMissingKeys", "K|a|b|c\r\nK|d|e|f\r\nnobar\r\n",
             [](FieldGrid& g) { g.SetLabel(2, "new"); }, "K|a|b|c\r\nK|d|e|f\r\n|nobar|new|\r\n"}),
    [](const testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

// A scratch folder with the settings file in it, removed afterwards.
class SavedFile : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Answers the overwrite question as told, and keeps every question asked.
  FieldGrid::OverwriteQuestion Answer(bool overwrite) {
    return [this, overwrite](const std::string& question) {
      questions_.push_back(question);
      return overwrite;
    };
  }

  // One folder a process: CTest runs the cases of a table at once, each in its own.
  const std::filesystem::path dir_ =
      std::filesystem::temp_directory_path() /
      ("fieldgrid-save-" + std::to_string(static_cast<unsigned long>(::getpid())));
  const std::filesystem::path file_ = dir_ / "CvDisp.cfg";
  std::vector<std::string> questions_;
};

TEST_F(SavedFile, SaveSettingsWritesTheFileItRead) {
  core_test::WriteBytes(file_, kSix);
  FieldGrid grid;
  grid.LoadSettings(file_.string());
  grid.SelectCell(4, 1);
  grid.SetLabel(4, "Eo");
  EXPECT_TRUE(grid.SaveSettings(Answer(false)));
  const std::string bytes = core_test::ReadBytes(file_);
  std::string expected = kSix;
  expected.replace(expected.find("|E|"), 3, "|Eo|");
  EXPECT_EQ(bytes, expected);
  EXPECT_TRUE(questions_.empty()) << "the file was not changed by anyone else";

  // Gone: the user is asked first, and the write then fails.
  std::filesystem::remove_all(dir_);
  EXPECT_EQ(ErrorOf([&] { grid.SaveSettings(Answer(true)); }), "Unable to create file \"" + file_.string() + "\"");
  EXPECT_EQ(questions_.size(), 1u);
}

// Another program changes the file while the dialog is open: OK asks before overwriting it.
struct OutsideChangeCase {
  const char* name;
  std::optional<std::string> other;  // what the other program leaves in the file; none: removed it
  std::optional<bool> answer;        // the user's answer; none: must not be asked
  bool written;                      // the dialog's bytes stand afterwards
};

void PrintTo(const OutsideChangeCase& c, std::ostream* os) { *os << c.name; }

const std::string kEdited = Replaced(kSix, "|Tangent|T|On", "|Tangent|Tx|Off") + "NEW|Added|A|On\r\n";

const OutsideChangeCase kOutsideChanges[] = {
    {"Untouched", kSix, std::nullopt, true},
    // Written again with the same bytes (a newer time): nothing to lose, nothing asked.
    {"RewrittenWithTheSameBytes", kSix, std::nullopt, true},
    {"EditedAndOverwritten", kEdited, true, true},
    {"EditedAndKept", kEdited, false, false},
    {"RemovedAndWrittenAgain", std::nullopt, true, true},
    {"RemovedAndLeftAway", std::nullopt, false, false},
    {"EmptiedAndKept", std::string(), false, false},
};

class OutsideChange : public SavedFile, public testing::WithParamInterface<OutsideChangeCase> {};

TEST_P(OutsideChange, AskedOnlyWhenTheBytesDifferAndTheAnswerStands) {
  const OutsideChangeCase& c = GetParam();
  core_test::WriteBytes(file_, kSix);
  FieldGrid grid;
  grid.LoadSettings(file_.string());
  grid.SelectCell(2, 1);
  grid.SetLabel(2, "Lm");
  const std::string ours = Replaced(kSix, "|Length|L|", "|Length|Lm|");
  if (c.other) {
    core_test::WriteBytes(file_, *c.other);
  } else {
    std::filesystem::remove(file_);
  }

  const bool saved = grid.SaveSettings(Answer(c.answer.value_or(false)));
  EXPECT_EQ(saved, c.written);
  if (c.answer) {
    EXPECT_EQ(questions_, std::vector<std::string>{FieldGrid::ChangedFileQuestion(file_.string())});
  } else {
    EXPECT_TRUE(questions_.empty());
  }
  if (c.written) {
    EXPECT_EQ(core_test::ReadBytes(file_), ours);
  } else if (c.other) {
    EXPECT_EQ(core_test::ReadBytes(file_), *c.other);
  } else {
    EXPECT_FALSE(std::filesystem::exists(file_));
  }
  // Kept: the settings list is as loaded and the edits are still in the grid.
  if (!c.written) {
    EXPECT_EQ(grid.List().Bytes(), kSix);
    EXPECT_EQ(grid.Text(2, 1), "Lm");
  }

  // A second OK asks again while the file still differs from what was read or written
  // here, and not once it holds the bytes written here.
  questions_.clear();
  EXPECT_TRUE(grid.SaveSettings(Answer(true)));
  EXPECT_EQ(questions_.size(), c.written ? 0u : 1u);
  EXPECT_EQ(core_test::ReadBytes(file_), ours);
}

INSTANTIATE_TEST_SUITE_P(Table, OutsideChange, testing::ValuesIn(kOutsideChanges),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Texts

struct DecodeCase {
  std::string bytes;
  std::string text;
};

class Decode : public testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, KeepsUtf8AndReadsTheRestAsWindows1252) {
  EXPECT_EQ(FieldGrid::ShownText(GetParam().bytes, FieldGrid::DecodeWindows1252), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Table, Decode, testing::Values(
    DecodeCase{"", ""}, DecodeCase{"plain", "plain"},
    DecodeCase{"Stra\xc3\x9f" "e", "Stra\xc3\x9f" "e"},
    DecodeCase{"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
    DecodeCase{"Caf\xe9", "Caf\xc3\xa9"},
    DecodeCase{"\xe2\x82", "\xc3\xa2\xe2\x80\x9a"},               // cut short
    DecodeCase{"\xe2\x82x", "\xc3\xa2\xe2\x80\x9ax"},
    DecodeCase{"\xc0\xaf", "\xc3\x80\xc2\xaf"},                   // overlong
    DecodeCase{"\xed\xa0\x80", "\xc3\xad\xc2\xa0\xe2\x82\xac"},   // a surrogate
    DecodeCase{"\x80\x8d\x99\x9f\xa0\xff", "\xe2\x82\xac\xc2\x8d\xe2\x84\xa2\xc5\xb8\xc2\xa0\xc3\xbf"},
    DecodeCase{"\xff\xfe", "\xc3\xbf\xc3\xbe"}));

struct ErrorTextCase {
  std::string message;
  std::string first;
};

class ErrorText : public testing::TestWithParam<ErrorTextCase> {};

TEST_P(ErrorText, EndsInOneFullStopThenTheTwoLines) {
  EXPECT_EQ(FieldGrid::ErrorBoxText(GetParam().message),
            GetParam().first +
                "\r\n\r\nPress OK to ignore and risk data corruption.\r\nPress Cancel to kill the program.");
}

INSTANTIATE_TEST_SUITE_P(Table, ErrorText, testing::Values(
    ErrorTextCase{"Stream write error", "Stream write error."},
    ErrorTextCase{"Done.", "Done."},
    ErrorTextCase{"", "."},
    ErrorTextCase{"Unable to open file \"/a/<b>x</b>/CvDisp.cfg\"",
                  "Unable to open file \"/a/<b>x</b>/CvDisp.cfg\"."}));

TEST(Names, TitleAndCaption) {
  EXPECT_EQ(FieldGrid::kApplicationTitle, "Horizontal Design Options");
  EXPECT_EQ(FieldGrid::kDialogCaption, "Curve Data Fields");
}

}  // namespace
