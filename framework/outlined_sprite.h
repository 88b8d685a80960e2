#pragma once
// An outline around a sprite, switched on while the component is enabled.
//
// The platform's sprites have no material of their own, so the outline is drawn here: this
// component is a renderer that, while "_Outline" is on, draws the sprite's silhouette (the
// art's alpha, flat white, tinted "_OutlineColor") eight times, offset "_OutlineSize" screen
// pixels in the eight directions, and then the sprite again on top. It sorts with the sprite
// (same layer and order, same object, after it), so the silhouettes cover the sprite's own
// draw and the copy on top restores it: the outline shows only around the art.
//
// The three values live in a small per-renderer property block, written by UpdateOutline and
// read when drawing.
#include <string>
#include <utility>
#include <vector>

#include "platform/render/render.h"
#include "platform/render/sprite.h"
#include "platform/render/texture.h"

namespace pr {

// Named per-renderer values (floats and colours); a name keeps one value of one kind.
class MaterialPropertyBlock {
 public:
  void SetFloat(const std::string& name, float value);
  void SetColor(const std::string& name, Color value);
  // The value, or `fallback` when the name is not set.
  float GetFloat(const std::string& name, float fallback = 0) const;
  Color GetColor(const std::string& name, Color fallback = Color::Clear()) const;
  bool Has(const std::string& name) const;

 private:
  struct Entry {
    std::string name;
    Color value;  // floats in r
  };
  Entry* Find(const std::string& name);
  const Entry* Find(const std::string& name) const;
  std::vector<Entry> entries_;
};

class OutlinedSprite : public Renderer {
 public:
  Color color = Color::White();
  int outlineSize = 1;
  Ref<SpriteRenderer> spriteRenderer;

  void OnEnable() override;
  void Update() override;
  void OnDisable() override;

  // "_Outline" 1 or 0, "_OutlineColor" = color, "_OutlineSize" = outlineSize.
  void UpdateOutline(bool outline);
  const MaterialPropertyBlock& properties() const { return properties_; }

  void Draw(RenderContext& ctx) override;

 private:
  // The silhouette of `art` (white, the art's alpha), made once per raster.
  const Texture* Silhouette(RenderContext& ctx, const Texture& art);
  void SyncSorting();

  MaterialPropertyBlock properties_;
  TextureId silhouette_;
  uint64_t silhouetteOf_ = 0;  // serial of the raster it was made from
  uint64_t cache_ = 0;         // serial of the cache that made it
};

}  // namespace pr
