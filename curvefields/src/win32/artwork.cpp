/*
 * Turns PNG resources into GDI+ bitmaps and paints them, or icons made from them, at a requested
 * size. Decoding yields null on failure, and the drawing and icon methods pass that on by drawing
 * nothing or returning a null icon. For high contrast, a bitmap is first reduced to black ink
 * whose alpha carries the shape, then tinted in one colour. A GdiplusSession must exist before the
 * first bitmap is decoded and outlive the last one.
 */
#include "artwork.h"

#include <windows.h>
#include <objidl.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <gdiplus.h>

#include "high_contrast.h"

std::unique_ptr<Gdiplus::Bitmap> PngResource(HINSTANCE instance, int id) {
  HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  if (!found) return nullptr;
  HGLOBAL loaded = LoadResource(instance, found);
  const auto* bytes = static_cast<const BYTE*>(LockResource(loaded));
  const DWORD size = SizeofResource(instance, found);
  if (!bytes || size == 0) return nullptr;
  IStream* stream = SHCreateMemStream(bytes, size);
  if (!stream) return nullptr;
  std::unique_ptr<Gdiplus::Bitmap> bitmap(Gdiplus::Bitmap::FromStream(stream));
  // The bitmap keeps its own reference to the stream, so this gives up only ours.
  stream->Release();
  // FromStream can return an object even when decoding failed; dropping it leaves null as the one
  // sign of failure for callers.
  if (bitmap && bitmap->GetLastStatus() != Gdiplus::Ok) bitmap.reset();
  return bitmap;
}

PlacedImage PlacedPngResource(HINSTANCE instance, int png_id, int place_id) {
  PlacedImage placed;
  HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(place_id), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  if (!found) return placed;
  const auto* text = static_cast<const char*>(LockResource(LoadResource(instance, found)));
  const DWORD size = SizeofResource(instance, found);
  if (!text || size == 0) return placed;
  // Resource data need not end in a zero, so it is copied by its size into a string that sscanf
  // can read. The format accepts signs: "+12 +7" gives x = 12 and y = 7.
  const std::string place(text, size);
  long x = 0, y = 0;
  if (std::sscanf(place.c_str(), "%ld %ld", &x, &y) != 2) return placed;
  placed.at = {x, y};
  // The place is already set here, so a PNG that fails to decode leaves a valid position beside a
  // null image; callers must test image.
  placed.image = PngResource(instance, png_id);
  return placed;
}

std::unique_ptr<Gdiplus::Bitmap> InkOf(Gdiplus::Bitmap& image) {
  const INT width = static_cast<INT>(image.GetWidth()), height = static_cast<INT>(image.GetHeight());
  auto ink = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat32bppARGB);
  Gdiplus::Rect all(0, 0, width, height);
  Gdiplus::BitmapData from{}, to{};
  // Asking for 32bppARGB makes GDI+ convert whatever format the image has, so each pixel reads as
  // one DWORD with alpha in the top byte, then red, green and blue.
  if (image.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &from) != Gdiplus::Ok) return nullptr;
  if (ink->LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &to) != Gdiplus::Ok) {
    image.UnlockBits(&from);
    return nullptr;
  }
  for (INT y = 0; y < height; ++y) {
    // Rows are stepped by Stride in bytes, separately for each bitmap, because it need not equal
    // width * 4.
    const auto* in = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(from.Scan0) + y * from.Stride);
    auto* out = reinterpret_cast<DWORD*>(static_cast<BYTE*>(to.Scan0) + y * to.Stride);
    for (INT x = 0; x < width; ++x) {
      const DWORD p = in[x];
      const Rgb colour{static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p)};
      // Only the alpha byte is filled; the colour bytes stay zero, which is the black that
      // InkIcon's tint relies on.
      out[x] = static_cast<DWORD>(InkAlpha(colour, static_cast<int>(p >> 24))) << 24;
    }
  }
  ink->UnlockBits(&to);
  image.UnlockBits(&from);
  return ink;
}

bool HighContrastOn() {
  HIGHCONTRASTW high_contrast{};
  // The call fails unless cbSize holds the structure's size; a failed call falls through to the
  // palette test below.
  high_contrast.cbSize = sizeof high_contrast;
  if (SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof high_contrast, &high_contrast, 0) &&
      (high_contrast.dwFlags & HCF_HIGHCONTRASTON) != 0)
    return true;
  // A scheme of high-contrast colours chosen without the flag (wine has none) counts too:
  // the dialog's face, its text and the highlight, as the Qt dialog judges its palette.
  const auto rgb = [](int element) {
    const COLORREF c = GetSysColor(element);
    return Rgb{GetRValue(c), GetGValue(c), GetBValue(c)};
  };
  return IsHighContrastPalette(rgb(COLOR_BTNFACE), rgb(COLOR_WINDOWTEXT), rgb(COLOR_HIGHLIGHT));
}

GdiplusSession::GdiplusSession() {
  Gdiplus::GdiplusStartupInput input;
  Gdiplus::GdiplusStartup(&token_, &input, nullptr);
}

GdiplusSession::~GdiplusSession() { Gdiplus::GdiplusShutdown(token_); }

Artwork::Artwork(HINSTANCE instance, int id_1x, int id_2x)
    : one_x_(PngResource(instance, id_1x)), two_x_(PngResource(instance, id_2x)) {}

// Defined here because the header only forward-declares Gdiplus::Bitmap, and unique_ptr needs the
// complete type to delete it.
Artwork::~Artwork() = default;

Gdiplus::Bitmap* Artwork::For(UINT dpi) const {
  // At 120 DPI the 2x image is chosen and scaled down rather than the 1x enlarged. If the
  // preferred one is missing the other stands in, so null means neither was decoded.
  Gdiplus::Bitmap* preferred = dpi <= 96 ? one_x_.get() : two_x_.get();
  return preferred ? preferred : (one_x_ ? one_x_.get() : two_x_.get());
}

void Artwork::Draw(HDC dc, const RECT& rect, UINT dpi) const {
  Gdiplus::Bitmap* image = For(dpi);
  if (!image) return;
  Gdiplus::Graphics graphics(dc);
  graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
  graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
  graphics.DrawImage(image, Gdiplus::Rect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top));
}

HICON Artwork::Icon(int size, UINT dpi, bool greyed) const {
  Gdiplus::Bitmap* image = For(dpi);
  if (!image) return nullptr;
  Gdiplus::Bitmap scaled(size, size, PixelFormat32bppARGB);
  {
    // The inner scope destroys the Graphics, finishing its drawing, before the icon is taken from
    // the bitmap.
    Gdiplus::Graphics graphics(&scaled);
    graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    if (greyed) {
      // Grey by luminance, at 40 % opacity.
      Gdiplus::ColorMatrix grey = {{{0.30f, 0.30f, 0.30f, 0, 0},
                                    {0.59f, 0.59f, 0.59f, 0, 0},
                                    {0.11f, 0.11f, 0.11f, 0, 0},
                                    {0, 0, 0, 0.4f, 0},
                                    {0.2f, 0.2f, 0.2f, 0, 1}}};
      // The matrix's last row adds 0.2 to each colour channel: black becomes 0.2, pure red 0.30 +
      // 0.2 = 0.5, and white is held at 1.
      Gdiplus::ImageAttributes attributes;
      attributes.SetColorMatrix(&grey);
      graphics.DrawImage(image, Gdiplus::Rect(0, 0, size, size), 0, 0, static_cast<INT>(image->GetWidth()),
                         static_cast<INT>(image->GetHeight()), Gdiplus::UnitPixel, &attributes);
    } else {
      graphics.DrawImage(image, Gdiplus::Rect(0, 0, size, size));
    }
  }
  HICON icon = nullptr;
  scaled.GetHICON(&icon);
  return icon;
}

HICON Artwork::InkIcon(int size, UINT dpi, COLORREF colour) const {
  Gdiplus::Bitmap* image = For(dpi);
  if (!image) return nullptr;
  const std::unique_ptr<Gdiplus::Bitmap> ink = InkOf(*image);
  if (!ink) return nullptr;
  Gdiplus::Bitmap scaled(size, size, PixelFormat32bppARGB);
  {
    Gdiplus::Graphics graphics(&scaled);
    graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    // Black ink to colour, its alpha kept.
    Gdiplus::ColorMatrix tint = {{{1, 0, 0, 0, 0},
                                  {0, 1, 0, 0, 0},
                                  {0, 0, 1, 0, 0},
                                  {0, 0, 0, 1, 0},
                                  {GetRValue(colour) / 255.0f, GetGValue(colour) / 255.0f, GetBValue(colour) / 255.0f, 0, 1}}};
    // The ink's channels are all zero, so the matrix's last row alone sets the colour: RGB(255, 0,
    // 51) adds 1, 0 and 0.2.
    Gdiplus::ImageAttributes attributes;
    attributes.SetColorMatrix(&tint);
    graphics.DrawImage(ink.get(), Gdiplus::Rect(0, 0, size, size), 0, 0, static_cast<INT>(ink->GetWidth()),
                       static_cast<INT>(ink->GetHeight()), Gdiplus::UnitPixel, &attributes);
  }
  HICON icon = nullptr;
  scaled.GetHICON(&icon);
  return icon;
}
