#pragma once
// Puts a top-level window on the screen by the rules of window_placement.h: the screen
// under the cursor, centred on its available area, the title bar on it.

#include <QRect>
#include <QScreen>
#include <QSize>
#include <QWidget>

// The screen the dialog opens on (PickScreen): the one under the cursor, else the primary.
// A Qt program cannot see other programs' windows, so the cursor stands for the host's.
QScreen* DialogScreen();

// What the window's frame adds to its size. Before the window is first shown its frame is
// still unknown; a title bar and borders of the style's size stand for it then.
QSize FrameExtra(const QWidget& window);

// Moves window (its frame, where the frame is known yet) to where PlaceWindow puts it on
// available, the screen's area for windows in Qt's logical pixels.
void PlaceOnScreen(QWidget& window, const QRect& available);
