#pragma once
// The colours in which the curve picture draws a field's symbols where they differ from
// the artwork (outside high contrast): switched off, current, and both. Each is chosen from
// the paper and the system's highlight by its contrast ratio (relative luminance), so that
// every symbol stands out from what lies around it whatever highlight the system has: a
// switched-off symbol at least kSymbolContrast against the paper and plainly lighter than
// a switched-on one; the current symbol at least kCurrentContrast against its own halo, and
// current and switched off at least kSymbolContrast against its halo.

#include "high_contrast.h"

namespace picture {

// The least contrast of a symbol that must be seen (non-text contrast), and of the current
// symbol, which stays as legible as text.
inline constexpr double kSymbolContrast = 3.0;
inline constexpr double kCurrentContrast = 4.5;

struct SymbolColours {
  Rgb faded;          // a field switched off: grey, as disabled things are
  Rgb current;        // the current field: the highlight, darker where it is too light
  Rgb current_faded;  // the current field switched off: the same, faded as far as it may
};

// ink laid over paper with this share (0 to 1) of its own colour, rounded to 8 bits.
Rgb Mix(Rgb ink, Rgb paper, double share);

// What lies around a current symbol: its ink spread under it at kGlowOpacity.
Rgb Halo(Rgb ink, Rgb paper);

SymbolColours SymbolColoursFor(Rgb paper, Rgb highlight);

}  // namespace picture
