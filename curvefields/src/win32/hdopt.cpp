#include "hdopt.h"

#include <commctrl.h>
#include <windowsx.h>

#include <shellscalingapi.h>
// The accessibility annotation GUIDs, defined here once.
#include <initguid.h>
#include <oleacc.h>

#include <exception>
#include <string_view>
#include <utility>
#include <vector>

#include "accessible_text.h"
#include "annotation.h"

#include "error_box.h"
#include "layout.h"
#include "resource_ids.h"
#include "text.h"
#include "window_placement.h"

namespace {

HWND MakeButton(HWND parent, int id, std::string_view name) {
  // Icon buttons; none is the default button. The text is the button's name for screen
  // readers (BS_ICON: the glyph alone is drawn).
  return CreateWindowExW(0, WC_BUTTONW, Wide(std::string(name)).c_str(),
                         WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_ICON, 0, 0, 0, 0, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                         reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE)), nullptr);
}

// A rectangle of the design where the dialog's fit puts it, at 96 DPI.
RECT Fitted(const RECT& r, Follows follows, const DialogFit& fit) {
  const ScreenRect moved = Fitted(ScreenRect{r.left, r.top, r.right - r.left, r.bottom - r.top}, follows, fit);
  return {moved.x, moved.y, moved.x + moved.width, moved.y + moved.height};
}

void Move(HWND control, const RECT& rect96, UINT dpi) {
  const RECT r = layout::Scale(rect96, dpi);
  SetWindowPos(control, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

RECT WorkAreaOf(HMONITOR monitor) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  GetMonitorInfoW(monitor, &info);
  return info.rcWork;
}

struct Monitors {
  std::vector<HMONITOR> handles;
  std::vector<ScreenRect> areas;
};

// Every monitor, the primary first (PickScreen's fallback).
Monitors AllMonitors() {
  Monitors all;
  EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR monitor, HDC, LPRECT, LPARAM data) -> BOOL {
        auto& into = *reinterpret_cast<Monitors*>(data);
        MONITORINFO info{};
        info.cbSize = sizeof info;
        if (!GetMonitorInfoW(monitor, &info)) return TRUE;
        const RECT& r = info.rcMonitor;
        const auto at = (info.dwFlags & MONITORINFOF_PRIMARY) ? 0 : into.handles.size();
        into.handles.insert(into.handles.begin() + static_cast<std::ptrdiff_t>(at), monitor);
        into.areas.insert(into.areas.begin() + static_cast<std::ptrdiff_t>(at),
                          ScreenRect{r.left, r.top, r.right - r.left, r.bottom - r.top});
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&all));
  return all;
}

// Enables or disables a button; a button that loses the focus by it hands it to the grid.
void Enable(HWND button, bool enabled, ListGrid& grid) {
  if (enabled == (IsWindowEnabled(button) != FALSE)) return;
  if (!enabled && GetFocus() == button) grid.Focus();
  EnableWindow(button, enabled);
}

}  // namespace

THDOpt::THDOpt(HINSTANCE instance, std::string settings_path)
    : instance_(instance),
      settings_path_(std::move(settings_path)),
      grid_(AnsiUtf8),
      picture_(instance),
      ok_glyph_(instance, IDR_OK_1X, IDR_OK_2X),
      cancel_glyph_(instance, IDR_CANCEL_1X, IDR_CANCEL_2X),
      up_glyph_(instance, IDR_UP_1X, IDR_UP_2X),
      down_glyph_(instance, IDR_DOWN_1X, IDR_DOWN_2X) {
  // The picture's layers decode beside the building of the dialog.
  picture_.StartLoading(GetDpiForSystem());
  com_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  // The host that started the program is in front now; the dialog opens on its monitor.
  if (const HWND front = GetForegroundWindow(); front && IsWindowVisible(front) && !IsIconic(front)) {
    RECT place{};
    if (GetWindowRect(front, &place)) host_ = place;
  }
  CreateDialogParamW(instance, MAKEINTRESOURCEW(IDD_HDOPT), nullptr, DialogProc, reinterpret_cast<LPARAM>(this));
}

THDOpt::~THDOpt() {
  if (IsWindow(window_)) DestroyWindow(window_);
  sgCvData_.reset();
  for (HIMAGELIST images : glyph_lists_)
    if (images) ImageList_Destroy(images);
  if (font_) DeleteObject(font_);
  if (com_) CoUninitialize();
}

void THDOpt::Create(HWND window) {
  window_ = window;
  // The picture's own window paints it, once a paint; the dialog paints nothing under it.
  SetWindowLongPtrW(window_, GWL_STYLE, GetWindowLongPtrW(window_, GWL_STYLE) | WS_CLIPCHILDREN);
  // Tab order is creation order: OK, Cancel, the panel (grid, Up, Down).
  bbOK_ = MakeButton(window_, IDC_BBOK, accessible::kOkName);
  bbCancel_ = MakeButton(window_, IDC_BBCANCEL, accessible::kCancelName);
  CurveDataGroup_ = CreateDialogParamW(instance_, MAKEINTRESOURCEW(IDD_CURVEDATAGROUP), window_, PanelProc,
                                       reinterpret_cast<LPARAM>(this));
  SetWindowLongPtrW(CurveDataGroup_, GWLP_ID, IDC_CURVEDATAGROUP);
  sgCvData_ = std::make_unique<ListGrid>(CurveDataGroup_, IDC_SGCVDATA, grid_,
                                         [this](const ListGrid::Change& change) { Apply(change); });
  bbUP_ = MakeButton(CurveDataGroup_, IDC_BBUP, accessible::kUpName);
  bbDown_ = MakeButton(CurveDataGroup_, IDC_BBDOWN, accessible::kDownName);
  // The picture's own window, named and described for screen readers. It draws the picture
  // itself (SS_OWNERDRAW) and, a static without SS_NOTIFY, lets the mouse through to the
  // dialog, which finds the symbols.
  Image1_ = CreateWindowExW(0, WC_STATICW, Wide(std::string(accessible::kPictureName)).c_str(),
                            WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, 0, 0, 0, 0, window_,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_IMAGE1)), instance_, nullptr);
  // Names and descriptions for screen readers: the panel's name is its window text (a panel
  // draws none) and an annotation, as the picture's description is.
  SetWindowTextW(CurveDataGroup_, Wide(std::string(accessible::kPanelName)).c_str());
  {
    Annotations annotations;
    annotations.Set(Image1_, CHILDID_SELF, PROPID_ACC_DESCRIPTION, accessible::kPictureDescription);
    annotations.Set(CurveDataGroup_, CHILDID_SELF, PROPID_ACC_NAME, accessible::kPanelName);
  }

  // One tool over the whole picture; its text is asked for when it shows (PictureTip).
  tip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                         CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr, instance_,
                         nullptr);
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_SUBCLASS;
  tool.hwnd = window_;
  tool.uId = 1;
  tool.lpszText = LPSTR_TEXTCALLBACKW;
  SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  // A width makes the tip take line breaks: caption and label each on a line.
  SendMessageW(tip_, TTM_SETMAXTIPWIDTH, 0, 800);
  // Each icon button shows its name as its tip.
  for (const HWND button : {bbOK_, bbCancel_, bbUP_, bbDown_}) {
    std::wstring name(static_cast<std::size_t>(GetWindowTextLengthW(button)) + 1, L'\0');
    name.resize(static_cast<std::size_t>(GetWindowTextW(button, name.data(), static_cast<int>(name.size()))));
    TTTOOLINFOW named{};
    named.cbSize = sizeof named;
    named.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    named.hwnd = GetParent(button);
    named.uId = reinterpret_cast<UINT_PTR>(button);
    named.lpszText = name.data();  // copied by the tip
    SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&named));
  }

  Layout(GetDpiForWindow(window_), WorkAreaOf(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST)));
  Refresh();
  FormCreate();
  Refresh();
}

void THDOpt::Layout(UINT dpi, const RECT& work_area) {
  dpi_ = dpi;
  work_area_ = work_area;
  const HFONT old_font = font_;
  font_ = CreateFontW(-layout::Scale(layout::kFontPixels, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                      FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                      DEFAULT_PITCH | FF_SWISS, L"Tahoma");
  // The title bar's icons at this DPI, as the fonts.
  for (const auto& [which, metric] : {std::pair{ICON_BIG, SM_CXICON}, std::pair{ICON_SMALL, SM_CXSMICON}}) {
    const int size = GetSystemMetricsForDpi(metric, dpi);
    const auto icon = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(IDI_APP), IMAGE_ICON, size, size, LR_SHARED));
    SendMessageW(window_, WM_SETICON, which, reinterpret_cast<LPARAM>(icon));
  }

  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE));
  const DWORD ex_style = static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE));
  RECT frame = {0, 0, 100, 100};
  AdjustWindowRectExForDpi(&frame, style, FALSE, ex_style, dpi);
  SIZE extra = {frame.right - frame.left - 100, frame.bottom - frame.top - 100};
  const ScreenRect area{work_area.left, work_area.top, work_area.right - work_area.left,
                        work_area.bottom - work_area.top};
  for (int pass = 0; pass < 2; ++pass) {
    fit_ = FitDialog(area, extra.cx, extra.cy, dpi / 96.0);
    const SIZE client = {layout::Scale(kDesignWidth - fit_.narrower, dpi), layout::Scale(kDesignHeight - fit_.shorter, dpi)};
    SIZE outer = {client.cx + extra.cx, client.cy + extra.cy};
    // Where the frame is not drawn at this DPI (older systems, wine), correct by what it is.
    for (int attempt = 0; attempt < 2; ++attempt) {
      SetWindowPos(window_, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      RECT got{};
      GetClientRect(window_, &got);
      if (got.right == client.cx && got.bottom == client.cy) break;
      outer.cx += client.cx - got.right;
      outer.cy += client.cy - got.bottom;
    }
    const SIZE real = {outer.cx - client.cx, outer.cy - client.cy};
    if (real.cx == extra.cx && real.cy == extra.cy) break;
    extra = real;  // fit again with the frame the window really has
  }

  const RECT picture = PictureRect();
  SetWindowPos(Image1_, nullptr, picture.left, picture.top, picture.right - picture.left, picture.bottom - picture.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  Move(bbOK_, Fitted(layout::kBbOK, Follows::BottomRight, fit_), dpi);
  Move(bbCancel_, Fitted(layout::kBbCancel, Follows::BottomRight, fit_), dpi);
  Move(CurveDataGroup_, Fitted(layout::kCurveDataGroup, Follows::BottomWidth, fit_), dpi);
  Move(bbUP_, Fitted(layout::kBbUP, Follows::Right, fit_), dpi);
  Move(bbDown_, Fitted(layout::kBbDown, Follows::Right, fit_), dpi);
  sgCvData_->Place(layout::Scale(Fitted(layout::kSgCvData, Follows::Width, fit_), dpi), dpi, font_, fit_.narrower);
  for (const HWND button : {bbOK_, bbCancel_, bbUP_, bbDown_})
    SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  ShowGlyphs();
  SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  if (old_font) DeleteObject(old_font);
  if (tip_) {
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = window_;
    tool.uId = 1;
    tool.rect = PictureRect();
    SendMessageW(tip_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
  }
  InvalidateRect(window_, nullptr, TRUE);
}

void THDOpt::ShowGlyphs() {
  const int glyph = layout::Scale(layout::kGlyph, dpi_);
  // High contrast: the glyphs in the button-text colour, greyed in the disabled-text one.
  const bool system_colours = HighContrastOn();
  const std::pair<HWND, const Artwork*> buttons[] = {
      {bbOK_, &ok_glyph_}, {bbCancel_, &cancel_glyph_}, {bbUP_, &up_glyph_}, {bbDown_, &down_glyph_}};
  for (std::size_t i = 0; i < 4; ++i) {
    const Artwork& art = *buttons[i].second;
    // One image per button state; a disabled button shows its glyph greyed.
    HIMAGELIST images = ImageList_Create(glyph, glyph, ILC_COLOR32, 6, 0);
    const HICON normal = system_colours ? art.InkIcon(glyph, dpi_, GetSysColor(COLOR_BTNTEXT)) : art.Icon(glyph, dpi_);
    const HICON greyed =
        system_colours ? art.InkIcon(glyph, dpi_, GetSysColor(COLOR_GRAYTEXT)) : art.Icon(glyph, dpi_, true);
    // Normal, hot, pressed, disabled, default, stylus hot.
    for (int state = 0; state < 6; ++state) ImageList_AddIcon(images, state == 3 ? greyed : normal);
    DestroyIcon(normal);
    DestroyIcon(greyed);
    BUTTON_IMAGELIST glyphs{images, {0, 0, 0, 0}, BUTTON_IMAGELIST_ALIGN_CENTER};
    Button_SetImageList(buttons[i].first, &glyphs);
    InvalidateRect(buttons[i].first, nullptr, TRUE);
    if (glyph_lists_[i]) ImageList_Destroy(glyph_lists_[i]);
    glyph_lists_[i] = images;
  }
}

void THDOpt::Show() {
  const Monitors monitors = AllMonitors();
  HMONITOR monitor = MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY);
  if (!monitors.handles.empty()) {
    std::optional<ScreenRect> host;
    if (host_) host = ScreenRect{host_->left, host_->top, host_->right - host_->left, host_->bottom - host_->top};
    POINT cursor{};
    std::optional<ScreenPoint> pointer;
    if (GetCursorPos(&cursor)) pointer = ScreenPoint{cursor.x, cursor.y};
    monitor = monitors.handles[static_cast<std::size_t>(PickScreen(monitors.areas, host, pointer))];
  }
  UINT dpi_x = 0, dpi_y = 0;
  if (FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y)) || dpi_x == 0) dpi_x = GetDpiForWindow(window_);
  const RECT work = WorkAreaOf(monitor);
  // Laid out already when the dialog was built on this monitor: fonts, icons and glyphs
  // are not made twice.
  if (dpi_x != dpi_ || !EqualRect(&work, &work_area_)) Layout(dpi_x, work);
  // Everything the first paint needs is ready before the window shows: the picture is
  // rendered for its place now, so that the first frame is the whole dialog.
  picture_.Show(picture::ViewOf(grid_));
  const RECT picture = PictureRect();
  picture_.Prepare({picture.right - picture.left, picture.bottom - picture.top});
  RECT window{};
  GetWindowRect(window_, &window);
  const ScreenPoint at = PlaceWindow(window.right - window.left, window.bottom - window.top,
                                     {work.left, work.top, work.right - work.left, work.bottom - work.top});
  SetWindowPos(window_, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(window_, SW_SHOW);
  SetForegroundWindow(window_);
  sgCvData_->Focus();
}

template <class Handler>
void THDOpt::Guarded(Handler handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    ShowError(IsWindowVisible(window_) ? window_ : nullptr, error.what());
  } catch (...) {
    ShowError(IsWindowVisible(window_) ? window_ : nullptr, "Unknown error");
  }
}

void THDOpt::Apply(const ListGrid::Change& change) {
  Guarded([&] { change(grid_); });
  if (IsWindow(window_)) Refresh();
}

void THDOpt::Refresh() {
  sgCvData_->Show();
  if (picture_.Show(picture::ViewOf(grid_))) InvalidateRect(Image1_, nullptr, FALSE);
  Enable(bbOK_, grid_.OkEnabled(), *sgCvData_);
  Enable(bbUP_, grid_.UpEnabled(), *sgCvData_);
  Enable(bbDown_, grid_.DownEnabled(), *sgCvData_);
}

void THDOpt::FormCreate() {
  // The application's title is the error box's caption (FieldGrid::kApplicationTitle).
  Guarded([this] { grid_.LoadSettings(settings_path_); });
}

void THDOpt::bbOKClick() {
  Guarded([this] {
    const HWND owner = window_;
    // Kept another program's change: the dialog stays open with the user's edits.
    if (grid_.SaveSettings([owner](const std::string& question) { return AskToOverwrite(owner, question); }))
      DestroyWindow(window_);
  });
  if (IsWindow(window_)) Refresh();
}

void THDOpt::bbCancelClick() { DestroyWindow(window_); }

void THDOpt::bbUPClick() {
  Apply([](FieldGrid& grid) { grid.PressUp(); });
  NotifyWinEvent(EVENT_OBJECT_REORDER, sgCvData_->Window(), OBJID_CLIENT, CHILDID_SELF);
}

void THDOpt::bbDownClick() {
  Apply([](FieldGrid& grid) { grid.PressDown(); });
  NotifyWinEvent(EVENT_OBJECT_REORDER, sgCvData_->Window(), OBJID_CLIENT, CHILDID_SELF);
}

bool THDOpt::Command(int id) {
  const std::pair<HWND, void (THDOpt::*)()> buttons[] = {{bbOK_, &THDOpt::bbOKClick},
                                                         {bbCancel_, &THDOpt::bbCancelClick},
                                                         {bbUP_, &THDOpt::bbUPClick},
                                                         {bbDown_, &THDOpt::bbDownClick}};
  // Enter (IDOK from the dialog manager) presses the focused button and nothing else; Esc
  // (IDCANCEL) presses nothing.
  const HWND focus = GetFocus();
  for (const auto& [button, handler] : buttons) {
    const bool pressed = id == IDOK ? focus == button : id == GetDlgCtrlID(button);
    if (!pressed) continue;
    // A handler never acts while its button is disabled, whatever sent the click.
    if (IsWindowEnabled(button)) (this->*handler)();
    return true;
  }
  return id == IDOK || id == IDCANCEL;
}

void THDOpt::PaintPicture(HDC dc) { picture_.Draw(dc, PictureRect(), dpi_); }

RECT THDOpt::PictureRect() const {
  const ScreenRect& r = fit_.picture;
  return layout::Scale(RECT{r.x, r.y, r.x + r.width, r.y + r.height}, dpi_);
}

int THDOpt::GroupAt(LPARAM client_point) const {
  const RECT picture = PictureRect();
  const POINT at{GET_X_LPARAM(client_point), GET_Y_LPARAM(client_point)};
  if (!PtInRect(&picture, at)) return -1;
  // The drawing fills the picture's place, at its own size or shrunk.
  return picture_.GroupAt({MulDiv(at.x - picture.left, kPictureWidth, picture.right - picture.left),
                           MulDiv(at.y - picture.top, kPictureHeight, picture.bottom - picture.top)});
}

void THDOpt::PictureMouse(UINT message, LPARAM lparam) {
  const int group = GroupAt(lparam);
  if (message == WM_MOUSEMOVE) {
    // Another symbol under the mouse: the tip goes, and comes back with the new field.
    if (group != tip_group_ && tip_) SendMessageW(tip_, TTM_POP, 0, 0);
    tip_group_ = group;
    return;
  }
  // A left press on a symbol makes its row current, in the same column, as any move does.
  const int row = picture_.Map().RowOf(group);
  if (row > 0) Apply([row](FieldGrid& grid) { grid.SelectCell(row, grid.Col()); });
}

void THDOpt::PictureTip(NMTTDISPINFOW& info) {
  picture_.Show(picture::ViewOf(grid_));  // labels typed since the last refresh
  // The field under the mouse as its last move over the picture found it.
  std::string tip = picture_.Map().Tip(tip_group_);
  // Win32 controls break lines at CR LF.
  for (std::size_t at_break = tip.find('\n'); at_break != std::string::npos; at_break = tip.find('\n', at_break + 2))
    tip.insert(at_break, 1, '\r');
  tip_text_ = Wide(tip);
  info.lpszText = tip_text_.data();
}

INT_PTR THDOpt::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      return Command(LOWORD(wparam)) ? TRUE : FALSE;
    case WM_CLOSE:
      // The close box does what Cancel does.
      bbCancelClick();
      return TRUE;
    case WM_DESTROY:
      PostQuitMessage(0);
      return TRUE;
    case WM_PRINTCLIENT:
      PaintPicture(reinterpret_cast<HDC>(wparam));
      return TRUE;
    case WM_DRAWITEM: {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
      if (item.hwndItem != Image1_) return FALSE;
      picture_.Draw(item.hDC, item.rcItem, dpi_);
      return TRUE;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
      PictureMouse(message, lparam);
      return TRUE;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lparam);
      if (header->hwndFrom != tip_ || header->code != TTN_GETDISPINFOW) return FALSE;
      PictureTip(*reinterpret_cast<NMTTDISPINFOW*>(lparam));
      return TRUE;
    }
    case WM_DPICHANGED: {
      // On a monitor of another DPI: fonts, icons and the fit for that monitor; the window
      // stays where the system suggests once it is shown (Show places it before).
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      Layout(HIWORD(wparam), WorkAreaOf(MonitorFromRect(suggested, MONITOR_DEFAULTTONEAREST)));
      if (IsWindowVisible(window_))
        SetWindowPos(window_, nullptr, suggested->left, suggested->top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return TRUE;
    }
    case WM_SYSCOLORCHANGE:
    case WM_SETTINGCHANGE:
      // High contrast switched on or off, or other colours: the glyphs and the picture follow.
      ShowGlyphs();
      RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
      return FALSE;
    default:
      return FALSE;
  }
}

INT_PTR CALLBACK THDOpt::DialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<THDOpt*>(lparam);
    SetWindowLongPtrW(window, DWLP_USER, lparam);
    self->Create(window);
    // Focus marks show from the start, not only after the first key.
    SendMessageW(window, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);
    return FALSE;  // the focus is set when the dialog is shown
  }
  auto* self = reinterpret_cast<THDOpt*>(GetWindowLongPtrW(window, DWLP_USER));
  return self && self->window_ == window ? self->Handle(message, wparam, lparam) : FALSE;
}

INT_PTR CALLBACK THDOpt::PanelProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(window, DWLP_USER, lparam);
    return FALSE;
  }
  auto* self = reinterpret_cast<THDOpt*>(GetWindowLongPtrW(window, DWLP_USER));
  if (!self) return FALSE;
  switch (message) {
    case WM_PAINT: {
      // A lowered outer bevel; the controls keep their places inside it.
      PAINTSTRUCT paint{};
      HDC dc = BeginPaint(window, &paint);
      RECT rect{};
      GetClientRect(window, &rect);
      DrawEdge(dc, &rect, BDR_SUNKENOUTER, BF_RECT);
      EndPaint(window, &paint);
      return TRUE;
    }
    case WM_COMMAND:
      return self->Command(LOWORD(wparam)) ? TRUE : FALSE;
    case WM_NOTIFY:
      if (self->sgCvData_) {
        SetWindowLongPtrW(window, DWLP_MSGRESULT, self->sgCvData_->Notify(*reinterpret_cast<const NMHDR*>(lparam)));
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}
