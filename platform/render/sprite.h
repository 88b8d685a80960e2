#pragma once
// Sprites: a piece of art drawn on a quad with its object's world transform.
#include <cstdint>
#include <string>

#include "platform/render/colored.h"
#include "platform/render/render.h"

namespace pr {

// Picks the raster of an art file for the size it has on screen this frame. While the size
// keeps changing (a zoom, a grow), a raster within half of it is reused (drawn scaled), so a
// zoom re-rasterises only every doubling; once the size has held for a few frames the art is
// rasterised at exactly that size, so resting art is drawn pixel for pixel. Where rasters are
// made on worker threads, a missing one is made there and the nearest one stands in. Art stretched out of its aspect is
// rasterised stretched.
class ArtRaster {
 public:
  static constexpr int kSettleFrames = 6;
  static constexpr float kTolerance = 0.5f;
  // Where rasters are made on worker threads, any raster of the art stands in for one that
  // is being made, so neither a zoom nor its end stalls on large art.
  static constexpr float kStandIn = 1000.0f;

  // `size` where both parts are set; one part set keeps the art's aspect; none gives the
  // natural size over pixelsPerUnit.
  static Vec2 WorldSize(Vec2 natural, Vec2 size, float pixelsPerUnit);

  // The raster for drawing art of natural size `natural` as a quad of `worldSize` under
  // `transform` (world space); nullptr when it is too small to see or cannot load.
  const Texture* Resolve(RenderContext& ctx, const std::string& art, Vec2 natural,
                         const Affine2& transform, Vec2 worldSize);

 private:
  int height_ = 0;
  int width_ = 0;  // zero: the art's own aspect
  int stableFrames_ = 0;
  uint64_t frame_ = ~uint64_t{0};
};

class SpriteRenderer : public Renderer, public Colored {
 public:
  // Art path (relative to the art root, or absolute).
  std::string sprite;
  float pixelsPerUnit = 100;
  Vec2 size{};  // world size; zero parts follow the art's natural size and aspect
  Vec2 pivot{0.5f, 0.5f};
  Color color = Color::White();
  bool flipX = false;
  bool flipY = false;

  Color GetColor() const override { return color; }
  void SetColor(Color c) override { color = c; }

  // The quad's size in local units (zero when the art cannot load or no renderer runs).
  Vec2 GetWorldSize() const;

  void Draw(RenderContext& ctx) override;

 private:
  ArtRaster raster_;
};

}  // namespace pr
