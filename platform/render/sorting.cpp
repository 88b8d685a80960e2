/*
 * Turns the renderers and sorting groups alive in the process into one frame's draw order, and
 * works out which masks apply to each entry. Constructors and destructors keep a shared registry.
 * DrawList::Collect indexes its enabled entries by object, walks the loaded scenes to give each
 * renderer a key, then sorts. MasksFor reads the keys and masks that Collect left behind, so
 * Collect has to run first in each frame. Pointers gathered there can outlive their components
 * during drawing, which is what Live checks.
 */
#include "platform/render/sorting.h"

#include <algorithm>
#include <array>
#include <set>

#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "platform/data/register.h"
#include "platform/render/texture.h"

namespace pr {

PR_REGISTER_COMPONENT(SortingGroup) {
  t.Field("sortingLayer", &SortingGroup::sortingLayer);
  t.Field("sortingOrder", &SortingGroup::sortingOrder);
  t.Field("frontOfCanvases", &SortingGroup::frontOfCanvases);
  t.Field("canvasOrder", &SortingGroup::canvasOrder);
}

PR_REGISTER_COMPONENT(SpriteMask) {
  t.Base<Renderer>();
  t.Field("sprite", &SpriteMask::sprite);
  t.Field("pixelsPerUnit", &SpriteMask::pixelsPerUnit);
  t.Field("size", &SpriteMask::size);
  t.Field("pivot", &SpriteMask::pivot);
  t.Field("alphaCutoff", &SpriteMask::alphaCutoff);
  t.Field("isCustomRangeActive", &SpriteMask::isCustomRangeActive);
  t.Field("frontSortingLayer", &SpriteMask::frontSortingLayer);
  t.Field("frontSortingOrder", &SpriteMask::frontSortingOrder);
  t.Field("backSortingLayer", &SpriteMask::backSortingLayer);
  t.Field("backSortingOrder", &SpriteMask::backSortingOrder);
}

namespace {

// Every renderer and sorting group that exists; each frame picks the live ones.
struct Registry {
  // Raw pointers, not owned, in creation order. Renderers on one object share a hierarchy number,
  // so when layer and order also tie, this order decides which draws first.
  std::vector<Renderer*> renderers;
  std::vector<SortingGroup*> groups;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

template <class T>
void EraseFrom(std::vector<T*>& v, T* p) {
  auto it = std::find(v.begin(), v.end(), p);
  if (it != v.end()) v.erase(it);
}

constexpr std::array<std::string_view, 5> kLayers = {"Background", "Default", "Foreground", "UI",
                                                     "VeryFront"};
// Index of "Default" in kLayers; the two must change together.
constexpr int kDefaultLayer = 1;
}  // namespace

std::span<const std::string_view> SortingLayerNames() { return kLayers; }

int SortingLayerIndex(std::string_view name) {
  for (size_t i = 0; i < kLayers.size(); ++i)
    if (kLayers[i] == name) return static_cast<int>(i);
  // Kept for the life of the process: layer names are looked up again for each renderer every
  // frame, so a bad name would otherwise flood the log.
  static std::set<std::string, std::less<>> warned;
  if (warned.insert(std::string(name)).second)
    LogWarning("[render] unknown sorting layer '" + std::string(name) + "': using Default");
  return kDefaultLayer;
}

SortingGroup::SortingGroup() { render_detail::AddGroup(this); }

SortingGroup::~SortingGroup() { render_detail::RemoveGroup(this); }

bool SpriteMask::BuildMask(RenderContext& ctx, MaskShape& out) {
  Vec2 natural;
  if (sprite.empty() || !ctx.textures().ArtSize(sprite, natural)) return false;
  const Vec2 world = ArtRaster::WorldSize(natural, size, pixelsPerUnit);
  const Affine2 xf = gameObject()->LocalToWorld();
  const Texture* t = raster_.Resolve(ctx, sprite, natural, xf, world);
  if (!t) return false;
  DrawOptions o;
  o.pivot = pivot;
  out.texture = t;
  // TexelToPixel maps texels to pixels; masking starts from a pixel and needs its texel, hence the
  // inverse. It must get the same transform, size and pivot as the mask's placement.
  out.pixelToTexel = ctx.TexelToPixel(*t, xf, world, o).Inverse();
  out.alphaCutoff = alphaCutoff;
  return true;
}

bool SpriteMask::MaskAffects(int layerIndex, int order) const {
  if (!isCustomRangeActive) return true;
  const int backLayer = SortingLayerIndex(backSortingLayer);
  const int frontLayer = SortingLayerIndex(frontSortingLayer);
  // The back end is exclusive and the front end inclusive. With back (Default, 0) and front
  // (Default, 5), orders 1 to 5 are masked and 0 is not. With both ends left at (Default, 0),
  // nothing is.
  const bool afterBack =
      layerIndex > backLayer || (layerIndex == backLayer && order > backSortingOrder);
  const bool upToFront =
      layerIndex < frontLayer || (layerIndex == frontLayer && order <= frontSortingOrder);
  return afterBack && upToFront;
}

namespace render_detail {

void AddRenderer(Renderer* renderer) { TheRegistry().renderers.push_back(renderer); }
void RemoveRenderer(Renderer* renderer) { EraseFrom(TheRegistry().renderers, renderer); }
void AddGroup(SortingGroup* group) { TheRegistry().groups.push_back(group); }
void RemoveGroup(SortingGroup* group) { EraseFrom(TheRegistry().groups, group); }

void DrawList::Visit(SceneObject* o) {
  // Returning here skips the whole subtree, so children of an inactive object are never numbered
  // or drawn.
  if (o->destroyed() || !o->activeSelf()) return;
  // Preorder number, unique to the object within the frame: parents come before their children,
  // and it also identifies a group in MasksFor.
  const int hierarchy = counter_++;
  auto it = byObject_.find(o->id().index);
  ObjectEntry* e = it != byObject_.end() && it->second.id == o->id() ? &it->second : nullptr;
  const bool grouped = e && e->group;
  const bool lifting = grouped && e->group->frontOfCanvases;
  // Pushed before the object's own renderers are handled, so they count as inside the group too.
  // Popped after the children.
  if (grouped)
    path_.push_back({SortingLayerIndex(e->group->sortingLayer), e->group->sortingOrder, hierarchy});
  if (lifting) lifts_.push_back(e->group->canvasOrder);
  if (e) {
    for (Renderer* r : e->renderers) {
      if (r->isMask()) {
        const int depth = static_cast<int>(path_.size()) - 1;
        masks_.push_back({r->id(),
                          r,
                          depth,
                          depth >= 0 ? path_[static_cast<size_t>(depth)].hierarchy : -1,
                          false,
                          false,
                          {}});
        continue;
      }
      const uint32_t begin = static_cast<uint32_t>(parts_.size());
      parts_.insert(parts_.end(), path_.begin(), path_.end());
      parts_.push_back({SortingLayerIndex(r->sortingLayer), r->sortingOrder, hierarchy});
      // The key is stored as an offset because parts_ may reallocate while the walk goes on.
      items_.push_back({r->id(), r, begin, static_cast<uint32_t>(path_.size() + 1),
                        !lifts_.empty(), lifts_.empty() ? 0 : lifts_.back()});
    }
  }
  for (size_t i = 0; i < o->childCount(); ++i) Visit(o->GetChild(i));
  if (lifting) lifts_.pop_back();
  if (grouped) path_.pop_back();
}

void DrawList::Collect(Engine& engine) {
  byObject_.clear();
  parts_.clear();
  items_.clear();
  lifted_.clear();
  masks_.clear();
  path_.clear();
  lifts_.clear();
  counter_ = 0;
  // Gives the object's entry, or null for a component that takes no part. The registry spans all
  // engines, so those of other engines are filtered out here.
  auto entryFor = [&](Component* c) -> ObjectEntry* {
    SceneObject* o = c->gameObject();
    if (!c->isActiveAndEnabled() || !o || !o->scene() || &o->scene()->engine() != &engine)
      return nullptr;
    ObjectEntry& e = byObject_[o->id().index];
    e.id = o->id();
    return &e;
  };
  for (Renderer* r : TheRegistry().renderers)
    if (ObjectEntry* e = entryFor(r)) e->renderers.push_back(r);
  // With several enabled groups on one object, the first created wins. A disabled group gets no
  // entry, so its subtree sorts as if it were absent.
  for (SortingGroup* g : TheRegistry().groups)
    if (ObjectEntry* e = entryFor(g))
      if (!e->group) e->group = g;
  if (byObject_.empty()) return;
  // Walking the trees gives the hierarchy order and the groups each renderer is inside.
  for (const auto& s : engine.scenes())
    if (s->isLoaded())
      for (const auto& root : s->roots()) Visit(root.get());
  // A group's part is compared before anything inside it. Key (1,0,3)(3,9,4) sorts before (1,1,7),
  // although the inner renderer's own layer is 3, because order 0 is less than 1.
  std::stable_sort(items_.begin(), items_.end(), [this](const Item& a, const Item& b) {
    return std::lexicographical_compare(
        parts_.begin() + a.begin, parts_.begin() + a.begin + a.length, parts_.begin() + b.begin,
        parts_.begin() + b.begin + b.length);
  });
  // Stable, so both halves keep the order just sorted; the later sort by canvasOrder relies on
  // that for ties.
  const auto firstLifted = std::stable_partition(items_.begin(), items_.end(),
                                                 [](const Item& i) { return !i.lifted; });
  if (firstLifted == items_.end()) return;
  lifted_.assign(firstLifted, items_.end());
  items_.erase(firstLifted, items_.end());
  std::stable_sort(lifted_.begin(), lifted_.end(), [](const Item& a, const Item& b) {
    return a.canvasOrder < b.canvasOrder;
  });
}

bool DrawList::Live(ComponentId id, const Renderer* r) {
  // The table lookup comes first so that r is dereferenced only once it is known to exist; an
  // earlier draw may have destroyed it.
  return ComponentTable().Get(id) == r && r->isActiveAndEnabled();
}

// The span views active_, which the next call overwrites, so use it before asking for another
// item's masks.
std::span<const MaskShape> DrawList::MasksFor(const Item& item, RenderContext& ctx) {
  active_.clear();
  for (Mask& m : masks_) {
    if (!Live(m.id, m.renderer)) continue;
    // Outside any group a mask compares with the renderer's outermost position; inside one,
    // only renderers of that group count, by their position within it.
    const Part* target = &parts_[item.begin];
    if (m.groupDepth >= 0) {
      const uint32_t depth = static_cast<uint32_t>(m.groupDepth);
      // For a mask in an outermost group numbered 3, key (1,0,3)(1,2,5) passes and is tested as
      // layer 1, order 2. A key of length 1 has no part beyond the group and is skipped. For a
      // renderer in a nested group, the part tested is that nested group's.
      if (item.length <= depth + 1 || parts_[item.begin + depth].hierarchy != m.groupHierarchy)
        continue;
      target = &parts_[item.begin + depth + 1];
    }
    if (!m.renderer->MaskAffects(target->layer, target->order)) continue;
    if (!m.built) {
      // Set before building, so a failed mask is not tried again for each renderer; Collect starts
      // afresh next frame. A mask that fails limits nothing.
      m.built = true;
      m.ok = m.renderer->BuildMask(ctx, m.shape);
    }
    if (m.ok) active_.push_back(m.shape);
  }
  return active_;
}

}  // namespace render_detail

}  // namespace pr
