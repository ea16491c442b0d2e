// curvefields for Windows: the curve data fields dialog. No arguments; exit status 0 on
// every end.

#include <windows.h>
#include <commctrl.h>

#include "artwork.h"
#include "hdopt.h"
#include "platform/os.h"
#include "settings.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  const GdiplusSession gdiplus;

  THDOpt dialog(instance, settings::SettingsPath(settings::ProgramFolder(platform::program_path()), '\\'));
  if (!dialog.Window()) return 0;
  dialog.Show();

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (IsDialogMessageW(dialog.Window(), &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
