#include "field_grid.h"

#include <algorithm>
#include <new>
#include <utility>

namespace {

const std::string kNoBytes;

constexpr std::string_view kOn = "On";
constexpr std::string_view kOff = "Off";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// The length of the well-formed UTF-8 sequence at the start of s, or the length of its
// longest start that could still begin one (at least 1) as a negative number, so that an
// invalid sequence is replaced once (the "maximal subpart" of Unicode's chapter 3).
int Utf8Sequence(std::string_view s) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  int length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return -1;
  }
  for (int i = 1; i < length; ++i) {
    if (static_cast<std::size_t>(i) >= s.size()) return -i;
    const unsigned char b = byte(static_cast<std::size_t>(i));
    if (i == 1 ? (b < low || b > high) : (b < 0x80 || b > 0xBF)) return -i;
  }
  return length;
}

}  // namespace

std::string FieldGrid::DecodeUtf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  while (!bytes.empty()) {
    const int n = Utf8Sequence(bytes);
    if (n > 0) {
      text += bytes.substr(0, static_cast<std::size_t>(n));
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else {
      text += kReplacement;
      bytes.remove_prefix(static_cast<std::size_t>(-n));
    }
  }
  return text;
}

FieldGrid::FieldGrid(Decoder decode) : decode_(std::move(decode)) {
  if (!decode_) decode_ = DecodeUtf8;
  SetRows(kDesignRows);
}

void FieldGrid::SetRows(int rows) {
  rows_.assign(static_cast<std::size_t>(rows < 0 ? 0 : rows), RowCells{});
  current_ = RowCount() >= 2 ? Cell{1, kCaptionColumn} : Cell{};
  editing_ = false;
}

// ---- Load and save ---------------------------------------------------------------------

void FieldGrid::LoadSettings(const std::string& path) {
  // Until the file is read the grid stays as designed and OK is not offered, so that an
  // unreadable file is never replaced by an empty one.
  path_ = path;
  list_.Clear();
  SetRows(kDesignRows);
  ok_enabled_ = false;
  try {
    Load(settings::ReadSettingsFile(path_));
  } catch (const std::bad_alloc&) {
    // Read, but too large to hold as lines and rows: as unreadable, and nothing half loaded.
    list_.Clear();
    SetRows(kDesignRows);
    ok_enabled_ = false;
    throw settings::OpenError(path_);
  }
}

void FieldGrid::Load(std::string_view file_bytes) {
  list_.Load(file_bytes);
  SetRows(list_.Count());
  for (int i = 0; i < list_.Count(); ++i) {
    std::array<std::string, kColumns> cells = settings::RowCells(list_.Line(i));
    for (std::size_t c = 0; c < cells.size(); ++c) {
      CellBytes& cell = rows_[static_cast<std::size_t>(i)][c];
      cell.original = cells[c];
      cell.bytes = std::move(cells[c]);
    }
  }
  ok_enabled_ = true;
}

std::string FieldGrid::Store() {
  // The walk goes over the lines of the list, each rewritten from its own row.
  const int lines = list_.Count();
  for (int i = 0; i < lines; ++i) {
    list_.StoreValue(i, settings::BuildValue(Bytes(i, 0), Bytes(i, 1), Bytes(i, 2)));
  }
  return list_.Bytes();
}

void FieldGrid::SaveSettings() { settings::WriteSettingsFile(path_, Store()); }

// ---- What the grid shows ---------------------------------------------------------------

bool FieldGrid::IsFieldCell(int row, int col) const {
  return row >= 1 && row < RowCount() && col >= 0 && col < ColumnCount();
}

const std::string& FieldGrid::Bytes(int row, int col) const {
  if (row < 0 || row >= RowCount() || col < 0 || col >= ColumnCount()) return kNoBytes;
  return rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)].bytes;
}

std::string FieldGrid::Text(int row, int col) const { return decode_(Bytes(row, col)); }

bool FieldGrid::Editable(int row, int col) const {
  return col == kLabelColumn && IsFieldCell(row, col);
}

// ---- State -----------------------------------------------------------------------------

bool FieldGrid::EditorShown() const {
  return editing_ && Editable(current_.row, current_.col);
}

bool FieldGrid::UpEnabled() const {
  // A move is offered only between lines that the settings list holds: after a failed
  // read the list is empty and the design rows cannot move.
  const int row = current_.row;
  return row >= 3 && row < RowCount() && row < list_.Count();
}

bool FieldGrid::DownEnabled() const {
  const int row = current_.row;
  return row >= 2 && row < RowCount() - 1 && row + 1 < list_.Count();
}

// ---- Input -----------------------------------------------------------------------------

void FieldGrid::SelectCell(int row, int col) {
  if (!IsFieldCell(row, col)) return;
  editing_ = col == kLabelColumn;
  current_ = {row, col};
}

void FieldGrid::Toggle() {
  if (!IsFieldCell(current_.row, current_.col)) return;
  CellBytes& cell =
      rows_[static_cast<std::size_t>(current_.row)][static_cast<std::size_t>(current_.col)];
  // Exactly "Off" turns on; anything else, other letter case and empty text included, off.
  cell.bytes = std::string(cell.bytes == kOff ? kOn : kOff);
}

void FieldGrid::KeyPress(char32_t key) {
  if (current_.col == kStateColumn && key == U' ') Toggle();
}

void FieldGrid::MouseDown(MouseButton button) {
  // Row 1's state is switched by the space key only.
  if (current_.row != 1 && current_.col == kStateColumn && button == MouseButton::Left) Toggle();
}

void FieldGrid::Press(MouseButton button, int row, int col) {
  MouseDown(button);
  if (button == MouseButton::Left) SelectCell(row, col);
}

FieldGrid::Cell FieldGrid::StepTarget(Step step, int page_rows) const {
  if (!IsFieldCell(current_.row, current_.col)) return Cell{};
  const int first = 1;
  const int last = RowCount() - 1;
  const int page = page_rows < 1 ? 1 : page_rows;
  Cell to = current_;
  switch (step) {
    case Step::Left: to.col = std::max(0, to.col - 1); break;
    case Step::Right: to.col = std::min(ColumnCount() - 1, to.col + 1); break;
    case Step::Up: to.row = std::max(first, to.row - 1); break;
    case Step::Down: to.row = std::min(last, to.row + 1); break;
    case Step::Home: to.col = 0; break;
    case Step::End: to.col = ColumnCount() - 1; break;
    case Step::First: to.row = first; break;
    case Step::Last: to.row = last; break;
    case Step::PageUp: to.row = std::max(first, to.row - page); break;
    case Step::PageDown: to.row = std::min(last, to.row + page); break;
  }
  return to;
}

void FieldGrid::StepTo(Step step, int page_rows) {
  const Cell to = StepTarget(step, page_rows);
  SelectCell(to.row, to.col);
}

void FieldGrid::SetLabel(int row, std::string_view utf8) {
  if (!Editable(row, kLabelColumn)) return;
  CellBytes& cell = rows_[static_cast<std::size_t>(row)][kLabelColumn];
  std::string text = LineBreaksToBlanks(utf8);
  cell.bytes = text == decode_(cell.original) ? cell.original : std::move(text);
}

void FieldGrid::PressUp() {
  if (UpEnabled()) ExchangeRow(current_.row, current_.row - 1);
}

void FieldGrid::PressDown() {
  if (DownEnabled()) ExchangeRow(current_.row, current_.row + 1);
}

void FieldGrid::ExchangeRow(int source, int target) {
  const int col = current_.col < 0 ? kCaptionColumn : current_.col;
  editing_ = false;  // typed text is in its cell already
  list_.ExchangeLines(target, source);
  if (source >= 0 && source < RowCount() && target >= 0 && target < RowCount()) {
    std::swap(rows_[static_cast<std::size_t>(source)], rows_[static_cast<std::size_t>(target)]);
  }
  SelectCell(target, col);
}

// ---- Rules that front-ends apply themselves ---------------------------------------------

std::string FieldGrid::LineBreaksToBlanks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      out += ' ';
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += c;
    }
  }
  return out;
}

std::string FieldGrid::ErrorBoxText(std::string_view message) {
  std::string text(message);
  if (text.empty() || text.back() != '.') text += '.';
  text += "\r\n\r\nPress OK to ignore and risk data corruption.";
  text += "\r\nPress Cancel to kill the program.";
  return text;
}
