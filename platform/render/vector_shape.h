#pragma once
// Vector shapes: a closed polygon in local units, filled with a solid colour, a linear
// gradient or a tiled texture, with an optional outline (round joins, centred on the edges).
// The shape is rasterised by our own anti-aliased rasteriser into textures at the resolution
// it has on screen, kept until Rebuild() or until its on-screen scale changes (a change of a
// quarter re-rasterises at once; a smaller one once the scale has held for a few frames).
// Rotation and position changes never re-rasterise. Call Rebuild() after editing the points
// or the fill; colour changes through Colored need none for solid and textured fills.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/render/colored.h"
#include "platform/render/render.h"
#include "platform/render/texture.h"

namespace pr {

enum class ShapeFill { Solid, Gradient, Texture, TextureWithColor };

class VectorShape : public Renderer, public Colored {
 public:
  using Fill = ShapeFill;

  std::vector<Vec2> points;
  Fill fillType = Fill::Solid;
  // The solid colour, the gradient's start, the tint of TextureWithColor (Colored reads and
  // writes it); a Texture fill takes only its alpha.
  Color fillColor = Color::White();
  // The gradient runs from fillColor at the shape's extreme against gradientDirection to
  // fillColor2 at its extreme along it; gradientOffset shifts the ramp by that fraction of the
  // extent (positive: more of fillColor2).
  Color fillColor2 = Color::Black();
  Vec2 gradientDirection{0, 1};
  float gradientOffset = 0;
  // Texture fills tile this art every textureTileSize local units (in height; the width
  // follows the art's aspect), shifted by textureOffset tiles.
  std::string fillTexture;
  float textureTileSize = 1;
  Vec2 textureOffset{};
  Color outlineColor = Color::Black();
  float outlineWidth = 0;  // local units; zero: no outline
  // As a mask the shape is not drawn: its fill limits renderers that opt in (see SpriteMask).
  bool mask = false;
  float alphaCutoff = 0.5f;

  // Drops the rasters: the next frame rasterises anew.
  void Rebuild() { dirty_ = true; }

  Color GetColor() const override { return fillColor; }
  void SetColor(Color c) override;

  void Draw(RenderContext& ctx) override;
  bool isMask() const override { return mask; }
  bool BuildMask(RenderContext& ctx, MaskShape& out) override;

  // Point lists centred on the origin, counter-clockwise.
  static std::vector<Vec2> Rectangle(Vec2 size, float cornerRadius = 0);
  static std::vector<Vec2> Ellipse(Vec2 radii, int segments = 64);
  static std::vector<Vec2> Star(int tips, float outerRadius, float innerRadius);

  // Pixels per local unit the current rasters were made at (zero before the first).
  Vec2 rasterScale() const { return scale_; }

 private:
  static constexpr int kSettleFrames = 6;
  bool EnsureRaster(RenderContext& ctx, const Affine2& transform);
  bool Rasterise(RenderContext& ctx, Vec2 scale);
  void ReleaseTextures(TextureCache& cache);
  Color FillTint() const;

  TextureId fill_;
  TextureId outline_;
  bool dirty_ = true;
  Vec2 scale_{};
  Vec2 quadOrigin_{};  // local bottom-left corner of the rasters' quad
  Vec2 quadSize_{};
  Vec2 lastScale_{};
  int stableFrames_ = 0;
  uint64_t frame_ = ~uint64_t{0};
  uint64_t cache_ = 0;  // serial of the cache whose ids fill_ and outline_ are
};

}  // namespace pr
