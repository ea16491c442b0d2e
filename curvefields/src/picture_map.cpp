/*
 * Links the drawing's groups to settings rows by key and derives each group's look and tip. ViewOf
 * takes a snapshot of the grid and Show stores it; the lookups answer from that copy, so later
 * grid changes count only after another Show. RowOf holds the matching rule and the other lookups
 * build on it.
 */
#include "picture_map.h"

#include <algorithm>
#include <utility>

#include "field_grid.h"
#include "settings.h"

namespace picture {

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameKey(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal would otherwise read past a shorter b.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

std::string_view KeyOf(std::string_view id) { return id.substr(PictureMap::kIdPrefix.size()); }

std::string TipLine(const std::string& heading, const std::string& text) {
  return heading.empty() ? text : heading + ": " + text;
}

}  // namespace

GridView ViewOf(const FieldGrid& grid) {
  GridView view;
  view.current_row = grid.Row();
  const settings::SettingsList& list = grid.List();
  for (int row = 0; row < grid.RowCount(); ++row) {
    FieldRow field;
    // Rows beyond the list keep an empty key, which matches no group.
    if (row < list.Count()) field.key = settings::SplitLine(list.Line(row)).key;
    field.caption = grid.Text(row, FieldGrid::kCaptionColumn);
    field.label = grid.Text(row, FieldGrid::kLabelColumn);
    field.state = grid.Text(row, FieldGrid::kStateColumn);
    view.rows.push_back(std::move(field));
  }
  return view;
}

PictureMap::PictureMap(const std::vector<std::string>& ids) {
  for (const std::string& id : ids) {
    // An id that is just the prefix is dropped as well, so no group has an empty key.
    if (id.size() > kIdPrefix.size() && id.compare(0, kIdPrefix.size(), kIdPrefix) == 0) groups_.push_back(id);
  }
}

void PictureMap::Show(GridView grid) { grid_ = std::move(grid); }

int PictureMap::RowOf(int group) const {
  if (group < 0 || group >= GroupCount()) return -1;
  const std::string_view key = KeyOf(groups_[static_cast<std::size_t>(group)]);
  // Row 0 is the title row, never a field.
  for (std::size_t row = 1; row < grid_.rows.size(); ++row) {
    if (SameKey(grid_.rows[row].key, key)) return static_cast<int>(row);
  }
  return -1;
}

int PictureMap::GroupOf(int row) const {
  if (row < 1 || row >= static_cast<int>(grid_.rows.size())) return -1;
  for (int group = 0; group < GroupCount(); ++group) {
    // Going through RowOf means that, of two rows with the same key, only the first has a group.
    if (RowOf(group) == row) return group;
  }
  return -1;
}

Look PictureMap::LookOf(int group) const {
  const int row = RowOf(group);
  if (row < 0) return Look::Plain;
  const bool off = grid_.rows[static_cast<std::size_t>(row)].state == "Off";
  if (row == grid_.current_row) return off ? Look::CurrentFaded : Look::Current;
  return off ? Look::Faded : Look::Plain;
}

std::string PictureMap::Tip(int group) const {
  const int row = RowOf(group);
  if (row < 0) return {};
  // A found row is at least 1, so the title row exists here.
  const FieldRow& title = grid_.rows.front();
  const FieldRow& field = grid_.rows[static_cast<std::size_t>(row)];
  return TipLine(title.caption, field.caption) + "\n" + TipLine(title.label, field.label);
}

}  // namespace picture
