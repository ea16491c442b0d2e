#pragma once
// Names and descriptions for screen readers that a control's own text cannot give: dynamic
// annotations (IAccPropServices) on a window or on one of its items. Where the system
// offers no annotations (wine's oleacc answers them with a stub) they go without, and the
// controls carry what they can themselves.

#include <windows.h>
#include <oleacc.h>

#include <string_view>

class Annotations {
 public:
  // COM must be initialised on this thread for as long as the object lives.
  Annotations();
  ~Annotations();
  Annotations(const Annotations&) = delete;
  Annotations& operator=(const Annotations&) = delete;

  // property (PROPID_ACC_NAME, PROPID_ACC_DESCRIPTION...) of the window's client area, or of
  // its item `child` (CHILDID_SELF for the window itself).
  void Set(HWND window, LONG child, const MSAAPROPID& property, std::string_view text);
  // Drops the annotation: the control's own answer comes back.
  void Clear(HWND window, LONG child, const MSAAPROPID& property);

 private:
  IAccPropServices* services_ = nullptr;
};
