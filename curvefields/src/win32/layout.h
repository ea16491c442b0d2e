#pragma once
// The dialog's geometry in pixels at 96 DPI; the dialog scales every number by the DPI of
// the monitor it is on.

#include <windows.h>

namespace layout {

inline constexpr SIZE kClient = {516, 634};

// Left, top, right, bottom within the parent's client area.
inline constexpr RECT kImage1 = {0, 0, 517, 472};
inline constexpr RECT kBbOK = {315, 598, 315 + 90, 598 + 25};
inline constexpr RECT kBbCancel = {420, 598, 420 + 90, 598 + 25};
inline constexpr RECT kCurveDataGroup = {0, 478, 517, 478 + 114};
// Inside CurveDataGroup.
inline constexpr RECT kSgCvData = {6, 6, 6 + 458, 6 + 97};
inline constexpr RECT kBbUP = {470, 30, 470 + 33, 30 + 25};
inline constexpr RECT kBbDown = {470, 61, 470 + 33, 61 + 25};

inline constexpr int kColumnWidths[3] = {200, 192, 42};
inline constexpr int kRowHeight = 18;
inline constexpr int kGlyph = 16;  // the buttons' icons
inline constexpr int kFontPixels = 11;  // Tahoma 8 pt at 96 DPI

inline int Scale(int pixels, UINT dpi) { return MulDiv(pixels, static_cast<int>(dpi), 96); }

inline RECT Scale(const RECT& r, UINT dpi) {
  return {Scale(r.left, dpi), Scale(r.top, dpi), Scale(r.right, dpi), Scale(r.bottom, dpi)};
}

}  // namespace layout
