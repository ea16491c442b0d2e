#pragma once
// The grid's cells as a Qt table model over FieldGrid, which decides what each cell holds
// and which cells take typed text. Table row r is the grid's row r + 1; the grid's title
// row (row 0) is the model's horizontal header.

#include <QAbstractTableModel>

#include "field_grid.h"

class FieldModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit FieldModel(FieldGrid& fields, QObject* parent = nullptr);

  FieldGrid& Fields() const { return fields_; }

  // Tells the views what changed in the FieldGrid: when its rows or columns changed in
  // number (a load) they start again from the model, and the call returns true; otherwise
  // they show every cell and the title row again.
  bool Show();

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  // The title row, empty where the file gave no title (never Qt's column numbers).
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // A label typed into the editor: FieldGrid::SetLabel.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

 private:
  FieldGrid& fields_;
  // The shape last reported: a model's counts change only inside a reset.
  int rows_ = 0;
  int columns_ = 0;
};
