#pragma once
// The curve picture's side of the fields, with no toolkit: which group of the drawing shows
// which settings line, and how each group is to look. The drawing itself holds the link:
// curve.svg gives every field's parts one group whose id is "field-" and the field's key
// (field-RAD holds "R" and its arrow). A front-end lists the drawing's group ids, shows the
// grid's rows here, and draws each group as LookOf says; a press or a hover on a group
// finds its row through RowOf.

#include <string>
#include <string_view>
#include <vector>

class FieldGrid;

namespace picture {

// How every front-end draws the looks and finds a symbol, so that both show the same
// picture (the looks' colours are SymbolColoursFor's): in a high-contrast scheme without a
// disabled colour of its own a faded field keeps this share of its ink's opacity; the current
// field's halo spreads its ink this many pixels at this opacity; a press or a tip counts
// within kReach pixels of ink, ink being alpha of at least kInkAlpha out of 255. Pixels
// are the picture's at 96 DPI.
inline constexpr float kFadedOpacity = 0.4f;
inline constexpr int kGlow = 2;
inline constexpr float kGlowOpacity = 0.3f;
inline constexpr int kReach = 3;
inline constexpr int kInkAlpha = 48;

enum class Look {
  Plain,    // as drawn
  Faded,    // its field is switched off: greyed
  Current,  // its field's row is the current row: drawn in the selection colour
  CurrentFaded,  // both: in the selection colour and faded, so a switch shows at once
};

// What the picture needs of one grid row.
struct FieldRow {
  std::string key;      // the line's key, the bytes before its first '|'
  std::string caption;  // column 0, as the grid shows it (UTF-8)
  std::string label;    // column 1, likewise
  std::string state;    // column 2, likewise
};

// The grid as it is now: rows[i] is row i, row 0 being the title row; current_row is the
// current row, -1 when there is no current cell.
struct GridView {
  std::vector<FieldRow> rows;
  int current_row = -1;
};

// The grid's rows and current row as the picture needs them: each row's key from its line of
// the settings list (none for rows without a line, as after a failed read), its cells as
// the grid shows them.
GridView ViewOf(const FieldGrid& grid);

class PictureMap {
 public:
  static constexpr std::string_view kIdPrefix = "field-";

  // ids: the ids of the drawing's groups in the order it draws them; ids without the
  // prefix (the road, the construction lines) are not fields and are left out.
  explicit PictureMap(const std::vector<std::string>& ids = {});

  // The field groups' ids in drawing order. A group is named below by its index here.
  const std::vector<std::string>& Groups() const { return groups_; }
  int GroupCount() const { return static_cast<int>(groups_.size()); }

  void Show(GridView grid);

  // Faded for groups whose row's state is exactly "Off" (the word the toggle writes), and
  // for the group of the current row's key Current, or CurrentFaded when its row is Off;
  // Plain otherwise, also for groups whose key no row has.
  Look LookOf(int group) const;

  // The first field row whose key the group draws, -1 when none does. Keys are compared
  // with ASCII letter case ignored, as keys that differ only in case are one key.
  int RowOf(int group) const;

  // The group that draws row's key; -1 for the title row, unknown keys and rows outside.
  int GroupOf(int row) const;

  // The tip shown over a group: its row's caption and label, each on its own line after the
  // title row's heading of that column when it has one ("Data field: Radius\nLabel: R").
  // Empty when no row has the group's key.
  std::string Tip(int group) const;

 private:
  std::vector<std::string> groups_;
  GridView grid_;
};

}  // namespace picture
