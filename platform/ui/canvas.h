#pragma once
// Interface canvases. A Canvas is the root of a tree of anchored rectangles (RectTransform);
// each enabled root canvas draws its tree through a render overlay of its own, ordered by
// sortingOrder, after the world.
//
// Screen-space overlay canvases (the default) fill the screen: the canvas object sits at the
// screen's centre, its size is the screen in canvas units and its scale is the scale factor, so
// the world space of its objects is screen pixels (y up). The factor comes from a CanvasScaler
// on the canvas object (none: one canvas unit per pixel); Canvas::ComputeScaleFactor is the
// one place that turns canvas units into pixels. World-space canvases keep the transform their
// object has and draw through the main camera.
//
// Drawing follows the hierarchy: parents before children, earlier siblings before later ones
// (later siblings are in front). CanvasGroups fade and lock what is under them; RectMask2D
// clips its descendants to its rectangle (axis-aligned on screen). Nested Canvas components
// are drawn as part of the root canvas they are under.
#include <cstdint>
#include <vector>

#include "platform/render/colored.h"
#include "platform/ui/rect_transform.h"
#include "platform/render/render.h"

namespace pr {

class Graphic;

enum class RenderMode { ScreenSpaceOverlay, WorldSpace };

class Canvas : public Component {
 public:
  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  // Higher draws later (in front) and is hit first; it is also the overlay's order.
  int sortingOrder = 0;

  Canvas();
  ~Canvas() override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

  // Screen pixels per canvas unit for an overlay canvas on a screen of this size: the
  // CanvasScaler's rule, 1 without a scaler.
  float ComputeScaleFactor(Vec2 screenSize) const;
  // The factor for the current screen (Screen's size).
  float scaleFactor() const;
  // The world space of this canvas's objects -> screen pixels: identity for an overlay canvas,
  // the main camera's view for a world-space one.
  Affine2 WorldToScreen() const;
  Space drawSpace() const {
    return renderMode == RenderMode::WorldSpace ? Space::World : Space::Screen;
  }
  // No Canvas above it.
  bool isRootCanvas() const;
  // Order among canvases of equal sortingOrder: later enabled ones are in front.
  uint64_t enableSerial() const { return enableSerial_; }

  // Fits a root overlay canvas to the screen, applies content size fitters and layout groups
  // and syncs every RectTransform of the tree, top-down.
  void UpdateLayout();
  // Only the first step: a root overlay canvas takes the screen's centre, size and scale.
  void FitToScreen();
  // Updates the layout and draws the tree (the overlay calls it). RectMask2D clipping needs
  // the SDL renderer being drawn into.
  void Draw(RenderContext& ctx, SDL_Renderer* clipTarget = nullptr);

  // One entry per enabled graphic on an active object of the tree, back to front, with what
  // the groups and masks above it say.
  struct Element {
    Graphic* graphic = nullptr;
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool clipped = false;
    Rect clip;  // screen pixels, when clipped
  };
  void CollectElements(std::vector<Element>& out);

  // The root canvas an object belongs to (the outermost Canvas above or on it), or nullptr.
  static Canvas* RootCanvasOf(const SceneObject* object);
  // Every enabled root canvas on an active object of a loaded scene of `engine`, front-most
  // first.
  static void RootCanvases(Engine& engine, std::vector<Canvas*>& out);
  static void UpdateAllLayouts(Engine& engine);

 private:
  void EnsureOverlay();

  OverlayHandle overlay_;
  const RenderSystem* overlaySystem_ = nullptr;
  uint64_t overlayCache_ = 0;
  int overlayOrder_ = 0;
  uint64_t enableSerial_ = 0;
};

enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize, ConstantPhysicalSize };
enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

// How an overlay canvas grows with the screen; read by the Canvas on the same object.
//  ConstantPixelSize     scaleFactor pixels per canvas unit
//  ScaleWithScreenSize   the reference resolution scaled to the screen: by width (match 0),
//                        by height (match 1) or a geometric blend of the two; Expand keeps the
//                        whole reference area visible, Shrink fills the screen with it
//  ConstantPhysicalSize  one canvas unit is one pixel at 96 dpi
class CanvasScaler : public Component {
 public:
  ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
  Vec2 referenceResolution{1920, 1080};
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  float matchWidthOrHeight = 0.5f;
  float scaleFactor = 1;

  float Compute(Vec2 screenSize, float dpi) const;
};

// Fades and locks a subtree. Groups nest: alphas multiply; interactable and blocksRaycasts are
// false when any group above says so, up to a group that ignores its parents.
//  interactable false    controls and pointer handlers below do not react (they still catch
//                        ray casts, so nothing behind them reacts either)
//  blocksRaycasts false  graphics below are not hit at all
class CanvasGroup : public Component {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;

  CanvasGroup();
  ~CanvasGroup() override;

  // What the enabled groups on `object` and above it say.
  static float AlphaOf(const SceneObject* object);
  static bool InteractableOf(const SceneObject* object);
  static bool BlocksRaycastsOf(const SceneObject* object);
};

// Clips the drawing and ray casts of its descendants to its rectangle's screen bounds.
class RectMask2D : public Component {
 public:
  RectMask2D();
  ~RectMask2D() override;
};

// What a graphic draws with.
struct UiDrawContext {
  RenderContext& ctx;
  Space space;
  Affine2 matrix;   // the graphic's local space (canvas units, origin at the pivot) -> space
  float alpha = 1;  // the groups' alpha
  // Pixels per local unit along the local x and y axes.
  Vec2 PixelScale() const { return ctx.PixelScale(matrix, space); }
};

// Base of everything an interface canvas draws (Image, Text). The colour is tinted further by
// the transition tint (Selectable states) and the groups' alpha.
class Graphic : public Component, public Colored {
 public:
  Color color = Color::White();
  // Ray casts (and so pointer events) hit this graphic.
  bool raycastTarget = true;

  Graphic();
  ~Graphic() override;
  void Awake() override;

  Color GetColor() const override { return color; }
  void SetColor(Color c) override { color = c; }

  // Set by selectable transitions; kept apart from `color`, so colour tweens and state tints
  // do not overwrite each other.
  void SetTransitionTint(Color tint) { transitionTint_ = tint; }
  Color transitionTint() const { return transitionTint_; }
  // color x transition tint, with the alpha multiplied by `groupAlpha`.
  Color DrawColor(float groupAlpha) const;

  RectTransform* rectTransform();
  Canvas* canvas() const { return Canvas::RootCanvasOf(gameObject()); }

  virtual void DrawGraphic(UiDrawContext& draw) = 0;
  // Whether a point of the graphic's local space hits it (inside the rectangle by default).
  virtual bool HitTest(Vec2 local);
  // The size the graphic would like for layout groups, in canvas units; a negative part has
  // no preference. `width` is the width it will get (text wraps to it), or negative.
  virtual Vec2 PreferredSize(float width) { return {-1, -1}; }

 private:
  Color transitionTint_ = Color::White();
  Ref<RectTransform> rect_;
};

// Which interface roles a component plays, found without a cast (registered by constructors).
namespace ui_detail {
enum Role : unsigned {
  kGraphic = 1,
  kGroup = 2,
  kMask = 4,
  kLayoutGroup = 8,
  kFitter = 16,
  kCanvas = 32,
  kLayoutElement = 64,
  kRect = 128
};
void AddRole(const Component* c, unsigned role);
void RemoveRoles(const Component* c);
unsigned RolesOf(const Component* c);
}  // namespace ui_detail

}  // namespace pr
