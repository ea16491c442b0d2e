#include "symbol_colours.h"

#include <cmath>

#include "picture_map.h"

namespace picture {

namespace {

constexpr int kSteps = 255;

// Black or white, whichever stands out more from the paper: where darkening (or lightening)
// leads.
Rgb AwayFrom(Rgb paper) {
  const Rgb black{0, 0, 0}, white{255, 255, 255};
  return ContrastRatio(black, paper) >= ContrastRatio(white, paper) ? black : white;
}

}  // namespace

Rgb Mix(Rgb ink, Rgb paper, double share) {
  const auto channel = [share](std::uint8_t a, std::uint8_t b) {
    return static_cast<std::uint8_t>(std::lround(share * a + (1 - share) * b));
  };
  return {channel(ink.red, paper.red), channel(ink.green, paper.green), channel(ink.blue, paper.blue)};
}

Rgb Halo(Rgb ink, Rgb paper) { return Mix(ink, paper, kGlowOpacity); }

SymbolColours SymbolColoursFor(Rgb paper, Rgb highlight) {
  const Rgb away = AwayFrom(paper);
  SymbolColours colours;
  // Switched off: the lightest grey (nearest the paper) that is still seen.
  colours.faded = away;
  for (int step = 1; step <= kSteps; ++step) {
    const Rgb grey = Mix(away, paper, static_cast<double>(step) / kSteps);
    if (ContrastRatio(grey, paper) >= kSymbolContrast) {
      colours.faded = grey;
      break;
    }
  }
  // Current: the highlight itself where it stands out from its halo, else darkened (or
  // lightened) just as far as it must.
  const auto on_halo = [&paper](Rgb ink) { return ContrastRatio(ink, Halo(ink, paper)); };
  colours.current = away;
  for (int step = 0; step <= kSteps; ++step) {
    const Rgb ink = Mix(away, highlight, static_cast<double>(step) / kSteps);
    if (on_halo(ink) >= kCurrentContrast) {
      colours.current = ink;
      break;
    }
  }
  // Current and switched off: the current colour faded as far as it is still seen.
  colours.current_faded = colours.current;
  for (int step = 1; step <= kSteps; ++step) {
    const Rgb ink = Mix(colours.current, paper, static_cast<double>(step) / kSteps);
    if (on_halo(ink) >= kSymbolContrast) {
      colours.current_faded = ink;
      break;
    }
  }
  return colours;
}

}  // namespace picture
