#include "list_grid.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

#include "accessible_text.h"
#include "annotation.h"
#include "layout.h"
#include "resource_ids.h"
#include "text.h"

namespace {

constexpr UINT_PTR kSubclass = 1;

FieldGrid::MouseButton ButtonOf(UINT message) {
  switch (message) {
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      return FieldGrid::MouseButton::Right;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
      return FieldGrid::MouseButton::Middle;
    default:
      return FieldGrid::MouseButton::Left;
  }
}

bool IsPress(UINT message) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:  // a double press is two presses
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
      return true;
    default:
      return false;
  }
}

bool KeyDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

RECT RectIn(HWND window, HWND parent) {
  RECT rect{};
  GetWindowRect(window, &rect);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

std::wstring ClipboardText(HWND owner) {
  std::wstring text;
  if (!OpenClipboard(owner)) return text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
      text = chars;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

}  // namespace

ListGrid::ListGrid(HWND parent, int id, const FieldGrid& grid, Apply apply)
    : grid_(grid), apply_(std::move(apply)) {
  const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE));
  // The ListView's own selection is never used: the current cell is the core's, drawn by
  // custom draw, one cell at a time. The row sizer's image list is ours to destroy.
  list_ = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                          WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPCHILDREN | LVS_REPORT |
                              LVS_SINGLESEL | LVS_NOSORTHEADER | LVS_SHAREIMAGELISTS,
                          0, 0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
  ListView_SetExtendedListViewStyle(list_, LVS_EX_GRIDLINES | LVS_EX_DOUBLEBUFFER);
  header_ = ListView_GetHeader(list_);
  // The grid's name for screen readers: its window text, which a ListView never draws, and
  // an annotation.
  SetWindowTextW(list_, Wide(accessible::kGridName).c_str());
  annotations_ = std::make_unique<Annotations>();
  annotations_->Set(list_, CHILDID_SELF, PROPID_ACC_NAME, accessible::kGridName);
  editor_label_ = CreateWindowExW(0, WC_STATICW, L"", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0, list_,
                                  nullptr, instance, nullptr);
  SetWindowPos(editor_label_, header_, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // Clipped by its sibling the header, which lies above it, as a ListView's own label editor is.
  editor_ = CreateWindowExW(0, WC_EDITW, L"", WS_CHILD | WS_CLIPSIBLINGS | ES_AUTOHSCROLL | ES_LEFT, 0, 0, 0, 0, list_,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_LABEL_EDITOR)), instance, nullptr);
  // A label has no length limit of its own.
  SendMessageW(editor_, EM_SETLIMITTEXT, 0, 0);
  SetWindowSubclass(list_, ListProc, kSubclass, reinterpret_cast<DWORD_PTR>(this));
  SetWindowSubclass(header_, HeaderProc, kSubclass, reinterpret_cast<DWORD_PTR>(this));
  SetWindowSubclass(editor_, EditorProc, kSubclass, reinterpret_cast<DWORD_PTR>(this));
}

ListGrid::~ListGrid() {
  if (IsWindow(list_)) {
    RemoveWindowSubclass(editor_, EditorProc, kSubclass);
    RemoveWindowSubclass(header_, HeaderProc, kSubclass);
    RemoveWindowSubclass(list_, ListProc, kSubclass);
    ListView_SetImageList(list_, nullptr, LVSIL_SMALL);
  }
  if (row_sizer_) ImageList_Destroy(row_sizer_);
}

int ListGrid::DesignWidth(int col) const {
  return layout::kColumnWidths[col] - (col == FieldGrid::kLabelColumn ? label_narrower_ : 0);
}

void ListGrid::Place(const RECT& rect, UINT dpi, HFONT font, int label_narrower) {
  const UINT old_dpi = dpi_;
  const int old_narrower = label_narrower_;
  dpi_ = dpi;
  label_narrower_ = label_narrower;
  SendMessageW(list_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  SendMessageW(editor_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  HDC dc = GetDC(editor_);
  const HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(editor_, dc);
  editor_height_ = metrics.tmHeight + 2;
  // Widths the user dragged keep their share at the new scale; the label column gives up
  // what the dialog's fit asks, first.
  for (int c = 0; c < columns_; ++c) {
    int width = MulDiv(ListView_GetColumnWidth(list_, c), static_cast<int>(dpi), static_cast<int>(old_dpi));
    if (c == FieldGrid::kLabelColumn) width = std::max(1, width - layout::Scale(label_narrower - old_narrower, dpi));
    ListView_SetColumnWidth(list_, c, width);
  }
  SetWindowPos(list_, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  sizer_height_ = 0;
  FitRowHeight();
  PlaceEditor();
  InvalidateRect(list_, nullptr, TRUE);
}

void ListGrid::Show() {
  ShowColumns();
  ShowRows();
  const FieldGrid::Cell now = grid_.Current();
  const FieldGrid::Cell before = current_;
  if (!(now == current_)) {
    current_ = now;
    RedrawRow(before.row);
    RedrawRow(now.row);
    ScrollIntoView(now);
  }
  ShowEditor();
  ShowCurrentItem();
  ShowReaderText(before);
}

void ListGrid::ShowReaderText(const FieldGrid::Cell& before) {
  // The current row's item is named by the current cell ("Label: R"), so that a reader
  // tells the column too; the other rows keep the ListView's own name, their caption.
  if (before.row >= 1 && before.row != current_.row) annotations_->Clear(list_, before.row, PROPID_ACC_NAME);
  if (current_.row >= 1) annotations_->Set(list_, current_.row, PROPID_ACC_NAME, accessible::CurrentCellName(grid_));
  if (before == current_ || current_.row < 1 || !IsWindowVisible(list_)) return;
  NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, list_, OBJID_CLIENT, current_.row);
  // A move within the row changes no item: the ListView tells nothing of it itself.
  if (GetFocus() == list_) NotifyWinEvent(EVENT_OBJECT_FOCUS, list_, OBJID_CLIENT, current_.row);
}

void ListGrid::ShowCurrentItem() {
  // The current row is the ListView's focused and selected item, which is what a screen
  // reader reads; the grid draws its current cell itself and never these states.
  constexpr UINT kStates = LVIS_SELECTED | LVIS_FOCUSED;
  const int current = current_.row >= 1 ? current_.row - 1 : -1;
  for (const UINT which : {LVNI_SELECTED, LVNI_FOCUSED}) {
    for (int item = ListView_GetNextItem(list_, -1, which); item != -1;
         item = ListView_GetNextItem(list_, item, which)) {
      if (item != current) ListView_SetItemState(list_, item, 0, kStates);
    }
  }
  if (current >= 0 && ListView_GetItemState(list_, current, kStates) != kStates)
    ListView_SetItemState(list_, current, kStates, kStates);
}

bool ListGrid::HasFocus() const {
  const HWND focus = GetFocus();
  return focus != nullptr && (focus == list_ || focus == editor_);
}

void ListGrid::Focus() { SetFocus(IsWindowVisible(editor_) ? editor_ : list_); }

void ListGrid::ShowColumns() {
  // An empty file gives neither rows nor columns, and no title row to show.
  const int want = grid_.ColumnCount();
  while (columns_ > want) ListView_DeleteColumn(list_, --columns_);
  while (columns_ < want) {
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH | LVCF_TEXT | LVCF_FMT;
    column.fmt = LVCFMT_LEFT;
    column.cx = layout::Scale(DesignWidth(columns_), dpi_);
    column.pszText = const_cast<wchar_t*>(L"");
    ListView_InsertColumn(list_, columns_, &column);
    ++columns_;
  }
  const LONG_PTR style = GetWindowLongPtrW(list_, GWL_STYLE);
  const LONG_PTR styled = want == 0 ? (style | LVS_NOCOLUMNHEADER) : (style & ~LONG_PTR{LVS_NOCOLUMNHEADER});
  if (styled != style) SetWindowLongPtrW(list_, GWL_STYLE, styled);
}

void ListGrid::ShowRows() {
  const int rows = grid_.RowCount();
  const auto items = static_cast<std::size_t>(std::max(rows - 1, 0));
  const std::size_t had_items = shown_.empty() ? 0 : shown_.size() - 1;
  shown_.resize(static_cast<std::size_t>(rows));
  for (std::size_t i = items; i < had_items; ++i) ListView_DeleteItem(list_, static_cast<int>(items));
  for (std::size_t i = had_items; i < items; ++i) {
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = static_cast<int>(i);
    item.pszText = const_cast<wchar_t*>(L"");
    ListView_InsertItem(list_, &item);
    shown_[i + 1] = {};
  }
  if (items > had_items) FitRowHeight();

  for (int row = 0; row < rows; ++row) {
    auto& texts = shown_[static_cast<std::size_t>(row)];
    bool row_changed = false;
    for (int col = 0; col < columns_; ++col) {
      std::wstring text = Wide(grid_.Text(row, col));
      auto& shown = texts[static_cast<std::size_t>(col)];
      // The title row is set every time: a new header column starts without text.
      if (row > 0 && text == shown) continue;
      row_changed = true;
      shown = std::move(text);
      if (row == 0) {
        HDITEMW title{};
        title.mask = HDI_TEXT;
        title.pszText = shown.data();
        Header_SetItem(header_, col, &title);
      } else {
        ListView_SetItemText(list_, row - 1, col, shown.data());
        // A switched state or a moved row, told as it happens; the first fill is not.
        if (IsWindowVisible(list_)) {
          NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, list_, OBJID_CLIENT, row);
          if (col == FieldGrid::kStateColumn) NotifyWinEvent(EVENT_OBJECT_STATECHANGE, list_, OBJID_CLIENT, row);
        }
      }
    }
    // Each row read as a whole, as the Qt dialog reads it ("Radius, R, On").
    if (row > 0 && row_changed) annotations_->Set(list_, row, PROPID_ACC_DESCRIPTION, accessible::RowText(grid_, row));
  }
}

void ListGrid::ShowEditor() {
  if (!grid_.EditorShown()) {
    if (editor_row_ < 1) return;
    editor_row_ = -1;
    const bool had_focus = GetFocus() == editor_;
    ShowWindow(editor_, SW_HIDE);
    if (had_focus) SetFocus(list_);
    return;
  }
  const int row = grid_.Row();
  const std::wstring text = Wide(grid_.Text(row, FieldGrid::kLabelColumn));
  if (row != editor_row_) {
    // Named for its row before it may take the focus: "Label of Radius".
    const std::string name = accessible::EditorName(grid_);
    SetWindowTextW(editor_label_, Wide(name).c_str());
    annotations_->Set(editor_, CHILDID_SELF, PROPID_ACC_NAME, name);
    // Placed first: the editor scrolls its text by its width.
    editor_row_ = row;
    PlaceEditor();
    // Opened on a label: all of it selected, so that the first key typed replaces it.
    SetEditorText(text, true);
  } else if (EditorText() != text) {
    // The core changed what was typed (a line break became a blank).
    SetEditorText(text, false);
  }
  PlaceEditor();
}

std::wstring ListGrid::EditorText() const {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(editor_)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(editor_, text.data(), static_cast<int>(text.size()))));
  return text;
}

void ListGrid::SetEditorText(const std::wstring& text, bool select_all) {
  DWORD start = 0;
  DWORD end = 0;
  SendMessageW(editor_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  quiet_ = true;
  SetWindowTextW(editor_, text.c_str());
  quiet_ = false;
  if (select_all) {
    SendMessageW(editor_, EM_SETSEL, 0, -1);
  } else {
    const auto at = static_cast<WPARAM>(std::min<std::size_t>(end, text.size()));
    SendMessageW(editor_, EM_SETSEL, at, static_cast<LPARAM>(at));
  }
}

RECT ListGrid::CellRect(int row, int col) const {
  RECT rect{};
  if (row < 1 || col < 0 || col >= columns_) return rect;
  // Column 0's bounds are the whole row; its label part is the cell.
  ListView_GetSubItemRect(list_, row - 1, col, col == 0 ? LVIR_LABEL : LVIR_BOUNDS, &rect);
  return rect;
}

RECT ListGrid::RowsArea() const {
  RECT area{};
  GetClientRect(list_, &area);
  if (IsWindowVisible(header_)) area.top = std::max(area.top, RectIn(header_, list_).bottom);
  return area;
}

void ListGrid::PlaceEditor() {
  if (editor_row_ < 1) return;
  const RECT cell = CellRect(editor_row_, FieldGrid::kLabelColumn);
  const RECT area = RowsArea();
  RECT seen{};
  if (!IntersectRect(&seen, &cell, &area)) {
    // Its cell scrolled out of view: the editor goes, and the focus back to the grid, so
    // that nothing is typed into a cell that cannot be seen.
    if (!IsWindowVisible(editor_)) return;
    const bool had_focus = GetFocus() == editor_;
    ShowWindow(editor_, SW_HIDE);
    if (had_focus) SetFocus(list_);
    return;
  }
  // As high as its text and centred in the cell, as the cell's own text is; it follows its
  // cell, and the header above it and the ListView's edges clip it.
  const int inner = cell.bottom - cell.top - 1;
  const int height = std::min(editor_height_, inner);
  const RECT place = {cell.left + 1, cell.top + (inner - height) / 2, cell.right, cell.top + (inner - height) / 2 + height};
  const RECT was = RectIn(editor_, list_);
  // Below its label, which lies below the header.
  SetWindowPos(editor_, editor_label_, place.left, place.top, place.right - place.left, place.bottom - place.top,
               SWP_NOACTIVATE);
  // Moved or resized, it paints its text anew at once rather than at the next key.
  if (!EqualRect(&was, &place)) RedrawWindow(editor_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
  if (!IsWindowVisible(editor_)) {
    const bool grid_had_focus = GetFocus() == list_;
    ShowWindow(editor_, SW_SHOWNA);
    if (grid_had_focus) SetFocus(editor_);
  }
}

void ListGrid::FitRowHeight() {
  // A ListView sizes its rows from its font and its small images: an empty image list of
  // the right height sets the rows to 18 pixels at 96 DPI.
  if (ListView_GetItemCount(list_) == 0) return;
  const int want = layout::Scale(layout::kRowHeight, dpi_);
  if (sizer_height_ == 0) sizer_height_ = want;
  for (int attempt = 0; attempt < 3; ++attempt) {
    HIMAGELIST sizer = ImageList_Create(1, std::max(sizer_height_, 1), ILC_COLOR32, 0, 1);
    ListView_SetImageList(list_, sizer, LVSIL_SMALL);
    if (row_sizer_) ImageList_Destroy(row_sizer_);
    row_sizer_ = sizer;
    RECT row{};
    ListView_GetItemRect(list_, 0, &row, LVIR_BOUNDS);
    const int got = row.bottom - row.top;
    if (got == want) return;
    sizer_height_ += want - got;
  }
}

void ListGrid::ScrollIntoView(const FieldGrid::Cell& cell) {
  if (cell.row < 1) return;
  ListView_EnsureVisible(list_, cell.row - 1, FALSE);
  RECT client{};
  GetClientRect(list_, &client);
  const RECT rect = CellRect(cell.row, cell.col);
  int dx = 0;
  if (rect.right > client.right) dx = rect.right - client.right;
  if (rect.left - dx < client.left) dx = rect.left - client.left;
  if (dx != 0) ListView_Scroll(list_, dx, 0);
  PlaceEditor();
}

void ListGrid::RedrawRow(int row) {
  if (row >= 1 && row - 1 < ListView_GetItemCount(list_)) ListView_RedrawItems(list_, row - 1, row - 1);
}

void ListGrid::Press(FieldGrid::MouseButton button, int row, int col) {
  apply_([&](FieldGrid& grid) { grid.Press(button, row, col); });
}

bool ListGrid::AnswerKey(UINT message, WPARAM key, LPARAM flags, bool in_editor) {
  using K = FieldGrid::Key;
  K which{};
  switch (key) {
    case VK_LEFT: which = K::Left; break;
    case VK_RIGHT: which = K::Right; break;
    case VK_UP: which = K::Up; break;
    case VK_DOWN: which = K::Down; break;
    case VK_PRIOR: which = K::PageUp; break;
    case VK_NEXT: which = K::PageDown; break;
    case VK_HOME: which = K::Home; break;
    case VK_END: which = K::End; break;
    case VK_F2: which = K::F2; break;
    case VK_ESCAPE: which = K::Escape; break;
    default: return false;
  }
  // Alt comes with the key itself: a system key with the context bit.
  const bool alt = message == WM_SYSKEYDOWN && (flags & (1 << 29)) != 0;
  const FieldGrid::KeyStroke stroke{which, KeyDown(VK_CONTROL), alt, KeyDown(VK_SHIFT)};
  FieldGrid::KeyFocus focus;
  if (in_editor) {
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(editor_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const auto length = static_cast<DWORD>(GetWindowTextLengthW(editor_));
    focus = {true, start == 0 && end == 0, start == length && end == length, start != end};
  }
  if (grid_.DecideKey(stroke, focus).action == FieldGrid::KeyAction::Control) return false;
  const int page = std::max(ListView_GetCountPerPage(list_), 1);
  FieldGrid::KeyDecision decision;
  apply_([&](FieldGrid& grid) { decision = grid.KeyDown(stroke, focus, page); });
  if (!IsWindow(list_)) return true;
  switch (decision.action) {
    case FieldGrid::KeyAction::CaretToEnd:
      // As Windows grids do with F2: the label to edit, the caret after its last character.
      ScrollIntoView(grid_.Current());
      if (IsWindowVisible(editor_)) {
        SetFocus(editor_);
        const auto length = static_cast<WPARAM>(GetWindowTextLengthW(editor_));
        SendMessageW(editor_, EM_SETSEL, length, static_cast<LPARAM>(length));
      }
      break;
    case FieldGrid::KeyAction::RestoreLabel:
      SendMessageW(editor_, EM_SETSEL, 0, -1);
      break;
    case FieldGrid::KeyAction::MoveUp:
    case FieldGrid::KeyAction::MoveDown:
      NotifyWinEvent(EVENT_OBJECT_REORDER, list_, OBJID_CLIENT, CHILDID_SELF);
      break;
    default:
      break;
  }
  return true;
}

LRESULT ListGrid::Notify(const NMHDR& header) {
  if (header.hwndFrom != list_ || header.code != NM_CUSTOMDRAW) return 0;
  auto& draw = *reinterpret_cast<NMLVCUSTOMDRAW*>(const_cast<NMHDR*>(&header));
  switch (draw.nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
      // The ListView's own selection and focus are never drawn.
      draw.nmcd.uItemState &= ~static_cast<UINT>(CDIS_SELECTED | CDIS_FOCUS);
      return CDRF_NOTIFYSUBITEMDRAW;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
      draw.nmcd.uItemState &= ~static_cast<UINT>(CDIS_SELECTED | CDIS_FOCUS);
      // The current cell in the selection colour, unless the editor stands on it.
      const bool current = static_cast<int>(draw.nmcd.dwItemSpec) + 1 == current_.row &&
                           draw.iSubItem == current_.col && editor_row_ != current_.row;
      // Without the focus, the current cell is drawn as a list draws an inactive selection.
      const bool active = HasFocus();
      draw.clrText = GetSysColor(!current ? COLOR_WINDOWTEXT : active ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT);
      draw.clrTextBk = GetSysColor(!current ? COLOR_WINDOW : active ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
      if (static_cast<int>(draw.nmcd.dwItemSpec) + 1 == current_.row) {
        // The current row is the ListView's selected item (ShowCurrentItem), whose cells
        // some ListViews leave unfilled beside their text: each is filled here.
        RECT rect = CellRect(current_.row, draw.iSubItem);
        SetDCBrushColor(draw.nmcd.hdc, draw.clrTextBk);
        FillRect(draw.nmcd.hdc, &rect, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
      }
      return current ? CDRF_NEWFONT | CDRF_NOTIFYPOSTPAINT : CDRF_NEWFONT;
    }
    case CDDS_ITEMPOSTPAINT | CDDS_SUBITEM:
      // The focus mark on the current cell while the grid has the focus.
      if (GetFocus() == list_) {
        RECT rect = CellRect(current_.row, current_.col);
        InflateRect(&rect, -1, -1);
        DrawFocusRect(draw.nmcd.hdc, &rect);
      }
      return CDRF_DODEFAULT;
    default:
      return CDRF_DODEFAULT;
  }
}

LRESULT CALLBACK ListGrid::ListProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                    DWORD_PTR self_data) {
  auto& self = *reinterpret_cast<ListGrid*>(self_data);
  if (IsPress(message)) {
    LVHITTESTINFO hit{};
    hit.pt = {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
    const int item = ListView_SubItemHitTest(window, &hit);
    const bool on_cell = item >= 0 && (hit.flags & LVHT_ONITEM) != 0;
    SetFocus(window);
    self.Press(ButtonOf(message), on_cell ? item + 1 : -1, on_cell ? hit.iSubItem : -1);
    if (IsWindow(window) && self.HasFocus()) self.Focus();
    return 0;  // the ListView's own selecting and dragging never start
  }
  switch (message) {
    case WM_GETDLGCODE:
      // Arrows and characters for the grid; Tab, Enter and Esc stay with the dialog.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN:
      if (self.AnswerKey(message, wparam, lparam, false)) return 0;
      if (wparam == VK_SPACE || wparam == VK_ADD) return 0;  // no ListView selecting or sizing
      break;
    case WM_SYSKEYDOWN:
      // Done, and then the system's own handling, which keeps the Alt key's release from
      // opening the window menu.
      if (self.AnswerKey(message, wparam, lparam, false)) return DefWindowProcW(window, message, wparam, lparam);
      break;
    case WM_CHAR:
      // Typing never searches for a cell by its text.
      self.apply_([&](FieldGrid& grid) { grid.KeyPress(static_cast<char32_t>(wparam)); });
      return 0;
    case WM_SETFOCUS:
      if (IsWindowVisible(self.editor_)) {
        SetFocus(self.editor_);
        return 0;
      }
      self.RedrawRow(self.current_.row);
      break;
    case WM_KILLFOCUS:
      self.RedrawRow(self.current_.row);
      break;
    case WM_COMMAND:
      if (reinterpret_cast<HWND>(lparam) == self.editor_ && HIWORD(wparam) == EN_CHANGE && !self.quiet_) {
        // Every change reaches the cell at once, so nothing typed is lost when the editor
        // goes or OK is pressed while it is open.
        const std::string label = Utf8(self.EditorText());
        const int row = self.editor_row_;
        self.apply_([&](FieldGrid& grid) { grid.SetLabel(row, label); });
        return 0;
      }
      break;
    case WM_VSCROLL:
    case WM_HSCROLL:
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
    case WM_SIZE:
    case LVM_SETCOLUMNWIDTH: {
      const LRESULT result = DefSubclassProc(window, message, wparam, lparam);
      self.PlaceEditor();
      return result;
    }
    case WM_NOTIFY: {
      const auto* note = reinterpret_cast<const NMHDR*>(lparam);
      const LRESULT result = DefSubclassProc(window, message, wparam, lparam);
      if (note->hwndFrom == self.header_ && (note->code == HDN_ITEMCHANGEDW || note->code == HDN_ITEMCHANGEDA))
        self.PlaceEditor();
      return result;
    }
    default:
      break;
  }
  return DefSubclassProc(window, message, wparam, lparam);
}

LRESULT CALLBACK ListGrid::HeaderProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                      DWORD_PTR self_data) {
  auto& self = *reinterpret_cast<ListGrid*>(self_data);
  if (IsPress(message)) {
    // A press on the title row is a press on the grid too; the header then handles it
    // (dragging a column border).
    HDHITTESTINFO hit{};
    hit.pt = {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
    const int col = static_cast<int>(SendMessageW(window, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    self.Press(ButtonOf(message), 0, col);
    if (!IsWindow(window)) return 0;
  } else if (message == HDM_LAYOUT) {
    // The title row is a grid row: as high as the others.
    const LRESULT result = DefSubclassProc(window, message, wparam, lparam);
    auto* place = reinterpret_cast<HDLAYOUT*>(lparam);
    const int height = layout::Scale(layout::kRowHeight, self.dpi_);
    place->pwpos->cy = height;
    place->prc->top = place->pwpos->y + height;
    return result;
  }
  return DefSubclassProc(window, message, wparam, lparam);
}

LRESULT CALLBACK ListGrid::EditorProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                      DWORD_PTR self_data) {
  auto& self = *reinterpret_cast<ListGrid*>(self_data);
  if (message == WM_PASTE) {
    // A one-line EDIT would paste only up to the first line break; the label takes all of
    // it, every line break a blank, as every other way into a label does.
    const std::wstring pasted = ClipboardText(window);
    if (!pasted.empty()) {
      const std::wstring text = Wide(FieldGrid::LineBreaksToBlanks(Utf8(pasted)));
      SendMessageW(window, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
    }
    return 0;
  }
  switch (message) {
    case WM_GETDLGCODE: {
      // Esc belongs to the editor (it puts back the label), not to the dialog.
      const auto* asked = reinterpret_cast<const MSG*>(lparam);
      const LRESULT code = DefSubclassProc(window, message, wparam, lparam);
      if (asked && asked->message == WM_KEYDOWN && asked->wParam == VK_ESCAPE) return code | DLGC_WANTMESSAGE;
      return code;
    }
    case WM_KEYDOWN:
      if (self.AnswerKey(message, wparam, lparam, true)) return 0;
      break;
    case WM_SYSKEYDOWN:
      if (self.AnswerKey(message, wparam, lparam, true)) return DefWindowProcW(window, message, wparam, lparam);
      break;
    case WM_CHAR:
      if (wparam == 0x1B) return 0;  // Esc was the restore; the EDIT would beep at it
      break;
    default:
      break;
  }
  return DefSubclassProc(window, message, wparam, lparam);
}
