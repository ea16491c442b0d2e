#pragma once
// The string grid of the dialog on top of QTableWidget. Rows are counted as the dialog
// counts them: row 0 is the title row (the horizontal header), rows 1 onward are the
// table's rows. The grid asks before every change of the current cell (selectCell), and
// reports presses (mouseDown) and typed characters (keyPress) before it handles them.

#include <QByteArray>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <QTableWidget>

class TCvGrid : public QTableWidget {
  Q_OBJECT

 public:
  explicit TCvGrid(QWidget* parent = nullptr);

  int RowCount() const { return rows_; }
  void SetRowCount(int rows);  // 0 leaves neither rows nor columns
  int Row() const;             // current row, -1 when there is no current cell
  int Col() const;             // current column, -1 when there is no current cell
  void SelectCell(int col, int row);  // makes a cell current, asking first like any move

  QString Cell(int col, int row) const;
  void SetCell(int col, int row, const QString& text);
  // Cells come from file bytes shown as UTF-8. A cell whose text was not changed gives its
  // original bytes back, so that bytes that are not UTF-8 survive a save.
  QByteArray CellBytes(int col, int row) const;
  void SetCellBytes(int col, int row, const QByteArray& bytes);
  void ExchangeCells(int col, int row_a, int row_b);

  // Editing on: the cell editor stands on the current cell of column 1.
  bool Editing() const { return editing_; }
  void SetEditing(bool on);
  QWidget* Editor() const { return editor_; }

 signals:
  void selectCell(int col, int row);
  void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  void keyPress(QChar& key);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  bool viewportEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyboardSearch(const QString& search) override;
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event) const override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
  friend class AskingSelectionModel;
  void AboutToMakeCurrent(const QModelIndex& index);
  QTableWidgetItem* ItemFor(int col, int row) const;
  QTableWidgetItem* MakeItem(int col, int row);
  void OpenEditor(const QModelIndex& index);
  void CloseEditor();
  void FocusGridItself();
  void ApplyColumns();

  int rows_ = 5;
  bool editing_ = false;
  bool keep_focus_here_ = false;
  QPointer<QWidget> editor_;
  QPersistentModelIndex editor_index_;
};
