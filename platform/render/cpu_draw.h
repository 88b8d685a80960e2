#pragma once
// Drawing images straight into a software target's pixels. The software renderer's own
// scaler makes a surface of the destination's size for every stretched draw (twice for one
// that reaches off the target) and blends slowly, and a picture resampled for one frame only
// would otherwise need a texture of its own: draws that change every frame (a zoom, a turn)
// are drawn here instead.
//
// Blending is "over" with straight-alpha sources, as SDL's blend mode does; the arithmetic is
// the same with and without SIMD, so every build draws the same pixels.
#include <cstdint>
#include <vector>

#include "platform/render/raster.h"

namespace pr::raster {

// ARGB pixels, rows from the top; the target's alpha is blended like its colour.
struct PixelTarget {
  uint32_t* pixels = nullptr;
  int pitch = 0;  // in pixels
  int width = 0;
  int height = 0;
};

// Sampling is bilinear in premultiplied space with the source rectangle's edges held (texels
// beyond them read as the edge texel), as SDL's scaler does: tiles laid side by side meet
// without a seam, and the transparent texels around a picture do not darken its rim.
struct StretchBlit {
  IntRect source;   // texels of the image, stretched over `dest`
  IntRect visible;  // where the image has any alpha (zero size: nowhere)
  IntRect dest;     // target pixels; may reach beyond the target
  IntRect clip;     // target pixels that may change
  bool flipX = false;  // the source's left edge lands on the destination's right
  bool flipY = false;
  uint32_t tint = 0xffffffffu;  // ARGB multiplied into every sample
  bool blend = true;  // false: samples replace the target's pixels (for opaque images)
};

// Rows kept between calls, so that a draw takes no memory of its own.
struct CpuScratch {
  std::vector<int32_t> columns;  // per destination column: its two texels and their weights
  std::vector<uint16_t> texels;  // a source row, premultiplied, four channels per texel
  std::vector<uint16_t> rows;    // two source rows stretched to the destination's columns
};

void DrawStretched(const ImageView& image, const StretchBlit& blit, const PixelTarget& target,
                   CpuScratch& scratch);

// Blends `image` texel for texel onto the target with its top-left texel at (x, y), only
// within `clip`, with `tint` multiplied in.
void DrawImage(const ImageView& image, int x, int y, const IntRect& clip, uint32_t tint,
               const PixelTarget& target, CpuScratch& scratch);

}  // namespace pr::raster
