// Widget tests of the Win32 dialog, run under wine: the real dialog on settings files in a
// scratch folder, driven by window messages as the message loop delivers them, its state
// read back from the controls. The error box is answered OK from a timer.

#include <windows.h>
#include <commctrl.h>

#include <gdiplus.h>
#include <oleacc.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "artwork.h"
#include "hdopt.h"
#include "picture_layers.h"
#include "../grid_files.h"
#include "../picture_look.h"
#include "resource_ids.h"
#include "settings.h"

namespace {

namespace fs = std::filesystem;

using grid_files::kExample;
using grid_files::kSix;

std::wstring Message(const std::wstring& first) {
  return first + L"\r\n\r\nPress OK to ignore and risk data corruption.\r\nPress Cancel to kill the program.";
}

std::wstring Question(const std::string& path) {
  return L"Another program has changed the file \"" + std::wstring(path.begin(), path.end()) +
         L"\" since it was opened.\r\n\r\nPress Yes to overwrite it with these settings.\r\n"
         L"Press No to keep the other program's change.";
}

struct Box {
  std::wstring caption;
  std::wstring text;
  bool ok_and_cancel = false;
  bool error_icon = false;
  bool yes_and_no = false;
  bool warning_icon = false;
  bool no_is_default = false;
};

std::vector<Box> boxes;
// How the overwrite question is answered; the error box is answered OK.
int question_answer = IDYES;

std::wstring WindowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// Runs inside a box's modal loop: records the box and answers OK, or the overwrite question
// as question_answer says.
void CALLBACK AnswerBox(HWND, UINT, UINT_PTR, DWORD) {
  HWND box = FindWindowW(L"#32770", L"Horizontal Design Options");
  if (!box) return;
  Box seen;
  seen.caption = WindowText(box);
  seen.text = WindowText(GetDlgItem(box, 0xFFFF));
  seen.ok_and_cancel = GetDlgItem(box, IDOK) && GetDlgItem(box, IDCANCEL) && !GetDlgItem(box, IDYES);
  // The box's icon control holds the system's error icon.
  seen.yes_and_no = GetDlgItem(box, IDYES) && GetDlgItem(box, IDNO) && !GetDlgItem(box, IDOK);
  const HWND no = GetDlgItem(box, IDNO);
  seen.no_is_default = no && (GetWindowLongW(no, GWL_STYLE) & BS_DEFPUSHBUTTON) && GetFocus() == no;
  const HICON error = LoadIconW(nullptr, IDI_ERROR);
  const HICON warning = LoadIconW(nullptr, IDI_WARNING);
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    const auto icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
    if (icon == error) seen.error_icon = true;
    if (icon == warning) seen.warning_icon = true;
  }
  boxes.push_back(seen);
  SendMessageW(box, WM_COMMAND, seen.yes_and_no ? question_answer : IDOK, 0);
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

RECT RectIn(HWND control, HWND parent) {
  RECT rect{};
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

::testing::AssertionResult SameRect(const RECT& got, const RECT& want) {
  if (EqualRect(&got, &want)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got {" << got.left << ", " << got.top << ", " << got.right << ", "
                                       << got.bottom << "}, want {" << want.left << ", " << want.top << ", "
                                       << want.right << ", " << want.bottom << "}";
}

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    boxes.clear();
    question_answer = IDYES;
    timer_ = SetTimer(nullptr, 0, 20, AnswerBox);
    folder_ = fs::temp_directory_path() /
              ("hdopt-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++count_));
    fs::create_directories(folder_);
  }

  void TearDown() override {
    dialog_.reset();
    KillTimer(nullptr, timer_);
    // The closed dialog ended the message loop; the next test starts a new one.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  fs::path FilePath() const { return folder_ / "Settings" / "CvDisp.cfg"; }
  std::string PathSeen() const { return settings::SettingsPath(folder_.string() + "\\", '\\'); }

  // Opens the dialog on a file with these bytes; nullptr leaves no file at all.
  void Open(const char* bytes, std::size_t size) {
    if (bytes) WriteAll(FilePath(), std::string(bytes, size));
    dialog_ = std::make_unique<THDOpt>(GetModuleHandleW(nullptr), PathSeen());
    ASSERT_TRUE(IsWindow(Dialog()));
    dialog_->Show();
  }
  void Open(const std::string& bytes) { Open(bytes.data(), bytes.size()); }

  HWND Dialog() const { return dialog_->Window(); }
  HWND Ok() const { return GetDlgItem(Dialog(), IDC_BBOK); }
  HWND Cancel() const { return GetDlgItem(Dialog(), IDC_BBCANCEL); }
  HWND Panel() const { return GetDlgItem(Dialog(), IDC_CURVEDATAGROUP); }
  HWND List() const { return GetDlgItem(Panel(), IDC_SGCVDATA); }
  HWND Up() const { return GetDlgItem(Panel(), IDC_BBUP); }
  HWND Down() const { return GetDlgItem(Panel(), IDC_BBDOWN); }
  HWND Header() const { return ListView_GetHeader(List()); }
  HWND Editor() const { return GetDlgItem(List(), IDC_LABEL_EDITOR); }
  bool EditorShown() const { return IsWindowVisible(Editor()) != FALSE; }
  std::wstring EditorText() const { return WindowText(Editor()); }
  bool Closed() const { return !IsWindow(Dialog()); }

  // Rows as the grid shows them: the header, then the ListView's items.
  int Rows() const {
    const int columns = Header_GetItemCount(Header());
    return columns == 0 ? 0 : ListView_GetItemCount(List()) + 1;
  }

  std::wstring Cell(int row, int col) const {
    std::wstring text(256, L'\0');
    if (row == 0) {
      HDITEMW item{};
      item.mask = HDI_TEXT;
      item.pszText = text.data();
      item.cchTextMax = static_cast<int>(text.size());
      Header_GetItem(Header(), col, &item);
    } else {
      ListView_GetItemText(List(), row - 1, col, text.data(), static_cast<int>(text.size()));
    }
    text.resize(wcslen(text.c_str()));
    return text;
  }

  FieldGrid::Cell Current() const { return dialog_->Grid().Current(); }

  RECT CellRect(int row, int col) const {
    RECT rect{};
    ListView_GetSubItemRect(List(), row - 1, col, col == 0 ? LVIR_LABEL : LVIR_BOUNDS, &rect);
    return rect;
  }

  // A press and release at the centre of a cell, as the mouse gives them, after scrolling
  // the cell into view as a user would.
  void Press(int row, int col, UINT down = WM_LBUTTONDOWN) {
    ListView_EnsureVisible(List(), row - 1, FALSE);
    const RECT rect = CellRect(row, col);
    const LPARAM at = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    SendMessageW(List(), down, 0, at);
    if (IsWindow(List())) SendMessageW(List(), down + 1, 0, at);
  }

  void PressTitle(int col) {
    RECT rect{};
    Header_GetItemRect(Header(), col, &rect);
    const LPARAM at = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    SendMessageW(Header(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(Header(), WM_LBUTTONUP, 0, at);
  }

  // As the program's message loop delivers them: through the dialog manager first.
  void Deliver(UINT message, WPARAM wparam) {
    MSG msg{GetFocus(), message, wparam, 1, 0, {0, 0}};
    if (!IsDialogMessageW(Dialog(), &msg)) DispatchMessageW(&msg);
  }
  void Key(UINT key) {
    Deliver(WM_KEYDOWN, key);
    if (key == VK_SPACE) Deliver(WM_CHAR, L' ');
    if (IsWindow(Dialog())) Deliver(WM_KEYUP, key);
  }
  void Type(const std::wstring& text) {
    for (wchar_t c : text) Deliver(WM_CHAR, c);
  }

  // Presses a button the way the mouse does; the button must be enabled to be pressed.
  void Click(HWND button) {
    ASSERT_TRUE(IsWindowEnabled(button));
    SendMessageW(button, BM_CLICK, 0, 0);
  }

  void ExpectCurrent(int row, int col) {
    EXPECT_EQ(Current().row, row);
    EXPECT_EQ(Current().col, col);
  }
  void ExpectButtons(bool up, bool down) {
    EXPECT_EQ(IsWindowEnabled(Up()) != FALSE, up);
    EXPECT_EQ(IsWindowEnabled(Down()) != FALSE, down);
  }

  fs::path folder_;
  std::unique_ptr<THDOpt> dialog_;

 private:
  UINT_PTR timer_ = 0;
  static inline int count_ = 0;
};

TEST_F(DialogTest, LayoutFollowsTheDesignAtEveryScale) {
  Open(kSix);
  EXPECT_EQ(WindowText(Dialog()), L"Curve Data Fields");
  const LONG_PTR style = GetWindowLongPtrW(Dialog(), GWL_STYLE);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & (WS_MAXIMIZEBOX | WS_THICKFRAME));
  EXPECT_EQ(GetParent(List()), Panel());
  EXPECT_EQ(GetParent(Up()), Panel());
  EXPECT_EQ(GetParent(Down()), Panel());

  // At 96 DPI, then on a monitor of twice the density large enough for the design.
  for (const UINT dpi : {96u, 192u}) {
    SCOPED_TRACE(dpi);
    if (dpi != 96) dialog_->Layout(dpi, RECT{0, 0, 3840, 2160});
    const auto scaled = [dpi](int pixels) { return MulDiv(pixels, static_cast<int>(dpi), 96); };
    const auto rect = [&](int left, int top, int width, int height) {
      return RECT{scaled(left), scaled(top), scaled(left + width), scaled(top + height)};
    };
    RECT client{};
    GetClientRect(Dialog(), &client);
    EXPECT_TRUE(SameRect(client, rect(0, 0, 516, 634)));
    EXPECT_TRUE(SameRect(RectIn(Ok(), Dialog()), rect(315, 598, 90, 25)));
    EXPECT_TRUE(SameRect(RectIn(Cancel(), Dialog()), rect(420, 598, 90, 25)));
    EXPECT_TRUE(SameRect(RectIn(Panel(), Dialog()), rect(0, 478, 517, 114)));
    EXPECT_TRUE(SameRect(RectIn(List(), Panel()), rect(6, 6, 458, 97)));
    EXPECT_TRUE(SameRect(RectIn(Up(), Panel()), rect(470, 30, 33, 25)));
    EXPECT_TRUE(SameRect(RectIn(Down(), Panel()), rect(470, 61, 33, 25)));

    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(List(), WM_GETFONT, 0, 0)), sizeof font, &font);
    EXPECT_STREQ(font.lfFaceName, L"Tahoma");
    EXPECT_EQ(font.lfHeight, -scaled(11));
    EXPECT_EQ(font.lfWeight, FW_NORMAL);

    const int widths[] = {200, 192, 42};
    for (int col = 0; col < 3; ++col) EXPECT_EQ(ListView_GetColumnWidth(List(), col), scaled(widths[col]));
    for (int row = 1; row < Rows(); ++row) {
      RECT item{};
      ListView_GetItemRect(List(), row - 1, &item, LVIR_BOUNDS);
      EXPECT_EQ(item.bottom - item.top, scaled(18)) << "row " << row;
    }
    EXPECT_EQ(RectIn(Header(), List()).bottom - RectIn(Header(), List()).top, scaled(18));
  }
  // Moved to a monitor of twice the density too small for the design (wine's desktop): it
  // shrinks to fit that monitor's work area, placed again when shown.
  RECT suggested = {0, 0, 2000, 2000};
  SendMessageW(Dialog(), WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&suggested));
  RECT frame{};
  GetWindowRect(Dialog(), &frame);
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_LE(frame.right - frame.left, work.right - work.left);
  EXPECT_LE(frame.bottom - frame.top, work.bottom - work.top);
  EXPECT_EQ(RectIn(Ok(), Dialog()).bottom - RectIn(Ok(), Dialog()).top, 50);
  dialog_->Show();

  EXPECT_TRUE(ListView_GetExtendedListViewStyle(List()) & LVS_EX_GRIDLINES);
  EXPECT_FALSE(ListView_GetExtendedListViewStyle(List()) & (LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP));
  for (HWND button : {Ok(), Cancel(), Up(), Down()})
    EXPECT_EQ(GetWindowLongPtrW(button, GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);  // no default button
  // Tab order: OK, Cancel, grid (Up and Down are skipped while disabled).
  EXPECT_EQ(GetNextDlgTabItem(Dialog(), Ok(), FALSE), Cancel());
  EXPECT_EQ(GetNextDlgTabItem(Dialog(), Cancel(), FALSE), List());

  // At start: column 0 of row 1 current and focused, no editor, Up and Down off, OK on.
  ExpectCurrent(1, 0);
  EXPECT_EQ(GetFocus(), List());
  EXPECT_FALSE(EditorShown());
  ExpectButtons(false, false);
  EXPECT_TRUE(IsWindowEnabled(Ok()));
  EXPECT_TRUE(boxes.empty());
}

// At every scale from 100 % to 250 % on 1280x1024 and 1920x1080 (a task bar below), the
// whole window fits the work area: the picture shrinks, the grid keeps its title row and
// four field rows, the buttons keep their sizes.
TEST_F(DialogTest, ShrinksToFitTheMonitorAtEveryScale) {
  Open(kSix);
  for (const RECT& work : {RECT{0, 0, 1280, 1024 - 40}, RECT{1280, 0, 1280 + 1920, 1080 - 40}}) {
    for (int percent = 100; percent <= 250; percent += 25) {
      const UINT dpi = static_cast<UINT>(96 * percent / 100);
      SCOPED_TRACE(::testing::Message() << (work.right - work.left) << " at " << percent << " %");
      dialog_->Layout(dpi, work);
      // Sizes as the design's edges scale, each rounded: within a pixel of the size scaled.
      const auto scaled = [dpi](int pixels) { return MulDiv(pixels, static_cast<int>(dpi), 96); };
      const auto about = [&](LONG got, int pixels) { return std::abs(got - scaled(pixels)) <= 1; };
      RECT frame{};
      GetWindowRect(Dialog(), &frame);
      EXPECT_LE(frame.right - frame.left, work.right - work.left);
      EXPECT_LE(frame.bottom - frame.top, work.bottom - work.top);
      RECT client{};
      GetClientRect(Dialog(), &client);
      for (HWND button : {Ok(), Cancel()}) {
        const RECT place = RectIn(button, Dialog());
        EXPECT_TRUE(about(place.right - place.left, 90));
        EXPECT_TRUE(about(place.bottom - place.top, 25));
        EXPECT_TRUE(place.right <= client.right && place.bottom <= client.bottom);
      }
      const RECT panel = RectIn(Panel(), Dialog());
      EXPECT_TRUE(about(panel.bottom - panel.top, 114));
      EXPECT_LE(panel.bottom, RectIn(Ok(), Dialog()).top);
      for (HWND arrow : {Up(), Down()}) {
        const RECT place = RectIn(arrow, Panel());
        EXPECT_TRUE(about(place.right - place.left, 33));
        EXPECT_GT(place.left, RectIn(List(), Panel()).right);
        EXPECT_LE(place.right, panel.right - panel.left);
      }
      const RECT list = RectIn(List(), Panel());
      EXPECT_TRUE(about(list.bottom - list.top, 97));
      // Four field rows in view below the title row, and no scroll bar across.
      EXPECT_GE(ListView_GetCountPerPage(List()), 4);
      EXPECT_FALSE(GetWindowLongPtrW(List(), GWL_STYLE) & WS_HSCROLL);
      const RECT picture = dialog_->PictureRect();
      EXPECT_GE(picture.left, 0);
      EXPECT_LE(picture.right, client.right + scaled(1) + 1);  // the design's picture is a pixel wider
      EXPECT_LE(picture.bottom, panel.top);
      // The picture keeps its shape.
      EXPECT_NEAR(static_cast<double>(picture.right - picture.left) / (picture.bottom - picture.top), 517.0 / 472,
                  0.02);
      if (percent == 100) {
        EXPECT_EQ(picture.bottom - picture.top, 472);
      }
    }
  }
}

// What a screen reader finds: each icon button named by its text (BS_ICON: not drawn) and
// tipped with it, the current row as the ListView's focused and selected item, and the
// events that tell of a switched state and a moved row.
std::vector<std::pair<DWORD, LONG>> heard;

void CALLBACK Hear(HWINEVENTHOOK, DWORD event, HWND, LONG object, LONG child, DWORD, DWORD) {
  if (object == OBJID_CLIENT) heard.emplace_back(event, child);
}

TEST_F(DialogTest, ScreenReadersFindNamesTheCurrentItemAndChanges) {
  Open(kSix);
  const std::pair<HWND, const wchar_t*> names[] = {
      {Ok(), L"OK"}, {Cancel(), L"Cancel"}, {Up(), L"Move up"}, {Down(), L"Move down"}};
  HWND tip = nullptr;
  for (HWND w = FindWindowExW(nullptr, nullptr, TOOLTIPS_CLASSW, nullptr); w;
       w = FindWindowExW(nullptr, w, TOOLTIPS_CLASSW, nullptr))
    if (GetWindow(w, GW_OWNER) == Dialog()) tip = w;
  ASSERT_TRUE(tip);
  for (const auto& [button, name] : names) {
    EXPECT_EQ(WindowText(button), name);
    EXPECT_TRUE(GetWindowLongPtrW(button, GWL_STYLE) & BS_ICON);
    wchar_t text[80] = {};
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = GetParent(button);
    tool.uId = reinterpret_cast<UINT_PTR>(button);
    tool.lpszText = text;
    SendMessageW(tip, TTM_GETTEXTW, std::size(text), reinterpret_cast<LPARAM>(&tool));
    EXPECT_STREQ(text, name);
  }

  // The picture: a window of its own where it is drawn, named, letting the mouse through.
  const HWND picture = GetDlgItem(Dialog(), IDC_IMAGE1);
  ASSERT_TRUE(picture);
  EXPECT_EQ(WindowText(picture), L"Curve diagram");
  EXPECT_TRUE(SameRect(RectIn(picture, Dialog()), dialog_->PictureRect()));
  EXPECT_EQ(SendMessageW(picture, WM_NCHITTEST, 0, MAKELPARAM(10, 10)), HTTRANSPARENT);

  const auto expect_item = [this](int row) {
    for (int r = 1; r < Rows(); ++r)
      EXPECT_EQ(ListView_GetItemState(List(), r - 1, LVIS_SELECTED | LVIS_FOCUSED),
                r == row ? static_cast<UINT>(LVIS_SELECTED | LVIS_FOCUSED) : 0u)
          << "row " << r;
  };
  expect_item(1);
  Key(VK_DOWN);
  expect_item(2);
  Press(4, 2);
  expect_item(4);

  heard.clear();
  const HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_REORDER, EVENT_OBJECT_NAMECHANGE, nullptr, Hear,
                                             GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
  ASSERT_TRUE(hook);
  // Lets the hook's events in, and no queued input (this test's keys bypass the queue).
  const auto pump = [] {
    MSG message;
    for (int i = 0; i < 5; ++i) {
      PeekMessageW(&message, nullptr, WM_APP + 1, WM_APP + 1, PM_NOREMOVE);
      Sleep(10);
    }
  };
  const auto told = [](DWORD event, LONG child) {
    return std::find(heard.begin(), heard.end(), std::pair{event, child}) != heard.end();
  };
  ExpectCurrent(4, 2);
  EXPECT_EQ(GetFocus(), List());
  Key(VK_SPACE);  // row 4, External: Off to On
  pump();
  EXPECT_EQ(Cell(4, 2), L"On");
  EXPECT_TRUE(told(EVENT_OBJECT_STATECHANGE, 4));
  EXPECT_TRUE(told(EVENT_OBJECT_NAMECHANGE, 4));
  heard.clear();
  Click(Up());
  pump();
  EXPECT_EQ(Cell(3, 0), L"External");
  EXPECT_TRUE(told(EVENT_OBJECT_REORDER, CHILDID_SELF));
  EXPECT_TRUE(told(EVENT_OBJECT_NAMECHANGE, 3));
  EXPECT_TRUE(told(EVENT_OBJECT_NAMECHANGE, 4));
  expect_item(3);
  UnhookWinEvent(hook);
}

// A window's name as oleacc gives it to screen readers; empty where wine's proxy for the
// control gives none.
std::wstring AccessibleName(HWND window) {
  IAccessible* object = nullptr;
  if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                        reinterpret_cast<void**>(&object))) || !object)
    return {};
  VARIANT self{};
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  std::wstring text;
  if (SUCCEEDED(object->get_accName(self, &name)) && name) text = name;
  SysFreeString(name);
  object->Release();
  return text;
}

// The grid, its panel and the label editor are named; the editor by the row whose label it
// edits, through the label before it, which screen readers take as a control's name. A move
// to another column tells readers of the current item again, named by the current cell.
TEST_F(DialogTest, ScreenReadersHearTheGridTheEditorAndTheColumn) {
  Open(kSix);
  EXPECT_EQ(WindowText(List()), L"Fields");
  EXPECT_EQ(WindowText(Panel()), L"Curve data fields");
  for (const auto& [window, name] : {std::pair{List(), L"Fields"}, std::pair{Panel(), L"Curve data fields"}}) {
    const std::wstring heard_name = AccessibleName(window);
    if (!heard_name.empty()) {
      EXPECT_EQ(heard_name, name);
    }
  }

  Press(3, 1);
  ASSERT_TRUE(EditorShown());
  const auto expect_editor_named = [this](const wchar_t* name) {
    const HWND label = GetWindow(Editor(), GW_HWNDPREV);
    ASSERT_TRUE(label);
    wchar_t kind[32] = {};
    GetClassNameW(label, kind, 32);
    EXPECT_EQ(std::wstring(kind), L"Static");
    EXPECT_EQ(WindowText(label), name);
    const std::wstring heard_name = AccessibleName(Editor());
    if (!heard_name.empty() && heard_name != EditorText()) {
      EXPECT_EQ(heard_name, name);
    }
  };
  expect_editor_named(L"Label of Tangent");
  // The editor's name follows its row, also a moved one.
  Key(VK_DOWN);
  expect_editor_named(L"Label of External");
  Click(Up());
  ExpectCurrent(3, 1);
  expect_editor_named(L"Label of External");

  heard.clear();
  const HWINEVENTHOOK hook =
      SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_FOCUS, nullptr, Hear, GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
  const HWINEVENTHOOK names_hook = SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_NAMECHANGE, nullptr, Hear,
                                                   GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
  ASSERT_TRUE(hook && names_hook);
  Press(2, 2);
  Key(VK_HOME);  // row 2 from its state to its caption: the same item, another column
  MSG message;
  for (int i = 0; i < 5; ++i) {
    PeekMessageW(&message, nullptr, WM_APP + 1, WM_APP + 1, PM_NOREMOVE);
    Sleep(10);
  }
  ExpectCurrent(2, 0);
  EXPECT_EQ(GetFocus(), List());
  EXPECT_NE(std::find(heard.begin(), heard.end(), std::pair<DWORD, LONG>{EVENT_OBJECT_FOCUS, 2}), heard.end());
  EXPECT_NE(std::find(heard.begin(), heard.end(), std::pair<DWORD, LONG>{EVENT_OBJECT_NAMECHANGE, 2}), heard.end());
  UnhookWinEvent(hook);
  UnhookWinEvent(names_hook);
}

TEST_F(DialogTest, GridIsFilledFromTheFile) {
  Open(kExample);
  const wchar_t* expected[4][3] = {
      {L"Data field", L"Label", L"Show"},
      {L"Curve length", L" Lc ", L"On"},
      {L"Arc", L"", L""},
      {L"Spiral length", L"Ls", L"On"},
  };
  ASSERT_EQ(Rows(), 4);
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 3; ++col) EXPECT_EQ(Cell(row, col), expected[row][col]) << row << "," << col;
}

// UTF-8 where it is valid, the ANSI code page where it is not; a cell ends at a zero byte.
TEST_F(DialogTest, CellsShowUtf8ElseTheAnsiCodePage) {
  const char raw[] = "K|Stra\xc3\x9f" "e|a\0b|On\r\nL|Caf\xe9|x|Off\r\n";
  Open(raw, sizeof raw - 1);
  EXPECT_EQ(Cell(0, 0), L"Stra\u00dfe");
  EXPECT_EQ(Cell(0, 1), L"a");
  wchar_t cafe[8] = {};
  MultiByteToWideChar(CP_ACP, 0, "Caf\xe9", 4, cafe, 8);
  EXPECT_EQ(Cell(1, 0), cafe);
  EXPECT_NE(Cell(1, 0), L"Caf\ufffd");
}

// OK rebuilds every line from its row; untouched keys, BOM and non-UTF-8 bytes survive.
TEST_F(DialogTest, OkWritesTheFileByteForByte) {
  Open(std::string("\xef\xbb\xbfID|Data field|Label|Show\r\n") + "LEN|Curve length| Lc |On\n" + "ARC|Arc\r" +
       "LAT|Caf\xe9|x|Off\r\n" + "SPI|Spiral length|Ls|On|spare");
  Press(1, 2);
  Key(VK_SPACE);
  EXPECT_EQ(Cell(1, 2), L"Off");
  Press(1, 1);
  ASSERT_TRUE(EditorShown());
  EXPECT_EQ(GetFocus(), Editor());
  Type(L"Lc | arc ");  // the editor opens with its text selected: typing replaces it
  EXPECT_EQ(Cell(1, 1), L"Lc | arc ");
  Click(Ok());
  EXPECT_EQ(ReadAll(FilePath()), "\xef\xbb\xbfID|Data field|Label|Show\r\n"
                                 "LEN|Curve length|Lc / arc|Off\r\n"
                                 "ARC|Arc||\r\n"
                                 "LAT|Caf\xe9|x|Off\r\n"
                                 "SPI|Spiral length|Ls|On\r\n");
  EXPECT_TRUE(Closed());
  EXPECT_TRUE(boxes.empty());
}

class CloseTest : public DialogTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CloseTest, CancelAndTheCloseBoxWriteNothing) {
  Open(kSix);
  Press(3, 1);
  Click(Up());
  Type(L"new");
  Press(4, 2);
  Key(VK_SPACE);
  if (GetParam())
    Click(Cancel());
  else
    SendMessageW(Dialog(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(Closed());
  EXPECT_EQ(ReadAll(FilePath()), kSix);
  EXPECT_TRUE(boxes.empty());
}
INSTANTIATE_TEST_SUITE_P(Both, CloseTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Cancel" : "CloseBox"; });

TEST_F(DialogTest, MissingFileShowsTheErrorAndTheDesignGrid) {
  Open(nullptr, 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, L"Horizontal Design Options");
  const std::string path = PathSeen();
  EXPECT_EQ(boxes[0].text, Message(L"Unable to open file \"" + std::wstring(path.begin(), path.end()) + L"\"."));
  EXPECT_TRUE(boxes[0].ok_and_cancel);
  EXPECT_TRUE(boxes[0].error_icon);

  // The design grid: five rows, the title row included, all empty.
  ASSERT_EQ(Rows(), 5);
  for (int row = 0; row < 5; ++row)
    for (int col = 0; col < 3; ++col) EXPECT_EQ(Cell(row, col), L"") << row << "," << col;
  EXPECT_FALSE(IsWindowEnabled(Ok()));
  EXPECT_TRUE(IsWindowEnabled(Cancel()));
  for (int row = 1; row < 5; ++row) {
    Press(row, 0);
    ExpectButtons(false, false);
  }
  // Clicks that reach disabled buttons (as BM_CLICK does under wine) do nothing.
  Press(3, 0);
  for (HWND button : {Ok(), Up(), Down()}) SendMessageW(button, BM_CLICK, 0, 0);
  EXPECT_FALSE(Closed());
  EXPECT_FALSE(fs::exists(FilePath()));
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(DialogTest, FailedSaveKeepsTheDialogAndItsEdits) {
  Open(kSix);
  Press(2, 1);
  Type(L"Lx");
  const fs::path settings = folder_ / "Settings";
  const fs::path aside = folder_ / "Aside";
  fs::rename(settings, aside);
  Click(Ok());
  // A file gone is another program's change: the user, asked first, chose to write.
  ASSERT_EQ(boxes.size(), 2u);
  const std::string path = PathSeen();
  EXPECT_EQ(boxes[0].text, Question(path));
  EXPECT_EQ(boxes[1].text, Message(L"Unable to create file \"" + std::wstring(path.begin(), path.end()) + L"\"."));
  EXPECT_FALSE(Closed());
  EXPECT_EQ(Cell(2, 1), L"Lx");

  fs::rename(aside, settings);
  Click(Ok());
  EXPECT_TRUE(Closed());
  const std::size_t at = kSix.find("|L|");
  EXPECT_EQ(ReadAll(FilePath()), kSix.substr(0, at) + "|Lx|" + kSix.substr(at + 3));
  EXPECT_EQ(boxes.size(), 2u);
}

// Another program changed the file while the dialog was open: OK asks in the error box's
// style, No the default; No writes nothing and leaves the dialog open with its edits, Yes
// writes them.
TEST_F(DialogTest, OkAsksBeforeOverwritingAnotherProgramsChange) {
  Open(kSix);
  Press(2, 1);
  Type(L"Lx");
  const std::string theirs = kSix + "NEW|Added|A|On\r\n";
  WriteAll(FilePath(), theirs);

  question_answer = IDNO;
  Click(Ok());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, L"Horizontal Design Options");
  EXPECT_EQ(boxes[0].text, Question(PathSeen()));
  EXPECT_TRUE(boxes[0].yes_and_no);
  EXPECT_TRUE(boxes[0].warning_icon);
  EXPECT_TRUE(boxes[0].no_is_default);
  EXPECT_EQ(ReadAll(FilePath()), theirs);
  EXPECT_FALSE(Closed());
  EXPECT_EQ(Cell(2, 1), L"Lx");

  question_answer = IDYES;
  Click(Ok());
  EXPECT_EQ(boxes.size(), 2u);
  EXPECT_TRUE(Closed());
  const std::size_t at = kSix.find("|L|");
  EXPECT_EQ(ReadAll(FilePath()), kSix.substr(0, at) + "|Lx|" + kSix.substr(at + 3));
}

struct ToggleCase {
  const char* state;
  const wchar_t* after;
};

class ToggleTest : public DialogTest, public ::testing::WithParamInterface<ToggleCase> {};

TEST_P(ToggleTest, SpaceSwitchesExactlyOffToOn) {
  Open(std::string("H|a|b|c\r\nK1|x|y|On\r\nK2|x|y|") + GetParam().state + "\r\nK3|x|y|On\r\n");
  Press(2, 2);
  Key(VK_SPACE);
  EXPECT_EQ(Cell(2, 2), GetParam().after);
  EXPECT_EQ(Cell(1, 2), L"On");
  EXPECT_EQ(Cell(3, 2), L"On");
}
INSTANTIATE_TEST_SUITE_P(States, ToggleTest,
                         ::testing::Values(ToggleCase{"Off", L"On"}, ToggleCase{"On", L"Off"},
                                           ToggleCase{"off", L"Off"}, ToggleCase{"OFF", L"Off"},
                                           ToggleCase{"", L"Off"}, ToggleCase{"Hidden", L"Off"},
                                           ToggleCase{" Off", L"Off"}));

TEST_F(DialogTest, RowOneTogglesBySpaceNotByPress) {
  Open(kSix);
  Press(1, 2);
  ExpectCurrent(1, 2);
  Press(1, 2);
  Press(1, 2);
  EXPECT_EQ(Cell(1, 2), L"On");
  Key(VK_SPACE);
  EXPECT_EQ(Cell(1, 2), L"Off");
  Key(VK_SPACE);
  EXPECT_EQ(Cell(1, 2), L"On");
  // Space elsewhere than column 2 changes nothing.
  Press(1, 0);
  Key(VK_SPACE);
  EXPECT_EQ(Cell(1, 0), L"Radius");
  EXPECT_EQ(Cell(1, 2), L"On");
}

// A left press toggles only when it lands on the current state cell itself; a press that
// lands elsewhere at most moves the current cell.
enum class Landing { Cell, Title, Border, Empty };

struct PressCase {
  const char* name;
  Landing landing;
  int row, col;       // the cell pressed (Landing::Cell)
  const wchar_t* state;  // row 3's state after the press
  int to_row, to_col;    // the current cell after
};

class PressTest : public DialogTest, public ::testing::WithParamInterface<PressCase> {};

TEST_P(PressTest, TogglesOnlyTheCurrentStateCell) {
  const PressCase& c = GetParam();
  Open("H|a|b|c\r\nK1|x|y|On\r\nK2|x|y|On\r\nK3|x|y|On\r\n");
  Press(3, 2);
  ASSERT_EQ(Cell(3, 2), L"On");
  RECT title{};
  switch (c.landing) {
    case Landing::Cell: Press(c.row, c.col); break;
    case Landing::Title: PressTitle(2); break;
    case Landing::Border:
      Header_GetItemRect(Header(), 0, &title);
      SendMessageW(Header(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(title.right - 1, (title.top + title.bottom) / 2));
      SendMessageW(Header(), WM_LBUTTONUP, 0, MAKELPARAM(title.right - 1, (title.top + title.bottom) / 2));
      break;
    case Landing::Empty: {
      RECT client{};
      GetClientRect(List(), &client);
      SendMessageW(List(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, client.bottom - 4));
      SendMessageW(List(), WM_LBUTTONUP, 0, MAKELPARAM(50, client.bottom - 4));
      break;
    }
  }
  EXPECT_EQ(Cell(3, 2), c.state);
  EXPECT_EQ(Cell(2, 2), L"On");
  ExpectCurrent(c.to_row, c.to_col);
  // A second press on a state cell that the first made current toggles it.
  if (c.to_col == 2 && c.to_row != 3) {
    Press(c.to_row, c.to_col);
    EXPECT_EQ(Cell(c.to_row, c.to_col), L"Off");
    EXPECT_EQ(Cell(3, 2), L"On");
  }
}

INSTANTIATE_TEST_SUITE_P(Landings, PressTest, ::testing::Values(
    PressCase{"CurrentStateCell", Landing::Cell, 3, 2, L"Off", 3, 2},
    PressCase{"AnotherRowsState", Landing::Cell, 2, 2, L"On", 2, 2},
    PressCase{"AnotherRowsCaption", Landing::Cell, 2, 0, L"On", 2, 0},
    PressCase{"AnotherRowsLabel", Landing::Cell, 2, 1, L"On", 2, 1},
    PressCase{"ItsOwnCaption", Landing::Cell, 3, 0, L"On", 3, 0},
    PressCase{"TitleRow", Landing::Title, 0, 0, L"On", 3, 2},
    PressCase{"ColumnBorder", Landing::Border, 0, 0, L"On", 3, 2},
    PressCase{"EmptyGrid", Landing::Empty, 0, 0, L"On", 3, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogTest, RightAndMiddlePressesNeverToggleOrMove) {
  Open(kSix);
  Press(3, 2);
  for (UINT down : {WM_RBUTTONDOWN, WM_MBUTTONDOWN, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK}) {
    Press(3, 2, down);
    Press(4, 2, down);
  }
  EXPECT_EQ(Cell(3, 2), L"On");
  EXPECT_EQ(Cell(4, 2), L"Off");
  ExpectCurrent(3, 2);
}

TEST_F(DialogTest, EditorStandsOnColumnOneOnly) {
  Open(kSix);
  Press(2, 0);
  EXPECT_FALSE(EditorShown());
  Type(L"zz");  // typing never jumps to a cell by its text, nor edits a caption
  EXPECT_EQ(Cell(2, 0), L"Length");
  ExpectCurrent(2, 0);

  Key(VK_RIGHT);  // the keyboard opens it as well as the mouse
  ASSERT_TRUE(EditorShown());
  EXPECT_EQ(GetFocus(), Editor());
  EXPECT_EQ(EditorText(), L"L");
  RECT editor = RectIn(Editor(), List());
  RECT cell = CellRect(2, 1);
  RECT inside{};
  EXPECT_TRUE(IntersectRect(&inside, &editor, &cell) && EqualRect(&inside, &editor));
  DWORD start = 0, end = 0;
  SendMessageW(Editor(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 1u);  // all selected: the first key typed replaces the label
  Key(VK_END);
  Type(L"Q");
  EXPECT_EQ(Cell(2, 1), L"LQ");  // in the cell at every change

  // Left and Right leave the editor sideways only from the ends of its text.
  Key(VK_LEFT);
  Key(VK_LEFT);
  ExpectCurrent(2, 1);
  Key(VK_LEFT);
  ExpectCurrent(2, 0);
  EXPECT_FALSE(EditorShown());
  EXPECT_EQ(GetFocus(), List());
  Key(VK_RIGHT);
  Key(VK_RIGHT);
  ExpectCurrent(2, 1);  // all selected: Right goes to the end first
  Key(VK_RIGHT);
  ExpectCurrent(2, 2);
  Key(VK_LEFT);
  Key(VK_DOWN);
  ExpectCurrent(3, 1);
  ASSERT_TRUE(EditorShown());
  EXPECT_EQ(EditorText(), L"T");

  Press(3, 2);
  EXPECT_FALSE(EditorShown());
  Type(L"ab");
  EXPECT_EQ(Cell(3, 2), L"On");
  EXPECT_EQ(Cell(2, 1), L"LQ");
}

// Every change reaches the cell at once; that must not reset the text under the cursor.
TEST_F(DialogTest, EditingInsideALabelKeepsTheCursor) {
  Open(kSix);
  Press(3, 1);
  Type(L"abcd");
  SendMessageW(Editor(), EM_SETSEL, 1, 1);
  Type(L"XY");
  EXPECT_EQ(EditorText(), L"aXYbcd");
  DWORD start = 0, end = 0;
  SendMessageW(Editor(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 3u);
  EXPECT_EQ(end, 3u);
  Key(VK_RIGHT);
  Deliver(WM_CHAR, L'\b');
  Deliver(WM_CHAR, L'\b');
  EXPECT_EQ(EditorText(), L"aXcd");
  EXPECT_EQ(Cell(3, 1), L"aXcd");
}

// Keys move the view with the current cell, as far as the last row.
TEST_F(DialogTest, KeysScrollTheCurrentCellIntoView) {
  Open(kSix);
  for (int i = 0; i < 4; ++i) Key(VK_DOWN);
  ExpectCurrent(5, 0);
  RECT client{};
  GetClientRect(List(), &client);
  RECT row{};
  ListView_GetItemRect(List(), 4, &row, LVIR_BOUNDS);
  EXPECT_GE(row.top, RectIn(Header(), List()).bottom);
  EXPECT_LE(row.bottom, client.bottom);
  EXPECT_EQ(Cell(5, 0), L"Deflection");
}

TEST_F(DialogTest, TabLeavesTheGridAndEnterPressesOnlyAFocusedButton) {
  Open(kSix);
  Press(3, 0);
  EXPECT_EQ(GetFocus(), List());
  Key(VK_TAB);
  EXPECT_EQ(GetFocus(), Up());
  ExpectCurrent(3, 0);
  Press(3, 1);
  EXPECT_EQ(GetFocus(), Editor());
  Key(VK_TAB);
  EXPECT_EQ(GetFocus(), Up());

  // Enter on the focused Up moves the row; Enter and Esc in the grid press nothing.
  Key(VK_RETURN);
  ExpectCurrent(2, 1);
  EXPECT_EQ(Cell(2, 0), L"Tangent");
  // Up turned disabled while it had the focus: the focus goes back to the grid's cell.
  EXPECT_FALSE(IsWindowEnabled(Up()));
  EXPECT_EQ(GetFocus(), Editor());
  Key(VK_RETURN);
  Key(VK_ESCAPE);
  EXPECT_FALSE(Closed());
  EXPECT_EQ(ReadAll(FilePath()), kSix);
}

class UpDownTest : public DialogTest, public ::testing::WithParamInterface<int> {};

TEST_P(UpDownTest, FollowTheRowAskedFor) {
  const int rows = GetParam();
  std::string file = "H|a|b|c\r\n";
  // Appended piece by piece: g++ 12 sees a false overlap (-Wrestrict) in the concatenation.
  for (int i = 1; i < rows; ++i) {
    file += 'K';
    file += std::to_string(i);
    file += "|x|y|On\r\n";
  }
  Open(file);
  for (int row = 1; row < rows; ++row) {
    for (int col = 0; col < 3; ++col) {
      Press(row, col);
      ExpectCurrent(row, col);
      ExpectButtons(row >= 3, row >= 2 && row <= rows - 2);
    }
  }
  // By keys from the bottom up.
  for (int row = rows - 2; row >= 1; --row) {
    Key(VK_UP);
    ExpectCurrent(row, 2);
    ExpectButtons(row >= 3, row >= 2 && row <= rows - 2);
  }
}
INSTANTIATE_TEST_SUITE_P(Rows, UpDownTest, ::testing::Values(3, 4, 5, 6, 9));

TEST_F(DialogTest, UpOnRowThreeExchangesRowsAndLines) {
  Open(kSix);
  Press(3, 1);
  ExpectButtons(true, true);
  Click(Up());
  const wchar_t* row2[3] = {L"Tangent", L"T", L"On"};
  const wchar_t* row3[3] = {L"Length", L"L", L"Off"};
  for (int col = 0; col < 3; ++col) {
    EXPECT_EQ(Cell(2, col), row2[col]);
    EXPECT_EQ(Cell(3, col), row3[col]);
  }
  EXPECT_EQ(dialog_->Grid().List().Line(2), "TAN|Tangent|T|On");
  ExpectCurrent(2, 1);
  ExpectButtons(false, true);
  ASSERT_TRUE(EditorShown());
  EXPECT_EQ(EditorText(), L"T");
  // Up is disabled now: a click that reaches it all the same moves nothing.
  SendMessageW(Up(), BM_CLICK, 0, 0);
  EXPECT_EQ(Cell(2, 0), L"Tangent");
  EXPECT_EQ(Cell(1, 0), L"Radius");
}

TEST_F(DialogTest, MovesAndEditsThenOkKeepEveryKey) {
  Open(kSix);
  Press(2, 0);
  Click(Down());  // LEN to row 3
  Click(Down());  // LEN to row 4
  ExpectCurrent(4, 0);
  Press(5, 1);
  // Blanks are trimmed, '|' becomes '/', the rest is stored as UTF-8.
  Type(L"  \u0394 U|x ");
  Click(Up());  // DEF to row 4, LEN to row 5
  Click(Up());  // DEF to row 3
  Press(3, 2);
  Key(VK_SPACE);  // DEF off
  Key(VK_UP);     // by keys: a press now would toggle DEF again
  Key(VK_UP);
  Key(VK_SPACE);  // RAD off, the pinned row by key
  ExpectButtons(false, false);
  Press(4, 1);
  Key(VK_END);
  Type(L"!");
  Click(Ok());  // straight from the editor
  EXPECT_EQ(ReadAll(FilePath()), "HEAD|Data field|Label|Show\r\n"
                                 "RAD|Radius|R|Off\r\n"
                                 "TAN|Tangent|T|On\r\n"
                                 "DEF|Deflection|\xce\x94 U/x|Off\r\n"
                                 "EXT|External|E!|Off\r\n"
                                 "LEN|Length|L|Off\r\n");
}

// A label lives in one line of the file, however it gets its text, and has no length
// limit of its own.
TEST_F(DialogTest, LabelsTakeNoLineBreakAndAnyLength) {
  const std::string long_label(40000, 'w');
  Open("H|a|b|c\r\nK1|x|" + long_label + "|On\r\nK2|y|z|On\r\n");
  Press(2, 1);
  SendMessageW(Editor(), EM_SETSEL, 0, -1);
  SendMessageW(Editor(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"one\r\ntwo\nthree\rfour"));
  EXPECT_EQ(Cell(2, 1), L"one two three four");
  EXPECT_EQ(EditorText(), L"one two three four");
  Press(1, 1);
  EXPECT_EQ(EditorText().size(), long_label.size());
  Key(VK_END);
  Key(VK_BACK);
  Deliver(WM_CHAR, L'\b');
  Click(Ok());
  EXPECT_EQ(ReadAll(FilePath()),
            "H|a|b|c\r\nK1|x|" + long_label.substr(1) + "|On\r\nK2|y|one two three four|On\r\n");
}

TEST_F(DialogTest, PasteKeepsEveryLineOfTheClipboard) {
  Open("H|a|b|c\r\nK1|x|R|On\r\nK2|y|LT|On\r\n");
  const std::wstring pasted = L"Line one\r\nsecond line\nthird\rfourth";
  ASSERT_TRUE(OpenClipboard(Dialog()));
  EmptyClipboard();
  HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, (pasted.size() + 1) * sizeof(wchar_t));
  memcpy(GlobalLock(data), pasted.c_str(), (pasted.size() + 1) * sizeof(wchar_t));
  GlobalUnlock(data);
  SetClipboardData(CF_UNICODETEXT, data);
  CloseClipboard();
  Press(2, 1);
  SendMessageW(Editor(), EM_SETSEL, 1, 1);  // between L and T
  SendMessageW(Editor(), WM_PASTE, 0, 0);
  EXPECT_EQ(EditorText(), L"LLine one second line third fourthT");
  EXPECT_EQ(Cell(2, 1), L"LLine one second line third fourthT");
  Click(Ok());
  EXPECT_EQ(ReadAll(FilePath()), "H|a|b|c\r\nK1|x|R|On\r\nK2|y|LLine one second line third fourthT|On\r\n");
}

// The label editor follows its cell while the rows scroll, is never drawn over the title
// row, and gives the focus back to the grid while its cell is out of view.
TEST_F(DialogTest, LabelEditorFollowsItsCellAndLeavesWithIt) {
  std::string nine = "H|a|b|c\r\n";
  for (char row = '1'; row <= '9'; ++row) nine += std::string("K") + row + "|x|L|On\r\n";
  Open(nine);
  Press(2, 1);
  ASSERT_TRUE(EditorShown());
  ASSERT_EQ(GetFocus(), Editor());
  EXPECT_TRUE(GetWindowLongPtrW(Editor(), GWL_STYLE) & WS_CLIPSIBLINGS);
  const auto expect_on_cell = [this](const char* when) {
    const RECT editor = RectIn(Editor(), List());
    const RECT cell = CellRect(2, 1);
    EXPECT_GT(editor.top, cell.top - 2) << when;
    EXPECT_LE(editor.bottom, cell.bottom) << when;
    EXPECT_EQ(editor.right, cell.right) << when;
  };
  expect_on_cell("opened");
  for (const auto& [message, wparam] : {std::pair{WM_VSCROLL, WPARAM{SB_LINEDOWN}},
                                        std::pair{WM_MOUSEWHEEL, WPARAM{MAKEWPARAM(0, -WHEEL_DELTA)}}}) {
    for (int i = 0; i < 3; ++i) SendMessageW(List(), message, wparam, 0);
    EXPECT_FALSE(EditorShown()) << message;
    EXPECT_EQ(GetFocus(), List()) << message;
    Type(L"typed");  // reaches no cell that cannot be seen
    EXPECT_EQ(Cell(2, 1), L"L") << message;
    ListView_EnsureVisible(List(), 0, FALSE);
    SendMessageW(List(), WM_VSCROLL, SB_TOP, 0);
    EXPECT_TRUE(EditorShown()) << message;
    EXPECT_EQ(GetFocus(), Editor()) << message;
    expect_on_cell("scrolled back");
  }
  // The header lies above the editor, which it clips.
  HWND above = Editor();
  while (above && above != Header()) above = GetWindow(above, GW_HWNDPREV);
  EXPECT_EQ(above, Header());
  // A column resized: the editor takes its cell's new width at once.
  ListView_SetColumnWidth(List(), 1, 150);
  expect_on_cell("column resized");
}

TEST_F(DialogTest, TheRowSizersImageListIsDestroyedOnceByItsOwner) {
  Open(kSix);
  EXPECT_TRUE(GetWindowLongPtrW(List(), GWL_STYLE) & LVS_SHAREIMAGELISTS);
  HIMAGELIST sizer = ListView_GetImageList(List(), LVSIL_SMALL);
  ASSERT_NE(sizer, nullptr);
  DestroyWindow(Dialog());
  // The ListView has gone and left the list to the grid, which destroys it with itself.
  int width = 0, height = 0;
  EXPECT_TRUE(ImageList_GetIconSize(sizer, &width, &height));
  EXPECT_GT(height, 0);
}

TEST_F(DialogTest, CurrentCellIsDrawnInactiveWithoutTheFocus) {
  Open(kSix);
  Press(3, 0);
  const RECT cell = CellRect(3, 0);
  RECT client{};
  GetClientRect(List(), &client);
  // A pixel of the cell's background, right of its text.
  const auto background = [&] {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), client.right, -client.bottom, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SendMessageW(List(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
    GdiFlush();
    const DWORD pixel = static_cast<const DWORD*>(bits)[(cell.top + cell.bottom) / 2 * client.right + cell.right - 6];
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
  };
  ASSERT_EQ(GetFocus(), List());
  EXPECT_EQ(background(), GetSysColor(COLOR_HIGHLIGHT));
  SetFocus(Ok());
  EXPECT_EQ(background(), GetSysColor(COLOR_BTNFACE));
  SetFocus(List());
  EXPECT_EQ(background(), GetSysColor(COLOR_HIGHLIGHT));
}

TEST_F(DialogTest, OneLineFileIsTheTitleRowAlone) {
  Open(std::string("K| Data | Label |Show"));
  EXPECT_EQ(Rows(), 1);
  EXPECT_EQ(Cell(0, 1), L" Label ");
  ExpectCurrent(-1, -1);
  PressTitle(1);
  for (UINT key : {VK_DOWN, VK_RIGHT, VK_SPACE, VK_END}) Key(key);
  ExpectCurrent(-1, -1);
  EXPECT_FALSE(EditorShown());
  ExpectButtons(false, false);
  Click(Ok());
  EXPECT_EQ(ReadAll(FilePath()), "K|Data|Label|Show\r\n");
}

TEST_F(DialogTest, EmptyFileGivesAnEmptyGridAndStaysEmpty) {
  Open(std::string());
  EXPECT_EQ(Rows(), 0);
  EXPECT_EQ(Header_GetItemCount(Header()), 0);
  ExpectButtons(false, false);
  Click(Ok());
  EXPECT_TRUE(Closed());
  EXPECT_EQ(ReadAll(FilePath()), "");
  EXPECT_TRUE(boxes.empty());
}


// ---- The picture -------------------------------------------------------------------------

// Keys of the drawing, one Off, and one the drawing lacks.
const std::string kPictureFile =
    "HEAD|Data field|Label|Show\r\n"
    "RAD|Radius|R|On\r\n"
    "TANI|Tangent length in|Ti|Off\r\n"
    "XYZ|Not in the drawing|X|On\r\n"
    "SPLO|Spiral length out|So|On\r\n";

using picture_look::Seen;

picture_look::Rgb Rgb(COLORREF c) { return {GetRValue(c), GetGValue(c), GetBValue(c)}; }

// A layer of the picture as the build rendered it at 1x: straight ARGB per pixel.
struct Layer {
  int width = 0, height = 0;
  std::vector<DWORD> argb;
  BYTE Alpha(int x, int y) const { return static_cast<BYTE>(argb[static_cast<std::size_t>(y * width + x)] >> 24); }
  COLORREF Colour(int x, int y) const {
    const DWORD c = argb[static_cast<std::size_t>(y * width + x)];
    return RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
  }
};

// The layer as the whole drawing at 1x: its cut-out ink put back at its place.
Layer LoadLayer(const wchar_t* id) {
  Layer layer;
  for (const PictureLayerResource& resource : kPictureLayers) {
    if (std::wstring_view(resource.id) != id) continue;
    PlacedImage placed = PlacedPngResource(GetModuleHandleW(nullptr), resource.png_1x, resource.place_1x);
    if (!placed.image) break;
    const int width = static_cast<int>(placed.image->GetWidth()), height = static_cast<int>(placed.image->GetHeight());
    // The cut-out lies inside the drawing.
    EXPECT_GE(placed.at.x, 0);
    EXPECT_GE(placed.at.y, 0);
    EXPECT_LE(placed.at.x + width, 517);
    EXPECT_LE(placed.at.y + height, 472);
    layer.width = 517;
    layer.height = 472;
    layer.argb.assign(static_cast<std::size_t>(layer.width * layer.height), 0);
    Gdiplus::Rect all(0, 0, width, height);
    Gdiplus::BitmapData data{};
    placed.image->LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data);
    for (int y = 0; y < height && placed.at.y + y < layer.height; ++y) {
      const auto* line = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(data.Scan0) + y * data.Stride);
      for (int x = 0; x < width && placed.at.x + x < layer.width; ++x)
        layer.argb[static_cast<std::size_t>((placed.at.y + y) * layer.width + placed.at.x + x)] = line[x];
    }
    placed.image->UnlockBits(&data);
  }
  return layer;
}

class PictureTest : public DialogTest {
 protected:
  // The picture as the dialog paints it, at 96 DPI.
  std::vector<COLORREF> Shot() {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SendMessageW(Dialog(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    GdiFlush();
    std::vector<COLORREF> shot;
    const auto* pixels = static_cast<const DWORD*>(bits);
    for (int i = 0; i < kWidth * kHeight; ++i)
      shot.push_back(RGB((pixels[i] >> 16) & 0xFF, (pixels[i] >> 8) & 0xFF, pixels[i] & 0xFF));
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return shot;
  }

  const Layer& Ink(const std::wstring& key) {
    auto found = ink_.find(key);
    if (found == ink_.end()) found = ink_.emplace(key, LoadLayer((L"field-" + key).c_str())).first;
    return found->second;
  }

  // Over the group's solid ink where no road line runs beneath: the selection colour
  // (current), lighter than drawn (faded) or as drawn (plain).
  Seen Look(const std::wstring& key, const std::vector<COLORREF>& shot) {
    if (road_.argb.empty()) road_ = LoadLayer(L"road");
    const Layer& ink = Ink(key);
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    picture_look::Tally tally;
    for (int y = 0; y < ink.height; ++y) {
      for (int x = 0; x < ink.width; ++x) {
        if (ink.Alpha(x, y) < 250 || picture_look::Lightness(Rgb(road_.Colour(x, y))) < 750) continue;
        tally.Add(Rgb(shot[static_cast<std::size_t>(y * kWidth + x)]), Rgb(ink.Colour(x, y)), Rgb(highlight));
      }
    }
    return tally.Verdict();
  }

  void ExpectLooks(const std::vector<std::pair<std::wstring, Seen>>& expected) {
    const std::vector<COLORREF> shot = Shot();
    for (const auto& [key, seen] : expected)
      EXPECT_STREQ(picture_look::Name(Look(key, shot)), picture_look::Name(seen)) << std::string(key.begin(), key.end());
  }

  // A point on the key's symbol that no other group's ink comes near.
  POINT OnSymbol(const std::wstring& key, const std::vector<std::wstring>& others) {
    const Layer& ink = Ink(key);
    std::vector<POINT> clear;
    for (int y = 0; y < ink.height; ++y) {
      for (int x = 0; x < ink.width; ++x) {
        if (ink.Alpha(x, y) < 250) continue;
        bool alone = true;
        for (const std::wstring& other : others) {
          if (other == key) continue;
          const Layer& neighbour = Ink(other);
          for (int dy = -5; dy <= 5 && alone; ++dy)
            for (int dx = -5; dx <= 5 && alone; ++dx)
              if (x + dx >= 0 && y + dy >= 0 && x + dx < neighbour.width && y + dy < neighbour.height &&
                  neighbour.Alpha(x + dx, y + dy) > 0)
                alone = false;
        }
        if (alone) clear.push_back({x, y});
      }
    }
    EXPECT_FALSE(clear.empty()) << "no clear point on " << std::string(key.begin(), key.end());
    return clear.empty() ? POINT{-1, -1} : clear[clear.size() / 2];
  }

  void PressPicture(POINT at, UINT down = WM_LBUTTONDOWN) {
    SendMessageW(Dialog(), down, 0, MAKELPARAM(at.x, at.y));
    SendMessageW(Dialog(), down + 1, 0, MAKELPARAM(at.x, at.y));
  }

  static constexpr int kWidth = 517, kHeight = 472;
  // The drawing's keys that these tests look at, and its neighbours of So.
  const std::vector<std::wstring> kKeys = {L"RAD", L"TANI", L"SPLO", L"PINT", L"SPLI", L"ARCL"};

 private:
  std::map<std::wstring, Layer> ink_;

 protected:
  Layer road_;
};

TEST_F(PictureTest, EveryGroupOfTheDrawingIsALayer) {
  Open(kPictureFile);
  std::vector<std::string> fields;
  for (const PictureLayerResource& resource : kPictureLayers) {
    const Layer layer = LoadLayer(resource.id);
    EXPECT_EQ(layer.width, kWidth);
    EXPECT_EQ(layer.height, kHeight);
    const std::wstring id = resource.id;
    if (id.rfind(L"field-", 0) == 0) fields.emplace_back(id.begin(), id.end());
  }
  EXPECT_EQ(dialog_->Grid().RowCount(), 5);
  EXPECT_GE(fields.size(), 28u);
  EXPECT_EQ(fields.front(), "field-SPLI");
}

// High contrast switched on with a black scheme, for the length of a test; the system's
// colours and flag come back after it, also when it fails.
class HighContrastScheme {
 public:
  HighContrastScheme() {
    for (std::size_t i = 0; i < std::size(kElements); ++i) old_[i] = GetSysColor(kElements[i]);
    old_flags_.cbSize = sizeof old_flags_;
    SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof old_flags_, &old_flags_, 0);
    SetSysColors(static_cast<int>(std::size(kElements)), kElements, kScheme);
    HIGHCONTRASTW on{};
    on.cbSize = sizeof on;
    on.dwFlags = HCF_HIGHCONTRASTON;
    SystemParametersInfoW(SPI_SETHIGHCONTRAST, sizeof on, &on, 0);
  }
  ~HighContrastScheme() {
    SetSysColors(static_cast<int>(std::size(kElements)), kElements, old_);
    HIGHCONTRASTW off{};
    off.cbSize = sizeof off;
    off.dwFlags = old_flags_.dwFlags & HCF_HIGHCONTRASTON;
    SystemParametersInfoW(SPI_SETHIGHCONTRAST, sizeof off, &off, 0);
  }
  HighContrastScheme(const HighContrastScheme&) = delete;
  HighContrastScheme& operator=(const HighContrastScheme&) = delete;

  static constexpr int kElements[] = {COLOR_WINDOW, COLOR_WINDOWTEXT, COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT,
                                      COLOR_GRAYTEXT, COLOR_BTNFACE, COLOR_BTNTEXT};
  static constexpr COLORREF kScheme[] = {RGB(0, 0, 0),       RGB(255, 255, 255), RGB(0x1a, 0xeb, 0xff), RGB(0, 0, 0),
                                         RGB(0x3f, 0xf2, 0x3f), RGB(0, 0, 0),    RGB(0xff, 0xff, 0x00)};

 private:
  COLORREF old_[std::size(kElements)] = {};
  HIGHCONTRASTW old_flags_{};
};

// The opaque colours of a button's glyph in one state of its image list.
std::set<COLORREF> GlyphColours(HWND button, int state) {
  BUTTON_IMAGELIST list{};
  Button_GetImageList(button, &list);
  std::set<COLORREF> colours;
  const HICON icon = ImageList_GetIcon(list.himl, state, ILD_NORMAL);
  ICONINFO info{};
  if (!icon || !GetIconInfo(icon, &info)) return colours;
  BITMAP bitmap{};
  GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
  BITMAPINFO format{};
  format.bmiHeader = {sizeof(BITMAPINFOHEADER), bitmap.bmWidth, -bitmap.bmHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  std::vector<DWORD> pixels(static_cast<std::size_t>(bitmap.bmWidth * bitmap.bmHeight));
  HDC dc = GetDC(nullptr);
  GetDIBits(dc, info.hbmColor, 0, static_cast<UINT>(bitmap.bmHeight), pixels.data(), &format, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  for (const DWORD p : pixels)
    if ((p >> 24) == 0xFF) colours.insert(RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  DestroyIcon(icon);
  return colours;
}

// Under high contrast the picture is drawn in the system's colours (the window background,
// window-text lines and symbols, the highlight for the current field, the disabled-text
// colour for fields switched off) and the glyphs in the button-text colour.
TEST_F(PictureTest, HighContrastDrawsInTheSystemColours) {
  Open(kPictureFile);
  const std::vector<COLORREF> designed = Shot();
  const auto reddish = [](const std::vector<COLORREF>& shot) {
    return std::count_if(shot.begin(), shot.end(),
                         [](COLORREF c) { return GetRValue(c) > GetGValue(c) + 40; });
  };
  ASSERT_GT(reddish(designed), 500);
  {
    // Wine keeps no high-contrast flag; its colours alone make the scheme one there.
    const HighContrastScheme scheme;
    ASSERT_TRUE(HighContrastOn());
    SendMessageW(Dialog(), WM_SYSCOLORCHANGE, 0, 0);
    const std::vector<COLORREF> shot = Shot();
    // Nothing of the artwork's red and magenta; the background is the window colour.
    EXPECT_EQ(reddish(shot), 0);
    EXPECT_GT(std::count(shot.begin(), shot.end(), RGB(0, 0, 0)), static_cast<long>(shot.size() / 2));
    // Over each field's solid ink: its look's system colour.
    if (road_.argb.empty()) road_ = LoadLayer(L"road");
    const auto share = [&](const std::wstring& key, COLORREF colour) {
      const Layer& ink = Ink(key);
      int solid = 0, matching = 0;
      for (int y = 0; y < ink.height; ++y)
        for (int x = 0; x < ink.width; ++x) {
          if (ink.Alpha(x, y) < 250 || picture_look::Lightness(Rgb(road_.Colour(x, y))) < 750) continue;
          ++solid;
          matching += picture_look::Distance(Rgb(shot[static_cast<std::size_t>(y * kWidth + x)]), Rgb(colour)) < 60;
        }
      return solid == 0 ? 0.0 : static_cast<double>(matching) / solid;
    };
    EXPECT_GT(share(L"RAD", RGB(0x1a, 0xeb, 0xff)), 0.8);   // current
    EXPECT_GT(share(L"TANI", RGB(0x3f, 0xf2, 0x3f)), 0.8);  // Off
    EXPECT_GT(share(L"SPLO", RGB(255, 255, 255)), 0.8);     // On
    // The glyphs: button text on an enabled button, disabled text on a disabled one.
    const auto all_near = [](const std::set<COLORREF>& colours, COLORREF want) {
      return !colours.empty() && std::all_of(colours.begin(), colours.end(), [want](COLORREF c) {
        return picture_look::Distance(Rgb(c), Rgb(want)) <= 6;  // the image list's own rounding
      });
    };
    EXPECT_TRUE(all_near(GlyphColours(Ok(), 0), RGB(0xff, 0xff, 0x00)));
    ASSERT_FALSE(IsWindowEnabled(Up()));
    EXPECT_TRUE(all_near(GlyphColours(Up(), 3), RGB(0x3f, 0xf2, 0x3f)));
  }
  // The designed look comes back with the system's own colours.
  SendMessageW(Dialog(), WM_SYSCOLORCHANGE, 0, 0);
  EXPECT_FALSE(HighContrastOn());
  EXPECT_TRUE(Shot() == designed);
}

TEST_F(PictureTest, HighlightFollowsTheCurrentRowAndFadeTheState) {
  Open(kPictureFile);
  ExpectLooks({{L"RAD", Seen::Current}, {L"TANI", Seen::Faded}, {L"SPLO", Seen::Plain}, {L"PINT", Seen::Plain}});
  Key(VK_DOWN);
  ExpectLooks({{L"RAD", Seen::Plain}, {L"TANI", Seen::CurrentFaded}, {L"SPLO", Seen::Plain}});
  Key(VK_DOWN);  // a key the drawing lacks: nothing lights up
  ExpectLooks({{L"RAD", Seen::Plain}, {L"TANI", Seen::Faded}, {L"SPLO", Seen::Plain}, {L"PINT", Seen::Plain}});
  Press(4, 2);
  Key(VK_SPACE);  // So goes Off, and the picture shows it at once
  ExpectLooks({{L"SPLO", Seen::CurrentFaded}, {L"TANI", Seen::Faded}});
  Key(VK_UP);
  ExpectLooks({{L"SPLO", Seen::Faded}, {L"TANI", Seen::Faded}});
  Key(VK_UP);
  Key(VK_SPACE);  // Ti goes On
  Key(VK_UP);
  ExpectLooks({{L"RAD", Seen::Current}, {L"TANI", Seen::Plain}, {L"SPLO", Seen::Faded}});
}

TEST_F(PictureTest, HighlightMovesWithItsRow) {
  Open(kPictureFile);
  Press(2, 0);
  Click(Down());
  ExpectCurrent(3, 0);
  EXPECT_EQ(Cell(3, 0), L"Tangent length in");
  ExpectLooks({{L"TANI", Seen::CurrentFaded}, {L"RAD", Seen::Plain}});
}

TEST_F(PictureTest, PressOnASymbolMakesItsRowCurrent) {
  Open(kPictureFile);
  Press(2, 1);  // Tangent length in, its label
  PressPicture(OnSymbol(L"SPLO", kKeys));
  ExpectCurrent(4, 1);
  EXPECT_TRUE(EditorShown());
  EXPECT_EQ(EditorText(), L"So");
  ExpectButtons(true, false);
  ExpectLooks({{L"SPLO", Seen::Current}, {L"TANI", Seen::Faded}});

  PressPicture(OnSymbol(L"RAD", kKeys));
  ExpectCurrent(1, 1);
  ExpectButtons(false, false);
  EXPECT_EQ(Cell(1, 2), L"On");
}

TEST_F(PictureTest, PressesThatPickNothing) {
  Open(kPictureFile);
  Press(4, 2);
  PressPicture({480, 300});                    // blank paper
  PressPicture({50, 460});                     // a road edge
  PressPicture(OnSymbol(L"PINT", kKeys));      // a symbol whose key the file lacks
  PressPicture(OnSymbol(L"RAD", kKeys), WM_RBUTTONDOWN);
  PressPicture(OnSymbol(L"RAD", kKeys), WM_MBUTTONDOWN);
  ExpectCurrent(4, 2);
  EXPECT_EQ(Cell(4, 2), L"On");
  ExpectLooks({{L"SPLO", Seen::Current}, {L"RAD", Seen::Plain}});
}

TEST_F(PictureTest, TipShowsCaptionAndLabelOfTheFieldUnderTheMouse) {
  Open(kPictureFile);
  HWND tip = nullptr;
  for (HWND window = FindWindowExW(nullptr, nullptr, TOOLTIPS_CLASSW, nullptr); window;
       window = FindWindowExW(nullptr, window, TOOLTIPS_CLASSW, nullptr))
    if (GetWindow(window, GW_OWNER) == Dialog()) tip = window;
  ASSERT_TRUE(tip);
  const auto text_at = [&](POINT at) {
    SendMessageW(Dialog(), WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
    NMTTDISPINFOW info{};
    info.hdr = {tip, 1, TTN_GETDISPINFOW};
    SendMessageW(Dialog(), WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&info));
    return std::wstring(info.lpszText ? info.lpszText : L"");
  };
  EXPECT_EQ(text_at(OnSymbol(L"SPLO", kKeys)), L"Data field: Spiral length out\r\nLabel: So");
  EXPECT_EQ(text_at({480, 300}), L"");
  EXPECT_EQ(text_at(OnSymbol(L"PINT", kKeys)), L"");
}

}  // namespace

int main(int argc, char** argv) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  const GdiplusSession gdiplus;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
