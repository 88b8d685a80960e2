#include "app/iris.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "platform/base/hash.h"
#include "platform/render/camera.h"
#include "platform/data/register.h"
#include "platform/render/render.h"
#include "platform/render/texture.h"

namespace pr {

namespace {

constexpr int kSegments = 96;
constexpr float kPi = 3.14159265f;

bool irisOnCpu = true;  // see SetIrisOnCpu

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

// One shape as drawn this frame, in SDL pixels (y down).
struct ShapeDraw {
  const Texture* texture = nullptr;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the quad
  float cx = 0, cy = 0, r = 0;           // the circle cut out of it
  uint32_t tint = 0xffffffffu;            // ARGB
};

uint64_t Mix(uint64_t h, uint64_t v) { return HashMix(h, v); }

uint64_t Bits(float v) {
  uint32_t u;
  std::memcpy(&u, &v, sizeof u);
  return u;
}

uint32_t Blend(uint32_t dst, uint32_t src, uint32_t a) {
  const uint32_t na = 255 - a;
  const uint32_t rb = ((src & 0xff00ffu) * a + (dst & 0xff00ffu) * na + 0x800080u) >> 8;
  const uint32_t g = ((src & 0x00ff00u) * a + (dst & 0x00ff00u) * na + 0x008000u) >> 8;
  return 0xff000000u | (rb & 0xff00ffu) | (g & 0x00ff00u);
}

uint32_t Modulate(uint32_t p, uint32_t tint) {
  if (tint == 0xffffffffu) return p;
  auto mul = [](uint32_t a, uint32_t b) { return (a * b + 127) / 255; };
  return (mul(p >> 24, tint >> 24) << 24) | (mul((p >> 16) & 255, (tint >> 16) & 255) << 16) |
         (mul((p >> 8) & 255, (tint >> 8) & 255) << 8) | mul(p & 255, tint & 255);
}

// For each content row of a raster, in image columns: the first and last texel with any alpha
// (first > last: none), and the longest run of opaque texels [opaque0, opaque1). Made once
// per raster and kept with the iris's rasters.
struct RowExtent {
  int first = 1, last = 0;
  int opaque0 = 0, opaque1 = 0;
};
using RowExtents = std::vector<RowExtent>;

// Row extents by raster serial; rasters come and go only with the art files.
std::unordered_map<uint64_t, RowExtents>& KeptExtents() {
  static std::unordered_map<uint64_t, RowExtents> kept;
  return kept;
}

// Forgets the kept extents when there are many. Only between draws: a draw holds references
// into the table while it takes the extents of its further shapes.
void TrimKeptExtents() {
  if (KeptExtents().size() > 256) KeptExtents().clear();
}

const RowExtents& ExtentsOf(const Texture& texture) {
  auto& kept = KeptExtents();
  if (auto it = kept.find(texture.serial()); it != kept.end()) return it->second;
  const raster::ImageView img = texture.image();
  RowExtents rows(static_cast<size_t>(texture.height()));
  for (int v = 0; v < texture.height(); ++v) {
    const uint32_t* row = img.pixels + static_cast<size_t>(v + Texture::kBorder) * img.pitch;
    RowExtent& e = rows[static_cast<size_t>(v)];
    e.first = Texture::kBorder;
    e.last = Texture::kBorder + texture.width() - 1;
    while (e.first <= e.last && !(row[e.first] >> 24)) ++e.first;
    while (e.last >= e.first && !(row[e.last] >> 24)) --e.last;
    for (int x = e.first; x <= e.last;) {
      if ((row[x] >> 24) != 255) {
        ++x;
        continue;
      }
      const int start = x;
      while (x <= e.last && (row[x] >> 24) == 255) ++x;
      if (x - start > e.opaque1 - e.opaque0) {
        e.opaque0 = start;
        e.opaque1 = x;
      }
    }
  }
  return kept.emplace(texture.serial(), std::move(rows)).first->second;
}

// Up to two stretches of a screen row that shapes in front cover with opaque texels.
struct Covered {
  int a0 = 0, a1 = 0, b0 = 0, b1 = 0;
  void Add(int from, int to) {
    if (to <= from) return;
    if (from <= a1 && to >= a0 && a1 > a0) {
      a0 = std::min(a0, from);
      a1 = std::max(a1, to);
    } else if (from <= b1 && to >= b0 && b1 > b0) {
      b0 = std::min(b0, from);
      b1 = std::max(b1, to);
    } else if (a1 <= a0) {
      a0 = from, a1 = to;
    } else if (b1 <= b0) {
      b0 = from, b1 = to;
    } else {  // keep the two longest
      const bool shorterA = a1 - a0 < b1 - b0;
      int& lo = shorterA ? a0 : b0;
      int& hi = shorterA ? a1 : b1;
      if (to - from > hi - lo) lo = from, hi = to;
    }
    // The two may have come to touch.
    if (a1 > a0 && b1 > b0 && a0 <= b1 && b0 <= a1) {
      a0 = std::min(a0, b0);
      a1 = std::max(a1, b1);
      b0 = b1 = 0;
    }
  }
  // Calls `f(from, to)` for the parts of [from, to) not covered.
  template <class F>
  void Uncovered(int from, int to, F&& f) const {
    int cuts[4][2];
    int n = 0;
    if (a1 > a0) cuts[n][0] = a0, cuts[n++][1] = a1;
    if (b1 > b0) cuts[n][0] = b0, cuts[n++][1] = b1;
    if (n == 2 && cuts[1][0] < cuts[0][0]) {
      std::swap(cuts[0][0], cuts[1][0]);
      std::swap(cuts[0][1], cuts[1][1]);
    }
    for (int k = 0; k < n && from < to; ++k) {
      if (cuts[k][1] <= from || cuts[k][0] >= to) continue;
      if (cuts[k][0] > from) f(from, cuts[k][0]);
      from = std::max(from, cuts[k][1]);
    }
    if (from < to) f(from, to);
  }
};

// One shape set up for drawing: the texel column of each screen column it spans.
struct ShapeRows {
  const ShapeDraw* s = nullptr;
  raster::ImageView img;
  const RowExtents* extents = nullptr;
  std::vector<int> columns;
  int px0 = 0, px1 = 0, py0 = 0, py1 = 0;
  bool opaqueTint = false;
  // This row: the texel row, the columns with texels that can show, the cut, what it covers.
  const uint32_t* src = nullptr;
  int seen0 = 0, seen1 = 0, cutBegin = 0, cutEnd = 0;
  Covered front;  // what shapes in front cover
};

// Draws the shapes back to front straight into the target's pixels, each sampled nearest
// texel from its raster, outside its cut circle only, within each row's texels that have any
// alpha, and not where a shape in front has an opaque texel (it overwrites the pixel anyway):
// a few milliseconds a frame where the software renderer would blend large triangles through
// scratch surfaces.
void DrawShapesOnCpu(const std::vector<ShapeDraw>& shapes, const RenderContext::CpuTarget& t) {
  // Drawn as the triangle iris is on a software target (SDL's triangles, see DrawIris): each
  // pixel takes the texel under its centre, from texture coordinates that SDL truncates to
  // whole texels at the corners of every triangle, which comes to half a texel less on the
  // whole; and the hole is a polygon whose corners SDL truncates to whole pixels, half a pixel
  // up and to the left on the whole. (Each triangle truncates by its own amount, so the two
  // still differ along the edges by up to a texel of the raster.)
  constexpr float kSampleAt = 0.5f;  // in the pixel
  constexpr float kTexelAt = -0.5f;  // in texels
  constexpr float kCutAt = -0.5f;    // the cut circle's centre, in pixels
  TrimKeptExtents();
  std::vector<ShapeRows> rows;
  rows.reserve(shapes.size());
  int top = t.height, bottom = 0;
  for (const ShapeDraw& s : shapes) {
    const int tw = s.texture->width();
    const float qw = s.x1 - s.x0, qh = s.y1 - s.y0;
    if (!(qw > 0) || !(qh > 0)) continue;
    ShapeRows r;
    // Pixels whose centre lies in the quad.
    r.px0 = std::max(0, static_cast<int>(std::ceil(s.x0 - 0.5f)));
    r.px1 = std::min(t.width, static_cast<int>(std::ceil(s.x1 - 0.5f)));
    r.py0 = std::max(0, static_cast<int>(std::ceil(s.y0 - 0.5f)));
    r.py1 = std::min(t.height, static_cast<int>(std::ceil(s.y1 - 0.5f)));
    if (r.px1 <= r.px0 || r.py1 <= r.py0) continue;
    r.s = &s;
    r.img = s.texture->image();
    r.extents = &ExtentsOf(*s.texture);
    r.opaqueTint = (s.tint >> 24) == 255;
    r.columns.resize(static_cast<size_t>(r.px1 - r.px0));
    for (int x = r.px0; x < r.px1; ++x) {
      const int u = static_cast<int>(
          std::floor((static_cast<float>(x) + kSampleAt - s.x0) / qw * tw + kTexelAt));
      r.columns[static_cast<size_t>(x - r.px0)] = Texture::kBorder + std::clamp(u, 0, tw - 1);
    }
    top = std::min(top, r.py0);
    bottom = std::max(bottom, r.py1);
    rows.push_back(std::move(r));
  }
  // Screen columns [from, to) whose texels lie in [c0, c1] (the columns map in order).
  auto within = [](const ShapeRows& r, int c0, int c1, int& from, int& to) {
    from = r.px0 + static_cast<int>(std::lower_bound(r.columns.begin(), r.columns.end(), c0) -
                                    r.columns.begin());
    to = r.px0 + static_cast<int>(std::upper_bound(r.columns.begin(), r.columns.end(), c1) -
                                  r.columns.begin());
  };
  for (int y = top; y < bottom; ++y) {
    // Front to back: where each row lies, and what the shapes in front of it cover.
    Covered covered;
    for (size_t k = rows.size(); k-- > 0;) {
      ShapeRows& r = rows[k];
      r.src = nullptr;
      r.front = covered;
      if (y < r.py0 || y >= r.py1) continue;
      const ShapeDraw& s = *r.s;
      const int th = s.texture->height();
      const int v = std::clamp(static_cast<int>(std::floor(
                                   (static_cast<float>(y) + kSampleAt - s.y0) / (s.y1 - s.y0) * th +
                                   kTexelAt)),
                               0, th - 1);
      const RowExtent& e = (*r.extents)[static_cast<size_t>(v)];
      if (e.first > e.last) continue;
      within(r, e.first, e.last, r.seen0, r.seen1);
      if (r.seen1 <= r.seen0) continue;
      r.src = r.img.pixels + static_cast<size_t>(v + Texture::kBorder) * r.img.pitch;
      // The cut: pixels whose centre is inside the circle stay as they are.
      r.cutBegin = r.px1;
      r.cutEnd = r.px1;
      const float cx = s.cx + kCutAt, cy = s.cy + kCutAt;
      const float dy = static_cast<float>(y) + 0.5f - cy;
      if (dy * dy < s.r * s.r) {
        const float half = std::sqrt(s.r * s.r - dy * dy);
        r.cutBegin = std::clamp(static_cast<int>(std::ceil(cx - half - 0.5f)), r.px0, r.px1);
        r.cutEnd =
            std::clamp(static_cast<int>(std::floor(cx + half - 0.5f)) + 1, r.cutBegin, r.px1);
      }
      if (r.opaqueTint && e.opaque1 > e.opaque0) {
        int o0 = 0, o1 = 0;
        within(r, e.opaque0, e.opaque1 - 1, o0, o1);
        covered.Add(o0, std::min(o1, r.cutBegin));
        covered.Add(std::max(o0, r.cutEnd), o1);
      }
    }
    // Back to front: the pixels each shape shows.
    uint32_t* dst = t.pixels + static_cast<size_t>(y) * t.pitch;
    for (const ShapeRows& r : rows) {
      if (!r.src) continue;
      const uint32_t tint = r.s->tint;
      const uint32_t* src = r.src;
      const int* columns = r.columns.data();
      const int px0 = r.px0;
      auto span = [&](int from, int to) {
        for (int x = from; x < to; ++x) {
          const uint32_t p = Modulate(src[columns[x - px0]], tint);
          const uint32_t a = p >> 24;
          if (a == 255)
            dst[x] = p;
          else if (a)
            dst[x] = Blend(dst[x], p, a);
        }
      };
      r.front.Uncovered(r.seen0, std::min(r.cutBegin, r.seen1), span);
      r.front.Uncovered(std::max(r.cutEnd, r.seen0), r.seen1, span);
    }
  }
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
  struct Triangles {
    const Texture* texture;
    std::vector<Vertex> vertices;
    std::vector<int> indices;
  };
  std::vector<Triangles> triangles;
  // On a software target the shapes are drawn on the CPU; elsewhere as triangles.
  std::vector<ShapeDraw> cpu;
  uint64_t identity = 0x1415;
  bool onCpu = irisOnCpu;
  const Affine2 toPixels = Affine2{1, 0, 0, -1, 0, static_cast<float>(ctx.height())} *
                           ctx.ToScreen(Space::World);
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
    // Rasterised once per size: the iris comes back with every change of scene.
    ctx.textures().KeepArt(look->sprite);
    // A size not made yet is made aside; until then the nearest one there is stands in (on
    // the first transition only, for a few frames), or a small one made now.
    const Texture* t = ctx.textures().ArtWhenReady(look->sprite, px);
    if (!t) t = ctx.textures().NearestArt(look->sprite, px);
    if (!t) t = ctx.textures().Art(look->sprite, 64);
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
    if (onCpu) {
      // Upright shapes only (the iris scales and moves them); anything else takes triangles.
      const Affine2 m = toPixels * xf;
      if (std::fabs(m.b) > 1e-4f * std::fabs(m.d) || std::fabs(m.c) > 1e-4f * std::fabs(m.a) ||
          !(m.a > 0) || !(m.d < 0)) {
        onCpu = false;
      } else {
        ShapeDraw d;
        d.texture = t;
        const Vec2 a = m.Apply({-look->size.x / 2, look->size.y / 2});
        const Vec2 b = m.Apply({look->size.x / 2, -look->size.y / 2});
        d.x0 = a.x;
        d.y0 = a.y;
        d.x1 = b.x;
        d.y1 = b.y;
        const Vec2 cc = toPixels.Apply(cutCentre);
        d.cx = cc.x;
        d.cy = cc.y;
        d.r = cutRadius * ctx.pixelsPerUnit();
        auto byte = [](float v) {
          return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
        };
        d.tint = (byte(look->color.a) << 24) | (byte(look->color.r) << 16) |
                 (byte(look->color.g) << 8) | byte(look->color.b);
        identity = Mix(identity, t->serial());
        for (float v : {d.x0, d.y0, d.x1, d.y1, d.cx, d.cy, d.r}) identity = Mix(identity, Bits(v));
        identity = Mix(identity, d.tint);
        cpu.push_back(d);
      }
    }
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
    Triangles& tri = triangles.emplace_back();
    tri.texture = t;
    tri.indices = indices;
    tri.vertices.resize(positions.size());
    for (size_t k = 0; k < positions.size(); ++k)
      tri.vertices[k] = Vertex{xf.Apply(positions[k]), look->color, uvs[k]};
  }
  if (onCpu && !cpu.empty() &&
      ctx.DrawOnCpu(identity, [cpu](const RenderContext::CpuTarget& t) { DrawShapesOnCpu(cpu, t); }))
    return;
  for (const Triangles& tri : triangles)
    ctx.DrawTriangles(tri.texture, tri.vertices, tri.indices, Space::World);
}

void SetIrisOnCpu(bool allowed) { irisOnCpu = allowed; }

PR_REGISTER_COMPONENT(IrisShape) {
  t.Field("sprite", &IrisShape::sprite);
  t.Field("size", &IrisShape::size);
  t.Field("color", &IrisShape::color);
}

}  // namespace pr
