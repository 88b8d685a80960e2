/*
 * Keeps a spline in step with an editable list of control points and hands it to DrawSplineStroke
 * whenever the canvas draws.
 */
#include "platform/render/line_graphic.h"

#include <algorithm>

#include "platform/data/register.h"
#include "platform/render/line.h"

namespace pr {

UiLine::UiLine() { raycastTarget = false; }

const Spline& UiLine::spline() {
  if (!builtOnce_ || geometryChanged || builtClosed_ != closed || built_ != points) {
    spline_ = Spline(points, closed);
    built_ = points;
    builtClosed_ = closed;
    builtOnce_ = true;
    geometryChanged = false;
  }
  return spline_;
}

void UiLine::DrawGraphic(UiDrawContext& d) {
  const Vec2 ps = d.PixelScale();
  LineStroke s;
  // A stroke has one width, so the larger axis scale wins: width 10 at pixel scale (2, 1.5) gives
  // 20 pixels.
  s.widthPixels = width * std::max(ps.x, ps.y);
  s.color = DrawColor(d.alpha);
  DrawSplineStroke(d.ctx, spline(), endFraction, d.matrix, d.space, s);
}

PR_REGISTER_COMPONENT(UiLine) {
  t.Base<Graphic>();
  t.Field("points", &UiLine::points);
  t.Field("closed", &UiLine::closed);
  t.Field("width", &UiLine::width);
  t.Field("endFraction", &UiLine::endFraction);
}

}  // namespace pr
