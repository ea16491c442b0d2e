#include "artwork.h"

#include <windows.h>
#include <objidl.h>
#include <shlwapi.h>

#include <algorithm>
#include <gdiplus.h>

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
  stream->Release();
  if (bitmap && bitmap->GetLastStatus() != Gdiplus::Ok) bitmap.reset();
  return bitmap;
}

GdiplusSession::GdiplusSession() {
  Gdiplus::GdiplusStartupInput input;
  Gdiplus::GdiplusStartup(&token_, &input, nullptr);
}

GdiplusSession::~GdiplusSession() { Gdiplus::GdiplusShutdown(token_); }

Artwork::Artwork(HINSTANCE instance, int id_1x, int id_2x)
    : one_x_(PngResource(instance, id_1x)), two_x_(PngResource(instance, id_2x)) {}

Artwork::~Artwork() = default;

Gdiplus::Bitmap* Artwork::For(UINT dpi) const {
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
