/*
 * Tests a palette for high contrast and recolours artwork in two steps: InkOf turns an image into
 * black whose alpha carries the drawing, then Tinted swaps the colour under that alpha.
 */
#include "system_colours.h"

#include <QPainter>

#include "high_contrast.h"

namespace {

Rgb RgbOf(QRgb colour) {
  return {static_cast<std::uint8_t>(qRed(colour)), static_cast<std::uint8_t>(qGreen(colour)),
          static_cast<std::uint8_t>(qBlue(colour))};
}

}  // namespace

bool UsesHighContrast(const QPalette& palette) {
  return IsHighContrastPalette(RgbOf(palette.color(QPalette::Window).rgb()),
                               RgbOf(palette.color(QPalette::WindowText).rgb()),
                               RgbOf(palette.color(QPalette::Highlight).rgb()));
}

QImage InkOf(const QImage& image) {
  // Straight alpha, so InkAlpha gets a pixel's full colour, not one scaled down by its alpha.
  QImage ink = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < ink.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(ink.scanLine(y));
    for (int x = 0; x < ink.width(); ++x) line[x] = qRgba(0, 0, 0, InkAlpha(RgbOf(line[x]), qAlpha(line[x])));
  }
  ink = ink.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  ink.setDevicePixelRatio(image.devicePixelRatio());
  return ink;
}

QImage Tinted(const QImage& image, const QColor& colour) {
  QImage tinted = image;
  QPainter painter(&tinted);
  // SourceIn scales the fill by the alpha already there: an opaque colour over alpha 128 stays at
  // 128, and clear pixels stay clear.
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.fillRect(tinted.rect(), colour);
  return tinted;
}
