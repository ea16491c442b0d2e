// The dialog's grid without a toolkit: a settings file, then any sequence of keys, presses,
// label edits, steps and row moves, as a user at either front-end could give them.
//
// The input: two bytes (little-endian) give the length of the file's bytes, which follow;
// the rest is read as operations, one byte naming each and the next bytes its arguments.
// After every operation the grid keeps one row per line of the list, the lines keep their
// keys (in the order the row moves so far put them), the current cell is a field cell or
// none, and editing stands on a label cell only. A save writes one line per row, with the
// same keys. Reads past the cells are AddressSanitizer's to catch.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "field_grid.h"
#include "settings.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "field grid property broken: %s\n", what);
  std::abort();
}

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ == size_; }
  std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::string_view bytes(std::size_t n) {
    n = std::min(n, size_ - pos_);
    const std::string_view s(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return s;
  }
  // A row or column index around the grid: mostly inside, sometimes just outside.
  int index(int count) { return static_cast<int>(byte() % (count + 3)) - 1; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// A line's key as settings::SplitLine cuts it, without a copy: this runs after every step.
std::string_view KeyOf(std::string_view line) {
  const std::size_t bar = line.find('|');
  return bar == std::string_view::npos ? std::string_view() : line.substr(0, bar);
}

std::vector<std::string> Keys(const std::vector<std::string>& lines) {
  std::vector<std::string> keys;
  for (const std::string& line : lines) {
    keys.push_back(settings::SplitLine(line).key);
    if (KeyOf(line) != keys.back()) fail("the check's key differs from the file's");
  }
  return keys;
}

void CheckState(const FieldGrid& grid, const std::vector<std::string>& keys) {
  const int rows = grid.RowCount();
  if (rows != grid.List().Count()) fail("rows and lines differ in number");
  const std::vector<std::string>& lines = grid.List().Lines();
  if (lines.size() != keys.size()) fail("a line's key changed");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (KeyOf(lines[i]) != keys[i]) fail("a line's key changed");
  }
  if (grid.ColumnCount() != (rows == 0 ? 0 : FieldGrid::kColumns)) fail("column count");

  const FieldGrid::Cell cur = grid.Current();
  if (cur.row == -1 || cur.col == -1) {
    if (cur.row != -1 || cur.col != -1) fail("half a current cell");
    if (rows >= 2) fail("no current cell in a grid with field rows");
  } else if (cur.row < 1 || cur.row >= rows || cur.col < 0 || cur.col >= FieldGrid::kColumns) {
    fail("current cell outside the field rows");
  }
  if (grid.Editing() && cur.col != FieldGrid::kLabelColumn) fail("editing off the label column");
  if (grid.EditorShown() && !grid.Editing()) fail("editor shown while not editing");
  if (grid.UpEnabled() && !(cur.row >= 3 && cur.row < rows)) fail("Up enabled on a row that cannot move up");
  if (grid.DownEnabled() && !(cur.row >= 2 && cur.row + 1 < rows)) fail("Down enabled on a row that cannot move down");
}

// Every cell and the border around them; outside, nothing but an empty answer. Once per
// input: it costs a decode of every cell.
void CheckCells(const FieldGrid& grid) {
  const int rows = grid.RowCount();
  for (int r = -1; r <= rows; ++r) {
    for (int c = -1; c <= FieldGrid::kColumns; ++c) {
      const bool inside = r >= 0 && r < rows && c >= 0 && c < FieldGrid::kColumns;
      if (!inside && !grid.Bytes(r, c).empty()) fail("bytes outside the grid");
      if (!inside && !grid.Text(r, c).empty()) fail("text outside the grid");
      if (inside) grid.Text(r, c);
      if (grid.Editable(r, c) != (r >= 1 && r < rows && c == FieldGrid::kLabelColumn)) fail("editable cell");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const std::size_t length = in.byte() | static_cast<std::size_t>(in.byte()) << 8;
  const std::string file(in.bytes(length));

  FieldGrid grid;
  grid.Load(file);
  std::vector<std::string> keys = Keys(settings::SplitIntoLines(file));
  CheckState(grid, keys);

  static constexpr FieldGrid::MouseButton kButtons[] = {
      FieldGrid::MouseButton::Left, FieldGrid::MouseButton::Right, FieldGrid::MouseButton::Middle};
  static constexpr char32_t kKeys[] = {U' ', U'a', U'\r', U'\t', U'\x1b', U'\x7f', U'\xe9', U'\x1f600'};

  // Moves row a to row b in the keys as the grid does with its lines.
  const auto exchange = [&](int a, int b) { std::swap(keys[static_cast<std::size_t>(a)], keys[static_cast<std::size_t>(b)]); };

  while (!in.empty()) {
    const int rows = grid.RowCount();
    switch (in.byte() % 11) {
      case 0: {
        const int row = in.index(rows);
        grid.SelectCell(row, in.index(FieldGrid::kColumns));
        break;
      }
      case 1:
        grid.KeyPress(kKeys[in.byte() % std::size(kKeys)]);
        break;
      case 2: {
        const FieldGrid::MouseButton button = kButtons[in.byte() % 3];
        const int row = in.index(rows);
        grid.MouseDown(button, row, in.index(FieldGrid::kColumns));
        break;
      }
      case 3: {
        const FieldGrid::MouseButton button = kButtons[in.byte() % 3];
        const int row = in.index(rows);
        grid.Press(button, row, in.index(FieldGrid::kColumns));
        break;
      }
      case 4: {
        const auto step = static_cast<FieldGrid::Step>(in.byte() % 10);
        grid.StepTo(step, 1 + in.byte() % 8);
        break;
      }
      case 5: {
        const int row = in.index(rows);
        grid.SetLabel(row, in.bytes(in.byte() % 32));
        break;
      }
      case 6: {
        const int row = grid.Row();
        const bool moves = grid.UpEnabled();
        grid.PressUp();
        if (moves) exchange(row, row - 1);
        break;
      }
      case 7: {
        const int row = grid.Row();
        const bool moves = grid.DownEnabled();
        grid.PressDown();
        if (moves) exchange(row, row + 1);
        break;
      }
      case 8: {
        const int source = in.index(rows);
        const int target = in.index(rows);
        try {
          grid.ExchangeRow(source, target);
          exchange(source, target);
        } catch (const settings::Error&) {
          // Rows without lines: refused before anything changed.
        }
        break;
      }
      case 9: {
        const std::string saved = grid.Store();
        const std::vector<std::string> lines = settings::SplitIntoLines(saved);
        if (static_cast<int>(lines.size()) != rows) fail("save does not write one line per row");
        if (Keys(lines) != keys) fail("save changed a key");
        break;
      }
      case 10: {
        // Read back what a save would write, as the next opening of the dialog does.
        const std::string saved = grid.Store();
        if (Keys(settings::SplitIntoLines(saved)) != keys) fail("save changed a key");
        grid.Load(saved);
        break;
      }
    }
    CheckState(grid, keys);
  }
  CheckCells(grid);
  return 0;
}
