#pragma once
// The curve data fields dialog on Win32: the picture, the grid of the settings file, OK and
// Cancel, and Up and Down in the CurveDataGroup panel. The grid's state and rules are the
// FieldGrid's; this class shows them and forwards what the user does.

#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <optional>
#include <string>

#include "artwork.h"
#include "curve_picture.h"
#include "field_grid.h"
#include "list_grid.h"
#include "window_placement.h"

class THDOpt {
 public:
  // Builds the dialog, hidden, and runs FormCreate on the settings file at settings_path.
  // An error there is shown before the dialog is; after OK it opens as designed.
  THDOpt(HINSTANCE instance, std::string settings_path);
  ~THDOpt();
  THDOpt(const THDOpt&) = delete;
  THDOpt& operator=(const THDOpt&) = delete;

  // The dialog's window; it posts WM_QUIT when it is closed, as the program's main window.
  HWND Window() const { return window_; }
  const FieldGrid& Grid() const { return grid_; }

  // Shows the dialog on the monitor of the window that was in front when it was built (the
  // CAD host), else on the monitor under the cursor (PickScreen), centred on its work area
  // (PlaceWindow) and shrunk to fit it (FitDialog), with the focus on the grid's current
  // cell.
  void Show();

  // Lays the dialog out for a monitor of this DPI and work area (device pixels): at its
  // designed size scaled by the DPI where that fits, its picture shrunk where it does not.
  // Show and a change of DPI call it; tests call it for monitors they lack.
  void Layout(UINT dpi, const RECT& work_area);

  // The picture's place in the client area, in device pixels.
  RECT PictureRect() const;

  void FormCreate();
  void bbOKClick();
  void bbCancelClick();
  void bbUPClick();
  void bbDownClick();

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  static INT_PTR CALLBACK PanelProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  INT_PTR Handle(UINT message, WPARAM wparam, LPARAM lparam);
  bool Command(int id);
  void Create(HWND window);
  void ShowGlyphs();
  void Refresh();
  void Apply(const ListGrid::Change& change);
  template <class Handler>
  void Guarded(Handler handler);
  void PaintPicture(HDC dc);
  // The field group under a point of the client area, -1 when none.
  int GroupAt(LPARAM client_point) const;
  void PictureMouse(UINT message, LPARAM lparam);
  void PictureTip(NMTTDISPINFOW& info);

  HINSTANCE instance_;
  std::string settings_path_;
  FieldGrid grid_;
  HWND window_ = nullptr;
  HWND bbOK_ = nullptr;
  HWND bbCancel_ = nullptr;
  HWND CurveDataGroup_ = nullptr;
  HWND bbUP_ = nullptr;
  HWND bbDown_ = nullptr;
  std::unique_ptr<ListGrid> sgCvData_;
  CurvePicture picture_;
  HWND Image1_ = nullptr;  // the picture's window: what screen readers find of it
  bool com_ = false;       // COM, for the picture's description
  HWND tip_ = nullptr;  // the picture's tip: a field's caption and label
  int tip_group_ = -1;
  std::wstring tip_text_;
  Artwork ok_glyph_;
  Artwork cancel_glyph_;
  Artwork up_glyph_;
  Artwork down_glyph_;
  HFONT font_ = nullptr;
  HIMAGELIST glyph_lists_[4] = {};
  UINT dpi_ = 96;
  RECT work_area_{};  // the work area the dialog was last laid out for
  DialogFit fit_;
  // The window in front when the dialog was built, and its place then: the host's.
  std::optional<RECT> host_;
};
