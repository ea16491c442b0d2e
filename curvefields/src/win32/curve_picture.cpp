#include "curve_picture.h"

#include <algorithm>
#include <cmath>
#include <gdiplus.h>
#include <string>
#include <utility>

#include "artwork.h"
#include "picture_layers.h"
#include "text.h"
#include "window_placement.h"

namespace {

bool IsField(const std::string& id) { return id.rfind(picture::PictureMap::kIdPrefix, 0) == 0; }

// The ink of a full-size layer, cut out with a margin; place gets where it lies.
std::unique_ptr<Gdiplus::Bitmap> CutToInk(Gdiplus::Bitmap& whole, int margin, RECT& place) {
  const INT width = static_cast<INT>(whole.GetWidth()), height = static_cast<INT>(whole.GetHeight());
  Gdiplus::Rect all(0, 0, width, height);
  Gdiplus::BitmapData data{};
  if (whole.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok) return nullptr;
  LONG left = width, top = height, right = -1, bottom = -1;
  for (INT y = 0; y < height; ++y) {
    const auto* line = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(data.Scan0) + y * data.Stride);
    for (INT x = 0; x < width; ++x) {
      if ((line[x] >> 24) == 0) continue;
      left = std::min<LONG>(left, x);
      right = std::max<LONG>(right, x);
      top = std::min<LONG>(top, y);
      bottom = std::max<LONG>(bottom, y);
    }
  }
  whole.UnlockBits(&data);
  if (right < 0) return nullptr;
  place = {std::max<LONG>(0, left - margin), std::max<LONG>(0, top - margin), std::min<LONG>(width, right + 1 + margin),
           std::min<LONG>(height, bottom + 1 + margin)};
  return std::unique_ptr<Gdiplus::Bitmap>(whole.Clone(static_cast<INT>(place.left), static_cast<INT>(place.top),
                                                      static_cast<INT>(place.right - place.left),
                                                      static_cast<INT>(place.bottom - place.top),
                                                      PixelFormat32bppPARGB));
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
  Load(1);
}

CurvePicture::~CurvePicture() = default;

void CurvePicture::Load(int scale) {
  scale_ = scale;
  base_.clear();
  base_ink_.clear();
  layers_.clear();
  for (const PictureLayerResource& resource : kPictureLayers) {
    std::unique_ptr<Gdiplus::Bitmap> whole = PngResource(instance_, scale == 1 ? resource.png_1x : resource.png_2x);
    if (!IsField(Utf8(resource.id))) {
      if (whole) {
        base_ink_.push_back(InkOf(*whole));
        base_.push_back(std::move(whole));
      }
      continue;
    }
    Layer layer;
    if (whole) layer.image = CutToInk(*whole, (picture::kGlow + 1) * scale, layer.place);
    if (layer.image) layer.ink = InkOf(*layer.image);
    layers_.push_back(std::move(layer));
  }
}

bool CurvePicture::Show(picture::GridView grid) {
  map_.Show(std::move(grid));
  std::vector<picture::Look> looks;
  for (int group = 0; group < map_.GroupCount(); ++group) looks.push_back(map_.LookOf(group));
  if (looks == looks_) return false;
  looks_ = std::move(looks);
  return true;
}

void CurvePicture::Draw(HDC dc, const RECT& rect, UINT dpi) {
  // The 2x layers wherever the picture is drawn wider than the 1x ones: the device pixels
  // decide, the DPI and the dialog's fit together.
  const int scale = rect.right - rect.left <= kPictureWidth ? 1 : 2;
  (void)dpi;
  if (scale != scale_) Load(scale);
  Gdiplus::Graphics graphics(dc);
  graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
  graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
  const Gdiplus::RectF whole(static_cast<Gdiplus::REAL>(rect.left), static_cast<Gdiplus::REAL>(rect.top),
                             static_cast<Gdiplus::REAL>(rect.right - rect.left),
                             static_cast<Gdiplus::REAL>(rect.bottom - rect.top));
  // High contrast: the system's colours, as the grid and the buttons have them.
  const bool system_colours = HighContrastOn();
  const COLORREF background = system_colours ? GetSysColor(COLOR_WINDOW) : RGB(255, 255, 255);
  const COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
  const COLORREF off = GetSysColor(COLOR_GRAYTEXT);
  // A scheme whose disabled text is its window text or its background fades instead.
  const bool off_has_colour = off != text && off != background;
  Gdiplus::SolidBrush paper(Gdiplus::Color(255, GetRValue(background), GetGValue(background), GetBValue(background)));
  graphics.FillRectangle(&paper, whole);
  if (base_.empty()) return;
  // Layer pixels to device pixels: exactly 1 at 96 and 192 DPI.
  const Gdiplus::REAL k = whole.Width / static_cast<Gdiplus::REAL>(base_.front()->GetWidth());
  for (std::size_t i = 0; i < base_.size(); ++i) {
    if (system_colours && base_ink_[i]) DrawWith(graphics, *base_ink_[i], whole, Tint(text));
    else graphics.DrawImage(base_[i].get(), whole);
  }

  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  for (int group = 0; group < static_cast<int>(layers_.size()); ++group) {
    const Layer& layer = layers_[static_cast<std::size_t>(group)];
    if (!layer.image) continue;
    Gdiplus::Bitmap& art = system_colours && layer.ink ? *layer.ink : *layer.image;
    const Gdiplus::RectF dest(whole.X + layer.place.left * k, whole.Y + layer.place.top * k,
                              (layer.place.right - layer.place.left) * k, (layer.place.bottom - layer.place.top) * k);
    switch (map_.LookOf(group)) {
      case picture::Look::Plain:
        if (system_colours) DrawWith(graphics, art, dest, Tint(text));
        else graphics.DrawImage(&art, dest);
        break;
      case picture::Look::Faded:
        if (system_colours && off_has_colour) DrawWith(graphics, art, dest, Tint(off));
        else DrawWith(graphics, art, dest, system_colours ? Tint(text, picture::kFadedOpacity) : Opacity(picture::kFadedOpacity));
        break;
      case picture::Look::Current:
      case picture::Look::CurrentFaded: {
        // A field switched off stays faded while current, so that the switch shows at once.
        const float opacity = map_.LookOf(group) == picture::Look::CurrentFaded ? picture::kFadedOpacity : 1.0f;
        // The halo: the tinted ink spread by kGlow pixels, laid under it at low opacity.
        Gdiplus::Bitmap glow(static_cast<INT>(art.GetWidth()), static_cast<INT>(art.GetHeight()),
                             PixelFormat32bppPARGB);
        {
          Gdiplus::Graphics spread(&glow);
          const int reach = picture::kGlow * scale_;
          for (int dx = -reach; dx <= reach; ++dx) {
            for (int dy = -reach; dy <= reach; ++dy) {
              if (dx * dx + dy * dy > reach * reach) continue;
              const Gdiplus::RectF at(static_cast<Gdiplus::REAL>(dx), static_cast<Gdiplus::REAL>(dy),
                                      static_cast<Gdiplus::REAL>(glow.GetWidth()),
                                      static_cast<Gdiplus::REAL>(glow.GetHeight()));
              DrawWith(spread, art, at, Tint(highlight));
            }
          }
        }
        DrawWith(graphics, glow, dest, Opacity(picture::kGlowOpacity * opacity));
        DrawWith(graphics, art, dest, Tint(highlight, opacity));
        break;
      }
    }
  }
}

int CurvePicture::GroupAt(POINT point) const {
  int best = -1;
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
