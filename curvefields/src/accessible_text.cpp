#include "accessible_text.h"

#include "field_grid.h"

namespace accessible {

std::string RowText(const FieldGrid& grid, int row) {
  if (row < 1 || row >= grid.RowCount()) return {};
  std::string text;
  for (int col = 0; col < grid.ColumnCount(); ++col) {
    if (col > 0) text += ", ";
    text += grid.Text(row, col);
  }
  return text;
}

}  // namespace accessible
