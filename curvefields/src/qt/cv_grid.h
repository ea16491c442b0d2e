#pragma once
// The dialog's string grid: a QTableView over FieldModel that shows a FieldGrid and
// forwards the user's input to the dialog. Rows are counted as the dialog counts them:
// row 0 is the title row (the horizontal header), rows 1 onward are the table's rows 0
// onward. Every (row, column) pair is given in that order.
//
// Before every change of the current cell, by mouse, key or program, the grid emits
// selectCell; it reports presses (mouseDown) and typed characters (keyPress) before it
// handles them itself.

#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <QTableView>

#include <vector>

#include "field_grid.h"

class FieldModel;

class CvGrid : public QTableView {
  Q_OBJECT

 public:
  explicit CvGrid(QWidget* parent = nullptr);

  // The state to show, held by the dialog; set once, before anything else.
  void SetFields(FieldGrid& fields);

  // Shows the FieldGrid again after it changed: the rows (a change in their number starts
  // the table again, on the FieldGrid's current cell), the cells, and the label editor.
  void ShowFields();
  // Opens or closes the label editor as the FieldGrid's editing switch says.
  void ShowEditing();

  int RowCount() const;  // the grid's rows, the title row included
  int Row() const;       // the current row, -1 when there is no current cell
  int Col() const;       // the current column, -1 when there is no current cell
  // Makes a cell current, asking first (selectCell) like any move.
  void SelectCell(int row, int col);
  QString Cell(int row, int col) const;
  // The cell at (x, y) in the grid's coordinates: row 0 on the title row, {-1, -1} where
  // no cell is (the empty grid, a scroll bar, the frame).
  FieldGrid::Cell CellAt(int x, int y) const;

  // The label column gives up this many pixels of its width (a dialog shrunk to fit).
  void SetLabelNarrower(int pixels);

  // The label editor while it is open, else null.
  QWidget* Editor() const { return editor_; }

  // A key pressed in the grid or its label editor, as the FieldGrid's key table decides it:
  // steps go the view's way (moveCursor), the rest to keyDown. True when it is taken.
  bool AnswerKey(QKeyEvent& event, FieldGrid::KeyFocus focus);
  // The view's part of a key the dialog has done: F2's caret at the label's end, all of a
  // put-back label selected.
  void FollowKey(FieldGrid::KeyDecision decision);

 signals:
  // The grid is about to make cell (row, col) current.
  void selectCell(int row, int col);
  // A mouse button went down at (x, y) in the grid's coordinates, over the cells or the
  // title row, before the grid handles the press.
  void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  // A character key was typed while the grid itself (not its label editor) has the focus.
  void keyPress(QChar key);
  // A key of the key table that is no step (F2, Esc in the editor, Alt+Up, Alt+Down).
  void keyDown(FieldGrid::KeyStroke stroke, FieldGrid::KeyFocus focus);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  bool viewportEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyboardSearch(const QString& search) override;
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event) const override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void updateEditorGeometries() override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  friend class AskingSelectionModel;
  void AboutToMakeCurrent(const QModelIndex& index);
  QModelIndex IndexOf(int row, int col) const;
  bool ShowsCurrentOfFields() const;
  void OpenEditor(const QModelIndex& index);
  void CloseEditor();
  void FollowEditorCell();
  void FocusGridItself();
  void ApplyColumns();

  // Tells screen readers of cells whose text changed since last shown: a switched state, a
  // moved row.
  void AnnounceChanges();

  FieldGrid* fields_ = nullptr;
  int label_narrower_ = 0;
  std::vector<QString> announced_;  // the cells' texts as screen readers last heard them
  FieldModel* model_ = nullptr;
  bool asking_ = true;  // off while the view only follows the FieldGrid's own current cell
  bool keep_focus_here_ = false;
  QPointer<QWidget> editor_;
  QPersistentModelIndex editor_index_;
};
