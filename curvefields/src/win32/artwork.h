#pragma once
// The picture and the button glyphs, stored as PNG resources rendered from the SVG
// artwork at 1x and 2x; drawn through GDI+ at the size the monitor's DPI asks for.

#include <windows.h>

#include <memory>

namespace Gdiplus {
class Bitmap;
}

// GDI+ for the lifetime of the object.
class GdiplusSession {
 public:
  GdiplusSession();
  ~GdiplusSession();
  GdiplusSession(const GdiplusSession&) = delete;
  GdiplusSession& operator=(const GdiplusSession&) = delete;

 private:
  ULONG_PTR token_ = 0;
};

// A PNG stored as an RCDATA resource, decoded; nullptr when it is missing or unreadable.
std::unique_ptr<Gdiplus::Bitmap> PngResource(HINSTANCE instance, int id);

// A PNG that the build cut out of a whole drawing, and where it lies in that drawing: its
// place is a second RCDATA resource holding "+x +y". image is nullptr when either is missing.
struct PlacedImage {
  std::unique_ptr<Gdiplus::Bitmap> image;
  POINT at{};
};
PlacedImage PlacedPngResource(HINSTANCE instance, int png_id, int place_id);

// The image's ink alone (InkAlpha), in black, for drawing it in one system colour under high
// contrast; nullptr when the image cannot be read.
std::unique_ptr<Gdiplus::Bitmap> InkOf(Gdiplus::Bitmap& image);

// Whether the system asks for high contrast: its flag (SPI_GETHIGHCONTRAST), or system colours
// that make a high-contrast palette (IsHighContrastPalette).
bool HighContrastOn();

// One piece of artwork at both scales.
class Artwork {
 public:
  Artwork(HINSTANCE instance, int id_1x, int id_2x);
  ~Artwork();
  Artwork(const Artwork&) = delete;
  Artwork& operator=(const Artwork&) = delete;

  // The image to scale from for a target of this many pixels per 96-DPI pixel.
  Gdiplus::Bitmap* For(UINT dpi) const;

  // Draws the image filling rect (its own size at this DPI): sharp at 96 and 192 DPI,
  // smoothly scaled between.
  void Draw(HDC dc, const RECT& rect, UINT dpi) const;

  // A new icon of size x size pixels, greyed and faded for a disabled button; the caller
  // destroys it.
  HICON Icon(int size, UINT dpi, bool greyed = false) const;
  // The same icon's ink in one colour: the glyph under high contrast.
  HICON InkIcon(int size, UINT dpi, COLORREF colour) const;

 private:
  std::unique_ptr<Gdiplus::Bitmap> one_x_;
  std::unique_ptr<Gdiplus::Bitmap> two_x_;
};
