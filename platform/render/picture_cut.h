#pragma once
// Pictures cut into square pieces at run time, and a sprite that draws part of a picture.
//
// A Picture is a block of pixels kept on the CPU, with a texture made from it when it is
// drawn. The texture cache frees textures that go undrawn for a while; a picture's texture is
// then made again from its pixels at the next draw, so a piece that waits hidden (out of view,
// on an inactive object) still shows its part when it comes back. Pieces hold their picture
// through a shared pointer: the pixels live as long as a piece uses them, and the last owner
// gives the texture back to the cache that made it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/colored.h"
#include "platform/render/render.h"
#include "platform/render/texture.h"

namespace pr {

class Picture {
 public:
  // ARGB pixels, straight alpha, rows from the top; `argb` holds width x height of them.
  Picture(int width, int height, std::vector<uint32_t> argb);
  ~Picture();
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<uint32_t>& pixels() const { return pixels_; }

  // The texture to draw this frame, made (again) when `cache` has none for it; nullptr when
  // the picture is empty or no texture can be made. Never keep it across frames.
  const Texture* Acquire(TextureCache& cache);
  // Textures made for this picture so far (a first draw, and one per time the cache freed it).
  int texturesMade() const { return made_; }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<uint32_t> pixels_;
  TextureId id_;
  uint64_t cacheSerial_ = 0;
  int made_ = 0;
};

using PicturePtr = std::shared_ptr<Picture>;

// The art file rasterised `side` x `side` pixels (stretched to a square if it is not one);
// nullptr when it cannot load.
PicturePtr LoadPicture(TextureCache& cache, const std::string& art, int side);

// Cuts the largest centred square of `picture` into n x n pieces, row by row from the top,
// left to right in each row. Each piece is (side / n) pixels square, the side truncated, so a
// few pixels at the right and bottom may go unused. Empty when n < 1 or a piece would be
// smaller than one pixel.
std::vector<PicturePtr> CutPicture(const Picture& picture, int n);

// Where piece (col, row) of CutPicture(picture, n) lies in `picture`, as texture coordinates
// (fractions from the top-left corner), so that a PartSprite shows that piece from the whole
// picture. An empty rectangle when CutPicture would give no pieces.
UvRect PieceUv(const Picture& picture, int n, int col, int row);

// Draws part of a picture (texture coordinates, fractions from its top-left corner) on a
// quad of `size` world units under its object's transform.
class PartSprite : public Renderer, public Colored {
 public:
  PicturePtr picture;
  UvRect uv;
  Vec2 size{1, 1};
  Vec2 pivot{0.5f, 0.5f};
  Color color = Color::White();

  Color GetColor() const override { return color; }
  void SetColor(Color c) override { color = c; }
  void Draw(RenderContext& ctx) override;
};

}  // namespace pr
