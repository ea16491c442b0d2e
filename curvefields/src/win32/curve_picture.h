#pragma once
// The curve picture on Win32: the layers that the build renders from curve.svg (the road,
// then one per field group, at 1x and 2x), drawn as the PictureMap says: the current row's
// field in the selection colour, switched-off fields faded. A press or a tip finds its field
// by the ink of the layers; no coordinates are kept anywhere else.

#include <windows.h>

#include <memory>
#include <thread>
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

  // Draws the picture filling rect, its own size at dpi or smaller where the dialog shrank:
  // one copy of a rendering kept for the size, the looks and the colours, rendered anew
  // only when one of them changed. Under high contrast (HighContrastOn) in the system's
  // colours: the window background, window-text lines and symbols, the highlight for the
  // current field, the disabled-text colour for fields switched off.
  void Draw(HDC dc, const RECT& rect, UINT dpi);

  // Renders the picture for a place of this size now, so that the first paint only copies it.
  void Prepare(SIZE size);

  // Starts decoding the layers for a monitor of this DPI on a thread of their own, while the
  // dialog is built; the first rendering waits for them.
  void StartLoading(UINT dpi);

  // The field group whose ink lies at point or within a few pixels of it (the nearest; the
  // one drawn last on a tie), point given in the picture's 96-DPI pixels; -1 when none.
  int GroupAt(POINT point) const;

 private:
  struct Layer {
    std::unique_ptr<Gdiplus::Bitmap> image;  // cut to its ink, fields with a margin for the glow
    std::unique_ptr<Gdiplus::Bitmap> ink;    // the same, its ink alone in black (InkOf)
    RECT place{};                            // in the whole drawing's pixels at its scale
  };

  // What a rendering depends on besides the looks: its size and the colours it used.
  struct Key {
    SIZE size{};
    bool system_colours = false;
    COLORREF highlight = 0, text = 0, off = 0, background = 0;
    friend bool operator==(const Key& a, const Key& b) {
      return a.size.cx == b.size.cx && a.size.cy == b.size.cy && a.system_colours == b.system_colours &&
             a.highlight == b.highlight && a.text == b.text && a.off == b.off && a.background == b.background;
    }
  };

  void Load(int scale);
  void FinishLoading();
  // The layers' ink alone, made when the system's colours first ask for it.
  void MakeInk();
  Key KeyFor(SIZE size) const;
  void Render(const Key& key);
  void RenderInto(HDC dc, const Key& key);

  HINSTANCE instance_;
  int scale_ = 0;  // 1 or 2: the layers' pixels per 96-DPI pixel
  std::vector<Layer> base_;  // the groups that are no field: the road
  std::vector<Layer> layers_;  // one per PictureMap group, same order
  picture::PictureMap map_;
  std::vector<picture::Look> looks_;
  bool has_ink_ = false;
  std::thread loading_;
  HBITMAP rendering_ = nullptr;  // the picture as last rendered, for rendered_
  Key rendered_;
  bool rendering_stale_ = true;  // the looks changed since
};
