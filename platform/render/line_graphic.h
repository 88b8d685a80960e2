#pragma once
// UiLine: the spline line of platform/render/line.h on an interface canvas. Its control
// points are canvas units relative to its rectangle's pivot; the width is in canvas units too,
// so the line scales with the canvas (and, on a world-space canvas, with the camera's zoom).
#include <vector>

#include "platform/base/spline.h"
#include "platform/ui/canvas.h"

namespace pr {

class UiLine : public Graphic {
 public:
  std::vector<Vec2> points;
  bool closed = false;
  float width = 10;
  float endFraction = 1;
  // Set after editing `points` in place: the curve is remade on the next use.
  bool geometryChanged = false;

  UiLine();
  const Spline& spline();
  void DrawGraphic(UiDrawContext& draw) override;
  // Lines take no pointer events of their own.
  bool HitTest(Vec2) override { return false; }

 private:
  Spline spline_;
  std::vector<Vec2> built_;
  bool builtClosed_ = false;
  bool builtOnce_ = false;
};

}  // namespace pr
