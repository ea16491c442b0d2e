#include "screen_placement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QStyle>

#include <vector>

#include "window_placement.h"

QScreen* DialogScreen() {
  // The primary first, as PickScreen falls back on the first.
  QList<QScreen*> screens = QGuiApplication::screens();
  if (QScreen* primary = QGuiApplication::primaryScreen()) {
    screens.removeAll(primary);
    screens.prepend(primary);
  }
  if (screens.isEmpty()) return nullptr;
  std::vector<ScreenRect> rects;
  for (const QScreen* screen : screens) {
    const QRect r = screen->geometry();
    rects.push_back({r.x(), r.y(), r.width(), r.height()});
  }
  const QPoint cursor = QCursor::pos();
  return screens[PickScreen(rects, std::nullopt, ScreenPoint{cursor.x(), cursor.y()})];
}

QSize FrameExtra(const QWidget& window) {
  const QSize extra = window.frameGeometry().size() - window.geometry().size();
  if (window.testAttribute(Qt::WA_WState_Created) && !extra.isEmpty()) return extra;
  const QStyle* style = window.style();
  const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &window);
  return {2 * border, style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window) + 2 * border};
}

void PlaceOnScreen(QWidget& window, const QRect& available) {
  // Before the window is shown its frame may still be unknown (0 wide); the window manager
  // then puts its frame where move() asks, with the title bar below that corner.
  const QSize frame = window.frameGeometry().size();
  const ScreenPoint at = PlaceWindow(frame.width(), frame.height(),
                                     {available.x(), available.y(), available.width(), available.height()});
  window.move(at.x, at.y);
}
