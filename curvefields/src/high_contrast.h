#pragma once
// The picture in a high-contrast scheme: drawn in the system's own colours instead of the
// artwork's (window background, window-text lines, the highlight for the current field,
// the disabled-text colour for fields switched off), as the rest of the dialog is.

#include <cstdint>

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
};

// The contrast ratio of two colours (1 to 21), from their relative luminance.
double ContrastRatio(Rgb a, Rgb b);

// Whether a palette asks for high contrast where the system has no flag for it: its text
// and its highlight are both legible as text on its window background (a ratio of at least
// 7 and 4.5). Ordinary light palettes keep a mid-tone highlight meant behind text, not as
// text, and fail the second test.
bool IsHighContrastPalette(Rgb window, Rgb window_text, Rgb highlight);

// How much of a pixel of the artwork is ink when the picture is drawn in one colour, out of
// 255: all of a dark or strongly coloured pixel (its lightest channel at half or below), none
// of the white paper, in between for the soft edges of lines against the paper. alpha is
// the pixel's own opacity, out of 255.
int InkAlpha(Rgb colour, int alpha);
