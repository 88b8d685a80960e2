#pragma once
// Spline lines: a smooth curve through control points drawn as a round-capped stroke of a
// width and colour, from its start up to an end fraction of its length.
//
// The stroke is sampled into a polyline in screen pixels on every draw (cheap: a few hundred
// points) and drawn straight into the target's pixels with anti-aliased edges, where the
// target is a software surface; elsewhere as triangles with a one-pixel feathered rim. No
// raster is made or cached, so a line costs the same whether the camera keeps still or zooms.
//
// LineRenderer draws in the world (points in its object's local units); UiLine
// (platform/render/line_graphic.h) is the same stroke on an interface canvas.
#include <span>
#include <vector>

#include "platform/base/math.h"
#include "platform/base/spline.h"
#include "platform/render/render.h"

namespace pr {

struct LineStroke {
  float widthPixels = 4;
  Color color = Color::Black();
};

namespace line_detail {
// The curve from fraction 0 to `endFraction` (clamped to 0..1) as a polyline through
// `toScreen` (curve units -> screen pixels, y up), with steps of at most `stepPixels` on
// screen. Empty for an empty spline or a fraction of 0; a single point for a zero-length one.
void Sample(const Spline& spline, float endFraction, const Affine2& toScreen, float stepPixels,
            std::vector<Vec2>& out);
// The pixels a stroke of `polyline` (SDL pixels, y down) covers, blended into the target.
void RasterStroke(std::span<const Vec2> polyline, const LineStroke& stroke,
                  const RenderContext::CpuTarget& target);
// The same stroke as triangles (screen pixels, y up), for targets without CPU pixels.
void StrokeTriangles(RenderContext& ctx, std::span<const Vec2> screenPolyline,
                     const LineStroke& stroke);
}  // namespace line_detail

// Draws the curve of `spline` up to `endFraction`, its units mapped by `transform` into
// `space`. The width is in screen pixels.
void DrawSplineStroke(RenderContext& ctx, const Spline& spline, float endFraction,
                      const Affine2& transform, Space space, const LineStroke& stroke);

// A spline line in the world. The spline is rebuilt when the points change (or when
// geometryChanged is set); endFraction may change every frame at no cost.
class LineRenderer : public Renderer {
 public:
  std::vector<Vec2> points;  // control points, local units of the object
  bool closed = false;
  float width = 0.1f;  // local units
  Color color = Color::Black();
  float endFraction = 1;
  // Set after editing `points` in place: the curve is remade on the next use.
  bool geometryChanged = false;

  const Spline& spline();
  void Draw(RenderContext& ctx) override;

 private:
  Spline spline_;
  std::vector<Vec2> built_;
  bool builtClosed_ = false;
  bool built_once_ = false;
};

}  // namespace pr
