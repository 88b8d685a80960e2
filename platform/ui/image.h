#pragma once
// Image: a piece of art (SVG or PNG, through the texture cache) or a plain colour filling its
// RectTransform's rectangle on a canvas. SVG art is rasterised at the pixel size it is drawn
// at, so it stays crisp at any window size and scale.
//
//  Simple  the art stretched over the rectangle (or fitted into it with preserveAspect)
//  Sliced  nine pieces: the corners keep their size (sliceBorder art units, divided by
//          pixelsPerUnitMultiplier), the edges and centre stretch; for rounded panels
//  Filled  a part of the art: from one side (Horizontal: origin 0 left, 1 right; Vertical:
//          0 bottom, 1 top) or a sweep about the centre (Radial360: origin 0 bottom, 1 right,
//          2 top, 3 left), `fillAmount` of it; radial edges are anti-aliased
#include <cstdint>
#include <string>

#include "platform/ui/canvas.h"
#include "platform/render/texture.h"

namespace pr {

class Image : public Graphic {
 public:
  enum class Type { Simple, Sliced, Filled };
  enum class FillMethod { Horizontal, Vertical, Radial360 };

  // Art path (relative to the art root, or absolute); empty draws the plain colour.
  std::string sprite;
  Type type = Type::Simple;
  bool preserveAspect = false;
  FillMethod fillMethod = FillMethod::Horizontal;
  int fillOrigin = 0;
  float fillAmount = 1;
  bool fillClockwise = true;
  float sliceBorder = 0;
  float pixelsPerUnitMultiplier = 1;

  // The art's natural size (SVG user units); false without art or a render system.
  bool GetArtSize(Vec2& out) const;
  // Sets sizeDelta to the art's natural size.
  void SetNativeSize();

  void DrawGraphic(UiDrawContext& draw) override;
  Vec2 PreferredSize(float width) override;

 private:
  // The raster for the size drawn this frame: within a quarter while the size keeps changing,
  // exact once it has held for a few frames.
  struct Pick {
    int height = 0;
    int stableFrames = 0;
    uint64_t frame = ~uint64_t{0};
  };
  const Texture* Raster(RenderContext& ctx, Vec2 natural, Vec2 pixelSize);
  void DrawSolid(UiDrawContext& draw, const Rect& r);
  void DrawSliced(UiDrawContext& draw, const Texture& t, Vec2 natural, const Rect& r);
  void DrawRadial(UiDrawContext& draw, const Texture* t, const Rect& r);

  Pick pick_;
  // The last image made on the CPU (sliced or radial), remade when its inputs change.
  struct Made {
    uint64_t cache = 0;
    TextureId id;
    uint64_t key = 0;
  } made_;
};

}  // namespace pr
