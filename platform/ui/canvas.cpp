/*
 * Lays out and draws interface trees. Interface components enter their role bits in one
 * address-keyed table when constructed, and the tree walks test those bits before casting. A root
 * canvas keeps an overlay registered with the render system, rechecked in OnEnable and LateUpdate;
 * its callback runs Draw, which first lays the tree out, then flattens it into elements carrying
 * group alpha and mask clip, then draws them in that order. The role table, the list of live
 * canvases and the enable counter are shared by all engines and are used without locks.
 */
#include "platform/ui/canvas.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "platform/render/camera.h"
#include "platform/core/engine.h"
#include "platform/data/register.h"
#include "platform/device/screen.h"
#include "platform/render/texture.h"
#include "platform/ui/layout.h"

namespace pr {

// ---- roles ----

namespace ui_detail {
namespace {
// The roles of the interface components by address: an open-addressed table with linear
// probing, since layout and drawing ask it for every component of every interface object on
// every frame.
class RoleTable {
 public:
  // Returns 0 for null or an unknown address. The probe ends because Add keeps at least a quarter
  // of the slots empty.
  unsigned Get(const Component* c) const {
    if (slots_.empty() || !c) return 0;
    for (size_t i = Home(c);; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (s.key == c) return s.roles;
      if (!s.key) return 0;
    }
  }
  // Bits accumulate, so several constructors of one object can each add their own. With 256 slots,
  // 192 entries fit (192 * 4 = 256 * 3); the next Add doubles the table. An empty table grows on
  // its first Add, before Home uses the mask.
  void Add(const Component* c, unsigned role) {
    if (!c) return;
    if ((count_ + 1) * 4 > slots_.size() * 3) Grow();
    size_t i = Home(c);
    while (slots_[i].key && slots_[i].key != c) i = (i + 1) & mask_;
    if (!slots_[i].key) {
      slots_[i].key = c;
      ++count_;
    }
    slots_[i].roles |= role;
  }
  // Drops the whole entry, not single bits. An address that is not in the table is ignored, so a
  // second call for the same object does nothing.
  void Remove(const Component* c) {
    if (slots_.empty() || !c) return;
    size_t i = Home(c);
    while (slots_[i].key != c) {
      if (!slots_[i].key) return;
      i = (i + 1) & mask_;
    }
    // Backward-shift deletion: later entries of the probe run move into the gap.
    for (size_t j = i;;) {
      slots_[i] = {};
      for (;;) {
        // An empty slot ends the run: nothing beyond it was probed across the gap, so the deletion
        // is complete.
        j = (j + 1) & mask_;
        if (!slots_[j].key) {
          --count_;
          return;
        }
        // With the gap at i = 5 and j = 7, an entry with home 6 stays, since a lookup from 6 never
        // passes the gap; one with home 5 moves, or the empty slot would hide it. Wrapped, with i
        // = 255 and j = 1, home 0 stays and home 254 moves.
        const size_t home = Home(slots_[j].key);
        // Entry j may move to i when its home is not in (i, j] (cyclically).
        if (i <= j ? (home <= i || home > j) : (home <= i && home > j)) break;
      }
      slots_[i] = slots_[j];
      i = j;
    }
  }

 private:
  struct Slot {
    const Component* key = nullptr;
    unsigned roles = 0;
  };
  // The low four address bits are dropped because alignment leaves them mostly equal. The mask
  // replaces a modulo, which works only while the table size is a power of two.
  size_t Home(const Component* c) const {
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(c) >> 4) * 0x9E3779B97F4A7C15ull >>
                               20) &
           mask_;
  }
  // Sizes go 256, 512, 1024 and so on. Every entry is added again because its home depends on the
  // mask, so mask_ must be set first; count_ restarts at 0 since Add counts again. The doubled
  // table is less than half full, so these Adds cannot grow it further.
  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 256 : old.size() * 2, Slot{});
    mask_ = slots_.size() - 1;
    count_ = 0;
    for (const Slot& s : old)
      if (s.key) Add(s.key, s.roles);
  }
  std::vector<Slot> slots_;
  size_t mask_ = 0;
  size_t count_ = 0;
};

// Built on first use, so a component constructed during static initialisation still finds a table.
RoleTable& Roles() {
  static RoleTable roles;
  return roles;
}
}  // namespace

void AddRole(const Component* c, unsigned role) { Roles().Add(c, role); }
void RemoveRoles(const Component* c) { Roles().Remove(c); }
unsigned RolesOf(const Component* c) { return Roles().Get(c); }
}  // namespace ui_detail

namespace {
using namespace ui_detail;

// Holds canvases from construction to destruction, whether enabled or not, so users must filter.
// The raw pointers stay valid because the destructor erases its own.
std::vector<Canvas*>& LiveCanvases() {
  static std::vector<Canvas*> canvases;
  return canvases;
}
uint64_t g_enableSerial = 0;

// Looks only at the component's own flag; whether its object is active is tested separately by the
// tree walks.
bool Usable(const Component* c) { return c && !c->destroyed() && c->enabled(); }

// A disabled canvas is found too, so a canvas nested below one still does not count as a root.
Canvas* CanvasOn(const SceneObject* o) {
  for (const auto& c : o->components())
    if ((RolesOf(c.get()) & kCanvas) && !c->destroyed()) return static_cast<Canvas*>(c.get());
  return nullptr;
}

RectTransform* RectOn(const SceneObject* o) {
  for (const auto& c : o->components())
    if (!c->destroyed() && (RolesOf(c.get()) & kRect)) return static_cast<RectTransform*>(c.get());
  return nullptr;
}

// The screen bounds of an element's rectangle, its tree being synced.
Rect ScreenBounds(const SceneObject* o, const RectTransform& rt, const Affine2& worldToScreen) {
  return Rect::Bounds(worldToScreen * o->LocalToWorld(), rt.rect());
}
}  // namespace

// ---- Canvas ----

Canvas::Canvas() {
  AddRole(this, kCanvas);
  LiveCanvases().push_back(this);
}

Canvas::~Canvas() {
  RemoveRoles(this);
  auto& v = LiveCanvases();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

void Canvas::Awake() { EnsureRectTransform(gameObject()); }

void Canvas::OnEnable() {
  // A canvas enabled again takes a new, higher serial and so moves ahead of others with the same
  // sortingOrder in RootCanvases.
  enableSerial_ = ++g_enableSerial;
  EnsureOverlay();
}

void Canvas::OnDisable() {
  overlay_.Reset();
  overlaySystem_ = nullptr;
}

void Canvas::LateUpdate() { EnsureOverlay(); }

// Run every LateUpdate so that changes of parent, sortingOrder or render system are picked up
// without notification. A nested canvas gets no overlay, as its root's walk already draws its
// graphics.
void Canvas::EnsureOverlay() {
  RenderSystem* rs = RenderSystem::Current();
  if (!rs || !rs->ready() || !isRootCanvas() || !isActiveAndEnabled()) {
    overlay_.Reset();
    overlaySystem_ = nullptr;
    return;
  }
  // The texture cache's serial tells a re-initialised (or new) render system apart.
  const uint64_t cache = rs->textures().serial();
  if (!overlay_ || rs != overlaySystem_ || cache != overlayCache_) {
    // The callback goes through a Ref and tests it, so it does nothing once the canvas is gone or
    // disabled.
    const Ref<Canvas> self(this);
    overlay_ = rs->AddOverlay(
        [self, rs](RenderContext& ctx) {
          if (Canvas* c = self.get(); c && c->isActiveAndEnabled()) c->Draw(ctx, rs->sdlRenderer());
        },
        sortingOrder);
    overlaySystem_ = rs;
    overlayCache_ = cache;
    overlayOrder_ = sortingOrder;
  } else if (overlayOrder_ != sortingOrder) {
    overlay_.SetOrder(sortingOrder);
    overlayOrder_ = sortingOrder;
  }
}

// Screen pixels per canvas unit. With reference 800x600 and screen 1600x600 the ratios are 2 and
// 1: Expand gives 1, Shrink gives 2, and a match of 0.5 gives 2^0.5, about 1.41.
float CanvasScaler::Compute(Vec2 screen, float dpi) const {
  float s = 1;
  switch (uiScaleMode) {
    case ScaleMode::ConstantPixelSize:
      s = scaleFactor;
      break;
    case ScaleMode::ConstantPhysicalSize:
      s = dpi / 96.0f;
      break;
    case ScaleMode::ScaleWithScreenSize: {
      const float rw = std::max(referenceResolution.x, 1.0f),
                  rh = std::max(referenceResolution.y, 1.0f);
      const float sw = screen.x / rw, sh = screen.y / rh;
      switch (screenMatchMode) {
        case ScreenMatchMode::Expand:
          s = std::min(sw, sh);
          break;
        case ScreenMatchMode::Shrink:
          s = std::max(sw, sh);
          break;
        case ScreenMatchMode::MatchWidthOrHeight: {
          // A geometric blend: halfway between a doubled width and a halved height is 1.
          const float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
          s = std::exp2(Lerp(std::log2(sw), std::log2(sh), m));
          break;
        }
      }
      break;
    }
  }
  // FitToScreen divides by this value. A zero-sized screen, a dpi of 0 or a NaN therefore falls
  // back to 1.
  return std::isfinite(s) && s > 1e-4f ? s : 1.0f;
}

float Canvas::ComputeScaleFactor(Vec2 screenSize) const {
  if (renderMode == RenderMode::WorldSpace) return 1;
  const CanvasScaler* scaler = GetComponent<CanvasScaler>();
  if (!Usable(scaler)) return 1;
  return scaler->Compute(screenSize, Screen::dpi());
}

float Canvas::scaleFactor() const {
  return ComputeScaleFactor(
      {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())});
}

// Identity for an overlay canvas, whose object transform is already in pixels. In world space the
// view centre lands mid-screen: with 100 pixels per unit, centre (2, 1) and an 800x600 screen,
// both offsets are 200, so (2, 1) maps to (400, 300).
Affine2 Canvas::WorldToScreen() const {
  if (renderMode != RenderMode::WorldSpace) return {};
  const Camera* cam = Camera::Main();
  if (!cam) return {};
  const float ppu = cam->pixelsPerUnit();
  const Vec2 c = cam->viewCenter();
  return {ppu,
          0,
          0,
          ppu,
          static_cast<float>(Screen::width()) * 0.5f - c.x * ppu,
          static_cast<float>(Screen::height()) * 0.5f - c.y * ppu};
}

bool Canvas::isRootCanvas() const {
  const SceneObject* o = gameObject();
  if (!o) return false;
  for (const SceneObject* p = o->parent(); p; p = p->parent())
    if (CanvasOn(p)) return false;
  return true;
}

// Keeps climbing after a match, so the outermost canvas wins; the object's own canvas counts as
// well.
Canvas* Canvas::RootCanvasOf(const SceneObject* object) {
  Canvas* found = nullptr;
  for (const SceneObject* o = object; o; o = o->parent())
    if (Canvas* c = CanvasOn(o)) found = c;
  return found;
}

// Replaces the contents of out. Highest sortingOrder comes first, and among equals the most
// recently enabled.
void Canvas::RootCanvases(Engine& engine, std::vector<Canvas*>& out) {
  out.clear();
  for (Canvas* c : LiveCanvases()) {
    const SceneObject* o = c->gameObject();
    if (!o || !o->scene() || &o->scene()->engine() != &engine || !o->scene()->isLoaded()) continue;
    if (c->isActiveAndEnabled() && c->isRootCanvas()) out.push_back(c);
  }
  std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
    if (a->sortingOrder != b->sortingOrder) return a->sortingOrder > b->sortingOrder;
    return a->enableSerial_ > b->enableSerial_;
  });
}

void Canvas::UpdateAllLayouts(Engine& engine) {
  std::vector<Canvas*> canvases;
  RootCanvases(engine, canvases);
  for (Canvas* c : canvases) c->UpdateLayout();
}

void Canvas::FitToScreen() {
  SceneObject* o = gameObject();
  if (!o || renderMode == RenderMode::WorldSpace || !isRootCanvas()) return;
  RectTransform* rt = EnsureRectTransform(o);
  const Vec2 screen{static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
  const float s = ComputeScaleFactor(screen);
  rt->anchorMin = rt->anchorMax = {0, 0};
  rt->pivot = {0.5f, 0.5f};
  // Size in canvas units: a 1600x900 screen at scale 2 gives 800x450, which the local scale below
  // brings back to full pixels.
  rt->sizeDelta = screen / s;
  rt->anchoredPosition = screen * 0.5f;
  // Written directly: nothing else may move an overlay canvas.
  const float z = o->localPosition().z;
  o->SetLocalPosition({screen.x * 0.5f, screen.y * 0.5f, z});
  o->SetLocalRotation(0);
  o->SetLocalScale({s, s, 1});
}

namespace {
// Works top down, since a child's rectangle depends on its parent's: fit this object, sync its
// transform, let its group arrange the children, then descend. Inactive subtrees keep their last
// layout.
void LayoutTree(SceneObject* o, bool isRoot) {
  if (!o->activeSelf()) return;
  RectTransform* rt = nullptr;
  LayoutGroup* group = nullptr;
  bool fitters = false;
  // One look at the roles: the rectangle, the first layout group, whether any fitter.
  for (const auto& c : o->components()) {
    if (c->destroyed()) continue;
    const unsigned roles = RolesOf(c.get());
    if (!roles) continue;
    if ((roles & kRect) && !rt) rt = static_cast<RectTransform*>(c.get());
    if ((roles & kFitter) && c->enabled()) fitters = true;
    if ((roles & kLayoutGroup) && c->enabled() && !group)
      group = static_cast<LayoutGroup*>(c.get());
  }
  // A second pass, because a fitter may precede the rectangle in the component list.
  if (fitters && rt)
    for (const auto& c : o->components())
      if (!c->destroyed() && c->enabled() && (RolesOf(c.get()) & kFitter))
        static_cast<ContentSizeFitter*>(c.get())->Fit(*rt);
  if (rt && !isRoot) rt->SyncTransform();
  if (group && rt) group->ApplyLayout();
  for (const auto& ch : o->children())
    if (!ch->destroyed()) LayoutTree(ch.get(), false);
}

// Passed by value, so what one child changes does not reach its siblings. The clip rectangle means
// something only while clipped is true.
struct CollectState {
  float alpha = 1;
  bool interactable = true;
  bool blocks = true;
  bool clipped = false;
  Rect clip;
};

// Appends a parent's graphics before its children's, so children draw on top. Groups are read in a
// loop of their own first, so they affect graphics on the same object whatever the component
// order.
void CollectTree(SceneObject* o, CollectState state, const Affine2& toScreen,
                 std::vector<Canvas::Element>& out) {
  if (!o->activeSelf() || o->destroyed()) return;
  bool masks = false;
  for (const auto& c : o->components()) {
    if (!Usable(c.get())) continue;
    const unsigned roles = RolesOf(c.get());
    if (roles & kGroup) {
      const auto* g = static_cast<const CanvasGroup*>(c.get());
      // Resets what came from groups above but keeps the clip, which belongs to masks. Under a
      // parent at 0.5, an ignoring group at 0.8 yields 0.8, not 0.4.
      if (g->ignoreParentGroups) state = {1, true, true, state.clipped, state.clip};
      state.alpha *= g->alpha;
      state.interactable = state.interactable && g->interactable;
      state.blocks = state.blocks && g->blocksRaycasts;
    }
    if (roles & kMask) masks = true;
  }
  for (const auto& c : o->components())
    if (Usable(c.get()) && (RolesOf(c.get()) & kGraphic))
      out.push_back({static_cast<Graphic*>(c.get()), state.alpha, state.interactable, state.blocks,
                     state.clipped, state.clip});
  // Applied after this object's graphics were added, so a mask clips only descendants. Nested
  // masks narrow the clip to their overlap.
  if (masks)
    if (const RectTransform* rt = RectOn(o)) {
      const Rect r = ScreenBounds(o, *rt, toScreen);
      state.clip = state.clipped ? Rect::Intersect(state.clip, r) : r;
      state.clipped = true;
    }
  for (const auto& ch : o->children()) CollectTree(ch.get(), state, toScreen, out);
}
}  // namespace

void Canvas::UpdateLayout() {
  SceneObject* o = gameObject();
  if (!o) return;
  FitToScreen();
  // A root canvas's own rectangle is placed by FitToScreen (overlay) or by its object's
  // transform (world space), never by anchors.
  LayoutTree(o, isRootCanvas());
}

// Reads transforms as they stand, so UpdateLayout has to run first for current mask bounds.
void Canvas::CollectElements(std::vector<Element>& out) {
  out.clear();
  if (SceneObject* o = gameObject()) {
    // Groups above the canvas count too (a canvas under a faded panel of another tree).
    CollectState state;
    if (o->parent()) {
      state.alpha = CanvasGroup::AlphaOf(o->parent());
      state.interactable = CanvasGroup::InteractableOf(o->parent());
      state.blocks = CanvasGroup::BlocksRaycastsOf(o->parent());
    }
    CollectTree(o, state, WorldToScreen(), out);
  }
}

// clipTarget only switches clipping on: when null, no clip rectangle is set, though elements with
// a vanishing clip are still skipped.
void Canvas::Draw(RenderContext& ctx, SDL_Renderer* clipTarget) {
  UpdateLayout();
  std::vector<Element> elements;
  CollectElements(elements);
  const Space space = drawSpace();
  bool clipping = false;
  for (const Element& e : elements) {
    // A graphic drawn earlier may have destroyed or disabled this one.
    if (!e.graphic || !ComponentTable().Get(e.graphic->id()) || !Usable(e.graphic)) continue;
    // Written as a negated comparison so that NaN is skipped too; the clip size test below does
    // the same.
    if (!(e.alpha > 0)) continue;
    if (e.clipped) {
      if (!(e.clip.width >= 0.5f) || !(e.clip.height >= 0.5f)) continue;
      if (clipTarget) {
        // Edges round outwards so partly covered pixels stay, and y flips because the clip
        // rectangle counts from the top. At height 600, a clip with y 100.5 and height 50 gives
        // top 449 and bottom 500.
        const int x0 = static_cast<int>(std::floor(e.clip.x));
        const int x1 = static_cast<int>(std::ceil(e.clip.x + e.clip.width));
        const int top = static_cast<int>(
            std::floor(static_cast<float>(ctx.height()) - (e.clip.y + e.clip.height)));
        const int bottom = static_cast<int>(std::ceil(static_cast<float>(ctx.height()) - e.clip.y));
        const raster::IntRect r{x0, top, x1 - x0, bottom - top};
        ctx.SetClipRect(&r);
        clipping = true;
      }
    } else if (clipping) {
      ctx.SetClipRect(nullptr);
      clipping = false;
    }
    UiDrawContext draw{ctx, space, e.graphic->gameObject()->LocalToWorld(), e.alpha};
    e.graphic->DrawGraphic(draw);
  }
  // Without this the last mask's clip would stay set on the context after the canvas is done.
  if (clipping) ctx.SetClipRect(nullptr);
}

// ---- groups and masks ----

CanvasGroup::CanvasGroup() { AddRole(this, kGroup); }
CanvasGroup::~CanvasGroup() { RemoveRoles(this); }

namespace {
// Calls `fn` for each usable group from `object` upwards until one ignores its parents.
template <class F>
void ForEachGroup(const SceneObject* object, F fn) {
  for (const SceneObject* o = object; o; o = o->parent()) {
    if (!o->activeSelf()) continue;
    bool stop = false;
    for (const auto& c : o->components())
      if (Usable(c.get()) && (RolesOf(c.get()) & kGroup)) {
        const auto* g = static_cast<const CanvasGroup*>(c.get());
        // Called before the stop test takes effect, so a group that ignores its parents still
        // contributes its own value, as do others on the same object.
        fn(*g);
        stop = stop || g->ignoreParentGroups;
      }
    if (stop) return;
  }
}
}  // namespace

// Product of the groups upwards, 1 when there are none: 0.5 above 0.8 gives 0.4.
float CanvasGroup::AlphaOf(const SceneObject* object) {
  float a = 1;
  ForEachGroup(object, [&](const CanvasGroup& g) { a *= g.alpha; });
  return a;
}

bool CanvasGroup::InteractableOf(const SceneObject* object) {
  bool on = true;
  ForEachGroup(object, [&](const CanvasGroup& g) { on = on && g.interactable; });
  return on;
}

bool CanvasGroup::BlocksRaycastsOf(const SceneObject* object) {
  bool on = true;
  ForEachGroup(object, [&](const CanvasGroup& g) { on = on && g.blocksRaycasts; });
  return on;
}

RectMask2D::RectMask2D() { AddRole(this, kMask); }
RectMask2D::~RectMask2D() { RemoveRoles(this); }

// ---- Graphic ----

Graphic::Graphic() { AddRole(this, kGraphic); }
Graphic::~Graphic() { RemoveRoles(this); }

void Graphic::Awake() { rect_ = EnsureRectTransform(gameObject()); }

// Fills the cached reference on demand, so it also works before Awake has run.
RectTransform* Graphic::rectTransform() {
  if (!rect_) rect_ = EnsureRectTransform(gameObject());
  return rect_.get();
}

// Multiplies without clamping: alpha 0.8 with tint alpha 0.5 and group alpha 0.5 gives 0.2.
Color Graphic::DrawColor(float groupAlpha) const {
  const Color t = transitionTint_;
  return {color.r * t.r, color.g * t.g, color.b * t.b, color.a * t.a * groupAlpha};
}

// Tests the plain rectangle in the object's local space; raycastTarget is not consulted here.
bool Graphic::HitTest(Vec2 local) {
  RectTransform* rt = rectTransform();
  return rt && rt->rect().Contains(local);
}

// ---- scene data ----

PR_REGISTER_ENUM(RenderMode) {
  // These strings name the values in scene data, so they must stay the same even if an enumerator
  // is renamed.
  t.Value("ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay);
  t.Value("WorldSpace", RenderMode::WorldSpace);
}
PR_REGISTER_ENUM(ScaleMode) {
  t.Value("ConstantPixelSize", ScaleMode::ConstantPixelSize);
  t.Value("ScaleWithScreenSize", ScaleMode::ScaleWithScreenSize);
  t.Value("ConstantPhysicalSize", ScaleMode::ConstantPhysicalSize);
}
PR_REGISTER_ENUM(ScreenMatchMode) {
  t.Value("MatchWidthOrHeight", ScreenMatchMode::MatchWidthOrHeight);
  t.Value("Expand", ScreenMatchMode::Expand);
  t.Value("Shrink", ScreenMatchMode::Shrink);
}
PR_REGISTER_COMPONENT(Canvas) {
  // Only settings are registered; the overlay and the enable serial are run-time state that
  // OnEnable sets up again.
  t.Field("renderMode", &Canvas::renderMode);
  t.Field("sortingOrder", &Canvas::sortingOrder);
}
PR_REGISTER_COMPONENT(CanvasScaler) {
  t.Field("uiScaleMode", &CanvasScaler::uiScaleMode);
  t.Field("referenceResolution", &CanvasScaler::referenceResolution);
  t.Field("screenMatchMode", &CanvasScaler::screenMatchMode);
  t.Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
  t.Field("scaleFactor", &CanvasScaler::scaleFactor);
}
PR_REGISTER_COMPONENT(CanvasGroup) {
  t.Field("alpha", &CanvasGroup::alpha);
  t.Field("interactable", &CanvasGroup::interactable);
  t.Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
  t.Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
}
PR_REGISTER_COMPONENT(RectMask2D) {}
PR_REGISTER_COMPONENT(Graphic) {
  t.Field("color", &Graphic::color);
  t.Field("raycastTarget", &Graphic::raycastTarget);
}

}  // namespace pr
