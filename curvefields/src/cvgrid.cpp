#include "cvgrid.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

namespace {

constexpr int kColumns = 3;
constexpr int kColumnWidths[kColumns] = {200, 192, 42};
constexpr int kRowHeight = 18;
constexpr int kBytesRole = Qt::UserRole + 1;

// The label editor hands every change to its cell at once, so that nothing typed is lost
// when the editor goes away or OK is pressed while it is open. It leaves Tab, Enter and
// Esc to the widgets around it: Tab must leave the grid, not walk through the cells.
class LabelDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                        const QModelIndex&) const override {
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    editor->setFocusPolicy(Qt::ClickFocus);  // reached through the grid, not by Tab
    auto* self = const_cast<LabelDelegate*>(this);
    connect(editor, &QLineEdit::textChanged, self, [self, editor] { emit self->commitData(editor); });
    return editor;
  }

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    // The cell changes with every key typed; writing the same text back into the editor
    // would move its cursor to the end and clear its undo.
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (line && line->text() == index.data(Qt::EditRole).toString()) return;
    const QSignalBlocker quiet(editor);
    QStyledItemDelegate::setEditorData(editor, index);
  }

 protected:
  // Left at the start of the text and Right at its end go to the grid, so that the
  // keyboard alone can leave column 1 sideways.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* editor = qobject_cast<QLineEdit*>(watched);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (!editor || key->modifiers() != Qt::NoModifier || editor->hasSelectedText()) return false;
    const bool out_left = key->key() == Qt::Key_Left && editor->cursorPosition() == 0;
    const bool out_right =
        key->key() == Qt::Key_Right && editor->cursorPosition() == editor->text().size();
    if (!out_left && !out_right) return false;
    QCoreApplication::sendEvent(parent(), event);
    return true;
  }
};

}  // namespace

// Every change of the current cell, by mouse, key or program, passes through here, which
// lets the grid ask before the cell changes.
class AskingSelectionModel : public QItemSelectionModel {
 public:
  AskingSelectionModel(QAbstractItemModel* model, TCvGrid* grid)
      : QItemSelectionModel(model, grid), grid_(grid) {}

  void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override {
    if (index.isValid()) grid_->AboutToMakeCurrent(index);
    QItemSelectionModel::setCurrentIndex(index, command);
  }

 private:
  TCvGrid* grid_;
};

TCvGrid::TCvGrid(QWidget* parent) : QTableWidget(parent) {
  setItemDelegate(new LabelDelegate(this));
  QItemSelectionModel* design_model = selectionModel();
  setSelectionModel(new AskingSelectionModel(model(), this));
  delete design_model;

  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setTabKeyNavigation(false);
  setDragEnabled(false);
  setDragDropMode(QAbstractItemView::NoDragDrop);
  setCornerButtonEnabled(false);
  setWordWrap(false);
  setShowGrid(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

  verticalHeader()->hide();
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setDefaultSectionSize(kRowHeight);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

  QHeaderView* title = horizontalHeader();
  title->setSectionsClickable(false);
  title->setSectionsMovable(false);
  title->setHighlightSections(false);
  title->setStretchLastSection(false);
  title->setSectionResizeMode(QHeaderView::Interactive);
  title->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  title->setFixedHeight(kRowHeight);
  title->viewport()->installEventFilter(this);

  SetRowCount(5);
  setCurrentCell(0, 0);
}

void TCvGrid::ApplyColumns() {
  for (int c = 0; c < kColumns; ++c) setColumnWidth(c, kColumnWidths[c]);
}

void TCvGrid::SetRowCount(int rows) {
  CloseEditor();
  rows_ = rows < 0 ? 0 : rows;
  const int had_columns = columnCount();
  setColumnCount(rows_ == 0 ? 0 : kColumns);
  if (had_columns == 0 && columnCount() > 0) ApplyColumns();
  setRowCount(rows_ == 0 ? 0 : rows_ - 1);
  horizontalHeader()->setVisible(rows_ > 0);
}

int TCvGrid::Row() const {
  const QModelIndex current = currentIndex();
  return current.isValid() ? current.row() + 1 : -1;
}

int TCvGrid::Col() const {
  const QModelIndex current = currentIndex();
  return current.isValid() ? current.column() : -1;
}

void TCvGrid::SelectCell(int col, int row) { setCurrentCell(row - 1, col); }

QTableWidgetItem* TCvGrid::ItemFor(int col, int row) const {
  if (col < 0 || col >= columnCount() || row < 0 || row >= rows_) return nullptr;
  return row == 0 ? horizontalHeaderItem(col) : item(row - 1, col);
}

QTableWidgetItem* TCvGrid::MakeItem(int col, int row) {
  if (QTableWidgetItem* existing = ItemFor(col, row)) return existing;
  if (col < 0 || col >= columnCount() || row < 0 || row >= rows_) return nullptr;
  auto* made = new QTableWidgetItem();
  if (row == 0) {
    setHorizontalHeaderItem(col, made);
  } else {
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (col == 1) flags |= Qt::ItemIsEditable;
    made->setFlags(flags);
    setItem(row - 1, col, made);
  }
  return made;
}

QString TCvGrid::Cell(int col, int row) const {
  const QTableWidgetItem* cell = ItemFor(col, row);
  return cell ? cell->text() : QString();
}

void TCvGrid::SetCell(int col, int row, const QString& text) {
  if (QTableWidgetItem* cell = MakeItem(col, row)) cell->setText(text);
}

QByteArray TCvGrid::CellBytes(int col, int row) const {
  const QTableWidgetItem* cell = ItemFor(col, row);
  if (!cell) return {};
  const QString text = cell->text();
  const QByteArray original = cell->data(kBytesRole).toByteArray();
  if (!original.isEmpty() && QString::fromUtf8(original) == text) return original;
  return text.toUtf8();
}

void TCvGrid::SetCellBytes(int col, int row, const QByteArray& bytes) {
  QTableWidgetItem* cell = MakeItem(col, row);
  if (!cell) return;
  cell->setText(QString::fromUtf8(bytes));
  cell->setData(kBytesRole, bytes);
}

void TCvGrid::ExchangeCells(int col, int row_a, int row_b) {
  QTableWidgetItem* a = MakeItem(col, row_a);
  QTableWidgetItem* b = MakeItem(col, row_b);
  if (!a || !b) return;
  const QString text_a = a->text();
  const QVariant bytes_a = a->data(kBytesRole);
  a->setText(b->text());
  a->setData(kBytesRole, b->data(kBytesRole));
  b->setText(text_a);
  b->setData(kBytesRole, bytes_a);
}

void TCvGrid::SetEditing(bool on) {
  editing_ = on;
  if (!on) {
    CloseEditor();
    return;
  }
  const QModelIndex current = currentIndex();
  if (current.isValid() && current.column() == 1) OpenEditor(current);
}

void TCvGrid::OpenEditor(const QModelIndex& index) {
  if (editor_ && editor_index_ == index) return;
  CloseEditor();
  QAbstractItemView::openPersistentEditor(index);
  editor_ = indexWidget(index);
  editor_index_ = index;
  if (editor_ && hasFocus()) editor_->setFocus(Qt::OtherFocusReason);
}

void TCvGrid::CloseEditor() {
  if (!editor_) return;
  // Keep the focus in the grid rather than let it jump to the next control.
  if (editor_->hasFocus()) FocusGridItself();
  QAbstractItemView::closePersistentEditor(editor_index_);
  editor_ = nullptr;
  editor_index_ = QPersistentModelIndex();
}

void TCvGrid::FocusGridItself() {
  keep_focus_here_ = true;
  setFocus(Qt::OtherFocusReason);
  keep_focus_here_ = false;
}

void TCvGrid::AboutToMakeCurrent(const QModelIndex& index) {
  emit selectCell(index.column(), index.row() + 1);
}

void TCvGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableWidget::currentChanged(current, previous);
  if (editor_ && editor_index_ != current) CloseEditor();
  if (editing_ && current.isValid() && current.column() == 1) OpenEditor(current);
}

void TCvGrid::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  emit mouseDown(event->button(), event->modifiers(), at.x(), at.y());
  if (event->button() != Qt::LeftButton) {
    // Only the left button moves the current cell.
    if (focusPolicy() != Qt::NoFocus) setFocus(Qt::MouseFocusReason);
    event->accept();
    return;
  }
  QTableWidget::mousePressEvent(event);
}

void TCvGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  // A double press is two presses.
  mousePressEvent(event);
}

void TCvGrid::keyPressEvent(QKeyEvent* event) {
  const QString text = event->text();
  if (text.size() == 1) {
    QChar key = text.at(0);
    emit keyPress(key);
  }
  QTableWidget::keyPressEvent(event);
}

void TCvGrid::keyboardSearch(const QString&) {
  // Typing never jumps to a cell by its text.
}

void TCvGrid::focusInEvent(QFocusEvent* event) {
  QTableWidget::focusInEvent(event);
  if (editor_ && !keep_focus_here_) editor_->setFocus(event->reason());
}

bool TCvGrid::focusNextPrevChild(bool next) {
  // From the label editor, Tab leaves the grid as it does from the grid itself.
  if (editor_ && editor_->hasFocus()) FocusGridItself();
  return QTableWidget::focusNextPrevChild(next);
}

bool TCvGrid::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip || event->type() == QEvent::WhatsThis) return true;
  return QTableWidget::viewportEvent(event);
}

bool TCvGrid::eventFilter(QObject* watched, QEvent* event) {
  if (watched == horizontalHeader()->viewport()) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
      const auto* press = static_cast<QMouseEvent*>(event);
      const QPoint at = horizontalHeader()->mapTo(this, press->position().toPoint());
      emit mouseDown(press->button(), press->modifiers(), at.x(), at.y());
    } else if (event->type() == QEvent::ToolTip) {
      return true;
    }
  }
  return QTableWidget::eventFilter(watched, event);
}

QItemSelectionModel::SelectionFlags TCvGrid::selectionCommand(const QModelIndex& index,
                                                              const QEvent*) const {
  // One cell selected at a time; a press beside the cells keeps the current one selected.
  if (!index.isValid()) return QItemSelectionModel::NoUpdate;
  return QItemSelectionModel::ClearAndSelect;
}
