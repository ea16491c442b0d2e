// The colours of the picture's symbols, judged by their contrast ratios against what lies
// around them: the paper, or the current symbol's own halo. The artwork's own ink colours are
// read from the drawing, so that a colour added there is judged too.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "symbol_colours.h"

namespace {

using picture::SymbolColours;

// Every colour the drawing's field groups draw in, but white.
std::vector<Rgb> ArtworkInks() {
  std::ifstream in(TEST_DATA_DIR "/../../src/resources/curve.svg");
  const std::string svg{std::istreambuf_iterator<char>(in), {}};
  const std::string fields = svg.substr(std::min(svg.find("<g id=\"field-"), svg.size()));
  std::set<std::string> seen;
  std::vector<Rgb> inks;
  const std::regex colour("(fill|stroke)=\"#([0-9a-fA-F]{6})\"");
  for (auto it = std::sregex_iterator(fields.begin(), fields.end(), colour); it != std::sregex_iterator(); ++it) {
    const std::string hex = (*it)[2];
    if (!seen.insert(hex).second) continue;
    const unsigned long value = std::stoul(hex, nullptr, 16);
    const Rgb ink{static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
                  static_cast<std::uint8_t>(value)};
    if (ink.red == 255 && ink.green == 255 && ink.blue == 255) continue;
    inks.push_back(ink);
  }
  return inks;
}

struct HighlightCase {
  const char* name;
  Rgb highlight;
};

class SymbolColoursOnWhite : public testing::TestWithParam<HighlightCase> {};

TEST_P(SymbolColoursOnWhite, StandOutFromWhatLiesAround) {
  const Rgb paper{255, 255, 255};
  const Rgb highlight = GetParam().highlight;
  const SymbolColours colours = picture::SymbolColoursFor(paper, highlight);

  // Switched off: seen, and plainly lighter than every ink of the drawing switched on (at
  // most two thirds of its contrast), and grey.
  EXPECT_GE(ContrastRatio(colours.faded, paper), picture::kSymbolContrast);
  EXPECT_TRUE(colours.faded.red == colours.faded.green && colours.faded.green == colours.faded.blue);
  const std::vector<Rgb> inks = ArtworkInks();
  ASSERT_GE(inks.size(), 2u);
  for (const Rgb ink : inks)
    EXPECT_LE(ContrastRatio(colours.faded, paper) * 1.5, ContrastRatio(ink, paper))
        << int(ink.red) << "," << int(ink.green) << "," << int(ink.blue);

  // Current: as legible as text on its halo and on the paper.
  EXPECT_GE(ContrastRatio(colours.current, picture::Halo(colours.current, paper)), picture::kCurrentContrast);
  EXPECT_GE(ContrastRatio(colours.current, paper), picture::kCurrentContrast);
  // The highlight is kept where it suffices, and only darkened where it does not.
  if (ContrastRatio(highlight, picture::Halo(highlight, paper)) >= picture::kCurrentContrast) {
    EXPECT_EQ(colours.current.red, highlight.red);
    EXPECT_EQ(colours.current.green, highlight.green);
    EXPECT_EQ(colours.current.blue, highlight.blue);
  } else {
    EXPECT_LT(colours.current.red + colours.current.green + colours.current.blue,
              highlight.red + highlight.green + highlight.blue);
  }

  // Current and switched off: seen on its halo, and lighter than current.
  EXPECT_GE(ContrastRatio(colours.current_faded, picture::Halo(colours.current_faded, paper)),
            picture::kSymbolContrast);
  EXPECT_LT(ContrastRatio(colours.current_faded, paper), ContrastRatio(colours.current, paper));
}

INSTANTIATE_TEST_SUITE_P(Highlights, SymbolColoursOnWhite, testing::Values(
    HighlightCase{"Windows10", {0x00, 0x78, 0xd7}},
    HighlightCase{"Fusion", {0x30, 0x8c, 0xc6}},
    HighlightCase{"Breeze", {0x3d, 0xae, 0xe9}},
    HighlightCase{"LightBlue", {0x33, 0x99, 0xff}},
    HighlightCase{"Yellow", {0xff, 0xd7, 0x00}},
    HighlightCase{"Navy", {0x00, 0x00, 0x80}},
    HighlightCase{"Black", {0x00, 0x00, 0x00}}),
    [](const testing::TestParamInfo<HighlightCase>& info) { return std::string(info.param.name); });

TEST(SymbolColours, OnDarkPaperTheyLightenInstead) {
  const Rgb paper{0x20, 0x20, 0x20};
  const SymbolColours colours = picture::SymbolColoursFor(paper, {0x00, 0x3c, 0x80});
  EXPECT_GE(ContrastRatio(colours.faded, paper), picture::kSymbolContrast);
  EXPECT_GT(colours.faded.red, paper.red);
  EXPECT_GE(ContrastRatio(colours.current, picture::Halo(colours.current, paper)), picture::kCurrentContrast);
  EXPECT_GE(ContrastRatio(colours.current_faded, picture::Halo(colours.current_faded, paper)),
            picture::kSymbolContrast);
}

}  // namespace
