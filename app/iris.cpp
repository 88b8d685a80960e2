#include "app/iris.h"

#include <algorithm>
#include <cmath>

#include "platform/render/camera.h"
#include "platform/data/register.h"
#include "platform/render/render.h"
#include "platform/render/texture.h"

namespace pr {

namespace {

constexpr int kSegments = 96;
constexpr float kPi = 3.14159265f;

// Distance from `c` (inside the box) along unit `dir` to the box's edge.
float ToEdge(Vec2 lo, Vec2 hi, Vec2 c, Vec2 dir) {
  float t = 1e30f;
  if (dir.x > 1e-7f) t = std::min(t, (hi.x - c.x) / dir.x);
  if (dir.x < -1e-7f) t = std::min(t, (lo.x - c.x) / dir.x);
  if (dir.y > 1e-7f) t = std::min(t, (hi.y - c.y) / dir.y);
  if (dir.y < -1e-7f) t = std::min(t, (lo.y - c.y) / dir.y);
  return std::max(0.0f, t);
}

// The circle a shape fills in world units (its centre, half its smaller side); false when
// the object has no iris look.
bool ShapeCircle(const SceneObject& o, Vec2& centre, float& radius) {
  const IrisShape* look = o.GetComponent<IrisShape>();
  if (!look) return false;
  const Vec3 p = o.position();
  const Vec3 sc = o.lossyScale();
  centre = {p.x, p.y};
  radius = 0.5f * std::min(look->size.x * std::abs(sc.x), look->size.y * std::abs(sc.y));
  return true;
}

}  // namespace

void HoledQuad(Vec2 size, Vec2 lo, Vec2 hi, Vec2 c, float r, std::vector<Vec2>& positions,
               std::vector<Vec2>& uvs, std::vector<int>& indices) {
  positions.clear();
  uvs.clear();
  indices.clear();
  const Vec2 half{size.x / 2, size.y / 2};
  lo = {std::max(lo.x, -half.x), std::max(lo.y, -half.y)};
  hi = {std::min(hi.x, half.x), std::min(hi.y, half.y)};
  if (half.x <= 0 || half.y <= 0 || hi.x <= lo.x || hi.y <= lo.y) return;
  const auto uv = [&](Vec2 p) { return Vec2{(p.x + half.x) / size.x, (half.y - p.y) / size.y}; };
  const Vec2 corners[4] = {{lo.x, lo.y}, {hi.x, lo.y}, {hi.x, hi.y}, {lo.x, hi.y}};
  const bool inside = c.x > lo.x && c.x < hi.x && c.y > lo.y && c.y < hi.y;
  if (!inside) {
    for (Vec2 p : corners) {
      positions.push_back(p);
      uvs.push_back(uv(p));
    }
    indices = {0, 1, 2, 0, 2, 3};
    return;
  }
  r = std::max(0.0f, r);
  // The circle covers the part when every corner is inside it.
  bool covered = true;
  for (Vec2 p : corners) {
    const float dx = p.x - c.x, dy = p.y - c.y;
    covered = covered && dx * dx + dy * dy <= r * r;
  }
  if (covered) return;

  // Rays from the centre at even angles plus the four corner directions, so that every
  // stretch of the outline between two rays lies on one side of the box.
  std::vector<float> angles;
  angles.reserve(kSegments + 4);
  for (int k = 0; k < kSegments; ++k) angles.push_back(2 * kPi * static_cast<float>(k) / kSegments);
  for (Vec2 p : corners) {
    float a = std::atan2(p.y - c.y, p.x - c.x);
    if (a < 0) a += 2 * kPi;
    angles.push_back(a);
  }
  std::sort(angles.begin(), angles.end());
  const int n = static_cast<int>(angles.size());
  for (float a : angles) {
    const Vec2 dir{std::cos(a), std::sin(a)};
    const float edge = ToEdge(lo, hi, c, dir);
    const Vec2 outer{c.x + dir.x * edge, c.y + dir.y * edge};
    const float in = std::min(r, edge);
    const Vec2 inner{c.x + dir.x * in, c.y + dir.y * in};
    positions.push_back(inner);
    uvs.push_back(uv(inner));
    positions.push_back(outer);
    uvs.push_back(uv(outer));
  }
  // With no hole the inner points meet at the centre: one triangle per wedge. (A degenerate
  // second triangle would make the software renderer take the pair for a rectangle.)
  for (int k = 0; k < n; ++k) {
    const int i0 = 2 * k, o0 = 2 * k + 1;
    const int i1 = 2 * ((k + 1) % n), o1 = i1 + 1;
    indices.insert(indices.end(), {i0, o0, o1});
    if (r > 1e-5f) indices.insert(indices.end(), {i0, o1, i1});
  }
}

void DrawIris(RenderContext& ctx, const std::vector<ObjectRef>& shapes) {
  if (shapes.empty()) return;
  // The hole: its centre and radius in world units.
  Vec2 holeCentre;
  float holeRadius = 0;
  if (SceneObject* hole = shapes[0].get()) {
    const Vec3 p = hole->position();
    holeCentre = {p.x, p.y};
    ShapeCircle(*hole, holeCentre, holeRadius);
  }
  // Each shape is drawn behind the next smaller one, so it only needs to be drawn outside
  // a circle well inside that one: this keeps the overdraw near one screen.
  constexpr float kInscribed = 0.66f;  // inner radius of the wavy shapes, as a share of half their size
  std::vector<Vec2> positions, uvs;
  std::vector<int> indices;
  std::vector<Vertex> vertices;
  for (size_t i = shapes.size(); i-- > 1;) {
    SceneObject* o = shapes[i].get();
    if (!o || !o->activeInHierarchy()) continue;
    const IrisShape* look = o->GetComponent<IrisShape>();
    if (!look || !look->enabled() || look->sprite.empty()) continue;
    const Affine2 xf = o->LocalToWorld();
    const Vec3 scale = o->lossyScale();
    const float uniform = std::max(1e-6f, std::abs(scale.x));
    // Rasters at powers of two up to 1024 px: the shapes are flat colour and take scaling well,
    // and the sizes change every frame of a transition.
    const float wantPx = look->size.y * std::abs(scale.y) * ctx.pixelsPerUnit();
    int px = 64;
    while (px < 1024 && px < wantPx) px *= 2;
    const Texture* t = ctx.textures().Art(look->sprite, px, 0.01f);
    if (!t) continue;
    const Affine2 toLocal = xf.Inverse();
    Vec2 cutCentre = holeCentre;
    float cutRadius = holeRadius;
    Vec2 front;
    float frontRadius = 0;
    SceneObject* next = i >= 2 ? shapes[i - 1].get() : nullptr;
    if (next && next->activeInHierarchy() && ShapeCircle(*next, front, frontRadius)) {
      frontRadius *= kInscribed;
      const float dx = front.x - holeCentre.x, dy = front.y - holeCentre.y;
      // Only when the smaller shape's inner circle holds the hole (so the hole stays cut).
      if (frontRadius > holeRadius && std::sqrt(dx * dx + dy * dy) + holeRadius <= frontRadius) {
        cutCentre = front;
        cutRadius = frontRadius;
      }
    }
    const Vec2 c = toLocal.Apply(cutCentre);
    // The visible part: the view (a little larger) in the shape's own units.
    Vec2 lo{-1e30f, -1e30f}, hi{1e30f, 1e30f};
    if (const Camera* cam = ctx.camera()) {
      const WorldRect view = cam->visibleRect();
      const Vec2 margin{view.width() * 0.02f, view.height() * 0.02f};
      lo = {1e30f, 1e30f};
      hi = {-1e30f, -1e30f};
      for (Vec2 p : {view.min - margin, Vec2{view.max.x + margin.x, view.min.y - margin.y},
                     view.max + margin, Vec2{view.min.x - margin.x, view.max.y + margin.y}}) {
        const Vec2 q = toLocal.Apply(p);
        lo = {std::min(lo.x, q.x), std::min(lo.y, q.y)};
        hi = {std::max(hi.x, q.x), std::max(hi.y, q.y)};
      }
    }
    HoledQuad(look->size, lo, hi, c, cutRadius / uniform, positions, uvs, indices);
    if (indices.empty()) continue;
    vertices.resize(positions.size());
    for (size_t k = 0; k < positions.size(); ++k)
      vertices[k] = Vertex{xf.Apply(positions[k]), look->color, uvs[k]};
    ctx.DrawTriangles(t, vertices, indices, Space::World);
  }
}

PR_REGISTER_COMPONENT(IrisShape) {
  t.Field("sprite", &IrisShape::sprite);
  t.Field("size", &IrisShape::size);
  t.Field("color", &IrisShape::color);
}

}  // namespace pr
