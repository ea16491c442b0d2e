// The picture's high-contrast rules: which palettes ask for it, and what of the artwork is
// ink when it is drawn in one system colour.

#include <gtest/gtest.h>

#include "high_contrast.h"

namespace {

struct PaletteCase {
  const char* name;
  Rgb window;
  Rgb text;
  Rgb highlight;
  bool high_contrast;
};

TEST(HighContrast, PalettesThatAskForIt) {
  const PaletteCase cases[] = {
      {"Fusion, Qt's own", {0xef, 0xef, 0xef}, {0, 0, 0}, {0x30, 0x8c, 0xc6}, false},
      {"Windows default", {0xf0, 0xf0, 0xf0}, {0, 0, 0}, {0x00, 0x78, 0xd7}, false},
      {"Breeze", {0xef, 0xf0, 0xf1}, {0x23, 0x26, 0x29}, {0x3d, 0xae, 0xe9}, false},
      {"High Contrast Black", {0, 0, 0}, {0xff, 0xff, 0xff}, {0x1a, 0xeb, 0xff}, true},
      {"High Contrast White", {0xff, 0xff, 0xff}, {0, 0, 0}, {0x37, 0x00, 0x6e}, true},
      {"dark, low-contrast text", {0x30, 0x30, 0x30}, {0x90, 0x90, 0x90}, {0xff, 0xff, 0x00}, false},
  };
  for (const PaletteCase& c : cases)
    EXPECT_EQ(IsHighContrastPalette(c.window, c.text, c.highlight), c.high_contrast)
        << c.name << ": " << ContrastRatio(c.window, c.text) << ", " << ContrastRatio(c.window, c.highlight);
}

TEST(HighContrast, ContrastRatioSpansOneToTwentyOne) {
  EXPECT_DOUBLE_EQ(ContrastRatio({0, 0, 0}, {0xff, 0xff, 0xff}), 21);
  EXPECT_DOUBLE_EQ(ContrastRatio({0x12, 0x34, 0x56}, {0x12, 0x34, 0x56}), 1);
  EXPECT_DOUBLE_EQ(ContrastRatio({0xff, 0, 0}, {0, 0, 0}), ContrastRatio({0, 0, 0}, {0xff, 0, 0}));
}

TEST(HighContrast, InkOfTheArtwork) {
  struct {
    Rgb colour;
    int alpha;
    int ink;
  } const cases[] = {
      {{0xff, 0xff, 0xff}, 255, 0},    // the paper
      {{0, 0, 0}, 255, 255},           // a construction line
      {{0xe0, 0, 0}, 255, 255},        // the red curve
      {{0xd0, 0, 0xd0}, 255, 255},     // a magenta symbol
      {{0x1a, 0x8a, 0x1a}, 255, 255},  // the green check mark
      {{0x80, 0x80, 0x80}, 255, 254},  // half grey: ink
      {{0xc0, 0xc0, 0xc0}, 255, 126},  // a line's soft edge against the paper
      {{0, 0, 0}, 100, 100},           // a line's soft edge against nothing
      {{0xff, 0xff, 0xff}, 0, 0},      // nothing
  };
  for (const auto& c : cases) EXPECT_EQ(InkAlpha(c.colour, c.alpha), c.ink) << c.alpha;
}

}  // namespace
