#include "screen_placement.h"

#include "window_placement.h"

void PlaceOnScreen(QWidget& window, const QRect& available) {
  // Before the window is shown its frame may still be unknown (0 wide); the window manager
  // then puts its frame where move() asks, with the title bar below that corner.
  const QSize frame = window.frameGeometry().size();
  const ScreenPoint at = PlaceWindow(frame.width(), frame.height(),
                                     {available.x(), available.y(), available.width(), available.height()});
  window.move(at.x, at.y);
}
