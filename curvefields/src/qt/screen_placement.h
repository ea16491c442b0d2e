#pragma once
// Puts a top-level window on the screen by PlaceWindow's rule (window_placement.h).

#include <QRect>
#include <QWidget>

// Moves window (its frame, where the frame is known yet) to where PlaceWindow puts it on
// available, the screen's area for windows in Qt's logical pixels.
void PlaceOnScreen(QWidget& window, const QRect& available);
