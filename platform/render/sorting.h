#pragma once
// Draw order: sorting layers, sorting groups and sprite masks.
//
// Sorting layers form one fixed list, back to front: Background, Default, Foreground, UI,
// VeryFront. Within a layer, a higher order in layer draws in front; equal keys fall back to
// hierarchy order (later objects in front).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/render/render.h"
#include "platform/render/sprite.h"

namespace pr {

std::span<const std::string_view> SortingLayerNames();
// The layer's place in the list; an unknown name warns (once per name) and gives "Default".
int SortingLayerIndex(std::string_view name);

// Its object's subtree sorts as one unit at the group's layer and order; inside, the
// renderers sort among themselves as usual.
//
// With frontOfCanvases the subtree leaves the world pass and draws among the interface
// canvases instead: after every canvas whose sortingOrder is at most canvasOrder, before the
// later ones (a sparkle in front of cards that are interface elements, still behind the
// celebration's canvas). It draws as the world does, through the main camera; it takes no
// pointer hits away from the canvases. Lifted subtrees of one canvasOrder keep their sorting
// among themselves; the innermost lifting group above a renderer decides.
class SortingGroup : public Component {
 public:
  SortingGroup();
  ~SortingGroup() override;

  std::string sortingLayer = "Default";
  int sortingOrder = 0;
  bool frontOfCanvases = false;
  int canvasOrder = 0;
};

// A sprite whose alpha limits the renderers that opt in (maskInteraction): VisibleInsideMask
// shows them only where a mask is, VisibleOutsideMask only where none is. A mask affects every
// sorting position unless its custom range is active: then only renderers after the back
// (layer, order) and up to the front one. A mask inside a sorting group affects only renderers
// of that group. The mask itself is never drawn.
class SpriteMask : public Renderer {
 public:
  std::string sprite;
  float pixelsPerUnit = 100;
  Vec2 size{};  // world size; zero parts follow the art's natural size and aspect
  Vec2 pivot{0.5f, 0.5f};
  // The mask's edge is where its alpha crosses this (coverage fades across it, see
  // raster::MaskLayer).
  float alphaCutoff = 0.5f;

  bool isCustomRangeActive = false;
  std::string frontSortingLayer = "Default";
  int frontSortingOrder = 0;
  std::string backSortingLayer = "Default";
  int backSortingOrder = 0;

  void Draw(RenderContext&) override {}
  bool isMask() const override { return true; }
  bool BuildMask(RenderContext& ctx, MaskShape& out) override;
  bool MaskAffects(int layerIndex, int order) const override;

 private:
  ArtRaster raster_;
};

namespace render_detail {

// The renderers of one frame in draw order, and the masks that limit them. Each renderer's
// sort key is a path: one (layer, order, hierarchy) part per sorting group it is inside,
// outermost first, then its own; keys compare part by part.
class DrawList {
 public:
  struct Part {
    int layer, order, hierarchy;
    auto operator<=>(const Part&) const = default;
  };
  struct Item {
    ComponentId id;
    Renderer* renderer;
    uint32_t begin, length;  // its key: parts[begin, begin + length)
    bool lifted = false;     // under a sorting group in front of canvases
    int canvasOrder = 0;     // that group's canvasOrder
  };

  // Gathers and sorts the enabled renderers on active objects of `engine`'s loaded scenes.
  void Collect(Engine& engine);
  // The world pass, back to front.
  const std::vector<Item>& items() const { return items_; }
  // The renderers lifted in front of canvases: by canvasOrder, then back to front.
  const std::vector<Item>& lifted() const { return lifted_; }
  // The renderer still exists and is enabled on an active object.
  static bool Live(ComponentId id, const Renderer* r);
  // The masks that limit `item` (built on first use in the frame).
  std::span<const MaskShape> MasksFor(const Item& item, RenderContext& ctx);

 private:
  struct Mask {
    ComponentId id;
    Renderer* renderer;
    int groupDepth;  // index in the key of the innermost group holding it, or -1
    int groupHierarchy;
    bool built = false;
    bool ok = false;
    MaskShape shape;
  };
  struct ObjectEntry {
    ObjectId id;
    SortingGroup* group = nullptr;
    std::vector<Renderer*> renderers;
  };
  void Visit(SceneObject* o);

  std::unordered_map<uint32_t, ObjectEntry> byObject_;
  std::vector<Part> parts_;
  std::vector<Item> items_;
  std::vector<Item> lifted_;
  std::vector<Mask> masks_;
  std::vector<Part> path_;
  std::vector<int> lifts_;  // canvasOrder of each lifting group on the walk's path
  std::vector<MaskShape> active_;
  int counter_ = 0;
};

}  // namespace render_detail

}  // namespace pr
