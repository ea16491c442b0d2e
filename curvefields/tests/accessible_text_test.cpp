// What a screen reader is told of the grid, the same in both front-ends.

#include <gtest/gtest.h>

#include "accessible_text.h"
#include "field_grid.h"
#include "grid_files.h"

namespace {

struct ReadCase {
  const char* name;
  std::string file;
  FieldGrid::Cell current;
  std::string row_text;     // of the current row
  std::string editor_name;
  std::string cell_name;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class Reads : public testing::TestWithParam<ReadCase> {};

TEST_P(Reads, TheCurrentRowAndCell) {
  const ReadCase& c = GetParam();
  FieldGrid grid;
  grid.Load(c.file);
  grid.SelectCell(c.current.row, c.current.col);
  EXPECT_EQ(accessible::RowText(grid, grid.Row()), c.row_text);
  EXPECT_EQ(accessible::EditorName(grid), c.editor_name);
  EXPECT_EQ(accessible::CurrentCellName(grid), c.cell_name);
}

INSTANTIATE_TEST_SUITE_P(Table, Reads, testing::Values(
    ReadCase{"Caption", grid_files::kSix, {1, 0}, "Radius, R, On", "Label of Radius", "Data field: Radius"},
    ReadCase{"Label", grid_files::kSix, {3, 1}, "Tangent, T, On", "Label of Tangent", "Label: T"},
    ReadCase{"State", grid_files::kSix, {2, 2}, "Length, L, Off", "Label of Length", "Show: Off"},
    // A row short of cells and a title row without titles.
    ReadCase{"NoCaption", "H\r\nK||x|On\r\n", {1, 1}, ", x, On", "Label", "x"},
    ReadCase{"TitleRowAlone", "H|a|b|c\r\n", {-1, -1}, "", "Label", ""}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

}  // namespace
