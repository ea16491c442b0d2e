#pragma once
// What a screen reader says of the dialog, the same in both front-ends: the buttons'
// names (also their tips), the picture's name and description, and how a field row reads.

#include <string>
#include <string_view>

class FieldGrid;

namespace accessible {

inline constexpr std::string_view kOkName = "OK";
inline constexpr std::string_view kCancelName = "Cancel";
inline constexpr std::string_view kUpName = "Move up";
inline constexpr std::string_view kDownName = "Move down";
inline constexpr std::string_view kPictureName = "Curve diagram";
// The panel around the grid and the arrows, and the grid itself.
inline constexpr std::string_view kPanelName = "Curve data fields";
inline constexpr std::string_view kGridName = "Fields";
inline constexpr std::string_view kPictureDescription =
    "A horizontal curve with the symbol of each curve data field. The current field's symbol "
    "is drawn in the selection colour; fields switched off are faded. Pressing a symbol makes "
    "its field current.";

// A field row as it is read: its caption, label and state ("Radius, R, On"); empty for the
// title row and rows outside the grid.
std::string RowText(const FieldGrid& grid, int row);

// The label editor's name: whose label it edits ("Label of Radius"), the current row's
// caption; "Label" where the row has none.
std::string EditorName(const FieldGrid& grid);

// The current cell as a reader names it: its text, and its column's title where the title
// row has one ("Label: R"); empty without a current cell.
std::string CurrentCellName(const FieldGrid& grid);

}  // namespace accessible
