#include "window_placement.h"

namespace {

int Place(int size, int start, int room) {
  // Centred, rounding towards the start as toolkits do; a window larger than the room
  // starts at its start instead of hanging off it by half the excess.
  return size > room ? start : start + (room - size) / 2;
}

}  // namespace

ScreenPoint PlaceWindow(int frame_width, int frame_height, const ScreenRect& available) {
  return {Place(frame_width, available.x, available.width),
          Place(frame_height, available.y, available.height)};
}
