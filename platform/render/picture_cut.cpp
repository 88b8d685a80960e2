/*
 * Keeps pictures as CPU pixels, turns them into textures on demand and cuts them into square
 * pieces. LoadPicture copies rasterised art out of the texture cache, and CutPicture copies its
 * blocks into new pictures. PieceUv gives the same blocks as texture coordinates, so a PartSprite
 * can show one without copying pixels. At draw time the sprite asks its picture for a texture,
 * which is remade from the pixels if the cache has dropped it.
 */
#include "platform/render/picture_cut.h"

#include <algorithm>
#include <utility>

#include "platform/data/register.h"

namespace pr {

PR_REGISTER_COMPONENT(PartSprite) {
  t.Base<Renderer>();
  t.Field("size", &PartSprite::size);
  t.Field("pivot", &PartSprite::pivot);
  t.Field("color", &PartSprite::color);
}

Picture::Picture(int width, int height, std::vector<uint32_t> argb)
    : width_(std::max(0, width)), height_(std::max(0, height)), pixels_(std::move(argb)) {
  // Too few pixels make the picture 0 x 0, so later copies never read past the vector: 4 x 4 with
  // 15 pixels is empty, with 17 the last goes unused.
  if (pixels_.size() < static_cast<size_t>(width_) * height_) width_ = height_ = 0;
}

Picture::~Picture() {
  // Only the cache that made the texture can take it back; it may have gone with its renderer.
  if (!id_) return;
  RenderSystem* rs = RenderSystem::Current();
  if (rs && rs->ready() && rs->textures().serial() == cacheSerial_) rs->textures().Release(id_);
}

const Texture* Picture::Acquire(TextureCache& cache) {
  if (width_ <= 0 || height_ <= 0) return nullptr;
  // An id counts only in the cache that issued it, so the serial is compared before the lookup.
  if (id_ && cacheSerial_ == cache.serial())
    if (const Texture* t = cache.Get(id_)) return t;
  id_ = cache.Create(width_, height_, pixels_.data());
  cacheSerial_ = cache.serial();
  if (!id_) return nullptr;
  ++made_;
  return cache.Get(id_);
}

PicturePtr LoadPicture(TextureCache& cache, const std::string& art, int side) {
  if (side < 1 || side > cache.maxSize()) return nullptr;
  const Texture* t = cache.Art(art, side, 0, side);
  if (!t) return nullptr;
  const raster::ImageView image = t->image();
  const raster::IntRect content = t->contentRect();
  std::vector<uint32_t> pixels(static_cast<size_t>(content.w) * content.h);
  // Rows are copied one by one because the source steps by its pitch, while the new picture is
  // packed at the content's width.
  for (int y = 0; y < content.h; ++y)
    std::copy_n(image.pixels + static_cast<size_t>(content.y + y) * image.pitch + content.x,
                content.w, pixels.begin() + static_cast<ptrdiff_t>(y) * content.w);
  return std::make_shared<Picture>(content.w, content.h, std::move(pixels));
}

std::vector<PicturePtr> CutPicture(const Picture& picture, int n) {
  std::vector<PicturePtr> out;
  const int side = std::min(picture.width(), picture.height());
  // Testing n first keeps the division from seeing zero.
  if (n < 1 || side / n < 1) return out;
  // For 100 x 70 and n = 3, side is 70, s is 23, x0 is 15 and y0 is 0; 69 of the 70 pixels are
  // used each way.
  const int s = side / n;
  const int x0 = (picture.width() - side) / 2;
  const int y0 = (picture.height() - side) / 2;
  const uint32_t* src = picture.pixels().data();
  out.reserve(static_cast<size_t>(n) * n);
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) {
      std::vector<uint32_t> block(static_cast<size_t>(s) * s);
      for (int y = 0; y < s; ++y) {
        const uint32_t* row =
            src + static_cast<size_t>(y0 + r * s + y) * picture.width() + x0 + c * s;
        std::copy_n(row, s, block.begin() + static_cast<ptrdiff_t>(y) * s);
      }
      out.push_back(std::make_shared<Picture>(s, s, std::move(block)));
    }
  }
  return out;
}

UvRect PieceUv(const Picture& picture, int n, int col, int row) {
  const int side = std::min(picture.width(), picture.height());
  if (n < 1 || side / n < 1) return {0, 0, 0, 0};
  const int s = side / n;
  const float w = static_cast<float>(picture.width()), h = static_cast<float>(picture.height());
  // Must match CutPicture's arithmetic: in its 100 x 70 example, column 1 starts at 15 + 23 = 38,
  // giving u 0.38 and width 0.23.
  const int x0 = (picture.width() - side) / 2 + col * s;
  const int y0 = (picture.height() - side) / 2 + row * s;
  return {static_cast<float>(x0) / w, static_cast<float>(y0) / h, static_cast<float>(s) / w,
          static_cast<float>(s) / h};
}

void PartSprite::Draw(RenderContext& ctx) {
  // Written as a negated test so that a NaN size is rejected too.
  if (!picture || !(size.x > 0) || !(size.y > 0)) return;
  const Texture* t = picture->Acquire(ctx.textures());
  if (!t) return;
  DrawOptions o;
  o.tint = color;
  o.uv = uv;
  o.pivot = pivot;
  ctx.DrawTexture(t, gameObject()->LocalToWorld(), size, o);
}

}  // namespace pr
