#include "high_contrast.h"

#include <algorithm>
#include <cmath>

namespace {

double Luminance(Rgb c) {
  const auto linear = [](std::uint8_t value) {
    const double v = value / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
}

}  // namespace

double ContrastRatio(Rgb a, Rgb b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool IsHighContrastPalette(Rgb window, Rgb window_text, Rgb highlight) {
  return ContrastRatio(window, window_text) >= 7 && ContrastRatio(window, highlight) >= 4.5;
}

int InkAlpha(Rgb colour, int alpha) {
  // The lightest channel tells paper from ink: white paper has all three at full, a line of
  // any strong colour has one at half or below.
  const int paper = std::min({colour.red, colour.green, colour.blue});
  return std::clamp(alpha, 0, 255) * std::min(255, 2 * (255 - paper)) / 255;
}
