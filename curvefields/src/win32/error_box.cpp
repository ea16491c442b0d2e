#include "error_box.h"

#include "field_grid.h"
#include "text.h"

namespace {

// A task-modal box with the application's title as caption: no window of the program takes
// input while it is open.
int Ask(HWND owner, std::string_view text, UINT style) {
  const std::wstring wide = Wide(ShownUtf8(text));
  const std::wstring caption = Wide(FieldGrid::kApplicationTitle);
  return MessageBoxW(owner, wide.c_str(), caption.c_str(), style | MB_TASKMODAL);
}

}  // namespace

void ShowError(HWND owner, std::string_view message) {
  if (Ask(owner, FieldGrid::ErrorBoxText(message), MB_OKCANCEL | MB_ICONERROR) == IDOK) return;
  // Ends here and now: no further handler runs and nothing is written.
  ExitProcess(0);
}

bool AskToOverwrite(HWND owner, std::string_view question) {
  // No is the default: a stray Enter loses nothing.
  return Ask(owner, question, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}
