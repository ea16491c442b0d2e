// Where the dialog's window goes: on the host's monitor, centred where it fits, its title
// bar on the screen's available area where it does not, shrunk to fit that area.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "window_placement.h"

namespace {

struct PlaceCase {
  const char* name;
  int width;
  int height;
  ScreenRect available;
  ScreenPoint at;
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class Placement : public testing::TestWithParam<PlaceCase> {};

TEST_P(Placement, KeepsTheTitleBarOnTheAvailableArea) {
  const PlaceCase& c = GetParam();
  const ScreenPoint at = PlaceWindow(c.width, c.height, c.available);
  EXPECT_EQ(at.x, c.at.x);
  EXPECT_EQ(at.y, c.at.y);
}

INSTANTIATE_TEST_SUITE_P(Table, Placement, testing::Values(
    // name               frame       available area             top-left
    PlaceCase{"Fits",       516, 634, {0, 0, 1280, 1024},       {382, 195}},
    PlaceCase{"FitsExactly", 516, 634, {0, 0, 516, 634},        {0, 0}},
    PlaceCase{"PanelOnTop", 516, 634, {0, 40, 1280, 984},       {382, 215}},
    PlaceCase{"SecondScreen", 516, 634, {1920, 0, 1280, 1024},  {2302, 195}},
    // A 1280x1024 screen at scale factor 2 offers 640x512 logical pixels: centred, the
    // window would start 61 above the screen (-122 device pixels).
    PlaceCase{"TooTall",    516, 634, {0, 0, 640, 512},         {62, 0}},
    PlaceCase{"TooTallBelowAPanel", 516, 634, {0, 24, 640, 488}, {62, 24}},
    PlaceCase{"TooWide",    1032, 400, {0, 0, 640, 512},        {0, 56}},
    PlaceCase{"TooLarge",   1032, 1268, {10, 20, 640, 512},     {10, 20}}),
    [](const testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

struct ScreenCase {
  const char* name;
  std::optional<ScreenRect> foreground;
  std::optional<ScreenPoint> cursor;
  int screen;
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class Screens : public testing::TestWithParam<ScreenCase> {};

// The primary 1920x1080 at the origin, a 1280x1024 to its right, one above it.
const std::vector<ScreenRect> kScreens = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}, {0, -900, 1600, 900}};

TEST_P(Screens, FollowsTheHostWindowThenTheCursor) {
  const ScreenCase& c = GetParam();
  EXPECT_EQ(PickScreen(kScreens, c.foreground, c.cursor), c.screen);
}

INSTANTIATE_TEST_SUITE_P(Table, Screens, testing::Values(
    ScreenCase{"HostOnSecond", ScreenRect{2000, 100, 800, 600}, ScreenPoint{10, 10}, 1},
    ScreenCase{"HostMostlyOnSecond", ScreenRect{1800, 100, 800, 600}, ScreenPoint{10, 10}, 1},
    ScreenCase{"HostMostlyOnPrimary", ScreenRect{1000, 100, 1000, 600}, ScreenPoint{2500, 10}, 0},
    ScreenCase{"HostMaximisedAbove", ScreenRect{-8, -908, 1616, 916}, std::nullopt, 2},
    ScreenCase{"HostOffEveryScreen", ScreenRect{5000, 5000, 800, 600}, ScreenPoint{2500, 10}, 1},
    ScreenCase{"NoHostCursorOnSecond", std::nullopt, ScreenPoint{3199, 1023}, 1},
    ScreenCase{"NoHostCursorAbove", std::nullopt, ScreenPoint{100, -1}, 2},
    ScreenCase{"CursorOnNoScreen", std::nullopt, ScreenPoint{1920, 1030}, 0},
    ScreenCase{"NothingKnown", std::nullopt, std::nullopt, 0}),
    [](const testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

TEST(Screens, OneScreenOrNone) {
  EXPECT_EQ(PickScreen({{0, 0, 1280, 1024}}, ScreenRect{2000, 0, 100, 100}, ScreenPoint{5000, 0}), 0);
  EXPECT_EQ(PickScreen({}, std::nullopt, ScreenPoint{0, 0}), 0);
}

// The fit at every scale a user may choose, on the common screens, a task bar 40 pixels
// high at 100 % and a frame of a fixed dialog's size at that scale.
struct ScaleCase {
  int screen_width;
  int screen_height;
  int percent;
};

void PrintTo(const ScaleCase& c, std::ostream* os) {
  *os << c.screen_width << "x" << c.screen_height << " at " << c.percent << "%";
}

class Fit : public testing::TestWithParam<ScaleCase> {};

TEST_P(Fit, TheWholeWindowFitsTheAvailableArea) {
  const ScaleCase& c = GetParam();
  const double scale = c.percent / 100.0;
  const ScreenRect available{0, 0, c.screen_width, c.screen_height - static_cast<int>(std::lround(40 * scale))};
  const int frame_width = static_cast<int>(std::lround(16 * scale));
  const int frame_height = static_cast<int>(std::lround(39 * scale));
  const DialogFit fit = FitDialog(available, frame_width, frame_height, scale);

  // The window, as a front-end rounds it to device pixels, is on the area.
  const int width = static_cast<int>(std::lround((kDesignWidth - fit.narrower) * scale)) + frame_width;
  const int height = static_cast<int>(std::lround((kDesignHeight - fit.shorter) * scale)) + frame_height;
  EXPECT_LE(width, available.width);
  EXPECT_LE(height, available.height);

  // Only the picture gave up height; it keeps its shape, stays within the client area's
  // width and stands centred on it.
  EXPECT_EQ(fit.shorter, kPictureHeight - fit.picture.height);
  EXPECT_EQ(fit.picture.y, 0);
  EXPECT_NEAR(static_cast<double>(fit.picture.width) / fit.picture.height,
              static_cast<double>(kPictureWidth) / kPictureHeight, 0.01);
  if (fit.shorter > 0) {
    EXPECT_LE(fit.picture.x + fit.picture.width, kDesignWidth - fit.narrower);
    EXPECT_LE(std::abs(2 * fit.picture.x + fit.picture.width - (kDesignWidth - fit.narrower)), 1);
  }
  // Nothing shrinks where the design fits.
  const bool design_fits = std::lround(kDesignWidth * scale) + frame_width < available.width &&
                           std::lround(kDesignHeight * scale) + frame_height < available.height;
  if (design_fits) {
    EXPECT_EQ(fit, DialogFit{});
  }
}

std::vector<ScaleCase> EveryScale() {
  std::vector<ScaleCase> cases;
  for (const auto& [width, height] : {std::pair{1280, 1024}, std::pair{1920, 1080}})
    for (int percent = 100; percent <= 250; percent += 25) cases.push_back({width, height, percent});
  // A laptop's screen, up to the scale at which the picture reaches its least size.
  for (int percent = 100; percent <= 200; percent += 25) cases.push_back({1366, 768, percent});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryScale, Fit, testing::ValuesIn(EveryScale()),
    [](const testing::TestParamInfo<ScaleCase>& info) {
      return std::to_string(info.param.screen_width) + "x" + std::to_string(info.param.screen_height) + "at" +
             std::to_string(info.param.percent);
    });

TEST(Fit, WorkedCases) {
  // As designed at 96 DPI on 1280x1024.
  EXPECT_EQ(FitDialog({0, 0, 1280, 984}, 16, 39, 1), DialogFit{});
  // 192 DPI on 1280x1024 below an 80-pixel task bar: room for 432 of the 634 rows of
  // pixels; the picture keeps 270 of its 472 and is 295 wide, centred.
  EXPECT_EQ(FitDialog({0, 0, 1280, 944}, 32, 78, 2), (DialogFit{202, 0, {110, 0, 295, 270}}));
  // 250 % on 1280x1024: 21 pixels too wide as well; the picture follows the lower room.
  EXPECT_EQ(FitDialog({0, 0, 1280, 924}, 40, 98, 2.5), (DialogFit{304, 21, {155, 0, 184, 168}}));
  // A screen too small for any fit: the smallest, and PlaceWindow keeps the title bar on it.
  EXPECT_EQ(FitDialog({0, 0, 320, 240}, 16, 39, 1), (DialogFit{354, 128, {129, 0, 129, 118}}));
}

TEST(Fit, ControlsFollowTheFit) {
  const DialogFit fit{100, 20, {}};
  EXPECT_EQ(Fitted({315, 598, 90, 25}, Follows::BottomRight, fit), (ScreenRect{295, 498, 90, 25}));
  EXPECT_EQ(Fitted({0, 478, 517, 114}, Follows::BottomWidth, fit), (ScreenRect{0, 378, 497, 114}));
  EXPECT_EQ(Fitted({6, 6, 458, 97}, Follows::Width, fit), (ScreenRect{6, 6, 438, 97}));
  EXPECT_EQ(Fitted({470, 30, 33, 25}, Follows::Right, fit), (ScreenRect{450, 30, 33, 25}));
  EXPECT_EQ(Fitted({1, 2, 3, 4}, Follows::Top, fit), (ScreenRect{1, 2, 3, 4}));
}

}  // namespace
