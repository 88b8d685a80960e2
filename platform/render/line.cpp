#include "platform/render/line.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/base/hash.h"
#include "platform/data/register.h"

namespace pr {
namespace line_detail {
namespace {

// Longest polyline step on screen: short enough that the chords of gentle curves stay
// within a fraction of a pixel of the curve.
constexpr float kDefaultStepPixels = 6;
constexpr int kMaxSteps = 4096;
// How far a chord may stray from the curve before its step is halved (at most kRefineDepth
// times).
constexpr float kMaxDeviationPixels = 0.6f;
constexpr int kRefineDepth = 4;

uint64_t Mix(uint64_t h, uint64_t v) { return HashMix(h, v); }
uint64_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

struct Segment {
  float ax, ay, dx, dy, inv;  // start, direction, 1 / squared length (0 for a dot)
  int y0, y1;                 // rows it may touch, inclusive
};

// Where the row at height py crosses the capsule of radius rho around segment s: false when
// it does not. The capsule is convex, so the union of the crossings of its two end discs and
// of its band is one interval.
bool CapsuleRow(const Segment& s, float py, float rho, float& lo, float& hi) {
  lo = 1e30f;
  hi = -1e30f;
  auto disc = [&](float cx, float cy) {
    const float dy = py - cy;
    const float h2 = rho * rho - dy * dy;
    if (h2 < 0) return;
    const float h = std::sqrt(h2);
    lo = std::min(lo, cx - h);
    hi = std::max(hi, cx + h);
  };
  disc(s.ax, s.ay);
  disc(s.ax + s.dx, s.ay + s.dy);
  if (s.inv > 0) {
    // Points (x, py) with 0 <= (p - a).d <= |d|^2 and |(p - a) x d| <= rho |d|: each is
    // linear in x, so each gives an interval.
    const float len2 = 1.0f / s.inv;
    const float len = std::sqrt(len2);
    float bLo = -1e30f, bHi = 1e30f;
    auto within = [&](float k, float m, float a, float b) {
      if (std::fabs(k) < 1e-9f) {
        if (m < a || m > b) bHi = -1e30f;
        return;
      }
      float x1 = (a - m) / k, x2 = (b - m) / k;
      if (x1 > x2) std::swap(x1, x2);
      bLo = std::max(bLo, x1);
      bHi = std::min(bHi, x2);
    };
    const float qy = py - s.ay;
    within(s.dx, -s.ax * s.dx + qy * s.dy, 0, len2);
    within(s.dy, -s.ax * s.dy - qy * s.dx, -rho * len, rho * len);
    if (bLo <= bHi) {
      lo = std::min(lo, bLo);
      hi = std::max(hi, bHi);
    }
  }
  return lo <= hi;
}

}  // namespace

void Sample(const Spline& spline, float endFraction, const Affine2& toScreen, float stepPixels,
            std::vector<Vec2>& out) {
  out.clear();
  if (spline.Empty() || !(endFraction > 0)) return;
  const float end = std::min(endFraction, 1.0f);
  const float scale = std::sqrt(std::fabs(toScreen.Determinant()));
  const float onScreen = spline.Length() * end * scale;
  if (!std::isfinite(onScreen)) return;
  const float step = stepPixels > 0.5f ? stepPixels : kDefaultStepPixels;
  const int n = std::clamp(static_cast<int>(std::ceil(onScreen / step)), 1, kMaxSteps);
  out.reserve(static_cast<size_t>(n) + 1);
  if (spline.Length() <= 0) {
    out.push_back(toScreen.Apply(spline.PointAt(0)));
    return;
  }
  // Even steps, each split further where the curve bends away from its chord (tight turns).
  auto at = [&](float f) { return toScreen.Apply(spline.PointAt(f)); };
  auto refine = [&](auto&& self, float f0, Vec2 p0, float f1, Vec2 p1, int depth) -> void {
    const float fm = (f0 + f1) * 0.5f;
    const Vec2 pm = at(fm);
    const Vec2 chord = p1 - p0;
    const float len = chord.Length();
    const Vec2 off = pm - (p0 + p1) * 0.5f;
    const float dev = len > 1e-6f ? std::fabs(off.x * chord.y - off.y * chord.x) / len : off.Length();
    if (depth > 0 && dev > kMaxDeviationPixels) {
      self(self, f0, p0, fm, pm, depth - 1);
      self(self, fm, pm, f1, p1, depth - 1);
      return;
    }
    out.push_back(p1);
  };
  Vec2 prev = at(0);
  out.push_back(prev);
  for (int i = 1; i <= n; ++i) {
    const float f0 = end * static_cast<float>(i - 1) / static_cast<float>(n);
    const float f1 = end * static_cast<float>(i) / static_cast<float>(n);
    const Vec2 p = at(f1);
    refine(refine, f0, prev, f1, p, kRefineDepth);
    prev = p;
  }
}

void RasterStroke(std::span<const Vec2> polyline, const LineStroke& stroke,
                  const RenderContext::CpuTarget& target) {
  if (polyline.empty() || !target.pixels || target.width <= 0 || target.height <= 0) return;
  // Rows and columns that may change: the target within its clip. Each pixel's coverage is
  // measured on its own, so a clipped stroke matches the whole one where it draws.
  const int minCol = std::max(0, target.clipX0), maxCol = std::min(target.width, target.clipX1) - 1;
  const int minRow = std::max(0, target.clipY0), maxRow = std::min(target.height, target.clipY1) - 1;
  if (maxCol < minCol || maxRow < minRow) return;
  const float r = std::max(stroke.widthPixels, 0.0f) * 0.5f;
  if (!(r > 0) || !std::isfinite(r)) return;
  const float R = r + 0.5f;  // where the coverage reaches zero
  const float solid = r >= 0.5f ? (r - 0.5f) * (r - 0.5f) : -1.0f;
  const float cap = std::min(1.0f, 2 * r);  // hairlines cover part of a pixel at most
  const float alpha = std::clamp(stroke.color.a, 0.0f, 1.0f);
  if (alpha <= 0) return;

  std::vector<Segment> segs;
  segs.reserve(polyline.size());
  auto add = [&](Vec2 a, Vec2 b) {
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
      return;
    Segment s;
    s.ax = a.x;
    s.ay = a.y;
    s.dx = b.x - a.x;
    s.dy = b.y - a.y;
    const float ll = s.dx * s.dx + s.dy * s.dy;
    s.inv = ll > 1e-12f ? 1.0f / ll : 0.0f;
    const float top = std::floor(std::min(a.y, b.y) - R - 0.5f);
    const float bottom = std::ceil(std::max(a.y, b.y) + R - 0.5f);
    if (bottom < static_cast<float>(minRow) || top > static_cast<float>(maxRow)) return;
    s.y0 = std::max(minRow, static_cast<int>(top));
    s.y1 = std::min(maxRow, static_cast<int>(bottom));
    segs.push_back(s);
  };
  if (polyline.size() == 1) add(polyline[0], polyline[0]);
  for (size_t i = 1; i < polyline.size(); ++i) add(polyline[i - 1], polyline[i]);
  if (segs.empty()) return;
  std::sort(segs.begin(), segs.end(), [](const Segment& a, const Segment& b) { return a.y0 < b.y0; });

  const float cr = std::clamp(stroke.color.r, 0.0f, 1.0f) * 255.0f;
  const float cg = std::clamp(stroke.color.g, 0.0f, 1.0f) * 255.0f;
  const float cb = std::clamp(stroke.color.b, 0.0f, 1.0f) * 255.0f;
  const uint32_t opaque = 0xff000000u | (static_cast<uint32_t>(std::lround(cr)) << 16) |
                          (static_cast<uint32_t>(std::lround(cg)) << 8) |
                          static_cast<uint32_t>(std::lround(cb));

  const uint32_t srcRB = opaque & 0xff00ffu, srcG = opaque & 0xff00u;
  std::vector<float> cov(static_cast<size_t>(target.width), 0.0f);
  std::vector<int> active;
  size_t next = 0;
  const int firstRow = segs.front().y0;
  int lastRow = 0;
  for (const Segment& s : segs) lastRow = std::max(lastRow, s.y1);
  const float maxX = static_cast<float>(maxCol);
  for (int y = firstRow; y <= lastRow; ++y) {
    while (next < segs.size() && segs[next].y0 <= y) active.push_back(static_cast<int>(next++));
    active.erase(std::remove_if(active.begin(), active.end(),
                                [&](int i) { return segs[static_cast<size_t>(i)].y1 < y; }),
                 active.end());
    if (active.empty()) continue;
    const float py = static_cast<float>(y) + 0.5f;
    int lo = target.width, hi = -1;
    for (int i : active) {
      const Segment& s = segs[static_cast<size_t>(i)];
      // The row's span of the capsule (nothing beyond it is touched) and of its solid core
      // (covered in full without measuring); only the rim between them is measured.
      float outLo, outHi;
      if (!CapsuleRow(s, py, R, outLo, outHi)) continue;
      const float fx0 = std::ceil(outLo - 0.5f), fx1 = std::floor(outHi - 0.5f);
      if (fx1 < static_cast<float>(minCol) || fx0 > maxX || fx1 < fx0) continue;
      const int x0 = std::max(minCol, static_cast<int>(fx0));
      const int x1 = std::min(maxCol, static_cast<int>(fx1));
      int in0 = x1 + 1, in1 = x1;  // the core's pixels [in0, in1]
      float inLo, inHi;
      if (solid >= 0 && CapsuleRow(s, py, r - 0.5f, inLo, inHi)) {
        const float c0 = std::ceil(inLo - 0.5f), c1 = std::floor(inHi - 0.5f);
        if (c1 >= c0) {
          in0 = std::clamp(static_cast<int>(std::max(c0, -1.0f)), x0, x1 + 1);
          in1 = std::clamp(static_cast<int>(std::min(c1, maxX + 1)), x0 - 1, x1);
        }
      }
      lo = std::min(lo, x0);
      hi = std::max(hi, x1);
      for (int x = std::max(in0, x0); x <= in1; ++x) cov[static_cast<size_t>(x)] = cap;
      const float qy = py - s.ay;
      auto rim = [&](int from, int to) {
        for (int x = from; x <= to; ++x) {
          float& slot = cov[static_cast<size_t>(x)];
          if (slot >= cap) continue;  // already as covered as it gets
          const float qx = static_cast<float>(x) + 0.5f - s.ax;
          const float t = std::clamp((qx * s.dx + qy * s.dy) * s.inv, 0.0f, 1.0f);
          const float ex = qx - t * s.dx, ey = qy - t * s.dy;
          const float d2 = ex * ex + ey * ey;
          if (d2 >= R * R) continue;
          float c = d2 <= solid ? 1.0f : std::min(1.0f, R - std::sqrt(d2));
          c = std::min(c, cap);
          if (c > slot) slot = c;
        }
      };
      if (in1 >= in0) {
        rim(x0, in0 - 1);
        rim(in1 + 1, x1);
      } else {
        rim(x0, x1);
      }
    }
    if (hi < lo) continue;
    uint32_t* row = target.pixels + static_cast<size_t>(y) * static_cast<size_t>(target.pitch);
    for (int x = lo; x <= hi; ++x) {
      float& slot = cov[static_cast<size_t>(x)];
      const float a = slot * alpha;
      slot = 0;
      if (a <= 0.002f) continue;
      if (a >= 0.998f) {
        row[x] = opaque;
        continue;
      }
      // Red and blue in one multiply, green in another, in 1/256ths.
      const uint32_t k = static_cast<uint32_t>(a * 256.0f + 0.5f), j = 256 - k;
      const uint32_t d = row[x];
      const uint32_t rb = ((srcRB * k + (d & 0xff00ffu) * j) >> 8) & 0xff00ffu;
      const uint32_t g = ((srcG * k + (d & 0xff00u) * j) >> 8) & 0xff00u;
      row[x] = 0xff000000u | rb | g;
    }
  }
}

}  // namespace line_detail

namespace {
constexpr float kMinStepPixels = 6;
constexpr float kMaxStepPixels = 32;
}  // namespace

// Triangles for renderers without a CPU target: one strip along the line (its sides offset
// along the joints' mean normals), half discs for the ends and a one-pixel rim fading out on
// every edge. Nothing overlaps on gentle curves, so translucent lines blend once.
void line_detail::StrokeTriangles(RenderContext& ctx, std::span<const Vec2> input,
                                  const LineStroke& stroke) {
  const float r = std::max(stroke.widthPixels * 0.5f, 0.25f);
  constexpr float kRim = 1;
  const Color c = stroke.color;
  Color clear = c;
  clear.a = 0;
  std::vector<Vec2> pts;
  pts.reserve(input.size());
  for (const Vec2& p : input) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
    if (pts.empty() || (p - pts.back()).Length() > 0.05f) pts.push_back(p);
  }
  if (pts.empty()) return;
  std::vector<Vertex> v;
  std::vector<int> idx;
  auto vert = [&](Vec2 p, Color col) {
    v.push_back({p, col, {}});
    return static_cast<int>(v.size()) - 1;
  };
  auto quad = [&](int a, int b, int c2, int d) {
    for (int k : {a, b, c2, a, c2, d}) idx.push_back(k);
  };
  // A fan of the disc round `p` from angle a0 to a1, with its rim.
  auto fan = [&](Vec2 p, float a0, float a1) {
    constexpr int kSteps = 10;
    const int centre = vert(p, c);
    int prevIn = -1, prevOut = -1;
    for (int k = 0; k <= kSteps; ++k) {
      const float a = a0 + (a1 - a0) * static_cast<float>(k) / kSteps;
      const Vec2 d{std::cos(a), std::sin(a)};
      const int in = vert(p + d * r, c), out = vert(p + d * (r + kRim), clear);
      if (k > 0) {
        for (int q : {centre, prevIn, in}) idx.push_back(q);
        quad(prevIn, in, out, prevOut);
      }
      prevIn = in;
      prevOut = out;
    }
  };
  if (pts.size() == 1) {
    fan(pts[0], 0, 6.2831853f);
    ctx.DrawTriangles(nullptr, v, idx, Space::Screen);
    return;
  }
  const size_t n = pts.size();
  std::vector<Vec2> normals(n - 1);
  for (size_t i = 0; i + 1 < n; ++i) {
    const Vec2 d = pts[i + 1] - pts[i];
    const float len = d.Length();
    normals[i] = {-d.y / len, d.x / len};
  }
  int prev[4] = {-1, -1, -1, -1};  // outer left, left, right, outer right
  for (size_t j = 0; j < n; ++j) {
    Vec2 m;
    float scale = 1;
    if (j == 0) {
      m = normals[0];
    } else if (j == n - 1) {
      m = normals[n - 2];
    } else {
      m = normals[j - 1] + normals[j];
      const float len = m.Length();
      m = len > 1e-4f ? m / len : normals[j];
      const float cosHalf = m.x * normals[j].x + m.y * normals[j].y;
      scale = std::min(2.0f, 1.0f / std::max(cosHalf, 0.5f));  // a mitre, limited
    }
    const Vec2 p = pts[j];
    const int cur[4] = {vert(p + m * ((r + kRim) * scale), clear), vert(p + m * (r * scale), c),
                        vert(p - m * (r * scale), c), vert(p - m * ((r + kRim) * scale), clear)};
    if (j > 0) {
      quad(prev[1], cur[1], cur[2], prev[2]);
      quad(prev[0], cur[0], cur[1], prev[1]);
      quad(prev[2], cur[2], cur[3], prev[3]);
    }
    for (int k = 0; k < 4; ++k) prev[k] = cur[k];
  }
  // Round ends: the half disc behind the start and ahead of the end.
  const Vec2 n0 = normals[0], n1 = normals[n - 2];
  const float start = std::atan2(n0.y, n0.x);
  fan(pts[0], start, start + 3.14159265f);
  const float end = std::atan2(-n1.y, -n1.x);
  fan(pts[n - 1], end, end + 3.14159265f);
  ctx.DrawTriangles(nullptr, v, idx, Space::Screen);
}

void DrawSplineStroke(RenderContext& ctx, const Spline& spline, float endFraction,
                      const Affine2& transform, Space space, const LineStroke& stroke) {
  if (!(stroke.widthPixels > 0) || !(stroke.color.a > 0)) return;
  const Affine2 toScreen = ctx.ToScreen(space) * transform;
  std::vector<Vec2> pts;
  // Each pixel is looked at once per segment whose capsule holds it, so wide strokes take
  // longer steps (the chords stay within half a pixel of gentle curves).
  const float step = std::clamp(stroke.widthPixels * 0.6f, kMinStepPixels, kMaxStepPixels);
  line_detail::Sample(spline, endFraction, toScreen, step, pts);
  if (pts.empty()) return;
  // Off screen altogether: nothing to draw.
  Vec2 lo = pts[0], hi = pts[0];
  for (const Vec2& p : pts) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  const float pad = stroke.widthPixels + 2;
  if (hi.x < -pad || hi.y < -pad || lo.x > static_cast<float>(ctx.width()) + pad ||
      lo.y > static_cast<float>(ctx.height()) + pad)
    return;

  std::vector<Vec2> sdl(pts.size());
  const float h = static_cast<float>(ctx.height());
  uint64_t identity = 0x11e5u;
  for (size_t i = 0; i < pts.size(); ++i) {
    sdl[i] = {pts[i].x, h - pts[i].y};
    identity = line_detail::Mix(line_detail::Mix(identity, line_detail::Bits(sdl[i].x)),
                                line_detail::Bits(sdl[i].y));
  }
  identity = line_detail::Mix(identity, line_detail::Bits(stroke.widthPixels));
  for (float f : {stroke.color.r, stroke.color.g, stroke.color.b, stroke.color.a})
    identity = line_detail::Mix(identity, line_detail::Bits(f));
  const LineStroke s = stroke;
  // Where the stroke may touch (SDL pixels, y down), with its width and the smoothed rim;
  // nothing promised for points that are not finite.
  raster::IntRect box;
  const bool bounded = std::isfinite(lo.x) && std::isfinite(lo.y) && std::isfinite(hi.x) &&
                       std::isfinite(hi.y) && std::isfinite(pad);
  if (bounded) {
    auto at = [](float v) { return std::clamp(v, -1e8f, 1e8f); };
    box.x = static_cast<int>(std::floor(at(lo.x - pad)));
    box.y = static_cast<int>(std::floor(at(h - hi.y - pad)));
    box.w = static_cast<int>(std::ceil(at(hi.x + pad))) - box.x;
    box.h = static_cast<int>(std::ceil(at(h - lo.y + pad))) - box.y;
  }
  if (ctx.DrawOnCpu(
          identity,
          [poly = std::move(sdl), s](const RenderContext::CpuTarget& t) {
            line_detail::RasterStroke(poly, s, t);
          },
          bounded ? &box : nullptr))
    return;
  line_detail::StrokeTriangles(ctx, pts, stroke);
}

const Spline& LineRenderer::spline() {
  if (!built_once_ || geometryChanged || builtClosed_ != closed || built_ != points) {
    spline_ = Spline(points, closed);
    built_ = points;
    builtClosed_ = closed;
    built_once_ = true;
    geometryChanged = false;
  }
  return spline_;
}

void LineRenderer::Draw(RenderContext& ctx) {
  SceneObject* o = gameObject();
  if (!o) return;
  const Affine2 xf = o->LocalToWorld();
  const Vec2 ps = ctx.PixelScale(xf, Space::World);
  LineStroke s;
  s.widthPixels = width * std::max(ps.x, ps.y);
  s.color = color;
  DrawSplineStroke(ctx, spline(), endFraction, xf, Space::World, s);
}

PR_REGISTER_COMPONENT(LineRenderer) {
  t.Base<Renderer>();
  t.Field("points", &LineRenderer::points);
  t.Field("closed", &LineRenderer::closed);
  t.Field("width", &LineRenderer::width);
  t.Field("color", &LineRenderer::color);
  t.Field("endFraction", &LineRenderer::endFraction);
}

}  // namespace pr
