#pragma once
// CPU pixel work for the renderer: an anti-aliased polygon rasteriser (vector shapes, strokes)
// and an affine image resampler (rotated sprites on the software renderer, masked drawing).
//
// Pixel coordinates here are y down with pixel (x, y) covering [x, x+1) x [y, y+1); images are
// 32-bit ARGB (0xAARRGGBB) with straight (not premultiplied) alpha, rows top to bottom.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/base/math.h"

namespace pr::raster {

using Contour = std::vector<Vec2>;

// Fraction of each pixel inside the union of closed contours under the non-zero winding rule:
// every pixel row is sampled by sub-scanlines, each span between crossings adds its exact
// horizontal coverage, so edges get partial values. `out` becomes width*height values 0..1.
void FillContours(std::span<const Contour> contours, int width, int height,
                  std::vector<float>& out);

// Closed contours whose union is the outline of the closed polygon `points` stroked with
// `width`, centred on its edges, with round joins. All contours wind the same way, so the
// non-zero fill of them is the stroke. `segmentLength` bounds the chord length of the joins.
void StrokeContours(std::span<const Vec2> points, float width, float segmentLength,
                    std::vector<Contour>& out);

// A read-only view of an ARGB image.
struct ImageView {
  const uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;  // in pixels
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * pitch + x]; }
};

struct IntRect {
  int x = 0, y = 0, w = 0, h = 0;
};

// An alpha mask placed on the destination: `toImage` maps destination points to image points.
// The mask's edge is where its alpha crosses `cutoff`; coverage ramps linearly across a band
// of alpha centred there (the whole 0..1 range for a cutoff of 0.5), so an anti-aliased mask
// edge stays anti-aliased.
struct MaskLayer {
  ImageView image;
  Affine2 toImage;
  float cutoff = 0.5f;
};

enum class MaskMode { None, Inside, Outside };

// Straight-alpha bilinear sample at continuous image point (x, y) (texel centres at +0.5);
// texels outside `rect` read as transparent, so the rect's border fades over one texel.
void SampleBilinear(const ImageView& image, const IntRect& rect, float x, float y, float out[4]);

// Fills the w*h ARGB destination: each destination pixel centre maps through `toSource` into
// `source` (only `sourceRect` of it is visible), sampled bilinearly in premultiplied space, and
// is then limited by the masks (union of their coverage) when `mode` is not None.
//
// A map that sends destination pixel centres to source texel centres one for one (an
// integer shift) copies texels. `coverage`, when given, holds the masks' coverage measured
// beforehand (MeasureCoverage) and is used in place of sampling them.
struct CoverageView {
  const float* values = nullptr;  // row after row, w per row
  int x0 = 0, y0 = 0;             // destination pixel of values[0]; none outside w x h
  int w = 0, h = 0;
};
void ResampleAffine(const ImageView& source, const IntRect& sourceRect, const Affine2& toSource,
                    uint32_t* dst, int w, int h, std::span<const MaskLayer> masks, MaskMode mode,
                    const CoverageView* coverage = nullptr);

// The masks' coverage (0..1, the union) at the centres of destination pixels x0..x0+w-1,
// y0..y0+h-1, into out (w * h values).
void MeasureCoverage(std::span<const MaskLayer> masks, int x0, int y0, int w, int h, float* out);

// Where an image's alpha is, so that a 1:1 draw can skip what is empty and copy what is solid
// instead of blending it: the bounding box of the visible pixels, and the largest rectangle
// inside it that is wholly opaque or wholly transparent (whichever is larger), when it is big
// enough to be worth a separate draw. All rectangles are in image coordinates.
struct AlphaLayout {
  IntRect visible;  // zero size: nothing visible
  IntRect core;     // zero size: no core
  bool coreOpaque = false;
};
AlphaLayout AnalyseAlpha(const ImageView& image, const IntRect& rect);

// Packs straight-alpha floats 0..1 into ARGB.
uint32_t PackArgb(float r, float g, float b, float a);

// The largest raster made: no side longer than kMaxEdge pixels and no more pixels than a 4K
// screen holds (a larger raster could show no more detail).
constexpr int kMaxEdge = 4096;
constexpr int64_t kMaxArea = int64_t{3840} * 2160;

struct RasterSize {
  int w = 0, h = 0;
  bool empty() const { return w <= 0 || h <= 0; }
};

// True when a w x h raster needs no cutting down (the quick check before FitRasterSize).
inline bool WithinLimits(double w, double h, int maxEdge = kMaxEdge, int64_t maxArea = kMaxArea) {
  return w >= 1 && h >= 1 && w <= maxEdge && h <= maxEdge &&
         w * h <= static_cast<double>(maxArea);
}

// The size a raster asked for at w x h pixels gets: the same, rounded, when it is within the
// limits; otherwise scaled down, keeping its aspect, until it fits (a side never below one
// pixel). A zero, negative or not finite size gets an empty size: nothing is drawn.
// Each request cut down or refused is logged once, named by `what` ("art 'menu/cat.svg'").
RasterSize FitRasterSize(double w, double h, std::string_view what, int maxEdge = kMaxEdge,
                         int64_t maxArea = kMaxArea);
// Logs once per `what` that a w x h raster was not made and nothing is drawn.
void LogRefused(std::string_view what, double w, double h);

}  // namespace pr::raster
