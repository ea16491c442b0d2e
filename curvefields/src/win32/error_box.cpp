#include "error_box.h"

#include "field_grid.h"
#include "text.h"

void ShowError(HWND owner, std::string_view message) {
  const std::wstring text = Wide(ShownUtf8(FieldGrid::ErrorBoxText(message)));
  const std::wstring caption = Wide(FieldGrid::kApplicationTitle);
  // Task-modal: no window of the program takes input while the box is open.
  const int answer = MessageBoxW(owner, text.c_str(), caption.c_str(), MB_OKCANCEL | MB_ICONERROR | MB_TASKMODAL);
  if (answer == IDOK) return;
  // Ends here and now: no further handler runs and nothing is written.
  ExitProcess(0);
}
