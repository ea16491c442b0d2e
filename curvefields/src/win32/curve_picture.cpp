#include "curve_picture.h"

#include <algorithm>
#include <cmath>
#include <gdiplus.h>
#include <string>
#include <utility>
#include <vector>

#include "artwork.h"
#include "picture_layers.h"
#include "symbol_colours.h"
#include "text.h"
#include "window_placement.h"

namespace {

bool IsField(const std::string& id) { return id.rfind(picture::PictureMap::kIdPrefix, 0) == 0; }

// The image with a clear margin around it, for the glow that spreads its ink.
std::unique_ptr<Gdiplus::Bitmap> WithMargin(Gdiplus::Bitmap& image, int margin) {
  const INT width = static_cast<INT>(image.GetWidth()), height = static_cast<INT>(image.GetHeight());
  auto framed = std::make_unique<Gdiplus::Bitmap>(width + 2 * margin, height + 2 * margin, PixelFormat32bppPARGB);
  Gdiplus::Graphics graphics(framed.get());
  graphics.Clear(Gdiplus::Color(0, 0, 0, 0));
  graphics.DrawImage(&image, Gdiplus::Rect(margin, margin, width, height), 0, 0, width, height, Gdiplus::UnitPixel);
  return framed;
}

RECT PlaceOf(const PlacedImage& placed, int margin) {
  const LONG width = static_cast<LONG>(placed.image->GetWidth()), height = static_cast<LONG>(placed.image->GetHeight());
  return {placed.at.x - margin, placed.at.y - margin, placed.at.x + width + margin, placed.at.y + height + margin};
}

// The image's ink in one colour, widened by reach pixels on every side: each pixel takes the
// greatest opacity within a disc of that radius around it.
std::unique_ptr<Gdiplus::Bitmap> Spread(Gdiplus::Bitmap& image, COLORREF colour, int reach) {
  const INT width = static_cast<INT>(image.GetWidth()), height = static_cast<INT>(image.GetHeight());
  Gdiplus::Rect all(0, 0, width, height);
  Gdiplus::BitmapData from{};
  if (image.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &from) != Gdiplus::Ok) return nullptr;
  std::vector<BYTE> alpha(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (INT y = 0; y < height; ++y) {
    const auto* line = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(from.Scan0) + y * from.Stride);
    for (INT x = 0; x < width; ++x) alpha[static_cast<std::size_t>(y * width + x)] = static_cast<BYTE>(line[x] >> 24);
  }
  image.UnlockBits(&from);
  auto spread = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat32bppPARGB);
  Gdiplus::BitmapData to{};
  if (spread->LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat32bppPARGB, &to) != Gdiplus::Ok) return nullptr;
  for (INT y = 0; y < height; ++y) {
    auto* out = reinterpret_cast<DWORD*>(static_cast<BYTE*>(to.Scan0) + y * to.Stride);
    for (INT x = 0; x < width; ++x) {
      int most = 0;
      for (int dy = -reach; dy <= reach && most < 255; ++dy) {
        if (y + dy < 0 || y + dy >= height) continue;
        for (int dx = -reach; dx <= reach; ++dx) {
          if (x + dx < 0 || x + dx >= width || dx * dx + dy * dy > reach * reach) continue;
          most = std::max<int>(most, alpha[static_cast<std::size_t>((y + dy) * width + x + dx)]);
        }
      }
      const auto premultiplied = [most](BYTE c) { return static_cast<DWORD>(c * most / 255); };
      out[x] = static_cast<DWORD>(most) << 24 | premultiplied(GetRValue(colour)) << 16 |
               premultiplied(GetGValue(colour)) << 8 | premultiplied(GetBValue(colour));
    }
  }
  spread->UnlockBits(&to);
  return spread;
}

Gdiplus::ColorMatrix Opacity(float opacity) {
  return {{{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, opacity, 0}, {0, 0, 0, 0, 1}}};
}

// Every colour becomes colour; the ink's own alpha stays.
Gdiplus::ColorMatrix Tint(COLORREF colour, float opacity = 1) {
  return {{{0, 0, 0, 0, 0},
           {0, 0, 0, 0, 0},
           {0, 0, 0, 0, 0},
           {0, 0, 0, opacity, 0},
           {GetRValue(colour) / 255.0f, GetGValue(colour) / 255.0f, GetBValue(colour) / 255.0f, 0, 1}}};
}

void DrawWith(Gdiplus::Graphics& graphics, Gdiplus::Bitmap& image, const Gdiplus::RectF& dest,
              const Gdiplus::ColorMatrix& matrix) {
  Gdiplus::ImageAttributes attributes;
  attributes.SetColorMatrix(&matrix);
  graphics.DrawImage(&image, dest, 0, 0, static_cast<Gdiplus::REAL>(image.GetWidth()),
                     static_cast<Gdiplus::REAL>(image.GetHeight()), Gdiplus::UnitPixel, &attributes);
}

}  // namespace

CurvePicture::CurvePicture(HINSTANCE instance) : instance_(instance) {
  std::vector<std::string> ids;
  for (const PictureLayerResource& layer : kPictureLayers) ids.push_back(Utf8(layer.id));
  map_ = picture::PictureMap(ids);
  // The layers are decoded for the scale of the first rendering (Prepare, before the
  // dialog is shown), not twice.
}

CurvePicture::~CurvePicture() {
  FinishLoading();
  if (rendering_) DeleteObject(rendering_);
}

void CurvePicture::Load(int scale) {
  scale_ = scale;
  base_.clear();
  layers_.clear();
  for (const PictureLayerResource& resource : kPictureLayers) {
    PlacedImage placed = PlacedPngResource(instance_, scale == 1 ? resource.png_1x : resource.png_2x,
                                           scale == 1 ? resource.place_1x : resource.place_2x);
    Layer layer;
    // A group without ink is cut down to one clear pixel; it draws nothing.
    const bool inked = placed.image && (placed.image->GetWidth() > 1 || placed.image->GetHeight() > 1);
    if (!IsField(Utf8(resource.id))) {
      if (!inked) continue;
      layer.place = PlaceOf(placed, 0);
      layer.image = std::move(placed.image);
      base_.push_back(std::move(layer));
      continue;
    }
    if (inked) {
      const int margin = (picture::kGlow + 1) * scale;
      layer.place = PlaceOf(placed, margin);
      layer.image = WithMargin(*placed.image, margin);
    }
    layers_.push_back(std::move(layer));
  }
  // Nothing here that the dialog's thread touches while the layers load on their own.
  has_ink_ = false;
}

void CurvePicture::StartLoading(UINT dpi) {
  FinishLoading();
  // The scale that the picture's width at this DPI asks for (RenderInto's rule).
  const int scale = MulDiv(kPictureWidth, static_cast<int>(dpi), 96) <= kPictureWidth ? 1 : 2;
  loading_ = std::thread([this, scale] { Load(scale); });
}

void CurvePicture::FinishLoading() {
  if (loading_.joinable()) loading_.join();
}

void CurvePicture::MakeInk() {
  if (has_ink_) return;
  has_ink_ = true;
  for (std::vector<Layer>* layers : {&base_, &layers_})
    for (Layer& layer : *layers)
      if (layer.image) layer.ink = InkOf(*layer.image);
}

bool CurvePicture::Show(picture::GridView grid) {
  map_.Show(std::move(grid));
  std::vector<picture::Look> looks;
  for (int group = 0; group < map_.GroupCount(); ++group) looks.push_back(map_.LookOf(group));
  if (looks == looks_) return false;
  looks_ = std::move(looks);
  rendering_stale_ = true;
  return true;
}

CurvePicture::Key CurvePicture::KeyFor(SIZE size) const {
  Key key;
  key.size = size;
  // High contrast: the system's colours, as the grid and the buttons have them.
  key.system_colours = HighContrastOn();
  key.background = key.system_colours ? GetSysColor(COLOR_WINDOW) : RGB(255, 255, 255);
  key.text = GetSysColor(COLOR_WINDOWTEXT);
  key.off = GetSysColor(COLOR_GRAYTEXT);
  key.highlight = GetSysColor(COLOR_HIGHLIGHT);
  return key;
}

void CurvePicture::Prepare(SIZE size) {
  FinishLoading();
  const Key key = KeyFor(size);
  if (rendering_ && !rendering_stale_ && key == rendered_) return;
  Render(key);
}

void CurvePicture::Draw(HDC dc, const RECT& rect, UINT) {
  const SIZE size = {rect.right - rect.left, rect.bottom - rect.top};
  if (size.cx <= 0 || size.cy <= 0) return;
  Prepare(size);
  if (!rendering_) return;
  HDC source = CreateCompatibleDC(dc);
  const HGDIOBJ old = SelectObject(source, rendering_);
  BitBlt(dc, rect.left, rect.top, size.cx, size.cy, source, 0, 0, SRCCOPY);
  SelectObject(source, old);
  DeleteDC(source);
}

void CurvePicture::Render(const Key& key) {
  if (rendering_) DeleteObject(rendering_);
  rendering_ = nullptr;
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), key.size.cx, -key.size.cy, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  rendering_ = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (rendering_) {
    const HGDIOBJ old = SelectObject(dc, rendering_);
    RenderInto(dc, key);
    SelectObject(dc, old);
  }
  DeleteDC(dc);
  rendered_ = key;
  rendering_stale_ = false;
}

void CurvePicture::RenderInto(HDC dc, const Key& key) {
  // The 2x layers wherever the picture is drawn wider than the 1x ones: the device pixels
  // decide, the DPI and the dialog's fit together.
  const int scale = key.size.cx <= kPictureWidth ? 1 : 2;
  if (scale != scale_) Load(scale);
  const bool system_colours = key.system_colours;
  if (system_colours) MakeInk();
  Gdiplus::Graphics graphics(dc);
  // Layer pixels onto device pixels one to one (96 and 192 DPI) need no resampling, and
  // copying them is many times faster than the bicubic filter that a shrunk picture takes.
  const bool one_to_one = key.size.cx == kPictureWidth * scale;
  graphics.SetInterpolationMode(one_to_one ? Gdiplus::InterpolationModeNearestNeighbor
                                           : Gdiplus::InterpolationModeHighQualityBicubic);
  graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
  const Gdiplus::RectF whole(0, 0, static_cast<Gdiplus::REAL>(key.size.cx), static_cast<Gdiplus::REAL>(key.size.cy));
  const COLORREF background = key.background;
  const COLORREF text = key.text;
  const COLORREF off = key.off;
  // A scheme whose disabled text is its window text or its background fades instead.
  const bool off_has_colour = off != text && off != background;
  Gdiplus::SolidBrush paper(Gdiplus::Color(255, GetRValue(background), GetGValue(background), GetBValue(background)));
  graphics.FillRectangle(&paper, whole);
  if (base_.empty()) return;
  // The drawing's pixels to device pixels: exactly 1 at 96 and 192 DPI.
  const Gdiplus::REAL k = whole.Width / static_cast<Gdiplus::REAL>(kPictureWidth * scale_);
  const auto dest_of = [&](const Layer& layer) {
    return Gdiplus::RectF(whole.X + layer.place.left * k, whole.Y + layer.place.top * k,
                          (layer.place.right - layer.place.left) * k, (layer.place.bottom - layer.place.top) * k);
  };
  for (const Layer& base : base_) {
    if (system_colours && base.ink) DrawWith(graphics, *base.ink, dest_of(base), Tint(text));
    else graphics.DrawImage(base.image.get(), dest_of(base));
  }

  // Outside high contrast the looks take colours chosen by their contrast with the paper
  // (SymbolColoursFor); a high-contrast scheme's own colours are the user's choice.
  const auto rgb = [](COLORREF c) { return Rgb{GetRValue(c), GetGValue(c), GetBValue(c)}; };
  const auto colorref = [](Rgb c) { return RGB(c.red, c.green, c.blue); };
  const picture::SymbolColours symbols = picture::SymbolColoursFor(rgb(background), rgb(key.highlight));
  for (int group = 0; group < static_cast<int>(layers_.size()); ++group) {
    const Layer& layer = layers_[static_cast<std::size_t>(group)];
    if (!layer.image) continue;
    Gdiplus::Bitmap& art = system_colours && layer.ink ? *layer.ink : *layer.image;
    const Gdiplus::RectF dest = dest_of(layer);
    const picture::Look look = map_.LookOf(group);
    switch (look) {
      case picture::Look::Plain:
        if (system_colours) DrawWith(graphics, art, dest, Tint(text));
        else graphics.DrawImage(&art, dest);
        break;
      case picture::Look::Faded:
        if (!system_colours) DrawWith(graphics, art, dest, Tint(colorref(symbols.faded)));
        else if (off_has_colour) DrawWith(graphics, art, dest, Tint(off));
        else DrawWith(graphics, art, dest, Tint(text, picture::kFadedOpacity));
        break;
      case picture::Look::Current:
      case picture::Look::CurrentFaded: {
        // A field switched off stays faded while current, so that the switch shows at once.
        const bool faded = look == picture::Look::CurrentFaded;
        COLORREF colour = colorref(faded ? symbols.current_faded : symbols.current);
        float opacity = 1.0f;
        if (system_colours) {
          colour = key.highlight;
          opacity = faded ? picture::kFadedOpacity : 1.0f;
        }
        // The halo: the ink spread by kGlow pixels in the same colour, laid under it at low
        // opacity.
        const std::unique_ptr<Gdiplus::Bitmap> glow = Spread(art, colour, picture::kGlow * scale_);
        if (glow) DrawWith(graphics, *glow, dest, Opacity(picture::kGlowOpacity * opacity));
        DrawWith(graphics, art, dest, Tint(colour, opacity));
        break;
      }
    }
  }
}

int CurvePicture::GroupAt(POINT point) const {
  int best = -1;
  if (loading_.joinable() || scale_ == 0) return best;  // nothing shown yet to press
  double best_distance = picture::kReach + 0.5;
  const int reach = picture::kReach * scale_;
  for (int group = 0; group < static_cast<int>(layers_.size()); ++group) {
    const Layer& layer = layers_[static_cast<std::size_t>(group)];
    if (!layer.image) continue;
    // The point's layer pixel, the middle of the 96-DPI pixel.
    const LONG px = point.x * scale_ + scale_ / 2 - layer.place.left;
    const LONG py = point.y * scale_ + scale_ / 2 - layer.place.top;
    const LONG width = layer.place.right - layer.place.left, height = layer.place.bottom - layer.place.top;
    if (px < -reach || py < -reach || px >= width + reach || py >= height + reach) continue;
    for (LONG y = std::max<LONG>(0, py - reach); y <= std::min<LONG>(height - 1, py + reach); ++y) {
      for (LONG x = std::max<LONG>(0, px - reach); x <= std::min<LONG>(width - 1, px + reach); ++x) {
        Gdiplus::Color colour;
        layer.image->GetPixel(static_cast<INT>(x), static_cast<INT>(y), &colour);
        if (colour.GetA() < picture::kInkAlpha) continue;
        const double distance = std::hypot(static_cast<double>(x - px), static_cast<double>(y - py)) / scale_;
        if (distance <= best_distance) {
          best_distance = distance;
          best = group;
        }
      }
    }
  }
  return best;
}
