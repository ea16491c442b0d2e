#pragma once
// The dialog's artwork in the palette's own colours, for high contrast (high_contrast.h).

#include <QColor>
#include <QImage>
#include <QPalette>

// Whether the palette asks for high contrast (IsHighContrastPalette on its window, window
// text and highlight colours).
bool UsesHighContrast(const QPalette& palette);

// The image's ink alone (InkAlpha), in black: the white paper drops out, every line keeps
// its full weight whatever its own colour.
QImage InkOf(const QImage& image);

// The image's pixels in one colour, their own alpha kept.
QImage Tinted(const QImage& image, const QColor& colour);
