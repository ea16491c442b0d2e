#include "cv_grid.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QAccessible>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QValidator>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "field_model.h"

namespace {

constexpr int kColumns = 3;
constexpr int kColumnWidths[kColumns] = {200, 192, 42};
constexpr int kRowHeight = 18;

// A label lives inside one line of the file: a line break that reaches the editor (typed,
// pasted, dropped) becomes one blank at once, by FieldGrid's rule, and the cursor stays
// after what was inserted.
class OneLineValidator : public QValidator {
 public:
  using QValidator::QValidator;

  State validate(QString& input, int& pos) const override {
    if (!input.contains(u'\r') && !input.contains(u'\n')) return Acceptable;
    pos = static_cast<int>(OneLine(input.left(pos)).size());
    input = OneLine(input);
    return Acceptable;
  }

 private:
  static QString OneLine(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return QString::fromStdString(FieldGrid::LineBreaksToBlanks(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
  }
};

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
    // A label may be of any length; editing it changes only what the user changes.
    editor->setMaxLength(std::numeric_limits<int>::max());
    editor->setValidator(new OneLineValidator(editor));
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
  // Keys of the grid's key table (leaving the cell, F2, Esc, Alt+Up and Alt+Down) go to the
  // grid; the rest are the editor's.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* editor = qobject_cast<QLineEdit*>(watched);
    auto* grid = qobject_cast<CvGrid*>(parent());
    if (!editor || !grid) return false;
    const int at = editor->cursorPosition();
    const FieldGrid::KeyFocus focus{true, at == 0, at == editor->text().size(), editor->hasSelectedText()};
    return grid->AnswerKey(*static_cast<QKeyEvent*>(event), focus);
  }
};

}  // namespace

// Every change of the current cell, by mouse, key or program, passes through here, which
// lets the grid ask before the cell changes.
class AskingSelectionModel : public QItemSelectionModel {
 public:
  AskingSelectionModel(QAbstractItemModel* model, CvGrid* grid)
      : QItemSelectionModel(model, grid), grid_(grid) {}

  void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override {
    if (index.isValid()) grid_->AboutToMakeCurrent(index);
    QItemSelectionModel::setCurrentIndex(index, command);
  }

 private:
  CvGrid* grid_;
};

CvGrid::CvGrid(QWidget* parent) : QTableView(parent) {
  setItemDelegate(new LabelDelegate(this));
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
}

void CvGrid::SetFields(FieldGrid& fields) {
  fields_ = &fields;
  model_ = new FieldModel(fields, this);
  // A reset drops every editor; the grid lets go of its own first.
  connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { CloseEditor(); });
  setModel(model_);
  // setModel makes a selection model of its own; the grid's asks before every move.
  QItemSelectionModel* made_by_set_model = selectionModel();
  setSelectionModel(new AskingSelectionModel(model_, this));
  delete made_by_set_model;
  ShowFields();
}

void CvGrid::ApplyColumns() {
  for (int c = 0; c < model_->columnCount() && c < kColumns; ++c)
    setColumnWidth(c, kColumnWidths[c] - (c == 1 ? label_narrower_ : 0));
}

void CvGrid::SetLabelNarrower(int pixels) {
  label_narrower_ = pixels;
  if (model_) ApplyColumns();
}

void CvGrid::AnnounceChanges() {
  std::vector<QString> texts;
  const int rows = model_->rowCount(), columns = model_->columnCount();
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) texts.push_back(model_->index(r, c).data().toString());
  // A new shape (a load) is no change to tell: the table starts again.
  if (QAccessible::isActive() && texts.size() == announced_.size()) {
    for (std::size_t at = 0; at < texts.size(); ++at) {
      if (texts[at] == announced_[at]) continue;
      QAccessibleInterface* table = QAccessible::queryAccessibleInterface(this);
      QAccessibleTableInterface* cells = table ? table->tableInterface() : nullptr;
      QAccessibleInterface* cell = cells ? cells->cellAt(static_cast<int>(at) / columns, static_cast<int>(at) % columns) : nullptr;
      if (!cell) continue;
      QAccessibleEvent named(cell, QAccessible::NameChanged);
      QAccessible::updateAccessibility(&named);
      QAccessibleEvent described(cell, QAccessible::DescriptionChanged);
      QAccessible::updateAccessibility(&described);
    }
  }
  announced_ = std::move(texts);
}

void CvGrid::ShowFields() {
  if (!fields_) return;
  if (model_->Show()) {
    // A reset loses the column widths and the current cell. The view takes the
    // FieldGrid's current cell without asking: the FieldGrid chose it itself.
    ApplyColumns();
    asking_ = false;
    selectionModel()->setCurrentIndex(IndexOf(fields_->Row(), fields_->Col()),
                                      QItemSelectionModel::ClearAndSelect);
    asking_ = true;
  }
  horizontalHeader()->setVisible(model_->columnCount() > 0);
  AnnounceChanges();
  ShowEditing();
}

void CvGrid::ShowEditing() {
  if (!fields_) return;
  if (!fields_->EditorShown()) {
    CloseEditor();
  } else if (ShowsCurrentOfFields()) {
    // Otherwise the view is about to move there, and currentChanged opens the editor.
    OpenEditor(currentIndex());
  }
}

bool CvGrid::ShowsCurrentOfFields() const {
  return fields_ && Row() == fields_->Row() && Col() == fields_->Col();
}

int CvGrid::RowCount() const { return fields_ ? fields_->RowCount() : 0; }

int CvGrid::Row() const {
  const QModelIndex current = currentIndex();
  return current.isValid() ? current.row() + 1 : -1;
}

int CvGrid::Col() const {
  const QModelIndex current = currentIndex();
  return current.isValid() ? current.column() : -1;
}

QModelIndex CvGrid::IndexOf(int row, int col) const {
  return model_ && row >= 1 ? model_->index(row - 1, col) : QModelIndex();
}

void CvGrid::SelectCell(int row, int col) {
  const QModelIndex index = IndexOf(row, col);
  if (index.isValid()) selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

QString CvGrid::Cell(int row, int col) const {
  return fields_ ? QString::fromStdString(fields_->Text(row, col)) : QString();
}

FieldGrid::Cell CvGrid::CellAt(int x, int y) const {
  const QPoint at(x, y);
  const QHeaderView* title = horizontalHeader();
  if (title->isVisible() && title->geometry().contains(at)) {
    const int col = title->logicalIndexAt(title->mapFrom(this, at));
    return col < 0 ? FieldGrid::Cell{} : FieldGrid::Cell{0, col};
  }
  if (!viewport()->geometry().contains(at)) return {};
  const QModelIndex index = indexAt(viewport()->mapFrom(this, at));
  return index.isValid() ? FieldGrid::Cell{index.row() + 1, index.column()} : FieldGrid::Cell{};
}

void CvGrid::OpenEditor(const QModelIndex& index) {
  if (editor_ && editor_index_ == index) return;
  CloseEditor();
  QAbstractItemView::openPersistentEditor(index);
  editor_ = indexWidget(index);
  editor_index_ = index;
  if (editor_ && hasFocus()) editor_->setFocus(Qt::OtherFocusReason);
}

void CvGrid::CloseEditor() {
  if (!editor_) return;
  // Keep the focus in the grid rather than let it jump to the next control.
  if (editor_->hasFocus()) FocusGridItself();
  QAbstractItemView::closePersistentEditor(editor_index_);
  editor_ = nullptr;
  editor_index_ = QPersistentModelIndex();
}

void CvGrid::FocusGridItself() {
  keep_focus_here_ = true;
  setFocus(Qt::OtherFocusReason);
  keep_focus_here_ = false;
}

void CvGrid::AboutToMakeCurrent(const QModelIndex& index) {
  if (asking_) emit selectCell(index.row() + 1, index.column());
}

void CvGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (editor_ && editor_index_ != current) CloseEditor();
  if (fields_ && fields_->EditorShown() && ShowsCurrentOfFields()) OpenEditor(current);
}

QModelIndex CvGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  // The FieldGrid says where a key leads; the view only converts.
  if (!fields_) return QModelIndex();
  using Step = FieldGrid::Step;
  const bool control = modifiers & Qt::ControlModifier;
  Step step;
  switch (action) {
    case MoveUp: step = Step::Up; break;
    case MoveDown: step = Step::Down; break;
    case MoveLeft: step = Step::Left; break;
    case MoveRight: step = Step::Right; break;
    case MoveHome: step = control ? Step::First : Step::Home; break;
    case MoveEnd: step = control ? Step::Last : Step::End; break;
    case MovePageUp: step = Step::PageUp; break;
    case MovePageDown: step = Step::PageDown; break;
    default: return currentIndex();  // Tab is no move inside the grid
  }
  const int page = std::max(1, viewport()->height() / kRowHeight);
  const FieldGrid::Cell to = fields_->StepTarget(step, page);
  return IndexOf(to.row, to.col);
}

void CvGrid::mousePressEvent(QMouseEvent* event) {
  const QPoint at = viewport()->mapTo(this, event->position().toPoint());
  emit mouseDown(event->button(), event->modifiers(), at.x(), at.y());
  if (event->button() != Qt::LeftButton) {
    // Only the left button moves the current cell.
    if (focusPolicy() != Qt::NoFocus) setFocus(Qt::MouseFocusReason);
    event->accept();
    return;
  }
  QTableView::mousePressEvent(event);
}

void CvGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  // A double press is two presses.
  mousePressEvent(event);
}

namespace {

std::optional<FieldGrid::KeyStroke> StrokeOf(const QKeyEvent& event) {
  using K = FieldGrid::Key;
  K key{};
  switch (event.key()) {
    case Qt::Key_Left: key = K::Left; break;
    case Qt::Key_Right: key = K::Right; break;
    case Qt::Key_Up: key = K::Up; break;
    case Qt::Key_Down: key = K::Down; break;
    case Qt::Key_PageUp: key = K::PageUp; break;
    case Qt::Key_PageDown: key = K::PageDown; break;
    case Qt::Key_Home: key = K::Home; break;
    case Qt::Key_End: key = K::End; break;
    case Qt::Key_F2: key = K::F2; break;
    case Qt::Key_Escape: key = K::Escape; break;
    default: return std::nullopt;
  }
  const Qt::KeyboardModifiers held = event.modifiers();
  return FieldGrid::KeyStroke{key, held.testFlag(Qt::ControlModifier), held.testFlag(Qt::AltModifier),
                              held.testFlag(Qt::ShiftModifier)};
}

}  // namespace

bool CvGrid::AnswerKey(QKeyEvent& event, FieldGrid::KeyFocus focus) {
  const std::optional<FieldGrid::KeyStroke> stroke = StrokeOf(event);
  if (!fields_ || !stroke) return false;
  switch (fields_->DecideKey(*stroke, focus).action) {
    case FieldGrid::KeyAction::Control:
      // Alt with any other key is nobody's: not the view's step either.
      return !focus.editor && stroke->alt;
    case FieldGrid::KeyAction::StepTo:
      // The view steps (moveCursor asks the FieldGrid where); from the editor, through it.
      if (focus.editor) QCoreApplication::sendEvent(this, &event);
      return focus.editor;
    default:
      emit keyDown(*stroke, focus);
      return true;
  }
}

void CvGrid::FollowKey(FieldGrid::KeyDecision decision) {
  if (decision.action == FieldGrid::KeyAction::CaretToEnd && currentIndex().isValid()) {
    scrollTo(currentIndex());
    if (auto* line = qobject_cast<QLineEdit*>(editor_.data()); line && line->isVisible()) {
      line->setFocus(Qt::OtherFocusReason);
      line->deselect();
      line->end(false);
    }
  } else if (decision.action == FieldGrid::KeyAction::RestoreLabel) {
    if (auto* line = qobject_cast<QLineEdit*>(editor_.data())) line->selectAll();
  }
}

void CvGrid::keyPressEvent(QKeyEvent* event) {
  if (AnswerKey(*event, FieldGrid::KeyFocus{})) return;
  const QString text = event->text();
  if (text.size() == 1) emit keyPress(text.at(0));
  QTableView::keyPressEvent(event);
}

void CvGrid::keyboardSearch(const QString&) {
  // Typing never jumps to a cell by its text.
}

void CvGrid::focusInEvent(QFocusEvent* event) {
  QTableView::focusInEvent(event);
  if (editor_ && editor_->isVisible() && !keep_focus_here_) editor_->setFocus(event->reason());
}

void CvGrid::updateEditorGeometries() {
  QTableView::updateEditorGeometries();
  FollowEditorCell();
}

void CvGrid::scrollContentsBy(int dx, int dy) {
  QTableView::scrollContentsBy(dx, dy);
  FollowEditorCell();
}

void CvGrid::FollowEditorCell() {
  if (!editor_) return;
  // While its cell is scrolled out of view the label editor goes, and the focus back to the
  // grid, so that nothing is typed into a cell that cannot be seen; it comes back with it.
  const bool seen = visualRect(editor_index_).intersects(viewport()->rect());
  if (!seen && editor_->isVisible()) {
    if (editor_->hasFocus()) FocusGridItself();
    editor_->hide();
  } else if (seen && !editor_->isVisible()) {
    editor_->show();
    if (hasFocus()) editor_->setFocus(Qt::OtherFocusReason);
  }
}

bool CvGrid::focusNextPrevChild(bool next) {
  // From the label editor, Tab leaves the grid as it does from the grid itself.
  if (editor_ && editor_->hasFocus()) FocusGridItself();
  return QTableView::focusNextPrevChild(next);
}

bool CvGrid::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip || event->type() == QEvent::WhatsThis) return true;
  return QTableView::viewportEvent(event);
}

bool CvGrid::eventFilter(QObject* watched, QEvent* event) {
  if (watched == horizontalHeader()->viewport()) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
      const auto* press = static_cast<QMouseEvent*>(event);
      const QPoint at = horizontalHeader()->mapTo(this, press->position().toPoint());
      emit mouseDown(press->button(), press->modifiers(), at.x(), at.y());
    } else if (event->type() == QEvent::ToolTip) {
      return true;
    }
  }
  return QTableView::eventFilter(watched, event);
}

QItemSelectionModel::SelectionFlags CvGrid::selectionCommand(const QModelIndex& index,
                                                             const QEvent*) const {
  // One cell selected at a time; a press beside the cells keeps the current one selected.
  if (!index.isValid()) return QItemSelectionModel::NoUpdate;
  return QItemSelectionModel::ClearAndSelect;
}
