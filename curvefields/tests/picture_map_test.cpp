/*
 * Checks how PictureMap ties the groups of a drawing to the rows of the field grid. A map is built
 * from group ids in drawing order, Show hands it the rows and the current row, and LookOf, RowOf,
 * GroupOf and Tip then answer from that state. Most tests feed it hand-written rows; the last two
 * take the view from a real FieldGrid through ViewOf.
 */
#include "picture_map.h"

#include "field_grid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using picture::FieldRow;
using picture::Look;
using picture::PictureMap;

// The drawing's groups in drawing order, the road first, as curve.svg has them.
const std::vector<std::string> kIds = {"road", "field-RAD", "field-TANI", "field-PINT", "field-WIDV"};

// Row 0 is the title row, so the fields start at 1. The tests below address these rows by index,
// so a change of order or count changes their expected numbers.
std::vector<FieldRow> Rows() {
  return {
      {"HEAD", "Data field", "Label", "Show"},
      {"RAD", "Radius", "R", "On"},
      {"TANI", "Tangent length in", "Ti", "Off"},
      {"XYZ", "Not drawn", "X", "Off"},
      {"pint", "Intersection of tangents", "V", "Off"},
  };
}

TEST(PictureMap, KeepsTheFieldGroupsInDrawingOrder) {
  // An id counts with exactly the prefix "field-" and a key after it. The others fail on an empty
  // key, a capital F and a missing hyphen.
  const PictureMap map({"road", "field-RAD", "field-", "Field-TANI", "fieldTANO", "field-ARCL"});
  EXPECT_EQ(map.Groups(), (std::vector<std::string>{"field-RAD", "field-ARCL"}));
}

struct LookCase {
  const char* name;
  // Index into Rows(), title row included; -1 stands for no current cell.
  int current_row;
  std::vector<Look> looks;  // for RAD, TANI, PINT, WIDV
};

class PictureMapLook : public testing::TestWithParam<LookCase> {};

TEST_P(PictureMapLook, FollowsTheCurrentRowAndTheStates) {
  PictureMap map(kIds);
  map.Show({Rows(), GetParam().current_row});
  std::vector<Look> looks;
  // Comparing the whole vector also catches a wrong number of groups.
  for (int group = 0; group < map.GroupCount(); ++group) looks.push_back(map.LookOf(group));
  EXPECT_EQ(looks, GetParam().looks);
}

// RAD is On, TANI Off, PINT Off under the key "pint"; no row has WIDV, and the row of XYZ
// has no group.
INSTANTIATE_TEST_SUITE_P(
    Cases, PictureMapLook,
    testing::Values(
        LookCase{"RadiusCurrent", 1, {Look::Current, Look::Faded, Look::Faded, Look::Plain}},
        LookCase{"OffFieldCurrentIsHighlightedAndFaded", 2, {Look::Plain, Look::CurrentFaded, Look::Faded, Look::Plain}},
        LookCase{"UnknownKeyCurrentHighlightsNothing", 3, {Look::Plain, Look::Faded, Look::Faded, Look::Plain}},
        LookCase{"KeyInOtherCaseCurrent", 4, {Look::Plain, Look::Faded, Look::CurrentFaded, Look::Plain}},
        LookCase{"NoCurrentCell", -1, {Look::Plain, Look::Faded, Look::Faded, Look::Plain}},
        LookCase{"TitleRowIsNoField", 0, {Look::Plain, Look::Faded, Look::Faded, Look::Plain}}),
    [](const testing::TestParamInfo<LookCase>& info) { return info.param.name; });

TEST(PictureMap, FadesOnlyTheExactWordOff) {
  PictureMap map({"field-A", "field-B", "field-C", "field-D", "field-E"});
  // No row is current here, so the state cell alone decides between Faded and Plain.
  map.Show({{{"HEAD", "", "", ""}, {"A", "", "", "Off"}, {"B", "", "", "off"}, {"C", "", "", "OFF"},
             {"D", "", "", " Off"}, {"E", "", "", ""}},
            -1});
  EXPECT_EQ(map.LookOf(0), Look::Faded);
  for (int group = 1; group < 5; ++group) EXPECT_EQ(map.LookOf(group), Look::Plain) << map.Groups()[group];
}

TEST(PictureMap, LinksGroupsAndRowsBothWays) {
  PictureMap map(kIds);
  map.Show({Rows(), 1});
  // Group numbers count the field groups alone: RAD is 0 although "road" stands before it in kIds.
  EXPECT_EQ(map.RowOf(0), 1);   // RAD
  EXPECT_EQ(map.RowOf(1), 2);   // TANI
  EXPECT_EQ(map.RowOf(2), 4);   // PINT, spelled "pint" in the file
  EXPECT_EQ(map.RowOf(3), -1);  // WIDV: no row
  EXPECT_EQ(map.RowOf(-1), -1);
  // The four field groups are numbered 0 to 3, so 4 is the first number outside.
  EXPECT_EQ(map.RowOf(4), -1);

  EXPECT_EQ(map.GroupOf(0), -1);  // the title row
  EXPECT_EQ(map.GroupOf(1), 0);
  EXPECT_EQ(map.GroupOf(3), -1);  // XYZ: not drawn
  EXPECT_EQ(map.GroupOf(4), 2);
  EXPECT_EQ(map.GroupOf(5), -1);
  EXPECT_EQ(map.GroupOf(-1), -1);
}

TEST(PictureMap, FollowsRowsAsTheyMove) {
  PictureMap map(kIds);
  std::vector<FieldRow> rows = Rows();
  std::swap(rows[2], rows[4]);  // a move puts PINT in row 2 and keeps it current
  map.Show({rows, 2});
  EXPECT_EQ(map.RowOf(2), 2);
  EXPECT_EQ(map.LookOf(2), Look::CurrentFaded);
  // TANI went to row 4 in the swap; it is still Off but not current, so it fades without a
  // highlight.
  EXPECT_EQ(map.RowOf(1), 4);
  EXPECT_EQ(map.LookOf(1), Look::Faded);
}

TEST(PictureMap, TheFirstOfTwoEqualKeysOwnsTheGroup) {
  PictureMap map(kIds);
  // Keys match without regard to case, so "rad" repeats RAD. Row 2 is both current and Off, yet
  // the group stays Plain, as row 1 alone decides its look.
  map.Show({{{"HEAD", "", "", ""}, {"RAD", "", "", "On"}, {"rad", "", "", "Off"}}, 2});
  EXPECT_EQ(map.RowOf(0), 1);
  EXPECT_EQ(map.LookOf(0), Look::Plain);
}

TEST(PictureMap, RowsWithoutKeysHighlightNothing) {
  // After a failed read the grid has its empty design rows and the list no lines.
  PictureMap map(kIds);
  map.Show({std::vector<FieldRow>(5), 1});
  for (int group = 0; group < map.GroupCount(); ++group) {
    EXPECT_EQ(map.LookOf(group), Look::Plain);
    EXPECT_EQ(map.RowOf(group), -1);
  }
  // A view without any rows must be accepted as well.
  map.Show({});
  EXPECT_EQ(map.GroupOf(1), -1);
}

TEST(PictureMap, TipShowsCaptionAndLabelUnderTheTitleRowsHeadings) {
  PictureMap map(kIds);
  map.Show({Rows(), 1});
  EXPECT_EQ(map.Tip(1), "Data field: Tangent length in\nLabel: Ti");
  EXPECT_EQ(map.Tip(3), "");  // no row has WIDV

  // An empty heading drops its colon too, while the line break stays even when the label is empty.
  map.Show({{{"HEAD", "", "", ""}, {"RAD", "Radius", "", "On"}}, 1});
  EXPECT_EQ(map.Tip(0), "Radius\n");
}

TEST(PictureMap, ViewOfAGridTakesKeysFromTheListAndCellsFromTheRows) {
  FieldGrid grid;
  // The last line has no bar, so "TANI" is its first cell and not its key. The third line has a
  // bar with nothing before it, so its key is empty too.
  grid.Load("HEAD|Data field|Label|Show\r\nRAD|Radius|R|On\r\n|No key|N|Off\r\nTANI\r\n");
  grid.SelectCell(2, 1);
  grid.SetLabel(2, "typed");
  const picture::GridView view = picture::ViewOf(grid);
  EXPECT_EQ(view.current_row, 2);
  ASSERT_EQ(view.rows.size(), 4u);
  const std::vector<std::vector<std::string>> expected = {
      {"HEAD", "Data field", "Label", "Show"}, {"RAD", "Radius", "R", "On"}, {"", "No key", "typed", "Off"}, {"", "TANI", "", ""}};
  for (std::size_t row = 0; row < expected.size(); ++row) {
    const FieldRow& seen = view.rows[row];
    EXPECT_EQ((std::vector<std::string>{seen.key, seen.caption, seen.label, seen.state}), expected[row]) << row;
  }
}

TEST(PictureMap, ViewOfTheDesignGridAfterAFailedReadHasNoKeys) {
  FieldGrid grid;
  // The failed load leaves the grid with its design rows but no lines to take keys from.
  EXPECT_THROW(grid.LoadSettings("/nonexistent/folder/Settings/CvDisp.cfg"), settings::Error);
  const picture::GridView view = picture::ViewOf(grid);
  EXPECT_EQ(view.rows.size(), static_cast<std::size_t>(FieldGrid::kDesignRows));
  for (const FieldRow& row : view.rows) EXPECT_EQ(row.key, "");
}

}  // namespace
