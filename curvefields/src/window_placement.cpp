#include "window_placement.h"

#include <algorithm>
#include <cmath>

namespace {

int Place(int size, int start, int room) {
  // Centred, rounding towards the start as toolkits do; a window larger than the room
  // starts at its start instead of hanging off it by half the excess.
  return size > room ? start : start + (room - size) / 2;
}

long long Overlap(const ScreenRect& a, const ScreenRect& b) {
  const long long width = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  const long long height = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  return width > 0 && height > 0 ? width * height : 0;
}

bool Contains(const ScreenRect& r, ScreenPoint p) {
  return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

// The label column gives up width down to this, enough for a short label; the picture
// shrinks to this share of its size at the least.
constexpr int kMinLabelWidth = 64;
constexpr int kLabelWidth = 192;
constexpr double kMinPictureScale = 0.25;

}  // namespace

ScreenPoint PlaceWindow(int frame_width, int frame_height, const ScreenRect& available) {
  return {Place(frame_width, available.x, available.width),
          Place(frame_height, available.y, available.height)};
}

int PickScreen(const std::vector<ScreenRect>& screens, const std::optional<ScreenRect>& foreground,
               const std::optional<ScreenPoint>& cursor) {
  int best = -1;
  long long best_overlap = 0;
  for (int i = 0; foreground && i < static_cast<int>(screens.size()); ++i) {
    const long long overlap = Overlap(screens[static_cast<std::size_t>(i)], *foreground);
    if (overlap > best_overlap) {
      best_overlap = overlap;
      best = i;
    }
  }
  if (best >= 0) return best;
  for (int i = 0; cursor && i < static_cast<int>(screens.size()); ++i)
    if (Contains(screens[static_cast<std::size_t>(i)], *cursor)) return i;
  return 0;
}

DialogFit FitDialog(const ScreenRect& available, int frame_width, int frame_height, double scale) {
  DialogFit fit;
  if (scale <= 0) return fit;
  // The room for the client area in 96-DPI pixels, a device pixel spared for rounding.
  const double room_width = (available.width - frame_width - 1) / scale;
  const double room_height = (available.height - frame_height - 1) / scale;
  fit.narrower = std::clamp(static_cast<int>(std::ceil(kDesignWidth - room_width)), 0,
                            kLabelWidth - kMinLabelWidth);
  const int shorter = std::max(0, static_cast<int>(std::ceil(kDesignHeight - room_height)));
  const double by_height = static_cast<double>(kPictureHeight - shorter) / kPictureHeight;
  const double by_width = static_cast<double>(kPictureWidth - fit.narrower) / kPictureWidth;
  const double picture_scale = std::max(kMinPictureScale, std::min({1.0, by_height, by_width}));
  if (picture_scale >= 1) return fit;
  fit.picture.width = static_cast<int>(std::floor(kPictureWidth * picture_scale + 1e-9));
  fit.picture.height = static_cast<int>(std::floor(kPictureHeight * picture_scale + 1e-9));
  fit.picture.x = (kDesignWidth - fit.narrower - fit.picture.width) / 2;
  fit.shorter = kPictureHeight - fit.picture.height;
  return fit;
}

ScreenRect Fitted(const ScreenRect& design, Follows follows, const DialogFit& fit) {
  ScreenRect r = design;
  switch (follows) {
    case Follows::Top:
      break;
    case Follows::BottomWidth:
      r.y -= fit.shorter;
      r.width -= fit.narrower;
      break;
    case Follows::BottomRight:
      r.y -= fit.shorter;
      r.x -= fit.narrower;
      break;
    case Follows::Width:
      r.width -= fit.narrower;
      break;
    case Follows::Right:
      r.x -= fit.narrower;
      break;
  }
  return r;
}
