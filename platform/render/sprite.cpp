#include "platform/render/sprite.h"

#include <algorithm>
#include <cmath>

#include "platform/data/register.h"
#include "platform/render/texture.h"

namespace pr {

PR_REGISTER_COMPONENT(SpriteRenderer) {
  t.Base<Renderer>();
  t.Field("sprite", &SpriteRenderer::sprite);
  t.Field("pixelsPerUnit", &SpriteRenderer::pixelsPerUnit);
  t.Field("size", &SpriteRenderer::size);
  t.Field("pivot", &SpriteRenderer::pivot);
  t.Field("color", &SpriteRenderer::color);
  t.Field("flipX", &SpriteRenderer::flipX);
  t.Field("flipY", &SpriteRenderer::flipY);
}

Vec2 ArtRaster::WorldSize(Vec2 natural, Vec2 size, float pixelsPerUnit) {
  if (!(natural.x > 0) || !(natural.y > 0)) return {};
  if (size.x > 0 && size.y > 0) return size;
  if (size.x > 0) return {size.x, size.x * natural.y / natural.x};
  if (size.y > 0) return {size.y * natural.x / natural.y, size.y};
  const float ppu = pixelsPerUnit > 0 ? pixelsPerUnit : 100;
  return natural / ppu;
}

const Texture* ArtRaster::Resolve(RenderContext& ctx, const std::string& art, Vec2 natural,
                                  const Affine2& transform, Vec2 worldSize) {
  const Vec2 scale = ctx.PixelScale(transform, Space::World);
  const float w = std::fabs(worldSize.x) * scale.x, h = std::fabs(worldSize.y) * scale.y;
  if (!(w >= 0.5f) || !(h >= 0.5f) || !std::isfinite(w) || !std::isfinite(h)) return nullptr;
  // Art drawn at its own aspect is rasterised at the height that makes both axes at least as
  // sharp as on screen; art stretched to another aspect (a backdrop on a wide screen) at
  // exactly the size it is drawn, so that it is not resampled out of shape.
  const float s = std::max(w / natural.x, h / natural.y);
  const float fitHeight = std::round(natural.y * s);
  const float fitWidth = std::round(natural.x * s);
  const bool stretched = std::fabs(fitWidth - std::round(w)) > 1 || std::fabs(fitHeight - std::round(h)) > 1;
  const int height = static_cast<int>(
      std::min(1.0e6f, std::max(1.0f, stretched ? std::round(h) : fitHeight)));
  // A wide picture's raster, sized by its height alone, can come out a few pixels narrower
  // than it is drawn (the width follows the rounded height), which would stretch it on every
  // frame: such art is rasterised at the width it is drawn too.
  const bool widthOff =
      !stretched && std::fabs(std::round(natural.x * fitHeight / natural.y) - fitWidth) > 1;
  const int width =
      stretched  ? static_cast<int>(std::min(1.0e6f, std::max(1.0f, std::round(w))))
      : widthOff ? static_cast<int>(std::min(1.0e6f, std::max(1.0f, fitWidth)))
                 : 0;
  if (ctx.frame() != frame_) {
    frame_ = ctx.frame();
    if (height == height_ && width == width_) {
      ++stableFrames_;
    } else {
      height_ = height;
      width_ = width;
      stableFrames_ = 0;
    }
  }
  const bool settled = stableFrames_ >= kSettleFrames;
  return ctx.textures().Art(art, height, settled ? 0.0f : kTolerance, width, kStandIn);
}

Vec2 SpriteRenderer::GetWorldSize() const {
  RenderSystem* rs = RenderSystem::Current();
  Vec2 natural;
  if (!rs || !rs->ready() || !rs->textures().ArtSize(sprite, natural)) return {};
  return ArtRaster::WorldSize(natural, size, pixelsPerUnit);
}

void SpriteRenderer::Draw(RenderContext& ctx) {
  Vec2 natural;
  if (sprite.empty() || !ctx.textures().ArtSize(sprite, natural)) return;
  const Vec2 world = ArtRaster::WorldSize(natural, size, pixelsPerUnit);
  const Affine2 xf = gameObject()->LocalToWorld();
  const Texture* t = raster_.Resolve(ctx, sprite, natural, xf, world);
  if (!t) return;
  DrawOptions o;
  o.tint = color;
  o.pivot = pivot;
  o.flipX = flipX;
  o.flipY = flipY;
  ctx.DrawTexture(t, xf, world, o);
}

}  // namespace pr
