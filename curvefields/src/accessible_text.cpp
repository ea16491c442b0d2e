/*
 * Composes the spoken texts from the grid's contents at the moment of the call and stores nothing;
 * row 0 supplies the column titles, field rows start at 1.
 */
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

std::string EditorName(const FieldGrid& grid) {
  const std::string caption = grid.Text(grid.Row(), FieldGrid::kCaptionColumn);
  return caption.empty() ? "Label" : "Label of " + caption;
}

std::string CurrentCellName(const FieldGrid& grid) {
  const FieldGrid::Cell at = grid.Current();
  if (at.row < 1) return {};
  const std::string title = grid.Text(0, at.col);
  const std::string text = grid.Text(at.row, at.col);
  // An empty cell under a titled column still reads as its title, "Label: ".
  return title.empty() ? text : title + ": " + text;
}

}  // namespace accessible
