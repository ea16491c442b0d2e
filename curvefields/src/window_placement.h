#pragma once
// Where the dialog's window goes on the screen: on the monitor of the window in front when it
// started (the CAD host), centred on that monitor's available area (the screen less task
// bars and panels), never with its title bar off that area, and shrunk to fit it.

#include <optional>
#include <vector>

struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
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

// The screen the dialog opens on, an index into screens (the first being the primary): the
// one that holds the largest part of foreground, the window that was in front when the
// program started; where there is none or it lies on no screen, the one under cursor; else
// the first.
int PickScreen(const std::vector<ScreenRect>& screens, const std::optional<ScreenRect>& foreground,
               const std::optional<ScreenPoint>& cursor);

// How the dialog's design (a 516 x 634 client area, the picture 517 x 472 on top) shrinks to
// fit a monitor's available area. Only the picture, a vector drawing, shrinks; the grid keeps
// its title row and four field rows, and the buttons keep their sizes. Numbers are pixels
// at 96 DPI.
struct DialogFit {
  // The client area is this much lower: the picture lost it, and all below moves up by it.
  int shorter = 0;
  // The client area is this much narrower: so are the panel, the grid and its label column,
  // and the buttons right of the grid move left by it.
  int narrower = 0;
  // Where the picture goes in the client area, its drawing scaled to fill it.
  ScreenRect picture{0, 0, 517, 472};
  friend bool operator==(const DialogFit&, const DialogFit&) = default;
};

// The designed client area and picture.
inline constexpr int kDesignWidth = 516;
inline constexpr int kDesignHeight = 634;
inline constexpr int kPictureWidth = 517;
inline constexpr int kPictureHeight = 472;

// available: the monitor's area for windows; frame_width, frame_height: what the window's
// frame adds to its client area; both in device pixels, of which there are scale to a
// pixel at 96 DPI. Where even the smallest fit does not fit, PlaceWindow keeps the title
// bar on the area.
DialogFit FitDialog(const ScreenRect& available, int frame_width, int frame_height, double scale);

// How a control of the design follows a fit.
enum class Follows {
  Top,         // stays (the picture's place is DialogFit::picture)
  BottomWidth, // moves up with the bottom edge, narrower by the fit: the panel
  BottomRight, // moves up and left: OK and Cancel
  Width,       // narrower by the fit: the grid and its label column, within the panel
  Right,       // moves left: Up and Down, within the panel
};

// Where a control goes in a fitted dialog, from its rectangle in the design (in its parent,
// at 96 DPI).
ScreenRect Fitted(const ScreenRect& design, Follows follows, const DialogFit& fit);
