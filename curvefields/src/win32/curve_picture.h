#pragma once
// The curve picture on Win32: the layers that the build renders from curve.svg (the road,
// then one per field group, at 1x and 2x), drawn as the PictureMap says: the current row's
// field in the selection colour, switched-off fields faded. A press or a tip finds its field
// by the ink of the layers; no coordinates are kept anywhere else.

#include <windows.h>

#include <memory>
#include <vector>

#include "picture_map.h"

namespace Gdiplus {
class Bitmap;
}

class CurvePicture {
 public:
  explicit CurvePicture(HINSTANCE instance);
  ~CurvePicture();
  CurvePicture(const CurvePicture&) = delete;
  CurvePicture& operator=(const CurvePicture&) = delete;

  const picture::PictureMap& Map() const { return map_; }

  // Takes the grid as it is now; true when a group's look changed and the picture needs
  // repainting.
  bool Show(picture::GridView grid);

  // Draws the picture filling rect, its own size at dpi or smaller where the dialog shrank.
  // Under high contrast (HighContrastOn) in the system's colours: the window background,
  // window-text lines and symbols, the highlight for the current field, the disabled-text
  // colour for fields switched off.
  void Draw(HDC dc, const RECT& rect, UINT dpi);

  // The field group whose ink lies at point or within a few pixels of it (the nearest; the
  // one drawn last on a tie), point given in the picture's 96-DPI pixels; -1 when none.
  int GroupAt(POINT point) const;

 private:
  struct Layer {
    std::unique_ptr<Gdiplus::Bitmap> image;  // cut to its ink and a margin for the glow
    std::unique_ptr<Gdiplus::Bitmap> ink;    // the same, its ink alone in black (InkOf)
    RECT place{};                            // in the layer's own pixels
  };

  void Load(int scale);

  HINSTANCE instance_;
  int scale_ = 0;  // 1 or 2: the layers' pixels per 96-DPI pixel
  std::vector<std::unique_ptr<Gdiplus::Bitmap>> base_;
  std::vector<std::unique_ptr<Gdiplus::Bitmap>> base_ink_;
  std::vector<Layer> layers_;  // one per PictureMap group, same order
  picture::PictureMap map_;
  std::vector<picture::Look> looks_;
};
