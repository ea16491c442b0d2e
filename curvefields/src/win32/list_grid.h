#pragma once
// The grid sgCvData on Win32: a ListView in report mode whose header is the title row, and
// one EDIT kept on the current label cell. It shows a FieldGrid and forwards every key and
// press to it; it decides nothing itself.
//
// Rows are the FieldGrid's: row 0 is the header, row r (r >= 1) is ListView item r - 1.

#include <windows.h>
#include <commctrl.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "field_grid.h"

class Annotations;

class ListGrid {
 public:
  // Runs a change of the core, then shows the new state everywhere. The dialog provides
  // it: errors go to its error box and its buttons follow the core too.
  using Change = std::function<void(FieldGrid&)>;
  using Apply = std::function<void(const Change&)>;

  ListGrid(HWND parent, int id, const FieldGrid& grid, Apply apply);
  ~ListGrid();
  ListGrid(const ListGrid&) = delete;
  ListGrid& operator=(const ListGrid&) = delete;

  HWND Window() const { return list_; }
  HWND Editor() const { return editor_; }

  // Moves the grid to rect (in its parent, already scaled) for a monitor of this DPI, its
  // label column label_narrower pixels at 96 DPI narrower than designed (a dialog shrunk to
  // fit its screen).
  void Place(const RECT& rect, UINT dpi, HFONT font, int label_narrower = 0);

  // Shows the core's state: the rows, their texts, the current cell and the editor.
  void Show();

  // True when the ListView or its editor has the keyboard focus.
  bool HasFocus() const;
  // Gives the focus to the current cell: the editor when it is shown, else the ListView.
  void Focus();

  // The parent passes the ListView's WM_NOTIFY messages here.
  LRESULT Notify(const NMHDR& header);

 private:
  static LRESULT CALLBACK ListProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                   UINT_PTR id, DWORD_PTR self);
  static LRESULT CALLBACK HeaderProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                     UINT_PTR id, DWORD_PTR self);
  static LRESULT CALLBACK EditorProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                     UINT_PTR id, DWORD_PTR self);

  void Press(FieldGrid::MouseButton button, int row, int col);
  // A key down in the ListView or its editor, as the key table decides it; false when it is
  // the control's own.
  bool AnswerKey(UINT message, WPARAM key, LPARAM flags, bool in_editor);
  void ShowColumns();
  void ShowRows();
  void ShowEditor();
  void ShowCurrentItem();
  int DesignWidth(int col) const;
  void PlaceEditor();
  // The ListView's client area below the header: where rows, and the editor, are seen.
  RECT RowsArea() const;
  void FitRowHeight();
  void ScrollIntoView(const FieldGrid::Cell& cell);
  RECT CellRect(int row, int col) const;
  void RedrawRow(int row);
  std::wstring EditorText() const;
  void SetEditorText(const std::wstring& text, bool select_all);

  // What readers are told beyond the controls' own texts: the rows' texts, the current
  // cell, the editor's name.
  void ShowReaderText(const FieldGrid::Cell& before);

  HWND list_ = nullptr;
  HWND header_ = nullptr;
  HWND editor_ = nullptr;
  // The editor's name for screen readers that take a control's name from the label before
  // it (never drawn: no size).
  HWND editor_label_ = nullptr;
  std::unique_ptr<Annotations> annotations_;
  HIMAGELIST row_sizer_ = nullptr;
  const FieldGrid& grid_;
  Apply apply_;

  UINT dpi_ = 96;
  int label_narrower_ = 0;
  int columns_ = 0;                          // columns the ListView holds
  std::vector<std::array<std::wstring, FieldGrid::kColumns>> shown_;  // texts it shows
  FieldGrid::Cell current_;                  // the cell drawn as current
  int editor_row_ = -1;                      // the row the editor was opened on
  bool quiet_ = false;                       // the editor's text is being set by program
  int sizer_height_ = 0;
  int editor_height_ = 0;
};
