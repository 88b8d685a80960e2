#pragma once
// The look of one shape of the loader's iris, and how the iris is drawn: every shape but
// the innermost is drawn with a round hole where the innermost shape (the hole) is, so the
// iris closes in from the edges of the screen. The loader draws the iris above everything,
// interface included.
#include <string>
#include <vector>

#include "platform/base/math.h"
#include "platform/core/object.h"

namespace pr {

class RenderContext;

class IrisShape : public Component {
 public:
  std::string sprite;     // art path
  Vec2 size{1, 1};        // local units
  Color color = Color::White();
};

// Draws `shapes` back (last) to front (first); shapes[0] is the hole and is not drawn.
void DrawIris(RenderContext& ctx, const std::vector<ObjectRef>& shapes);

// Whether DrawIris draws straight into a software target's pixels where it can (the default),
// or always as triangles, the way every other target draws it (the tests compare the two).
void SetIrisOnCpu(bool allowed);

// The triangles of the part [lo, hi] of a quad [-w/2, w/2] x [-h/2, h/2] minus a circle
// (centre `c`, radius `r`, local units), as positions and uvs of the whole quad (from the
// top-left); empty when the circle covers the part, the whole part when the centre lies
// outside it. Drawing only the visible part keeps triangles small, which the software
// renderer needs (it mis-draws triangles thousands of pixels across).
void HoledQuad(Vec2 size, Vec2 lo, Vec2 hi, Vec2 c, float r, std::vector<Vec2>& positions,
               std::vector<Vec2>& uvs, std::vector<int>& indices);

}  // namespace pr
