#pragma once
// The grid of the curve data fields dialog as state and rules, with no toolkit: what the
// grid holds, which cell is current, whether the label editor is on, what a key or a press
// does, when Up and Down may move a row, and how the settings file is loaded and saved.
// Both front-ends (Qt in qt/, Win32 in win32/) show this state and forward the user's input
// to it; a rule is written and tested here once.
//
// Rows are counted as the dialog counts them: row 0 is the title row (the grid's fixed
// header), rows 1 onward are the field rows, and row i shows line i of the settings file.
// (Qt's table rows are these rows less one; the front-end converts.) Columns: 0 the field's
// caption (read-only), 1 its label (edited as text), 2 its state, "On" or "Off".
// Every (row, column) pair is given in that order, as Qt gives it.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings.h"

class FieldGrid {
 public:
  static constexpr int kColumns = 3;
  static constexpr int kCaptionColumn = 0;
  static constexpr int kLabelColumn = 1;
  static constexpr int kStateColumn = 2;
  // The grid as designed, before a file is read and after a failed read: the title row and
  // four field rows, all empty.
  static constexpr int kDesignRows = 5;

  // The application's title (the error box's caption) and the dialog's caption.
  static constexpr std::string_view kApplicationTitle = "Horizontal Design Options";
  static constexpr std::string_view kDialogCaption = "Curve Data Fields";

  enum class MouseButton { Left, Right, Middle };

  // Moves of the current cell by the keyboard, as a grid offers them.
  enum class Step {
    Left, Right, Up, Down,
    Home,      // column 0 of the current row
    End,       // the last column of the current row
    First,     // the first field row, same column (Ctrl+Home)
    Last,      // the last row, same column (Ctrl+End)
    PageUp,    // page_rows rows up, stopping at the first field row
    PageDown,  // page_rows rows down, stopping at the last row
  };

  struct Cell {
    int row = -1;  // -1: no cell
    int col = -1;
    friend bool operator==(const Cell&, const Cell&) = default;
  };

  // The keys the grid and its label editor answer, as a front-end names them.
  enum class Key { Left, Right, Up, Down, Home, End, PageUp, PageDown, F2, Escape };
  struct KeyStroke {
    Key key = Key::Left;
    bool control = false;
    bool alt = false;
    bool shift = false;
  };
  // Where a key lands: the grid itself, or the label editor and where its caret stands.
  struct KeyFocus {
    bool editor = false;
    bool caret_at_start = false;
    bool caret_at_end = false;
    bool selection = false;  // some of the label is selected
  };
  enum class KeyAction {
    Control,       // not the grid's: the focused control's own (the editor's caret) or nothing
    StepTo,        // the current cell moves, as step says
    MoveUp,        // the current row moves up, as Up does (the same rules)
    MoveDown,      // the current row moves down, as Down does
    CaretToEnd,    // the editor takes the keys, its caret after the label's last character
    RestoreLabel,  // the label as it was when editing began; all of it selected again
  };
  struct KeyDecision {
    KeyAction action = KeyAction::Control;
    Step step = Step::Left;  // for StepTo
    friend bool operator==(const KeyDecision&, const KeyDecision&) = default;
  };

  // How the ANSI code page reads bytes that are not UTF-8, giving UTF-8 text. A cell is
  // shown as UTF-8 where its bytes are valid UTF-8 and as this reading elsewhere, so that a
  // file from an ANSI-code-page editor reads legibly. The default, DecodeWindows1252, is
  // the Linux front-end's; the Win32 one passes the system's ANSI code page.
  using AnsiDecoder = std::function<std::string(std::string_view bytes)>;
  static std::string DecodeWindows1252(std::string_view bytes);

  // A cell's bytes as shown, in UTF-8: valid UTF-8 kept, each run of other bytes read by ansi.
  static std::string ShownText(std::string_view bytes, const AnsiDecoder& ansi);

  // The design state: kDesignRows empty rows, column 0 of row 1 current, editing off, Up
  // and Down disabled, OK disabled (nothing has been read that OK could write back).
  explicit FieldGrid(AnsiDecoder ansi = DecodeWindows1252);

  // ---- Load and save -----------------------------------------------------------------

  // Reads the file at path into the settings list and fills the grid: one row per line,
  // row i from line i (its first three cells, each cut at its first zero byte). Remembers
  // path for SaveSettings. Throws settings::Error("Unable to open file \"<path>\"") and
  // then leaves the design state with an empty list and OK disabled.
  void LoadSettings(const std::string& path);

  // The same from the file's bytes, without the file: replaces the list and the rows,
  // makes column 0 of row 1 current (no cell when there are fewer than two rows), turns
  // editing off and enables OK.
  void Load(std::string_view file_bytes);

  // Asked before a save that would overwrite another program's change: gets the question
  // (ChangedFileQuestion) and answers true to overwrite it, false to keep it.
  using OverwriteQuestion = std::function<bool(const std::string& question)>;

  // First reads the file again: when its bytes are no longer those that LoadSettings read
  // (or the last save wrote) - another program changed, replaced or removed it meanwhile -
  // asks overwrite, and on false returns false with nothing written and nothing changed.
  // Then rewrites line i of the settings list from the three cells of row i, for every
  // line of the list (the number of lines taken once, first), writes the list to the path
  // of LoadSettings and returns true. Throws settings::Error("Unable to create file
  // \"<path>\"") or settings::Error("Stream write error"); the list keeps the rewritten
  // lines either way.
  bool SaveSettings(const OverwriteQuestion& overwrite);

  // The first step of SaveSettings alone: rewrites the lines and returns the file's bytes.
  std::string Store();

  const std::string& Path() const { return path_; }
  const settings::SettingsList& List() const { return list_; }

  // ---- What the grid shows -----------------------------------------------------------

  // Rows including the title row; 0 for an empty file (then there are no columns either).
  int RowCount() const { return static_cast<int>(rows_.size()); }
  int ColumnCount() const { return rows_.empty() ? 0 : kColumns; }

  // A cell's bytes: as read from the file while untouched, the UTF-8 text given to it once
  // changed. Empty outside the grid.
  const std::string& Bytes(int row, int col) const;

  // A cell's text to show, in UTF-8 (ShownText). Empty outside the grid.
  std::string Text(int row, int col) const;

  // True for the label cells of field rows: the only cells that take typed text.
  bool Editable(int row, int col) const;

  // ---- State ------------------------------------------------------------------------

  // The current cell; {-1, -1} when there is none (a grid of fewer than two rows).
  Cell Current() const { return current_; }
  int Row() const { return current_.row; }
  int Col() const { return current_.col; }

  // Editing on: the label editor stands on the current cell, which lies in column 1.
  bool Editing() const { return editing_; }
  // The editor is shown exactly when editing is on and the current cell is a label cell.
  bool EditorShown() const;

  // Up may move the current row up: it is neither row 1 (pinned) nor row 2 (it would
  // displace row 1), and both rows have lines in the settings list.
  bool UpEnabled() const;
  // Down may move the current row down: it is not row 1 and not the last row, and both
  // rows have lines in the settings list.
  bool DownEnabled() const;
  // OK is offered once a file was read, so that an unreadable file is never replaced.
  bool OkEnabled() const { return ok_enabled_; }

  // ---- Input ------------------------------------------------------------------------

  // The grid is about to make (row, col) current, by any means (press, key, program):
  // editing goes on exactly for column 1, Up and Down follow the row, and the cell becomes
  // current. A cell outside the field rows is ignored. (The dialog's sgCvDataSelectCell
  // and the move it announces, as one step.)
  void SelectCell(int row, int col);

  // A character typed while the grid has the focus: the space toggles the state of the
  // current row when the current cell lies in column 2 (row 1 included). Anything else
  // changes nothing here.
  void KeyPress(char32_t key);

  // A mouse button went down over the grid at cell (row, col) (row 0 the title row, -1
  // outside every cell), before the grid moves the current cell: the left button toggles
  // the state only when it lands on the current cell itself and that cell lies in column 2
  // of a row other than 1. A press elsewhere (another cell, the title row, a column border,
  // the scroll bar, the empty grid) toggles nothing.
  void MouseDown(MouseButton button, int row, int col);

  // A whole press on cell (row, col): MouseDown, then, for the left button on a field
  // cell, SelectCell(row, col). Right and middle presses never move the current cell.
  void Press(MouseButton button, int row, int col);

  // Where a keyboard step from the current cell leads (the current cell itself where it
  // cannot move; no cell when there is none). page_rows: the rows a page step covers.
  Cell StepTarget(Step step, int page_rows = 1) const;
  // Makes that cell current through SelectCell.
  void StepTo(Step step, int page_rows = 1);

  // The key table: what a key does in the grid or in its label editor. F2 on a label cell
  // edits it from its end (as Windows grids do); Esc in the editor puts back the label as
  // it was when editing began; Alt+Up and Alt+Down move the current row as Up and Down do.
  // The arrows and page keys step between cells (Ctrl+Home and Ctrl+End to the first and
  // last row); in the editor Left and Right step out only from the label's edge with nothing
  // selected, and Home, End and every key with Ctrl or Shift stay the editor's own.
  KeyDecision DecideKey(KeyStroke stroke, KeyFocus focus) const;
  // The same, done: the step (page_rows as for StepTo), the move (PressUp or PressDown,
  // which may throw) or the restore. The front-end does the rest of the decision (the caret).
  KeyDecision KeyDown(KeyStroke stroke, KeyFocus focus, int page_rows = 1);

  // Sets the label of field row `row` from the UTF-8 text the front-end's editor now
  // holds, with the line-break rule applied (LineBreaksToBlanks). Only what the user
  // changed changes: the shown characters at the start and at the end that the new text
  // keeps keep their bytes (also bytes that are not UTF-8), and what lies between is stored
  // as UTF-8. Text equal to what the cell showed when it was read gives it its original
  // bytes back. Ignored outside the label cells.
  void SetLabel(int row, std::string_view utf8);

  // Up and Down pressed: ExchangeRow(current row, current row -/+ 1). Nothing happens
  // while the button is disabled.
  void PressUp();
  void PressDown();

  // Moves row source to row target and back the other way, keeping line i with row i:
  // editing off; the two lines of the settings list change places (ExchangeLines, which
  // throws settings::Error("List index (<i>) out of bounds") before any cell changes);
  // the cells of the two rows change places; then SelectCell(target, current column).
  void ExchangeRow(int source, int target);

  // ---- Rules that front-ends apply themselves -----------------------------------------

  // A label lives inside one line of the file: every CR LF, CR or LF becomes one blank.
  static std::string LineBreaksToBlanks(std::string_view text);

  // The error box's text for an error's message: the message with "." appended unless it
  // ends in one, an empty line, "Press OK to ignore and risk data corruption." and, on the
  // next line, "Press Cancel to kill the program.". Line breaks are CR LF.
  static std::string ErrorBoxText(std::string_view message);

  // The question asked before overwriting another program's change to the file at path:
  // which file changed, then one line for each answer (Yes overwrites, No keeps the change
  // and writes nothing). Line breaks are CR LF.
  static std::string ChangedFileQuestion(std::string_view path);

 private:
  struct CellBytes {
    std::string original;  // as read from the file
    std::string bytes;     // as shown and saved: original until changed
  };
  using RowCells = std::array<CellBytes, kColumns>;

  bool IsFieldCell(int row, int col) const;
  void SetRows(int rows);
  void Toggle();

  AnsiDecoder ansi_;
  std::vector<RowCells> rows_;
  settings::SettingsList list_;
  std::string path_;
  // The file's bytes as last read or written here; none when it was never read.
  std::optional<std::string> on_disk_;
  std::string label_before_;  // the current label's bytes when editing began on it
  Cell current_{1, 0};
  bool editing_ = false;
  bool ok_enabled_ = false;
};
