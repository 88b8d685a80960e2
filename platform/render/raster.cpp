/*
 * Turns vector outlines into coverage values, resamples images through an affine map under
 * optional alpha masks, and settles how large a raster may be. FillContours sweeps closed contours
 * row by row, and StrokeContours builds outlines fit for that sweep. ResampleAffine writes a whole
 * ARGB destination, taking mask coverage either per pixel or from a map made earlier by
 * MeasureCoverage, and leaves samples near the source's border to SampleBilinear. Apart from the
 * set of names already logged, nothing is kept between calls, so results depend on the arguments
 * alone.
 */
#include "platform/render/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_set>
#include <utility>

#include "platform/base/log.h"

namespace pr::raster {
namespace {

// Sub-scanlines per pixel row: 16 levels of vertical coverage; horizontal coverage is exact.
constexpr int kSubScanlines = 16;
// A fully covered pixel collects 16 of these weights; 1/16 is exact in a float, so they add up to
// exactly 1.
constexpr float kSubWeight = 1.0f / kSubScanlines;

// Stored top end first, so y0 < y1 and x0 belongs to y0. The edge meets height sy at x0 + (sy -
// y0) * dxdy; horizontal edges are never stored, so the division for dxdy has no zero divisor.
struct Edge {
  float x0, y0, y1, dxdy;
  int dir;  // +1 downward in the contour's order, -1 upward
};

// Where an edge meets the current sub-scanline, with the change in winding number when passing it
// from left to right.
struct Crossing {
  float x;
  int dir;
};

// Adds a weighted span [xa, xb) to a row's difference buffer: after a running sum over the
// row, each pixel holds the covered part of its width.
inline void AddSpan(std::vector<float>& acc, int width, float xa, float xb, int& lo, int& hi) {
  // Clamping keeps the part of a span that lies in the row: a shape starting left of the picture
  // still fills from column 0.
  xa = std::clamp(xa, 0.0f, static_cast<float>(width));
  xb = std::clamp(xb, 0.0f, static_cast<float>(width));
  // The negated test also drops NaN. Past it xa < width, so ia + 1 is at most width, and ib + 1 is
  // at most width + 1, the last entry of acc.
  if (!(xb > xa)) return;
  const int ia = static_cast<int>(xa);
  const float fa = xa - static_cast<float>(ia);
  const int ib = static_cast<int>(xb);
  const float fb = xb - static_cast<float>(ib);
  // A span from 1.25 to 3.5 adds 0.75 and 0.25 at entries 1 and 2 and takes 0.5 and 0.5 off at 3
  // and 4, each times the weight. The running sum then reads 0.75, 1, 0.5, 0 for pixels 1 to 4.
  acc[ia] += kSubWeight * (1 - fa);
  acc[ia + 1] += kSubWeight * fa;
  acc[ib] -= kSubWeight * (1 - fb);
  acc[ib + 1] -= kSubWeight * fb;
  lo = std::min(lo, ia);
  hi = std::max(hi, ib + 1);
}

// Shoelace sum over the closed contour: its sign tells the winding direction, and an empty contour
// gives 0.
float SignedArea(const Contour& c) {
  float a = 0;
  for (size_t i = 0, n = c.size(); i < n; ++i) {
    const Vec2 p = c[i], q = c[(i + 1) % n];
    a += p.x * q.y - q.x * p.y;
  }
  return a * 0.5f;
}

// Gives each contour a non-negative area. Where two pieces of a stroke overlap, their winding
// numbers then add up; with opposite directions they would cancel to 0 and leave a hole.
void PushOriented(std::vector<Contour>& out, Contour c) {
  if (SignedArea(c) < 0) std::reverse(c.begin(), c.end());
  out.push_back(std::move(c));
}

inline float Channel(uint32_t p, int shift) { return static_cast<float>((p >> shift) & 0xffu); }

// Alpha only, for masks: the whole image is visible.
float SampleAlpha(const ImageView& image, float x, float y) {
  x -= 0.5f;
  y -= 0.5f;
  // Floor rather than a plain cast, since a cast rounds towards zero: -0.3 must give texel -1 with
  // fraction 0.7, not texel 0 with a negative fraction.
  const float fx0 = std::floor(x), fy0 = std::floor(y);
  const int x0 = static_cast<int>(fx0), y0 = static_cast<int>(fy0);
  const float fx = x - fx0, fy = y - fy0;
  float a = 0;
  const float w[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
  const int xs[4] = {x0, x0 + 1, x0, x0 + 1};
  const int ys[4] = {y0, y0, y0 + 1, y0 + 1};
  for (int i = 0; i < 4; ++i)
    if (xs[i] >= 0 && ys[i] >= 0 && xs[i] < image.width && ys[i] < image.height)
      a += w[i] * Channel(image.At(xs[i], ys[i]), 24);
  return a * (1.0f / 255.0f);
}

// The union of the masks is the largest single coverage, so overlapping masks don't add up, and
// the loop can stop once one covers the point fully. No masks give 0.
float MaskCoverage(std::span<const MaskLayer> masks, float x, float y) {
  float best = 0;
  for (const MaskLayer& m : masks) {
    const Vec2 p = m.toImage.Apply({x, y});
    const float a = SampleAlpha(m.image, p.x, p.y);
    // Coverage ramps across an alpha band centred on the cutoff, as wide as the cutoff allows
    // (at most the whole range): the mask's own anti-aliased edge carries over.
    const float cut = std::clamp(m.cutoff, 0.0f, 1.0f);
    // A cutoff of 0.2 gives a band of 0.4: alpha 0 maps to 0, 0.2 to 0.5, and 0.4 or more to 1.
    // The lower bound of one alpha step keeps the division below from dividing by zero at cutoffs
    // 0 and 1.
    const float band = std::max(1.0f / 255.0f, std::min({2 * cut, 2 * (1 - cut), 1.0f}));
    const float c = std::clamp((a - cut) / band + 0.5f, 0.0f, 1.0f);
    best = std::max(best, c);
    if (best >= 1) break;
  }
  return best;
}

}  // namespace

void FillContours(std::span<const Contour> contours, int width, int height,
                  std::vector<float>& out) {
  // Sized and zeroed before any early return, so a call with nothing to fill still yields a blank
  // raster. The sweep writes only the columns its spans touch and relies on the rest being zero.
  out.assign(static_cast<size_t>(std::max(0, width)) * static_cast<size_t>(std::max(0, height)),
             0.0f);
  if (width <= 0 || height <= 0) return;
  std::vector<Edge> edges;
  for (const Contour& c : contours) {
    const size_t n = c.size();
    if (n < 3) continue;
    for (size_t i = 0; i < n; ++i) {
      Vec2 a = c[i], b = c[(i + 1) % n];
      if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
        continue;
      if (a.y == b.y) continue;  // horizontal edges cross no sub-scanline
      int dir = 1;
      // Edges are turned to run downward for the sweep; dir remembers the contour's own direction,
      // which the winding count needs.
      if (b.y < a.y) {
        std::swap(a, b);
        dir = -1;
      }
      edges.push_back({a.x, a.y, b.y, (b.x - a.x) / (b.y - a.y), dir});
    }
  }
  if (edges.empty()) return;
  // Sorted by top end, so that `next` passes through the list once and stops at the first edge
  // starting below the current row.
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
  // The sort says nothing about the lower ends, so the lowest one has to be searched for.
  float yMax = edges.front().y1;
  for (const Edge& e : edges) yMax = std::max(yMax, e.y1);
  const int rowBegin = std::max(0, static_cast<int>(std::floor(edges.front().y0)));
  const int rowEnd = std::min(height, static_cast<int>(std::ceil(yMax)));

  std::vector<float> acc(static_cast<size_t>(width) + 2, 0.0f);
  // These pointers reach into `edges`, which must not grow or be reordered from here on.
  std::vector<const Edge*> active;
  std::vector<Crossing> xs;
  size_t next = 0;
  while (next < edges.size() && edges[next].y0 < static_cast<float>(rowBegin))
    active.push_back(&edges[next++]);
  for (int row = rowBegin; row < rowEnd; ++row) {
    const float top = static_cast<float>(row), bottom = top + 1;
    while (next < edges.size() && edges[next].y0 < bottom) active.push_back(&edges[next++]);
    // Edges ending at or above the row's top can't cross this row or a later one.
    active.erase(
        std::remove_if(active.begin(), active.end(), [top](const Edge* e) { return e->y1 <= top; }),
        active.end());
    if (active.size() < 2) continue;
    // An empty range to start with; AddSpan widens it. If hi is still below lo after all
    // sub-scanlines, nothing was added and the row stays zero.
    int lo = width + 1, hi = -1;
    for (int s = 0; s < kSubScanlines; ++s) {
      // Samples lie in the middle of each sub-scanline: 1/32 below the row's top for the first,
      // 31/32 for the last.
      const float sy = top + (static_cast<float>(s) + 0.5f) * kSubWeight;
      xs.clear();
      // The range is half open, so a vertex shared by two edges going the same way counts once.
      // Counting it twice would upset the winding number for the rest of the line.
      for (const Edge* e : active)
        if (sy >= e->y0 && sy < e->y1) xs.push_back({e->x0 + (sy - e->y0) * e->dxdy, e->dir});
      if (xs.size() < 2) continue;
      std::sort(xs.begin(), xs.end(),
                [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
      // A span opens when the count leaves 0 and closes when it returns. Overlapping shapes thus
      // merge into one span, and the spans of a sub-scanline never cover a pixel twice.
      int winding = 0;
      float start = 0;
      for (const Crossing& c : xs) {
        const int before = winding;
        winding += c.dir;
        if (before == 0 && winding != 0)
          start = c.x;
        else if (before != 0 && winding == 0)
          AddSpan(acc, width, start, c.x, lo, hi);
      }
    }
    if (hi < lo) continue;
    float sum = 0;
    float* dst = out.data() + static_cast<size_t>(row) * width;
    // hi can lie past the row, since AddSpan also writes the two spare entries; the output stops
    // at the last real column.
    const int last = std::min(hi, width - 1);
    for (int x = lo; x <= last; ++x) {
      sum += acc[x];
      dst[x] = std::clamp(sum, 0.0f, 1.0f);
    }
    // Clears what this row touched, spare entries included; leftovers would leak into the next
    // row's running sum.
    std::fill(acc.begin() + lo, acc.begin() + std::min(hi + 1, width + 1) + 1, 0.0f);
  }
}

// Appends to `out` without clearing it: a rectangle for each edge, the closing one included, and a
// disc on each point that fills the joins. A width that is zero, negative or NaN adds nothing.
void StrokeContours(std::span<const Vec2> points, float width, float segmentLength,
                    std::vector<Contour>& out) {
  const size_t n = points.size();
  const float hw = width * 0.5f;
  if (n < 2 || !(hw > 0)) return;
  if (!(segmentLength > 0)) segmentLength = hw;
  for (size_t i = 0; i < n; ++i) {
    const Vec2 a = points[i], b = points[(i + 1) % n];
    const Vec2 d = b - a;
    const float len = d.Length();
    // Coinciding points have no direction to take a normal from; the discs cover that spot anyway.
    if (len < 1e-6f) continue;
    const Vec2 nrm{-d.y / len * hw, d.x / len * hw};
    PushOriented(out, {a + nrm, b + nrm, b - nrm, a - nrm});
  }
  // Circumference divided by chord length, rounded up: width 4 with segmentLength 1 gives 12.57,
  // so 13 segments. The limits of 8 and 256 win over the requested length.
  const int segments =
      std::clamp(static_cast<int>(std::ceil(6.2831853f * hw / segmentLength)), 8, 256);
  for (size_t i = 0; i < n; ++i) {
    Contour c(static_cast<size_t>(segments));
    for (int k = 0; k < segments; ++k) {
      const float t = 6.2831853f * static_cast<float>(k) / static_cast<float>(segments);
      c[static_cast<size_t>(k)] = points[i] + Vec2{std::cos(t) * hw, std::sin(t) * hw};
    }
    PushOriented(out, std::move(c));
  }
}

void SampleBilinear(const ImageView& image, const IntRect& rect, float x, float y, float out[4]) {
  x -= 0.5f;
  y -= 0.5f;
  const float fx0 = std::floor(x), fy0 = std::floor(y);
  const int x0 = static_cast<int>(fx0), y0 = static_cast<int>(fy0);
  const float fx = x - fx0, fy = y - fy0;
  const float w[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
  const int xs[4] = {x0, x0 + 1, x0, x0 + 1};
  const int ys[4] = {y0, y0, y0 + 1, y0 + 1};
  // The rectangle is cut to the image, so one reaching past it reads no pixels outside.
  const int rx1 = std::min(rect.x + rect.w, image.width),
            ry1 = std::min(rect.y + rect.h, image.height);
  const int rx0 = std::max(rect.x, 0), ry0 = std::max(rect.y, 0);
  float a = 0, r = 0, g = 0, b = 0;
  for (int i = 0; i < 4; ++i) {
    if (xs[i] < rx0 || ys[i] < ry0 || xs[i] >= rx1 || ys[i] >= ry1) continue;
    const uint32_t p = image.At(xs[i], ys[i]);
    // Colours are weighted by alpha as well as by distance, so the colour bits of transparent
    // texels have no say. Halfway between opaque red and a transparent texel the result is full
    // red at alpha 0.5, not a darkened red.
    const float pa = Channel(p, 24) * w[i];
    a += pa;
    r += Channel(p, 16) * pa;
    g += Channel(p, 8) * pa;
    b += Channel(p, 0) * pa;
  }
  if (a > 0) {
    const float inv = 1.0f / (a * 255.0f);
    out[0] = r * inv;
    out[1] = g * inv;
    out[2] = b * inv;
    out[3] = a * (1.0f / 255.0f);
  } else {
    out[0] = out[1] = out[2] = out[3] = 0;
  }
}

namespace {

// The largest rectangle of pixels within `r` for which `inside(pixel)` holds: each row keeps
// the height of the run ending there per column, and a stack finds the widest span of each.
template <class Pred>
IntRect LargestRect(const ImageView& image, const IntRect& r, Pred inside) {
  // The heights carry over from row to row; the stack starts afresh in each.
  std::vector<int> heights(static_cast<size_t>(r.w) + 1, 0);
  std::vector<int> stack;
  IntRect best;
  for (int y = r.y; y < r.y + r.h; ++y) {
    for (int x = 0; x < r.w; ++x) heights[x] = inside(image.At(r.x + x, y)) ? heights[x] + 1 : 0;
    stack.clear();
    for (int x = 0; x <= r.w; ++x) {  // heights[r.w] stays zero and empties the stack
      // The stack holds columns of rising height. A column that is no higher ends the taller runs
      // before it, and each popped run reaches left to just after the new stack top. Heights 2, 3,
      // 3 yield at the closing zero a 2 wide, 3 high rectangle, then a 3 wide, 2 high one; equal
      // areas keep the first found.
      while (!stack.empty() && heights[stack.back()] >= heights[x]) {
        const int h = heights[stack.back()];
        stack.pop_back();
        const int left = stack.empty() ? 0 : stack.back() + 1;
        const int w = x - left;
        if (static_cast<int64_t>(w) * h > static_cast<int64_t>(best.w) * best.h)
          best = {r.x + left, y - h + 1, w, h};
      }
      stack.push_back(x);
    }
  }
  return best;
}

}  // namespace

AlphaLayout AnalyseAlpha(const ImageView& image, const IntRect& rect) {
  AlphaLayout out;
  // The bounds start inside out, so the first visible pixel sets all four; if x1 is still below x0
  // afterwards, there was none. `rect` must lie within the image, as At checks no bounds.
  int x0 = rect.x + rect.w, y0 = rect.y + rect.h, x1 = rect.x - 1, y1 = rect.y - 1;
  for (int y = rect.y; y < rect.y + rect.h; ++y)
    for (int x = rect.x; x < rect.x + rect.w; ++x)
      if (image.At(x, y) >> 24) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
  if (x1 < x0) return out;
  out.visible = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
  const IntRect solid =
      LargestRect(image, out.visible, [](uint32_t p) { return (p >> 24) == 0xffu; });
  const IntRect empty = LargestRect(image, out.visible, [](uint32_t p) { return (p >> 24) == 0; });
  const int64_t solidArea = static_cast<int64_t>(solid.w) * solid.h,
                emptyArea = static_cast<int64_t>(empty.w) * empty.h;
  const int64_t visibleArea = static_cast<int64_t>(out.visible.w) * out.visible.h;
  // A core must pay for the four extra draws around it.
  const int64_t worth = std::max<int64_t>(1024, visibleArea / 5);
  // A visible box of 100 x 100 needs a core of at least 2000 pixels; in a small one the floor of
  // 1024 decides.
  if (std::max(solidArea, emptyArea) < worth) return out;
  out.coreOpaque = solidArea >= emptyArea;
  out.core = out.coreOpaque ? solid : empty;
  return out;
}

// Values outside 0..1 are clamped, so no channel spills into its neighbour, and each rounds to the
// nearest step: 0.5 becomes 128.
uint32_t PackArgb(float r, float g, float b, float a) {
  auto q = [](float v) {
    return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
  };
  return (q(a) << 24) | (q(r) << 16) | (q(g) << 8) | q(b);
}

namespace {

// Whole numbers print in full, as %g keeps only six significant digits and would show 12345678 as
// 1.23457e+07.
std::string Number(double v) {
  if (std::isfinite(v) && std::fabs(v) < 1e15 && v == std::floor(v))
    return std::to_string(static_cast<long long>(v));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// True the first time `what` is seen (a bounded set: after many names, nothing more is said).
bool FirstReport(std::string_view what) {
  static std::mutex mutex;
  // LogRefused and FitRasterSize share this set, so a name reported by one is not reported again
  // by the other.
  static std::unordered_set<std::string> seen;
  std::lock_guard<std::mutex> lock(mutex);
  if (seen.size() >= 256) return false;
  return seen.emplace(what).second;
}

}  // namespace

void LogRefused(std::string_view what, double w, double h) {
  if (FirstReport(what))
    LogWarning("[render] " + std::string(what) + " asked for a raster of " + Number(w) + " x " +
               Number(h) + " pixels; nothing is drawn");
}

RasterSize FitRasterSize(double w, double h, std::string_view what, int maxEdge,
                         int64_t maxArea) {
  if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h)) {
    LogRefused(what, w, h);
    return {};
  }
  const double edge = std::max(1, maxEdge), area = static_cast<double>(std::max<int64_t>(1, maxArea));
  // The tightest limit decides, and 1.0 prevents enlarging. With the default limits 8192 x 4096 is
  // bound by area: the scale is about 0.497 and the result 4073 x 2036.
  const double scale = std::min({1.0, edge / w, edge / h, std::sqrt(area / (w * h))});
  const auto side = [&](double v) {
    // A very thin request gives up its aspect here: 100000 x 2 scales to 4096 x 0.08, and the
    // short side is held at 1.
    return static_cast<int>(std::clamp(std::round(v * scale), 1.0, edge));
  };
  RasterSize out{side(w), side(h)};
  // Rounding up both sides can overshoot the area by a row.
  while (static_cast<int64_t>(out.w) * out.h > maxArea && (out.w > 1 || out.h > 1))
    (out.w >= out.h ? out.w : out.h) -= 1;
  if (scale < 1 && FirstReport(what))
    LogWarning("[render] " + std::string(what) + " asked for a raster of " + Number(w) + " x " +
               Number(h) + " pixels; made at " + std::to_string(out.w) + " x " +
               std::to_string(out.h));
  return out;
}

namespace {

// The x range [begin, end) of a row where v0 + x * dv stays inside (lo, hi).
void InsideRange(float v0, float dv, float lo, float hi, float& begin, float& end) {
  // The value hardly changes along the row, so the whole row is in or out, and dividing by dv
  // would be meaningless.
  if (std::fabs(dv) < 1e-12f) {
    if (!(v0 > lo && v0 < hi)) end = begin;  // never inside
    return;
  }
  // With v0 = 10, dv = -2 and limits 0 and 8 the crossings come out as 5 and 1; a falling value
  // meets the upper limit first, hence the swap. The range is only ever narrowed, so calls for x
  // and y can be chained.
  float t0 = (lo - v0) / dv, t1 = (hi - v0) / dv;
  if (t0 > t1) std::swap(t0, t1);
  begin = std::max(begin, t0);
  end = std::min(end, t1);
}

}  // namespace

// Samples at pixel centres, as ResampleAffine does without a map, so both ways give the same
// coverage for a pixel.
void MeasureCoverage(std::span<const MaskLayer> masks, int x0, int y0, int w, int h, float* out) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      out[static_cast<size_t>(y) * w + x] = MaskCoverage(
          masks, static_cast<float>(x0 + x) + 0.5f, static_cast<float>(y0 + y) + 0.5f);
}

// Writes each of the w * h pixels, transparent ones as well; callers pass memory that was not
// cleared and depend on this.
void ResampleAffine(const ImageView& source, const IntRect& sourceRect, const Affine2& toSource,
                    uint32_t* dst, int w, int h, std::span<const MaskLayer> masks, MaskMode mode,
                    const CoverageView* coverage) {
  const int rx0 = std::max(sourceRect.x, 0), ry0 = std::max(sourceRect.y, 0);
  const int rx1 = std::min(sourceRect.x + sourceRect.w, source.width);
  const int ry1 = std::min(sourceRect.y + sourceRect.h, source.height);
  const IntRect rect{rx0, ry0, rx1 - rx0, ry1 - ry0};
  // Pixels outside the map count as uncovered, so the map has to span everything the masks reach
  // on the destination.
  auto covered = [&](int x, int y) {
    if (!coverage) return MaskCoverage(masks, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
    const int cx = x - coverage->x0, cy = y - coverage->y0;
    if (cx < 0 || cy < 0 || cx >= coverage->w || cy >= coverage->h) return 0.0f;
    return coverage->values[static_cast<size_t>(cy) * coverage->w + cx];
  };
  // Scales alpha and leaves the colour alone: alpha 200 at coverage 0.25 becomes 50 inside the
  // mask and 150 outside. Empty pixels return early, which saves measuring the mask for them.
  auto limit = [&](uint32_t out, int x, int y) {
    if (!out || mode == MaskMode::None) return out;
    const float cov = covered(x, y);
    const float keep = mode == MaskMode::Inside ? cov : 1 - cov;
    const uint32_t alpha = static_cast<uint32_t>(static_cast<float>(out >> 24) * keep + 0.5f);
    return alpha ? (out & 0x00ffffffu) | (alpha << 24) : 0u;
  };
  // Texel for pixel: pixel centre (x + 0.5) lands on texel centre (x + shift + 0.5).
  const float shiftX = toSource.tx, shiftY = toSource.ty;
  // The bound on the shift keeps it well within int range, also after a pixel index is added.
  if (toSource.a == 1 && toSource.b == 0 && toSource.c == 0 && toSource.d == 1 &&
      shiftX == std::floor(shiftX) && shiftY == std::floor(shiftY) && std::fabs(shiftX) < 1e7f &&
      std::fabs(shiftY) < 1e7f) {
    const int dx = static_cast<int>(shiftX), dy = static_cast<int>(shiftY);
    for (int y = 0; y < h; ++y) {
      uint32_t* row = dst + static_cast<size_t>(y) * w;
      const int sy = y + dy;
      if (sy < ry0 || sy >= ry1) {
        std::fill(row, row + w, 0u);
        continue;
      }
      const uint32_t* src = source.pixels + static_cast<size_t>(sy) * source.pitch;
      for (int x = 0; x < w; ++x) {
        const int sx = x + dx;
        const uint32_t p = sx >= rx0 && sx < rx1 ? src[sx] : 0u;
        // A texel with zero alpha is written as 0 whatever its colour bits hold.
        row[x] = limit((p >> 24) ? p : 0u, x, y);
      }
    }
    return;
  }
  // Bilinear samples reach half a texel beyond the visible rectangle.
  const float lox = static_cast<float>(rx0) - 0.5f, hix = static_cast<float>(rx1) + 0.5f;
  const float loy = static_cast<float>(ry0) - 0.5f, hiy = static_cast<float>(ry1) + 0.5f;
  for (int y = 0; y < h; ++y) {
    uint32_t* row = dst + static_cast<size_t>(y) * w;
    const float py = static_cast<float>(y) + 0.5f;
    // Source point of the row's pixel x: (sx0 + x * a, sy0 + x * c).
    const float sx0 = toSource.a * 0.5f + toSource.b * py + toSource.tx;
    const float sy0 = toSource.c * 0.5f + toSource.d * py + toSource.ty;
    float begin = 0, end = static_cast<float>(w);
    InsideRange(sx0, toSource.a, lox, hix, begin, end);
    InsideRange(sy0, toSource.c, loy, hiy, begin, end);
    // Widened by a pixel on both sides against rounding in the divisions. The lower limit xb on xe
    // makes the run empty when the row misses the source: begin 50 and end 10 give xb = xe = 49.
    const int xb = std::clamp(static_cast<int>(std::floor(begin)) - 1, 0, w);
    const int xe = std::clamp(static_cast<int>(std::ceil(end)) + 1, xb, w);
    std::fill(row, row + xb, 0u);
    std::fill(row + xe, row + w, 0u);
    for (int x = xb; x < xe; ++x) {
      // Computed from x each time, so rounding errors don't pile up along the row. The half texel
      // is taken off here, so sx counts from texel centres.
      const float sx = sx0 + static_cast<float>(x) * toSource.a - 0.5f;
      const float sy = sy0 + static_cast<float>(x) * toSource.c - 0.5f;
      const float fx0 = std::floor(sx), fy0 = std::floor(sy);
      const int ix = static_cast<int>(fx0), iy = static_cast<int>(fy0);
      uint32_t out = 0;
      if (ix >= rx0 && iy >= ry0 && ix + 1 < rx1 && iy + 1 < ry1) {
        // All four texels inside: flat regions copy, empty ones stay empty.
        const uint32_t* t = source.pixels + static_cast<size_t>(iy) * source.pitch + ix;
        const uint32_t p0 = t[0], p1 = t[1], p2 = t[source.pitch], p3 = t[source.pitch + 1];
        // Equal texels need no blending, and copying them keeps flat areas exact.
        if (p0 == p1 && p0 == p2 && p0 == p3) {
          out = (p0 >> 24) ? p0 : 0;
        } else if (((p0 | p1 | p2 | p3) >> 24) != 0) {
          const float fx = sx - fx0, fy = sy - fy0;
          const float wt[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
          const uint32_t ps[4] = {p0, p1, p2, p3};
          // The same alpha-weighted mix as in SampleBilinear, but kept in 0..255: dividing by `a`
          // gives byte values directly, and adding 0.5 before the cast rounds them.
          float a = 0, r = 0, g = 0, b = 0;
          for (int k = 0; k < 4; ++k) {
            const float pa = Channel(ps[k], 24) * wt[k];
            a += pa;
            r += Channel(ps[k], 16) * pa;
            g += Channel(ps[k], 8) * pa;
            b += Channel(ps[k], 0) * pa;
          }
          if (a > 0) {
            const float inv = 1.0f / a;
            out = (static_cast<uint32_t>(a + 0.5f) << 24) |
                  (static_cast<uint32_t>(r * inv + 0.5f) << 16) |
                  (static_cast<uint32_t>(g * inv + 0.5f) << 8) |
                  static_cast<uint32_t>(b * inv + 0.5f);
          }
        }
      } else {
        // At the border some of the four texels are missing and must count as transparent. The
        // half texel goes back on because SampleBilinear takes it off itself.
        float c[4];
        SampleBilinear(source, rect, sx + 0.5f, sy + 0.5f, c);
        if (c[3] > 0) out = PackArgb(c[0], c[1], c[2], c[3]);
      }
      row[x] = limit(out, x, y);
    }
  }
}

}  // namespace pr::raster
