/*
 * Turns a polygon in local units into cached fill and outline textures, then draws them as one
 * quad or hands the fill over as a mask. Draw and BuildMask both go through EnsureRaster first,
 * which compares the on-screen scale with that of the stored rasters and calls Rasterise when they
 * are stale or gone. Rasterise also sets the quad's origin and size, so these are only meaningful
 * after EnsureRaster has returned true. Solid and textured fills take their colour as a tint at
 * draw time, while a gradient's colours are baked into its pixels. The static functions build
 * point lists for common outlines.
 */
#include "platform/render/vector_shape.h"

#include <algorithm>
#include <cmath>

#include "platform/render/raster.h"
#include "platform/data/register.h"

namespace pr {

PR_REGISTER_ENUM(ShapeFill) {
  t.Value("Solid", ShapeFill::Solid);
  t.Value("Gradient", ShapeFill::Gradient);
  t.Value("Texture", ShapeFill::Texture);
  t.Value("TextureWithColor", ShapeFill::TextureWithColor);
}

// Only the settings and Rebuild are registered; texture ids, scales and frame counters stay out,
// since EnsureRaster works them out again.
PR_REGISTER_COMPONENT(VectorShape) {
  t.Base<Renderer>();
  t.Field("points", &VectorShape::points);
  t.Field("fillType", &VectorShape::fillType);
  t.Field("fillColor", &VectorShape::fillColor);
  t.Field("fillColor2", &VectorShape::fillColor2);
  t.Field("gradientDirection", &VectorShape::gradientDirection);
  t.Field("gradientOffset", &VectorShape::gradientOffset);
  t.Field("fillTexture", &VectorShape::fillTexture);
  t.Field("textureTileSize", &VectorShape::textureTileSize);
  t.Field("textureOffset", &VectorShape::textureOffset);
  t.Field("outlineColor", &VectorShape::outlineColor);
  t.Field("outlineWidth", &VectorShape::outlineWidth);
  t.Field("mask", &VectorShape::mask);
  t.Field("alphaCutoff", &VectorShape::alphaCutoff);
  t.Op("Rebuild", &VectorShape::Rebuild);
}

namespace {

constexpr float kTwoPi = 6.2831853f;

Affine2 Translation(Vec2 t) { return {1, 0, 0, 1, t.x, t.y}; }

// Flooring, unlike truncation, keeps negative input on the same ramp: -0.25 gives 0.75, so tiling
// continues unbroken across zero.
float Fract(float v) { return v - std::floor(v); }

// Bilinear sample of a texture's content, wrapping around its edges (tiled fills).
void SampleWrapped(const Texture& t, float u, float v, float out[4]) {
  const raster::ImageView img = t.image();
  const int w = t.width(), h = t.height();
  // Texel centres lie at half positions, hence the 0.5. With w = 4 and u = 0, x is -0.5, so x0 is
  // -1 and fx is 0.5: columns 3 and 0 blend equally across the seam.
  const float x = Fract(u) * static_cast<float>(w) - 0.5f,
              y = Fract(v) * static_cast<float>(h) - 0.5f;
  const float fx0 = std::floor(x), fy0 = std::floor(y);
  const float fx = x - fx0, fy = y - fy0;
  const int x0 = static_cast<int>(fx0), y0 = static_cast<int>(fy0);
  float acc[4] = {0, 0, 0, 0};
  for (int k = 0; k < 4; ++k) {
    // The remainder of a negative number is negative in C++, so h or w is added before the second
    // remainder; -1 becomes the last row or column.
    const int tx = ((x0 + (k & 1)) % w + w) % w, ty = ((y0 + (k >> 1)) % h + h) % h;
    const float wt = ((k & 1) ? fx : 1 - fx) * ((k >> 1) ? fy : 1 - fy);
    const uint32_t p = img.At(tx + Texture::kBorder, ty + Texture::kBorder);
    // Colours are summed weighted by alpha as well as by distance, so the colour stored in
    // transparent texels does not bleed into the edges.
    const float a = static_cast<float>(p >> 24) / 255.0f * wt;
    acc[0] += static_cast<float>((p >> 16) & 0xff) / 255.0f * a;
    acc[1] += static_cast<float>((p >> 8) & 0xff) / 255.0f * a;
    acc[2] += static_cast<float>(p & 0xff) / 255.0f * a;
    acc[3] += a;
  }
  // Dividing by the summed alpha returns to straight alpha; where all four texels are transparent
  // the result is zero rather than a division by zero.
  const float inv = acc[3] > 0 ? 1.0f / acc[3] : 0;
  out[0] = acc[0] * inv;
  out[1] = acc[1] * inv;
  out[2] = acc[2] * inv;
  out[3] = acc[3];
}

}  // namespace

void VectorShape::SetColor(Color c) {
  // Writing the same colour again every frame must not re-rasterise a gradient. Assigning
  // fillColor directly skips this function, so a gradient then needs Rebuild().
  if (c == fillColor) return;
  fillColor = c;
  if (fillType == Fill::Gradient) dirty_ = true;  // the gradient's colours are in its raster
}

// The tint has to match what Rasterise stored: white coverage takes the full colour, plain art
// takes only the alpha, and a gradient takes white because its colours and alpha are already in
// the pixels.
Color VectorShape::FillTint() const {
  switch (fillType) {
    case Fill::Solid:
    case Fill::TextureWithColor:
      return fillColor;
    case Fill::Texture:
      return {1, 1, 1, fillColor.a};
    case Fill::Gradient:
      return Color::White();
  }
  return fillColor;
}

// Ids mean something only to the cache that made them, so with a different cache they are
// forgotten without being released there.
void VectorShape::ReleaseTextures(TextureCache& cache) {
  if (cache.serial() == cache_) {
    cache.Release(fill_);
    cache.Release(outline_);
  }
  fill_ = {};
  outline_ = {};
}

bool VectorShape::EnsureRaster(RenderContext& ctx, const Affine2& transform) {
  const Vec2 s = ctx.PixelScale(transform, Space::World);
  // Written as negated comparisons so that NaN fails too; a shape squashed to nothing draws
  // nothing and keeps its rasters.
  if (!(s.x > 1e-4f) || !(s.y > 1e-4f) || !std::isfinite(s.x) || !std::isfinite(s.y)) return false;
  // Draw and BuildMask may both come here in one frame, so the settling count advances once per
  // frame number.
  if (ctx.frame() != frame_) {
    frame_ = ctx.frame();
    const bool same = std::fabs(s.x - lastScale_.x) <= 1e-3f * s.x &&
                      std::fabs(s.y - lastScale_.y) <= 1e-3f * s.y;
    if (same) {
      ++stableFrames_;
    } else {
      lastScale_ = s;
      stableFrames_ = 0;
    }
  }
  TextureCache& cache = ctx.textures();
  const bool ours = cache.serial() == cache_;
  const bool have = ours && cache.Get(fill_) && (!(outlineWidth > 0) || cache.Get(outline_));
  bool stale = dirty_ || !have;
  if (!stale) {
    // Both directions of change count, on the worse axis. From a raster at 100, a scale of 130
    // gives 1.3 and is redone at once; 110 gives 1.1 and waits until the scale has held for
    // kSettleFrames. The division is sound because scale_ is set whenever a raster exists.
    const float rx = s.x / scale_.x, ry = s.y / scale_.y;
    const float worst = std::max(std::max(rx, 1 / rx), std::max(ry, 1 / ry));
    stale = worst > 1.25f || (stableFrames_ >= kSettleFrames && worst > 1.01f);
  }
  if (!stale) return true;
  ReleaseTextures(cache);
  return Rasterise(ctx, s);
}

bool VectorShape::Rasterise(RenderContext& ctx, Vec2 s) {
  dirty_ = false;
  if (points.size() < 3) return false;
  TextureCache& cache = ctx.textures();
  cache_ = cache.serial();
  // Half the outline lies outside the polygon, so the bounds grow by this much on every side to
  // hold it.
  const float hw = outlineWidth > 0 ? outlineWidth * 0.5f : 0;
  Vec2 lo = points[0], hi = points[0];
  for (const Vec2& p : points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  lo -= Vec2{hw, hw};
  hi += Vec2{hw, hw};
  // Keep within the largest texture: a huge shape is drawn scaled up instead.
  const float limit = static_cast<float>(cache.maxSize() - 2 * Texture::kBorder);
  const float pw = std::max(1.0f, (hi.x - lo.x) * s.x), ph = std::max(1.0f, (hi.y - lo.y) * s.y);
  // One factor shrinks both axes, to keep the aspect. With a limit of 4094, a width of 8188 pixels
  // gives at most 0.5. The area term is a square root because the factor applies to both sides.
  const float fit = std::min(
      {1.0f, limit / pw, limit / ph,
       static_cast<float>(std::sqrt(static_cast<double>(raster::kMaxArea) /
                                    (static_cast<double>(pw) * static_cast<double>(ph))))});
  const Vec2 r{s.x * fit, s.y * fit};
  // Raster pixels on a grid of 1/r in local units: a shape resting on the screen's pixel grid
  // then lands texel for texel.
  lo.x = std::floor(lo.x * r.x) / r.x;
  // The top edge rounds up because raster rows are counted down from it. At r.y = 10, a top of
  // 0.53 becomes 0.6.
  hi.y = std::ceil(hi.y * r.y) / r.y;
  const int w = std::max(1, static_cast<int>(std::ceil((hi.x - lo.x) * r.x)));
  const int h = std::max(1, static_cast<int>(std::ceil((hi.y - lo.y) * r.y)));
  // Local y points up and raster rows run down, hence the subtraction from hi.y. Fill and outline
  // both use this mapping, so they line up on the same quad.
  auto toPixel = [&](Vec2 p) { return Vec2{(p.x - lo.x) * r.x, (hi.y - p.y) * r.y}; };

  std::vector<raster::Contour> contours(1);
  for (const Vec2& p : points) contours[0].push_back(toPixel(p));
  std::vector<float> cov;
  raster::FillContours(contours, w, h, cov);

  // Texture fills sample the tile's raster at the size it has here.
  const Texture* tile = nullptr;
  Vec2 tileSize{};
  Fill fill = fillType;
  if (fill == Fill::Texture || fill == Fill::TextureWithColor) {
    Vec2 natural;
    const float tileH = textureTileSize > 0 ? textureTileSize : 1;
    if (cache.ArtSize(fillTexture, natural)) {
      tileSize = {tileH * natural.x / natural.y, tileH};
      tile = cache.Art(fillTexture, std::max(1, static_cast<int>(std::lround(tileH * r.y))), 0.25f);
    }
    if (!tile) fill = Fill::Solid;  // the missing art was logged; the colour still shows
  }
  Vec2 dir = gradientDirection;
  // A zero or NaN direction falls back to straight up, which keeps the division below defined.
  if (!(dir.Length() > 1e-6f)) dir = {0, 1};
  dir = dir / dir.Length();
  float pMin = 0, pMax = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    const float p = points[i].x * dir.x + points[i].y * dir.y;
    pMin = i ? std::min(pMin, p) : p;
    pMax = i ? std::max(pMax, p) : p;
  }
  // Points that all project to the same value would give a zero extent, and the ramp divides by
  // it.
  const float extent = std::max(pMax - pMin, 1e-6f);

  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const size_t i = static_cast<size_t>(y) * w + x;
      const float c = cov[i];
      if (fill == Fill::Solid) {
        // White with coverage as alpha: the colour arrives later through FillTint, which is why a
        // colour change needs no new raster.
        px[i] = raster::PackArgb(1, 1, 1, c);
        continue;
      }
      // Maps the pixel's centre back to local units, the inverse of toPixel, so gradients and
      // tiles stay fixed to the shape at any raster size.
      const Vec2 local{lo.x + (static_cast<float>(x) + 0.5f) / r.x,
                       hi.y - (static_cast<float>(y) + 0.5f) / r.y};
      if (fill == Fill::Gradient) {
        // For a shape running from -1 to 1 along the direction, its middle gives 0.5; an offset of
        // 0.25 moves that to 0.75. Clamping holds the end colours beyond the ramp.
        const float t = std::clamp(
            (local.x * dir.x + local.y * dir.y - pMin) / extent + gradientOffset, 0.0f, 1.0f);
        const Color g = Lerp(fillColor, fillColor2, t);
        px[i] = raster::PackArgb(g.r, g.g, g.b, g.a * c);
      } else {
        float s4[4];
        // The vertical coordinate is negated because image rows run downwards while local y runs
        // up.
        SampleWrapped(*tile, local.x / tileSize.x + textureOffset.x,
                      -(local.y / tileSize.y + textureOffset.y), s4);
        px[i] = raster::PackArgb(s4[0], s4[1], s4[2], s4[3] * c);
      }
    }
  }
  fill_ = cache.Create(w, h, px.data());

  if (hw > 0) {
    std::vector<raster::Contour> stroke;
    // Joins with chords of about a pixel and a half on screen.
    raster::StrokeContours(points, outlineWidth, 1.5f / std::max(r.x, r.y), stroke);
    for (raster::Contour& c : stroke)
      for (Vec2& p : c) p = toPixel(p);
    raster::FillContours(stroke, w, h, cov);
    for (size_t i = 0; i < px.size(); ++i) px[i] = raster::PackArgb(1, 1, 1, cov[i]);
    outline_ = cache.Create(w, h, px.data());
  }
  // Stores the scale asked for, not the reduced r. Otherwise a shape shrunk to fit the limit could
  // look stale every frame and be rasterised again each time.
  scale_ = s;
  // Dividing by r undoes any shrinking, so the quad keeps its true local size and a reduced raster
  // is simply stretched.
  quadSize_ = {static_cast<float>(w) / r.x, static_cast<float>(h) / r.y};
  quadOrigin_ = {lo.x, hi.y - quadSize_.y};
  return cache.Get(fill_) != nullptr;
}

void VectorShape::Draw(RenderContext& ctx) {
  const Affine2 xf = gameObject()->LocalToWorld();
  if (!EnsureRaster(ctx, xf)) return;
  TextureCache& cache = ctx.textures();
  DrawOptions o;
  o.pivot = {0, 0};
  o.tint = FillTint();
  const Affine2 at = xf * Translation(quadOrigin_);
  ctx.DrawTexture(cache.Get(fill_), at, quadSize_, o);
  // The outline goes on after the fill because its inner half overlaps it.
  if (outlineWidth > 0) {
    o.tint = outlineColor;
    ctx.DrawTexture(cache.Get(outline_), at, quadSize_, o);
  }
}

bool VectorShape::BuildMask(RenderContext& ctx, MaskShape& out) {
  const Affine2 xf = gameObject()->LocalToWorld();
  if (!EnsureRaster(ctx, xf)) return false;
  const Texture* t = ctx.textures().Get(fill_);
  if (!t) return false;
  DrawOptions o;
  o.pivot = {0, 0};
  out.texture = t;
  // TexelToPixel gets the same placement that Draw uses, and its inverse lets a screen pixel look
  // up its texel. Only the fill counts; the outline does not widen the mask.
  out.pixelToTexel = ctx.TexelToPixel(*t, xf * Translation(quadOrigin_), quadSize_, o).Inverse();
  out.alphaCutoff = alphaCutoff;
  return true;
}

std::vector<Vec2> VectorShape::Rectangle(Vec2 size, float cornerRadius) {
  const Vec2 half = size * 0.5f;
  // The radius is capped at half the shorter side so that corners cannot overlap: a 4 by 2
  // rectangle with radius 5 gets 1 and becomes a capsule.
  const float r = std::clamp(cornerRadius, 0.0f, std::min(std::fabs(half.x), std::fabs(half.y)));
  if (r <= 0) return {{-half.x, -half.y}, {half.x, -half.y}, {half.x, half.y}, {-half.x, half.y}};
  std::vector<Vec2> out;
  constexpr int kCornerSegments = 12;
  const Vec2 centres[4] = {{half.x - r, -half.y + r},
                           {half.x - r, half.y - r},
                           {-half.x + r, half.y - r},
                           {-half.x + r, -half.y + r}};
  for (int c = 0; c < 4; ++c) {
    // Corners run from bottom right counter-clockwise, so the first arc starts at -90 degrees and
    // each next one a quarter turn later. The straight sides come from joining one arc's end to
    // the next one's start.
    const float start = kTwoPi * 0.25f * static_cast<float>(c - 1);
    for (int k = 0; k <= kCornerSegments; ++k) {
      const float a = start + kTwoPi * 0.25f * static_cast<float>(k) / kCornerSegments;
      out.push_back(centres[c] + Vec2{std::cos(a) * r, std::sin(a) * r});
    }
  }
  return out;
}

std::vector<Vec2> VectorShape::Ellipse(Vec2 radii, int segments) {
  // Rasterise refuses fewer than three points. The first point is not repeated at the end, as the
  // contour closes itself.
  segments = std::max(3, segments);
  std::vector<Vec2> out(static_cast<size_t>(segments));
  for (int k = 0; k < segments; ++k) {
    const float a = kTwoPi * static_cast<float>(k) / static_cast<float>(segments);
    out[static_cast<size_t>(k)] = {std::cos(a) * radii.x, std::sin(a) * radii.y};
  }
  return out;
}

std::vector<Vec2> VectorShape::Star(int tips, float outerRadius, float innerRadius) {
  tips = std::max(2, tips);
  std::vector<Vec2> out;
  for (int k = 0; k < tips * 2; ++k) {
    // Starts at the top with an outer point, then alternates. Five tips give ten points 36 degrees
    // apart: outer at 90, inner at 126, and so on.
    const float a = kTwoPi * 0.25f + kTwoPi * static_cast<float>(k) / static_cast<float>(tips * 2);
    const float rr = (k % 2 == 0) ? outerRadius : innerRadius;
    out.push_back({std::cos(a) * rr, std::sin(a) * rr});
  }
  return out;
}

}  // namespace pr
