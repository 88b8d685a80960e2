/*
 * Draws an outline by stamping a white copy of the sprite, tinted, in eight directions and then
 * the sprite on top. UpdateOutline writes colour, size and the on/off switch into a property
 * block, which Draw reads back, so changed fields take effect only after an update. Update does
 * this while the component runs, and OnDisable switches the outline off. The white copy is cached
 * and rebuilt when the artwork or the texture cache changes.
 */
#include "framework/outlined_sprite.h"

#include <algorithm>
#include <cmath>

#include "platform/data/register.h"

namespace pr {

PR_REGISTER_COMPONENT(OutlinedSprite) {
  t.Base<Renderer>();
  t.Field("color", &OutlinedSprite::color);
  t.Field("outlineSize", &OutlinedSprite::outlineSize);
  t.Field("spriteRenderer", &OutlinedSprite::spriteRenderer);
  t.Op("UpdateOutline", &OutlinedSprite::UpdateOutline);
}

// ---- property block ----

MaterialPropertyBlock::Entry* MaterialPropertyBlock::Find(const std::string& name) {
  for (Entry& e : entries_)
    if (e.name == name) return &e;
  return nullptr;
}

const MaterialPropertyBlock::Entry* MaterialPropertyBlock::Find(const std::string& name) const {
  for (const Entry& e : entries_)
    if (e.name == name) return &e;
  return nullptr;
}

void MaterialPropertyBlock::SetFloat(const std::string& name, float value) {
  // Floats share storage with colours and sit in the red channel, where GetFloat looks. Setting a
  // float and a colour under one name overwrites the first.
  SetColor(name, {value, 0, 0, 0});
}

void MaterialPropertyBlock::SetColor(const std::string& name, Color value) {
  if (Entry* e = Find(name))
    e->value = value;
  else
    entries_.push_back({name, value});
}

float MaterialPropertyBlock::GetFloat(const std::string& name, float fallback) const {
  const Entry* e = Find(name);
  return e ? e->value.r : fallback;
}

Color MaterialPropertyBlock::GetColor(const std::string& name, Color fallback) const {
  const Entry* e = Find(name);
  return e ? e->value : fallback;
}

bool MaterialPropertyBlock::Has(const std::string& name) const { return Find(name) != nullptr; }

// ---- outline ----

void OutlinedSprite::OnEnable() {
  spriteRenderer = GetComponent<SpriteRenderer>();
  UpdateOutline(true);
}

// Repeated in every update so that changes to the colour, the size or the sprite's sorting are
// picked up.
void OutlinedSprite::Update() { UpdateOutline(true); }

void OutlinedSprite::OnDisable() { UpdateOutline(false); }

void OutlinedSprite::UpdateOutline(bool outline) {
  // Read, change, write back: other values in the block stay.
  MaterialPropertyBlock block = properties_;
  block.SetFloat("_Outline", outline ? 1.0f : 0.0f);
  block.SetColor("_OutlineColor", color);
  block.SetFloat("_OutlineSize", static_cast<float>(outlineSize));
  properties_ = std::move(block);
  SyncSorting();
}

void OutlinedSprite::SyncSorting() {
  // The outline takes over the sprite's layer, order and masking, so it is sorted and masked as
  // the sprite is.
  if (SpriteRenderer* s = spriteRenderer.get()) {
    sortingLayer = s->sortingLayer;
    sortingOrder = s->sortingOrder;
    maskInteraction = s->maskInteraction;
  }
}

const Texture* OutlinedSprite::Silhouette(RenderContext& ctx, const Texture& art) {
  TextureCache& cache = ctx.textures();
  // Both serials must match, and the cache must still hold the texture; if Get returns null, the
  // silhouette is built again.
  if (cache_ == cache.serial() && silhouetteOf_ == art.serial())
    if (const Texture* t = cache.Get(silhouette_)) return t;
  // A handle is released only to the cache that issued it; in another cache it could mean a
  // different texture.
  if (cache_ == cache.serial()) cache.Release(silhouette_);
  const raster::ImageView img = art.image();
  const raster::IntRect r = art.contentRect();
  std::vector<uint32_t> pixels(static_cast<size_t>(r.w) * static_cast<size_t>(r.h));
  // Copies only the content rectangle, so output pixel (0, 0) is (r.x, r.y) in the art. Alpha in
  // the top byte is kept and the colour becomes white: 0x80402010 turns into 0x80ffffff. The tint
  // alone then decides the outline's colour.
  for (int y = 0; y < r.h; ++y)
    for (int x = 0; x < r.w; ++x)
      pixels[static_cast<size_t>(y) * static_cast<size_t>(r.w) + static_cast<size_t>(x)] =
          (img.At(r.x + x, r.y + y) & 0xff000000u) | 0x00ffffffu;
  silhouette_ = cache.Create(r.w, r.h, pixels.data());
  silhouetteOf_ = art.serial();
  cache_ = cache.serial();
  return cache.Get(silhouette_);
}

void OutlinedSprite::Draw(RenderContext& ctx) {
  SpriteRenderer* s = spriteRenderer.get();
  if (!s || !s->isActiveAndEnabled() || properties_.GetFloat("_Outline") < 0.5f) return;
  const float pixels = properties_.GetFloat("_OutlineSize");
  const Color tint = properties_.GetColor("_OutlineColor");
  Vec2 natural;
  if (pixels <= 0 || tint.a <= 0 || s->sprite.empty() ||
      !ctx.textures().ArtSize(s->sprite, natural))
    return;
  const Vec2 world = ArtRaster::WorldSize(natural, s->size, s->pixelsPerUnit);
  const Affine2 xf = gameObject()->LocalToWorld();
  const Vec2 scale = ctx.PixelScale(xf, Space::World);
  const float w = std::fabs(world.x) * scale.x, h = std::fabs(world.y) * scale.y;
  // Nothing is drawn below half a pixel in either direction. Written as negated comparisons, the
  // tests reject NaN too.
  if (!(w >= 0.5f) || !(h >= 0.5f) || !std::isfinite(w) || !std::isfinite(h)) return;
  // Takes the more stretched axis so neither lacks detail. Art of 100 by 200 shown at 150 by 200
  // pixels gives ratios 1.5 and 1, so it is requested at height 300. The limits keep the value
  // within the range of int.
  const float fit = std::max(w / natural.x, h / natural.y);
  const int height =
      static_cast<int>(std::min(1.0e6f, std::max(1.0f, std::round(natural.y * fit))));
  const Texture* art = ctx.textures().Art(s->sprite, height, ArtRaster::kTolerance);
  if (!art) return;
  const Texture* shape = Silhouette(ctx, *art);
  if (!shape) return;

  DrawOptions o;
  o.tint = tint;
  o.pivot = s->pivot;
  o.flipX = s->flipX;
  o.flipY = s->flipY;
  // Dividing by the scale keeps the thickness constant on screen: 4 pixels at 2 pixels per unit
  // become a shift of 2 units.
  const float dx = pixels / scale.x, dy = pixels / scale.y;  // screen pixels in local units
  static constexpr int kDirections[8][2] = {{1, 0},  {1, 1},   {0, 1},  {-1, 1},
                                            {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
  for (const auto& d : kDirections) {
    // The shift is applied before the object's transform, so it turns with the sprite. Diagonal
    // copies move the full amount on both axes and reach about 1.41 times as far as the straight
    // ones.
    const Affine2 offset{1, 0, 0, 1, dx * static_cast<float>(d[0]), dy * static_cast<float>(d[1])};
    ctx.DrawTexture(shape, xf * offset, world, o);
  }
  s->Draw(ctx);  // the sprite again, over its silhouettes
}

}  // namespace pr
