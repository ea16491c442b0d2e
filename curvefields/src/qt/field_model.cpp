/*
 * Answers Qt's views straight from the FieldGrid, so cell text is not cached here; only the row
 * and column counts are kept. Those counts stay as they were until Show() runs, which compares
 * them with the grid's and picks a full reset or a plain refresh. Edits are checked through
 * flags(), written to the grid by setData() and then signalled for that one cell.
 */
#include "field_model.h"

#include <string>

#include "accessible_text.h"

FieldModel::FieldModel(FieldGrid& fields, QObject* parent)
    : QAbstractTableModel(parent), fields_(fields) {}

bool FieldModel::Show() {
  // The title row is not counted: 5 grid rows give 4, and an empty grid gives 0 rather than -1.
  const int rows = fields_.RowCount() == 0 ? 0 : fields_.RowCount() - 1;
  const int columns = fields_.ColumnCount();
  if (rows != rows_ || columns != columns_) {
    beginResetModel();
    rows_ = rows;
    columns_ = columns;
    endResetModel();
    return true;
  }
  // Without columns or rows the last index would be -1, so that signal is skipped.
  if (columns_ > 0) emit headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
  if (rows_ > 0 && columns_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, columns_ - 1));
  return false;
}

int FieldModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int FieldModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : columns_;
}

QVariant FieldModel::data(const QModelIndex& index, int role) const {
  // A screen reader hears the whole row with each of its cells: "Radius, R, On".
  if (index.isValid() && role == Qt::AccessibleDescriptionRole)
    return QString::fromStdString(accessible::RowText(fields_, index.row() + 1));
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
  return QString::fromStdString(fields_.Text(index.row() + 1, index.column()));
}

QVariant FieldModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
  return QString::fromStdString(fields_.Text(0, section));
}

Qt::ItemFlags FieldModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (fields_.Editable(index.row() + 1, index.column())) flags |= Qt::ItemIsEditable;
  return flags;
}

bool FieldModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // An invalid index has no flags, so it is refused here before its row is used.
  if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
  // Held in a variable because the view passed below points into its bytes.
  const QByteArray text = value.toString().toUtf8();
  fields_.SetLabel(index.row() + 1, std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
  emit dataChanged(index, index);
  return true;
}
