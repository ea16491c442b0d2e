#pragma once
// How a front-end shows a field's group of the curve picture, judged from pixels: over the
// group's solid ink where no road line runs beneath, mostly the selection colour (current),
// the selection colour faded (current and switched off), clearly lighter than drawn (faded)
// or as drawn (plain). Shared by the Qt and the Win32
// widget tests, which each read their own pixels.

#include <cstdlib>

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
  // One pixel of the group's solid ink: as the dialog shows it, and as the drawing has it.
  void Add(Rgb seen, Rgb drawn, Rgb highlight) {
    ++solid_;
    // The selection colour at the faded opacity over white paper.
    const auto fade = [](int c) { return (255 * 6 + c * 4) / 10; };
    const Rgb faded_highlight = {fade(highlight.r), fade(highlight.g), fade(highlight.b)};
    if (Distance(seen, highlight) < 60) ++current_;
    else if (Distance(seen, faded_highlight) < 50) ++current_faded_;
    else if (Distance(seen, drawn) < 40) ++plain_;
    else if (Lightness(seen) > Lightness(drawn) + 120) ++faded_;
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
};

}  // namespace picture_look
