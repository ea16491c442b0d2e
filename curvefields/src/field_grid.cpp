#include "field_grid.h"

#include <algorithm>
#include <new>
#include <utility>

namespace {

const std::string kNoBytes;

constexpr std::string_view kOn = "On";
constexpr std::string_view kOff = "Off";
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

void AppendUtf8(std::string& text, char32_t c) {
  if (c < 0x80) {
    text += static_cast<char>(c);
  } else if (c < 0x800) {
    text += static_cast<char>(0xC0 | (c >> 6));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    text += static_cast<char>(0xE0 | (c >> 12));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The number of code points in valid UTF-8.
std::size_t CodePoints(std::string_view utf8) {
  return static_cast<std::size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// One shown character (or, where the code page reads several bytes as one, one group of
// them) and the bytes it stands for.
struct Piece {
  std::string_view bytes;
  std::string text;
};

std::vector<Piece> Pieces(std::string_view bytes, const FieldGrid::AnsiDecoder& ansi) {
  std::vector<Piece> pieces;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const int n = Utf8Sequence(bytes.substr(at));
    if (n > 0) {
      const std::string_view sequence = bytes.substr(at, static_cast<std::size_t>(n));
      pieces.push_back({sequence, std::string(sequence)});
      at += static_cast<std::size_t>(n);
      continue;
    }
    // A run of bytes that are not UTF-8, read as a whole by the code page.
    std::size_t end = at + static_cast<std::size_t>(-n);
    while (end < bytes.size()) {
      const int m = Utf8Sequence(bytes.substr(end));
      if (m > 0) break;
      end += static_cast<std::size_t>(-m);
    }
    const std::string_view run = bytes.substr(at, end - at);
    std::string text = ansi(run);
    if (CodePoints(text) == run.size()) {
      // A single-byte code page: one character a byte, so each byte is kept or replaced alone.
      std::size_t from = 0;
      for (std::size_t i = 0; i < run.size(); ++i) {
        std::size_t to = from + 1;
        while (to < text.size() && (static_cast<unsigned char>(text[to]) & 0xC0) == 0x80) ++to;
        pieces.push_back({run.substr(i, 1), text.substr(from, to - from)});
        from = to;
      }
    } else {
      pieces.push_back({run, std::move(text)});
    }
    at = end;
  }
  return pieces;
}

}  // namespace

std::string FieldGrid::DecodeWindows1252(std::string_view bytes) {
  // 0x80 to 0x9F as Windows reads them (its five unassigned bytes as the C1 controls of the
  // same number); every other byte is the code point of its own value.
  static constexpr char16_t kHigh[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    AppendUtf8(text, byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : byte);
  }
  return text;
}

std::string FieldGrid::ShownText(std::string_view bytes, const AnsiDecoder& ansi) {
  std::string text;
  for (const Piece& piece : Pieces(bytes, ansi)) text += piece.text;
  return text;
}

FieldGrid::FieldGrid(AnsiDecoder ansi) : ansi_(std::move(ansi)) {
  if (!ansi_) ansi_ = DecodeWindows1252;
  SetRows(kDesignRows);
}

void FieldGrid::SetRows(int rows) {
  rows_.assign(static_cast<std::size_t>(rows < 0 ? 0 : rows), RowCells{});
  current_ = RowCount() >= 2 ? Cell{1, kCaptionColumn} : Cell{};
  label_before_.clear();
  editing_ = false;
}

// ---- Load and save ---------------------------------------------------------------------

void FieldGrid::LoadSettings(const std::string& path) {
  // Until the file is read the grid stays as designed and OK is not offered, so that an
  // unreadable file is never replaced by an empty one.
  path_ = path;
  list_.Clear();
  on_disk_.reset();
  SetRows(kDesignRows);
  ok_enabled_ = false;
  try {
    std::string bytes = settings::ReadSettingsFile(path_);
    Load(bytes);
    on_disk_ = std::move(bytes);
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

bool FieldGrid::SaveSettings(const OverwriteQuestion& overwrite) {
  // Another program may have written the file while the dialog was open: its change is not
  // overwritten unasked. A file that cannot be read now counts as changed.
  std::optional<std::string> now;
  try {
    now = settings::ReadSettingsFile(path_);
  } catch (const settings::Error&) {
  }
  if (now != on_disk_ && !(overwrite && overwrite(ChangedFileQuestion(path_)))) return false;
  std::string bytes = Store();
  settings::WriteSettingsFile(path_, bytes);
  on_disk_ = std::move(bytes);
  return true;
}

// ---- What the grid shows ---------------------------------------------------------------

bool FieldGrid::IsFieldCell(int row, int col) const {
  return row >= 1 && row < RowCount() && col >= 0 && col < ColumnCount();
}

const std::string& FieldGrid::Bytes(int row, int col) const {
  if (row < 0 || row >= RowCount() || col < 0 || col >= ColumnCount()) return kNoBytes;
  return rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)].bytes;
}

std::string FieldGrid::Text(int row, int col) const { return ShownText(Bytes(row, col), ansi_); }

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
  // Editing begins on a label cell that was not being edited; Esc goes back to this.
  if (col == kLabelColumn && !(editing_ && current_ == Cell{row, col})) label_before_ = Bytes(row, col);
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

void FieldGrid::MouseDown(MouseButton button, int row, int col) {
  // Only a press on the current state cell itself switches it; row 1's state is switched
  // by the space key only.
  const bool on_current = row == current_.row && col == current_.col;
  if (button == MouseButton::Left && on_current && row != 1 && col == kStateColumn) Toggle();
}

void FieldGrid::Press(MouseButton button, int row, int col) {
  MouseDown(button, row, col);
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

FieldGrid::KeyDecision FieldGrid::DecideKey(KeyStroke stroke, KeyFocus focus) const {
  const auto step = [](Step to) { return KeyDecision{KeyAction::StepTo, to}; };
  const KeyDecision control{};
  if (!IsFieldCell(current_.row, current_.col)) return control;
  const bool plain = !stroke.control && !stroke.alt && !stroke.shift;
  if (stroke.alt) {
    if (stroke.control || stroke.shift) return control;
    if (stroke.key == Key::Up) return {KeyAction::MoveUp};
    if (stroke.key == Key::Down) return {KeyAction::MoveDown};
    return control;
  }
  switch (stroke.key) {
    case Key::F2:
      return plain && EditorShown() ? KeyDecision{KeyAction::CaretToEnd} : control;
    case Key::Escape:
      return plain && focus.editor && EditorShown() ? KeyDecision{KeyAction::RestoreLabel} : control;
    default:
      break;
  }
  if (focus.editor) {
    // The editor keeps its own keys: the caret's moves, selecting, words (Ctrl).
    if (!plain) return control;
    switch (stroke.key) {
      case Key::Left: return focus.caret_at_start && !focus.selection ? step(Step::Left) : control;
      case Key::Right: return focus.caret_at_end && !focus.selection ? step(Step::Right) : control;
      case Key::Up: return step(Step::Up);
      case Key::Down: return step(Step::Down);
      case Key::PageUp: return step(Step::PageUp);
      case Key::PageDown: return step(Step::PageDown);
      default: return control;
    }
  }
  switch (stroke.key) {
    case Key::Left: return step(Step::Left);
    case Key::Right: return step(Step::Right);
    case Key::Up: return step(Step::Up);
    case Key::Down: return step(Step::Down);
    case Key::PageUp: return step(Step::PageUp);
    case Key::PageDown: return step(Step::PageDown);
    case Key::Home: return step(stroke.control ? Step::First : Step::Home);
    case Key::End: return step(stroke.control ? Step::Last : Step::End);
    default: return control;
  }
}

FieldGrid::KeyDecision FieldGrid::KeyDown(KeyStroke stroke, KeyFocus focus, int page_rows) {
  const KeyDecision decision = DecideKey(stroke, focus);
  switch (decision.action) {
    case KeyAction::StepTo: StepTo(decision.step, page_rows); break;
    case KeyAction::MoveUp: PressUp(); break;
    case KeyAction::MoveDown: PressDown(); break;
    case KeyAction::RestoreLabel:
      rows_[static_cast<std::size_t>(current_.row)][kLabelColumn].bytes = label_before_;
      break;
    case KeyAction::Control:
    case KeyAction::CaretToEnd:
      break;
  }
  return decision;
}

void FieldGrid::SetLabel(int row, std::string_view utf8) {
  if (!Editable(row, kLabelColumn)) return;
  CellBytes& cell = rows_[static_cast<std::size_t>(row)][kLabelColumn];
  const std::string text = LineBreaksToBlanks(utf8);
  if (text == ShownText(cell.original, ansi_)) {
    cell.bytes = cell.original;
    return;
  }
  // The shown characters that the new text keeps at its start and at its end keep their
  // bytes; what lies between is what the user typed, stored as UTF-8.
  const std::vector<Piece> pieces = Pieces(cell.bytes, ansi_);
  std::size_t first = 0;  // pieces kept at the start, and the text they cover
  std::size_t from = 0;
  while (first < pieces.size() && text.compare(from, pieces[first].text.size(), pieces[first].text) == 0) {
    from += pieces[first].text.size();
    ++first;
  }
  std::size_t last = pieces.size();  // pieces from here on kept at the end
  std::size_t to = text.size();
  while (last > first && pieces[last - 1].text.size() <= to - from &&
         text.compare(to - pieces[last - 1].text.size(), pieces[last - 1].text.size(), pieces[last - 1].text) == 0) {
    to -= pieces[last - 1].text.size();
    --last;
  }
  std::string bytes;
  for (std::size_t i = 0; i < first; ++i) bytes += pieces[i].bytes;
  bytes += text.substr(from, to - from);
  for (std::size_t i = last; i < pieces.size(); ++i) bytes += pieces[i].bytes;
  cell.bytes = std::move(bytes);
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

std::string FieldGrid::ChangedFileQuestion(std::string_view path) {
  std::string text = "Another program has changed the file \"";
  text += path;
  text += "\" since it was opened.\r\n\r\nPress Yes to overwrite it with these settings.";
  text += "\r\nPress No to keep the other program's change.";
  return text;
}
