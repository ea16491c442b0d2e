// Where the dialog's window goes: centred where it fits, its title bar on the screen's
// available area where it does not.

#include <gtest/gtest.h>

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

}  // namespace
