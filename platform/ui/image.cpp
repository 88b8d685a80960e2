/*
 * Draws an image component as a plain, nine-sliced or partly filled picture, or as a solid
 * rectangle when it has no sprite. DrawGraphic fits the rectangle, asks Raster for the art at
 * about its on-screen size and then picks a drawing path. Plain and straight fills draw that
 * texture directly, while sliced, radial and turned solid images are first built as pixels on the
 * CPU. Those built pictures share the single slot made_ through Composite, which rebuilds them
 * when their key changes. Raster keeps its own state in pick_ to tell when the drawn size has
 * stopped changing.
 */
#include "platform/ui/image.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/base/hash.h"
#include "platform/render/raster.h"
#include "platform/data/register.h"

namespace pr {

namespace {
// Frames in a row the wanted height must stay unchanged before Raster asks for the exact size.
constexpr int kSettleFrames = 6;
constexpr float kTolerance = 0.5f;  // as world sprites: see ArtRaster
constexpr float kStandIn = 1000.0f;
// Rasters taller than this start at half size (see Raster).
constexpr int kPreviewAbove = 540;
constexpr int kMaxComposite = 2048;  // pixels per side of a CPU-made image

Affine2 Translation(Vec2 t) { return {1, 0, 0, 1, t.x, t.y}; }

uint64_t Mix(uint64_t h, uint64_t v) { return HashMix(h, v); }

// The art fitted into `r` with its own aspect, placed by the pivot.
Rect FitAspect(const Rect& r, Vec2 natural, Vec2 pivot) {
  // An empty size on either side returns the rectangle unchanged, which also avoids dividing by
  // zero below. Otherwise art of 200 by 100 in a 100 by 100 rectangle becomes 100 by 50, and a
  // pivot of 0.5 leaves 25 free above and below.
  if (!(natural.x > 0) || !(natural.y > 0) || !(r.width > 0) || !(r.height > 0)) return r;
  const float na = natural.x / natural.y, ra = r.width / r.height;
  if (na > ra) {
    const float h = r.width / na;
    return {r.x, r.y + (r.height - h) * pivot.y, r.width, h};
  }
  const float w = r.height * na;
  return {r.x + (r.width - w) * pivot.x, r.y, w, r.height};
}

void DrawQuad(UiDrawContext& d, const Texture* t, const Rect& r, UvRect uv, Color tint) {
  // A null texture draws nothing, so callers can pass on the result of Composite unchecked.
  if (!t || !(r.width > 0) || !(r.height > 0)) return;
  DrawOptions o;
  o.tint = tint;
  o.uv = uv;
  o.pivot = {0, 0};
  o.space = d.space;
  d.ctx.DrawTexture(t, d.matrix * Translation(r.min()), r.size(), o);
}

// Pixels of an image made on the CPU for one draw size, remade when its key changes.
template <class Make>
const Texture* Composite(RenderContext& ctx, uint64_t& cacheSerial, TextureId& id,
                         uint64_t& lastKey, uint64_t key, int w, int h, Make make) {
  // An id means something only in the cache that created it. If the serial differs, the id belongs
  // to another cache and is neither used nor released here. With the same cache the old texture is
  // released before the new one is created, so one image holds at most one built texture.
  TextureCache& cache = ctx.textures();
  if (cacheSerial == cache.serial() && lastKey == key)
    if (const Texture* t = cache.Get(id)) return t;
  if (cacheSerial == cache.serial()) cache.Release(id);
  // The pixels stay in the caller's buffer, which must live until Create has returned.
  const std::vector<uint32_t>& pixels = make();
  id = cache.Create(w, h, pixels.data());
  cacheSerial = cache.serial();
  lastKey = key;
  return cache.Get(id);
}
}  // namespace

bool Image::GetArtSize(Vec2& out) const {
  RenderSystem* rs = RenderSystem::Current();
  // Reaches the texture cache through the current render system, so it also works outside drawing;
  // it fails while no system is ready.
  return !sprite.empty() && rs && rs->ready() && rs->textures().ArtSize(sprite, out);
}

void Image::SetNativeSize() {
  Vec2 natural;
  RectTransform* rt = rectTransform();
  if (!rt || !GetArtSize(natural)) return;
  rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, natural.x);
  rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, natural.y);
}

Vec2 Image::PreferredSize(float) {
  Vec2 natural;
  // Without a known art size both axes report -1 instead of a real size.
  if (!GetArtSize(natural)) return {-1, -1};
  return natural;
}

const Texture* Image::Raster(RenderContext& ctx, Vec2 natural, Vec2 pixelSize) {
  // Written as negated comparisons so that NaN is turned away along with sizes under half a pixel.
  if (!(pixelSize.x >= 0.5f) || !(pixelSize.y >= 0.5f) || !std::isfinite(pixelSize.x) ||
      !std::isfinite(pixelSize.y))
    return nullptr;
  // Both axes at least as sharp as on screen.
  const float s = std::max(pixelSize.x / natural.x, pixelSize.y / natural.y);
  // The larger of the two scales wins: art of 200 by 100 drawn at 300 by 100 gives a scale of 1.5
  // and a height of 150. The upper limit is applied before the cast, so a huge value cannot
  // overflow the int.
  const int height = static_cast<int>(std::min(1.0e6f, std::max(1.0f, std::round(natural.y * s))));
  // Counts once per frame number, so drawing the same image several times in a frame does not make
  // it settle sooner.
  if (ctx.frame() != pick_.frame) {
    pick_.frame = ctx.frame();
    if (height == pick_.height) {
      ++pick_.stableFrames;
    } else {
      pick_.height = height;
      pick_.stableFrames = 0;
    }
  }
  const bool settled = pick_.stableFrames >= kSettleFrames;
  // Large art (a full-screen backdrop) starts from a half-size raster, so the first frame
  // of a screen comes quickly; the exact raster follows once the size has settled.
  if (!settled && height > kPreviewAbove)
    return ctx.textures().Art(sprite, std::max(kPreviewAbove, height / 2), 1.0f);
  // Until the size settles, a tolerance is passed along, so an image that is being scaled need not
  // have an exact raster for every height; afterwards it is zero.
  return ctx.textures().Art(sprite, height, settled ? 0.0f : kTolerance, 0, kStandIn);
}

void Image::DrawSolid(UiDrawContext& d, const Rect& r) {
  if (!(r.width > 0) || !(r.height > 0)) return;
  const Affine2 m = d.ctx.ToScreen(d.space) * d.matrix;
  const Color c = DrawColor(d.alpha);
  // Tests the two cross terms of the full screen transform. A quarter turn also has large cross
  // terms and takes the path below.
  if (std::fabs(m.b) < 1e-4f && std::fabs(m.c) < 1e-4f) {
    // An upright rectangle lands on whole pixels, so its edges are sharp rather than ragged.
    Vec2 p[4] = {m.Apply(r.min()), m.Apply({r.x + r.width, r.y}), m.Apply(r.max()),
                 m.Apply({r.x, r.y + r.height})};
    // Corners are rounded, not the size, so two rectangles sharing an edge still meet: edges at
    // 10.4 and 20.6 become 10 and 21.
    for (Vec2& q : p) q = {std::round(q.x), std::round(q.y)};
    const Vertex v[4] = {{p[0], c, {0, 0}}, {p[1], c, {1, 0}}, {p[2], c, {1, 1}}, {p[3], c, {0, 1}}};
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    d.ctx.DrawTriangles(nullptr, v, idx, Space::Screen);
    return;
  }
  // Turned: a white raster of the drawn size, whose transparent border gives smooth edges.
  const Vec2 ps = d.PixelScale();
  // A side over the limit is clamped and the texture stretched to the rectangle, which costs a
  // plain white picture little. The sliced and radial paths draw nothing in that case.
  const int w = std::clamp(static_cast<int>(std::lround(r.width * ps.x)), 1, kMaxComposite);
  const int h = std::clamp(static_cast<int>(std::lround(r.height * ps.y)), 1, kMaxComposite);
  std::vector<uint32_t> white;
  // The colour is left out of the key because it is applied as a tint when drawing, so fading or
  // recolouring does not rebuild the texture.
  const uint64_t key = Mix(Mix(0x501d, static_cast<uint64_t>(w)), static_cast<uint64_t>(h));
  const Texture* t = Composite(d.ctx, made_.cache, made_.id, made_.key, key, w, h,
                               [&]() -> const std::vector<uint32_t>& {
                                 white.assign(static_cast<size_t>(w) * h, 0xffffffffu);
                                 return white;
                               });
  DrawQuad(d, t, r, {}, c);
}

namespace {
// Input and output of one nine-slice build. The border is held twice because its thickness on
// screen and in the source raster are scaled separately.
struct SliceJob {
  const Texture* source;
  int w, h;
  float borderPx;   // destination pixels
  float borderTex;  // source texels
  std::vector<uint32_t> pixels;
};

// Cuts source and destination into three columns and three rows and resamples each of the nine
// pieces with its own scale. Corners keep their proportions while edges and centre stretch.
const std::vector<uint32_t>& MakeSliced(SliceJob& job) {
  const raster::ImageView img = job.source->image();
  const raster::IntRect content = job.source->contentRect();
  const float tw = static_cast<float>(job.source->width()),
              th = static_cast<float>(job.source->height());
  const float W = static_cast<float>(job.w), H = static_cast<float>(job.h);
  // A border takes at most half a side, so opposite borders never overlap. With a width of 30 and
  // a border of 20 both become 15 and the middle column is empty.
  const float bx = std::min(job.borderPx, W * 0.5f), by = std::min(job.borderPx, H * 0.5f);
  const float ux = std::min(job.borderTex, tw * 0.5f), uy = std::min(job.borderTex, th * 0.5f);
  // Cut positions along each axis: a width of 100 with a border of 20 gives 0, 20, 80 and 100.
  const float dx[4] = {0, bx, W - bx, W}, dy[4] = {0, by, H - by, H};
  const float sx[4] = {0, ux, tw - ux, tw}, sy[4] = {0, uy, th - uy, th};
  job.pixels.assign(static_cast<size_t>(job.w) * job.h, 0);
  std::vector<uint32_t> piece;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      // Neighbouring pieces round the same cut, so they meet without a gap or an overlap.
      const int x0 = static_cast<int>(std::round(dx[i])),
                x1 = static_cast<int>(std::round(dx[i + 1]));
      const int y0 = static_cast<int>(std::round(dy[j])),
                y1 = static_cast<int>(std::round(dy[j + 1]));
      // Must come before the scales below, since an empty piece would divide by zero.
      if (x1 <= x0 || y1 <= y0) continue;
      // Destination pixel (relative to the piece) -> source texel of the whole image; the
      // neighbouring pieces' texels stay readable, so the seams do not fade.
      const float scaleX = (sx[i + 1] - sx[i]) / (dx[i + 1] - dx[i]);
      const float scaleY = (sy[j + 1] - sy[j]) / (dy[j + 1] - dy[j]);
      // The offset makes up for the rounding: if a cut at 10.4 starts at pixel 10, sampling begins
      // 0.4 pixels earlier in the source, and the picture does not shift.
      const Affine2 toSource{
          scaleX,
          0,
          0,
          scaleY,
          static_cast<float>(content.x) + sx[i] + (static_cast<float>(x0) - dx[i]) * scaleX,
          static_cast<float>(content.y) + sy[j] + (static_cast<float>(y0) - dy[j]) * scaleY};
      const int pw = x1 - x0, ph = y1 - y0;
      piece.assign(static_cast<size_t>(pw) * ph, 0);
      raster::ResampleAffine(img, content, toSource, piece.data(), pw, ph, {},
                             raster::MaskMode::None);
      for (int y = 0; y < ph; ++y)
        std::copy(piece.begin() + static_cast<ptrdiff_t>(y) * pw,
                  piece.begin() + static_cast<ptrdiff_t>(y + 1) * pw,
                  job.pixels.begin() + static_cast<ptrdiff_t>(y0 + y) * job.w + x0);
    }
  return job.pixels;
}

struct RadialJob {
  const Texture* source;  // nullptr: plain white
  int w, h;
  float fill;
  int origin;
  bool clockwise;
  std::vector<uint32_t> pixels;
};

const std::vector<uint32_t>& MakeRadial(RadialJob& job) {
  const size_t n = static_cast<size_t>(job.w) * job.h;
  job.pixels.assign(n, 0xffffffffu);
  if (job.source) {
    const raster::ImageView img = job.source->image();
    const raster::IntRect content = job.source->contentRect();
    // Stretches the content rectangle over the whole output: content 200 texels wide on 100 pixels
    // steps 2 texels per pixel.
    const Affine2 toSource{static_cast<float>(content.w) / static_cast<float>(job.w),
                           0,
                           0,
                           static_cast<float>(content.h) / static_cast<float>(job.h),
                           static_cast<float>(content.x),
                           static_cast<float>(content.y)};
    raster::ResampleAffine(img, content, toSource, job.pixels.data(), job.w, job.h, {},
                           raster::MaskMode::None);
  }
  // The swept wedge, reaching well past the corners; angles count anticlockwise from +x with
  // y up, drawn into pixel rows that run downwards.
  const float W = static_cast<float>(job.w), H = static_cast<float>(job.h);
  const Vec2 c{W * 0.5f, H * 0.5f};
  // The corners lie only half the diagonal from the centre, so even the straight chords between
  // the points of the arc stay outside the picture.
  const float radius = std::hypot(W, H) + 2;
  // Origins 0 to 3 start at the bottom, right, top and left.
  const float startDeg[4] = {-90, 0, 90, 180};
  const float start = startDeg[std::clamp(job.origin, 0, 3)];
  // A clockwise sweep is negative. Origin 2 with a fill of 0.25 clockwise runs from 90 to 0
  // degrees and shows the top right quarter.
  const float sweep = std::clamp(job.fill, 0.0f, 1.0f) * 360.0f * (job.clockwise ? -1.0f : 1.0f);
  raster::Contour wedge{c};
  // One step for each 5 degrees or part of it, so a quarter takes 18. The loop includes both ends,
  // which places the last edge exactly at the fill angle.
  const int steps = std::max(2, static_cast<int>(std::ceil(std::fabs(sweep) / 5.0f)));
  for (int i = 0; i <= steps; ++i) {
    const float a = (start + sweep * static_cast<float>(i) / static_cast<float>(steps)) * kDeg2Rad;
    wedge.push_back({c.x + radius * std::cos(a), c.y - radius * std::sin(a)});
  }
  std::vector<float> coverage;
  const raster::Contour contours[1] = {wedge};
  raster::FillContours(contours, job.w, job.h, coverage);
  for (size_t i = 0; i < n; ++i) {
    const uint32_t p = job.pixels[i];
    // Only the alpha byte is scaled by the coverage, and the colour bits stay as they are. An
    // alpha of 128 on a half covered edge pixel becomes 64.
    const float a = static_cast<float>(p >> 24) * std::clamp(coverage[i], 0.0f, 1.0f);
    job.pixels[i] = (static_cast<uint32_t>(std::lround(a)) << 24) | (p & 0xffffffu);
  }
  return job.pixels;
}
}  // namespace

void Image::DrawSliced(UiDrawContext& d, const Texture& t, Vec2 natural, const Rect& r) {
  const Vec2 ps = d.PixelScale();
  const int w = static_cast<int>(std::lround(r.width * ps.x)),
            h = static_cast<int>(std::lround(r.height * ps.y));
  if (w < 1 || h < 1 || w > kMaxComposite || h > kMaxComposite) return;
  const float mul = pixelsPerUnitMultiplier > 0 ? pixelsPerUnitMultiplier : 1;
  // With a border of 16, a multiplier of 2 and 1.5 pixels per unit, the border is 12 pixels on
  // screen. In a raster 512 high of art 256 high it covers 32 texels.
  SliceJob job{&t,
               w,
               h,
               sliceBorder / mul * std::min(ps.x, ps.y),
               sliceBorder * static_cast<float>(t.height()) / natural.y,
               {}};
  // The texture serial makes a sharper raster rebuild the slices. The border enters in steps of
  // 1/64 pixel, so tiny float changes do not.
  uint64_t key = Mix(Mix(Mix(t.serial(), static_cast<uint64_t>(w)), static_cast<uint64_t>(h)),
                     static_cast<uint64_t>(std::lround(job.borderPx * 64)));
  key = Mix(key, 0x51ce);
  const Texture* out = Composite(d.ctx, made_.cache, made_.id, made_.key, key, w, h,
                                 [&]() -> const std::vector<uint32_t>& { return MakeSliced(job); });
  DrawQuad(d, out, r, {}, DrawColor(d.alpha));
}

void Image::DrawRadial(UiDrawContext& d, const Texture* t, const Rect& r) {
  const Vec2 ps = d.PixelScale();
  const int w = static_cast<int>(std::lround(r.width * ps.x)),
            h = static_cast<int>(std::lround(r.height * ps.y));
  if (w < 1 || h < 1 || w > kMaxComposite || h > kMaxComposite) return;
  // The fill is rounded to 1/4096, and the job gets the rounded value too, so the picture matches
  // its key. A fill animated by less than one step reuses the texture.
  const int fill = static_cast<int>(std::lround(std::clamp(fillAmount, 0.0f, 1.0f) * 4096));
  if (fill == 0) return;
  RadialJob job{t, w, h, static_cast<float>(fill) / 4096.0f, fillOrigin, fillClockwise, {}};
  uint64_t key = Mix(Mix(t ? t->serial() : 0, static_cast<uint64_t>(w)), static_cast<uint64_t>(h));
  key = Mix(Mix(Mix(key, static_cast<uint64_t>(fill)), static_cast<uint64_t>(fillOrigin)),
            fillClockwise ? 1 : 2);
  const Texture* out = Composite(d.ctx, made_.cache, made_.id, made_.key, key, w, h,
                                 [&]() -> const std::vector<uint32_t>& { return MakeRadial(job); });
  DrawQuad(d, out, r, {}, DrawColor(d.alpha));
}

void Image::DrawGraphic(UiDrawContext& d) {
  RectTransform* rt = rectTransform();
  if (!rt) return;
  Rect r = rt->rect();
  Vec2 natural;
  const bool art = !sprite.empty() && d.ctx.textures().ArtSize(sprite, natural);
  if (!sprite.empty() && !art) return;  // the cache has logged the missing file
  // Sliced images keep the full rectangle, since their stretching happens in the middle pieces.
  if (art && preserveAspect && type != Type::Sliced) r = FitAspect(r, natural, rt->pivot);
  if (!(r.width > 0) || !(r.height > 0)) return;
  const Vec2 ps = d.PixelScale();
  const Color tint = DrawColor(d.alpha);

  // A sliced image without art or without a border falls through and is drawn plain.
  if (type == Type::Sliced && art && sliceBorder > 0) {
    const float mul = pixelsPerUnitMultiplier > 0 ? pixelsPerUnitMultiplier : 1;
    // The raster follows the scale of the border, not the size of the rectangle, so widening a
    // panel needs no new raster of its art.
    if (const Texture* t = Raster(d.ctx, natural, natural * (std::min(ps.x, ps.y) / mul)))
      DrawSliced(d, *t, natural, r);
    return;
  }
  const Texture* t = art ? Raster(d.ctx, natural, {r.width * ps.x, r.height * ps.y}) : nullptr;
  // Art whose raster is not available draws nothing, rather than falling through to a solid block.
  if (art && !t) return;
  // A full fill is the whole picture, so it takes the direct path and builds no radial texture.
  if (type != Type::Filled || fillAmount >= 1) {
    if (t)
      DrawQuad(d, t, r, {}, tint);
    else
      DrawSolid(d, r);
    return;
  }
  const float f = std::clamp(fillAmount, 0.0f, 1.0f);
  if (!(f > 0)) return;
  if (fillMethod == FillMethod::Radial360) {
    DrawRadial(d, t, r);
    return;
  }
  // A part from one side: the same part of the rectangle and of the art.
  Rect part = r;
  UvRect uv;
  // For these two methods origin 1 means the right or top side, and other values mean left or
  // bottom.
  const bool far = fillOrigin == 1;
  if (fillMethod == FillMethod::Horizontal) {
    part.width = r.width * f;
    if (far) part.x = r.x + r.width - part.width;
    // At a fill of 0.25 from the right, the part starts three quarters across and uses the art
    // from 0.75 to 1, so the picture is uncovered rather than squeezed.
    uv = {far ? 1 - f : 0, 0, f, 1};
  } else {
    part.height = r.height * f;
    if (far) part.y = r.y + r.height - part.height;
    // A quarter filled from the bottom reads rows from 0.75 down to the end, which is the lowest
    // quarter of the art.
    uv = {0, far ? 0 : 1 - f, 1, f};  // texture rows run from the top
  }
  if (t)
    DrawQuad(d, t, part, uv, tint);
  else
    DrawSolid(d, part);
}

PR_REFLECT_DEFINE(RegisterEnum, EnumBuilder, Image::Type, "ImageType") {
  t.Value("Simple", Image::Type::Simple);
  t.Value("Sliced", Image::Type::Sliced);
  t.Value("Filled", Image::Type::Filled);
}
PR_REFLECT_DEFINE(RegisterEnum, EnumBuilder, Image::FillMethod, "FillMethod") {
  t.Value("Horizontal", Image::FillMethod::Horizontal);
  t.Value("Vertical", Image::FillMethod::Vertical);
  t.Value("Radial360", Image::FillMethod::Radial360);
}
// A setting is known to the registry only if it is listed here. The working state in pick_ and
// made_ is not listed; drawing rebuilds it.
PR_REGISTER_COMPONENT(Image) {
  t.Base<Graphic>();
  t.Field("sprite", &Image::sprite);
  t.Field("type", &Image::type);
  t.Field("preserveAspect", &Image::preserveAspect);
  t.Field("fillMethod", &Image::fillMethod);
  t.Field("fillOrigin", &Image::fillOrigin);
  t.Field("fillAmount", &Image::fillAmount);
  t.Field("fillClockwise", &Image::fillClockwise);
  t.Field("sliceBorder", &Image::sliceBorder);
  t.Field("pixelsPerUnitMultiplier", &Image::pixelsPerUnitMultiplier);
  t.Op("SetNativeSize", &Image::SetNativeSize);
}

}  // namespace pr
