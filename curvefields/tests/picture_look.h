#pragma once
// How a front-end shows a field's group of the curve picture, judged from pixels: over the
// group's solid ink where no road line runs beneath, mostly the colours that the core
// chooses for the looks from the selection colour (SymbolColoursFor): current, current and
// switched off, switched off; or as drawn (plain). Shared by the Qt and the Win32 widget
// tests, which each read their own pixels.

#include <cstdlib>

#include "symbol_colours.h"

namespace picture_look {

enum class Seen { Plain, Faded, Current, CurrentFaded, Unclear };

inline const char* Name(Seen seen) {
  switch (seen) {
    case Seen::Plain: return "plain";
    case Seen::Faded: return "faded";
    case Seen::Current: return "current";
    case Seen::CurrentFaded: return "current and faded";
    case Seen::Unclear: return "unclear";
  }
  return "";
}

struct Rgb {
  int r, g, b;
};

inline int Lightness(Rgb c) { return c.r + c.g + c.b; }
inline int Distance(Rgb a, Rgb b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

class Tally {
 public:
  // One pixel of the group's solid ink: as the dialog shows it, and as the drawing has it;
  // highlight is the system's selection colour, the picture's paper white.
  void Add(Rgb seen, Rgb drawn, Rgb highlight) {
    ++solid_;
    const auto core = [](int c) { return static_cast<std::uint8_t>(c); };
    const auto look = [](::Rgb c) { return Rgb{c.red, c.green, c.blue}; };
    if (!chosen_ || Distance(highlight, highlight_) != 0) {
      colours_ = picture::SymbolColoursFor({255, 255, 255}, {core(highlight.r), core(highlight.g), core(highlight.b)});
      highlight_ = highlight;
      chosen_ = true;
    }
    const picture::SymbolColours& colours = colours_;
    if (Distance(seen, look(colours.current)) < 40) ++current_;
    else if (Distance(seen, look(colours.current_faded)) < 40) ++current_faded_;
    else if (Distance(seen, drawn) < 40) ++plain_;
    else if (Distance(seen, look(colours.faded)) < 40) ++faded_;
  }

  Seen Verdict() const {
    if (solid_ == 0) return Seen::Unclear;
    if (current_ * 10 >= solid_ * 8) return Seen::Current;
    if (current_faded_ * 10 >= solid_ * 8) return Seen::CurrentFaded;
    if (faded_ * 10 >= solid_ * 8) return Seen::Faded;
    if (plain_ * 10 >= solid_ * 9) return Seen::Plain;
    return Seen::Unclear;
  }

 private:
  int solid_ = 0, current_ = 0, current_faded_ = 0, faded_ = 0, plain_ = 0;
  bool chosen_ = false;  // colours_ chosen for highlight_
  Rgb highlight_{};
  picture::SymbolColours colours_{};
};

}  // namespace picture_look
