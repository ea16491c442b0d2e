#pragma once
// Where the dialog's window goes on the screen: centred on the screen's available area
// (the screen less task bars and panels), and never with its title bar off that area.

struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct ScreenPoint {
  int x = 0;
  int y = 0;
  friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

// The top-left corner for a window whose frame (title bar and borders included) measures
// frame_width by frame_height. Centred on available where it fits; in each direction where
// it does not, it starts at available's edge (left or top), so that its title bar and
// the start of its title are on the area and the rest extends past the far edge.
ScreenPoint PlaceWindow(int frame_width, int frame_height, const ScreenRect& available);
