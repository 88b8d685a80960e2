/*
 * Turns pointer events and frame updates into button clicks, slider values and scrolling, and
 * registers the controls' fields for scene data. Selectable keeps the ids of the pointers pressing
 * and hovering it, and derives a state colour from them that fades on the target graphic. Slider
 * passes value changes through Set, which cleans the value, places the fill and handle, and only
 * then tells listeners. ScrollRect moves its content during drag events, while LateUpdate does the
 * glide, the spring back to the edges and the change event. Its limits are worked out in the
 * view's local space and turned into the content parent's space before the anchored position
 * changes.
 */
#include "platform/ui/controls.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/data/reflect.h"

namespace pr {

namespace {
// Keeps an id at most once, so a repeated press or enter by one pointer is undone by a single
// removal.
void AddId(std::vector<int>& v, int id) {
  if (std::find(v.begin(), v.end(), id) == v.end()) v.push_back(id);
}
void RemoveId(std::vector<int>& v, int id) {
  v.erase(std::remove(v.begin(), v.end(), id), v.end());
}

// Gives 0 for an object outside a scene; a fade then stands still and ScrollRect::LateUpdate skips
// its motion.
float RealDelta(const Component& c) {
  const SceneObject* o = c.gameObject();
  if (!o || !o->scene()) return 0;
  return o->scene()->engine().time().unscaledDeltaTime;
}

// A damped spring towards `target` that arrives in about `smoothTime` seconds without
// overshooting.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
  // The floor keeps the division below finite when the time is zero or negative.
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * dt;
  const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float change = current - target;
  const float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * decay;
  float out = target + (change + temp) * decay;
  // True when the step has reached or crossed the target from the side it started on; it then
  // lands exactly there and stops.
  if ((target - current > 0) == (out > target)) {
    out = target;
    velocity = 0;
  }
  return out;
}

// Lets the per-axis loops below read and write x (0) or y (1) by index.
float& Axis(Vec2& v, int a) { return a == 0 ? v.x : v.y; }
float Axis(const Vec2& v, int a) { return a == 0 ? v.x : v.y; }
}  // namespace

// ---- Selectable ----

bool Selectable::IsInteractable() const {
  return interactable && CanvasGroup::InteractableOf(gameObject());
}

void Selectable::Awake() {
  EnsureRectTransform(gameObject());
  // A graphic already assigned is kept; only an empty reference is filled from this object.
  if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

void Selectable::Start() {
  // A graphic added after the control is found here.
  if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
  UpdateTint(true);
}

void Selectable::OnEnable() { UpdateTint(true); }

// Forgets the pointers, so a control enabled again does not come back pressed or hovered. The
// graphic returns to its own colour, and clearing tintStarted_ makes the next tint snap instead of
// fading from an old one.
void Selectable::OnDisable() {
  pressed_.clear();
  hovered_.clear();
  tintStarted_ = false;
  if (Graphic* g = targetGraphic.get()) g->SetTransitionTint(Color::White());
}

void Selectable::Update() { UpdateTint(false); }

Color Selectable::StateColor() const {
  // The order of the tests is the priority: disabled beats pressed, and pressed beats highlighted.
  Color c = colors.normalColor;
  if (!IsInteractable())
    c = colors.disabledColor;
  else if (isPressed())
    c = colors.pressedColor;
  else if (isHighlighted())
    c = colors.highlightedColor;
  // Only alpha is capped at 1. With a multiplier of 2, a disabled colour of 0.78 with alpha 0.5
  // becomes 1.56 with alpha 1.
  const float m = colors.colorMultiplier;
  return {c.r * m, c.g * m, c.b * m, std::min(1.0f, c.a * m)};
}

void Selectable::UpdateTint(bool instant) {
  Graphic* g = targetGraphic.get();
  if (!g) return;
  if (transition != Transition::ColorTint) {
    g->SetTransitionTint(Color::White());
    return;
  }
  const Color want = StateColor();
  // Writing the test as !(x > 0) also catches NaN, and keeps a zero duration away from the
  // division below.
  if (!tintStarted_ || instant || !(colors.fadeDuration > 0)) {
    tint_ = tintFrom_ = tintTo_ = want;
    fade_ = 1;
    tintStarted_ = true;
  } else {
    // A new state starts from the tint shown now, so a fade interrupted halfway turns round
    // without a jump.
    if (!(want == tintTo_)) {
      tintFrom_ = tint_;
      tintTo_ = want;
      fade_ = 0;
    }
    // With a duration of 0.1 s, a 0.02 s frame adds 0.2, so the fade takes about five frames.
    fade_ = std::min(1.0f, fade_ + RealDelta(*this) / colors.fadeDuration);
    tint_ = Lerp(tintFrom_, tintTo_, fade_);
  }
  g->SetTransitionTint(tint_);
}

void Selectable::OnPointerDown(const UiPointerEventData& e) {
  // A press counts only if the control is interactable when it begins.
  if (IsInteractable()) AddId(pressed_, e.pointerId);
  UpdateTint(false);
}

void Selectable::OnPointerUp(const UiPointerEventData& e) {
  // Removed whatever the interactable state, so a control locked during a press does not stay
  // pressed.
  RemoveId(pressed_, e.pointerId);
  UpdateTint(false);
}

// Hovering is recorded even while the control is locked, so it can show its highlight as soon as
// it is unlocked.
void Selectable::OnPointerEnter(const UiPointerEventData& e) { AddId(hovered_, e.pointerId); }
void Selectable::OnPointerExit(const UiPointerEventData& e) { RemoveId(hovered_, e.pointerId); }

// ---- Button ----

void Button::Press() {
  // Clicks and the "Press" op from scene data both come through here, so neither gets past the
  // enabled and interactable checks.
  if (isActiveAndEnabled() && IsInteractable()) onClick.Invoke();
}

void Button::OnPointerClick(const UiPointerEventData&) { Press(); }

// ---- Slider ----

float Slider::Clean(float v) const {
  // Accepts minValue above maxValue; std::clamp needs its bounds in order.
  const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  // NaN and both infinities become the low end.
  if (!std::isfinite(v)) v = lo;
  v = std::clamp(v, lo, hi);
  if (wholeNumbers) {
    // Rounding could leave the range, so it is clamped to the whole numbers inside: for 0.5..3.7
    // these are 1..3, and 3.7 rounds to 4, then gives 3. If the range holds none, `first` is used
    // for both ends, which keeps the clamp valid.
    const float first = std::ceil(lo), last = std::max(first, std::floor(hi));
    v = std::clamp(std::round(v), first, last);
  }
  return v;
}

// The value and visuals are stored before listeners run, so they read the new state, and a
// listener setting the same value again causes no further event. announced_ is updated even
// without notifying, or Update would take the silent change for a direct write and announce it.
void Slider::Set(float v, bool notify) {
  v = Clean(v);
  const bool changed = !(v == announced_);
  value = v;
  announced_ = v;
  UpdateVisuals();
  if (changed && notify) onValueChanged.Invoke(v);
}

void Slider::SetValue(float v) { Set(v, true); }

void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

float Slider::normalizedValue() const {
  // Avoids 0 / 0. A reversed range still works: 7.5 in 10..0 is -2.5 / -10 = 0.25.
  if (minValue == maxValue) return 0;
  return std::clamp((value - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float n) {
  SetValue(Lerp(minValue, maxValue, std::clamp(n, 0.0f, 1.0f)));
}

void Slider::UpdateVisuals() {
  const float n = normalizedValue();
  const int a = horizontal() ? 0 : 1;
  if (RectTransform* fill = fillRect.get()) {
    // A reversed fill grows from the far end: n = 0.25 spans 0.75..1 instead of 0..0.25. Anchors
    // on the other axis are left alone.
    if (reversed()) {
      Axis(fill->anchorMin, a) = 1 - n;
      Axis(fill->anchorMax, a) = 1;
    } else {
      Axis(fill->anchorMin, a) = 0;
      Axis(fill->anchorMax, a) = n;
    }
  }
  if (RectTransform* handle = handleRect.get()) {
    const float at = reversed() ? 1 - n : n;
    Axis(handle->anchorMin, a) = at;
    Axis(handle->anchorMax, a) = at;
  }
}

// The handle's parent comes first because the handle's anchors are fractions of that rectangle, so
// a pressed point and the handle's place agree.
RectTransform* Slider::ClickRect() {
  if (RectTransform* h = handleRect.get())
    if (RectTransform* p = h->parentRect()) return p;
  if (RectTransform* f = fillRect.get())
    if (RectTransform* p = f->parentRect()) return p;
  return GetComponent<RectTransform>();
}

float Slider::ValueAtScreenPoint(Vec2 screenPoint) {
  RectTransform* area = ClickRect();
  Vec2 local;
  if (!area || !area->ScreenPointToLocalPoint(screenPoint, local)) return value;
  const Rect r = area->rect();
  const int a = horizontal() ? 0 : 1;
  const float length = Axis(r.size(), a);
  if (!(length > 0)) return value;
  // On a track from -100 to 100, a point at 50 grabbed 10 off centre gives (50 - 10 + 100) / 200 =
  // 0.7, or 0.3 when reversed.
  float t = (Axis(local, a) - Axis(grabOffset_, a) - Axis(r.min(), a)) / length;
  t = std::clamp(t, 0.0f, 1.0f);
  if (reversed()) t = 1 - t;
  return Clean(Lerp(minValue, maxValue, t));
}

void Slider::Start() {
  Selectable::Start();
  // Cleans the starting value and records it as announced, so the first Update raises no event for
  // it.
  Set(value, false);
}

void Slider::Update() {
  // A value written to the field directly is taken up here.
  if (!(value == announced_))
    Set(value, true);
  else
    UpdateVisuals();
  Selectable::Update();
}

void Slider::OnPointerDown(const UiPointerEventData& e) {
  Selectable::OnPointerDown(e);
  if (!IsInteractable()) return;
  // Clears the offset of the previous press, so pressing the track brings the handle's centre to
  // the pointer.
  grabOffset_ = {};
  // Grabbing the handle keeps it under the finger where it was grabbed, rather than jumping.
  if (RectTransform* h = handleRect.get(); h && h->ContainsScreenPoint(e.position)) {
    RectTransform* area = ClickRect();
    Vec2 centre, at;
    const Rect hr = h->GetScreenRect();
    // Both points must convert to the track's space, otherwise the offset stays zero. With the
    // centre at 40 and the press at 46 the offset is 6, so the press itself leaves the handle at
    // 40.
    if (area && area->ScreenPointToLocalPoint(hr.center(), centre) &&
        area->ScreenPointToLocalPoint(e.position, at))
      grabOffset_ = at - centre;
  }
  SetValue(ValueAtScreenPoint(e.position));
}

void Slider::OnDrag(const UiPointerEventData& e) {
  if (IsInteractable()) SetValue(ValueAtScreenPoint(e.position));
}

// Without a threshold, small movements reach OnDrag too.
void Slider::OnInitializePotentialDrag(UiPointerEventData& e) { e.useDragThreshold = false; }

// ---- ScrollRect ----

RectTransform* ScrollRect::View() {
  if (RectTransform* v = viewport.get()) return v;
  return GetComponent<RectTransform>();
}

Rect ScrollRect::ViewBounds() {
  RectTransform* v = View();
  if (!v) return {};
  v->SyncChain();
  return v->rect();
}

Rect ScrollRect::ContentBounds() {
  RectTransform* c = content.get();
  RectTransform* v = View();
  if (!c || !v) return {};
  c->SyncChain();
  // Content space to world to view space; the result is the box that encloses the content there.
  const Affine2 m = v->gameObject()->LocalToWorld().Inverse() * c->gameObject()->LocalToWorld();
  return Rect::Bounds(m, c->rect());
}

Vec2 ScrollRect::CalculateOffset(Vec2 delta) {
  Vec2 offset{};
  if (movementType == MovementType::Unrestricted || !content) return offset;
  const Rect view = ViewBounds();
  Rect bounds = ContentBounds();
  const RectTransform* c = content.get();
  for (int a = 0; a < 2; ++a) {
    if (!(a == 0 ? horizontal : vertical)) continue;
    float lo = Axis(bounds.min(), a) + Axis(delta, a);
    float hi = Axis(bounds.max(), a) + Axis(delta, a);
    // Content smaller than the view counts as the view's size, grown about its pivot.
    const float excess = Axis(view.size(), a) - (hi - lo);
    // Example: view 0..100, content 40..100, excess 40. Pivot 1 grows it to 0..100, already in
    // place; pivot 0 grows it to 40..140, so it must move by -40.
    if (excess > 0) {
      const float pivot = Axis(c->pivot, a);
      lo -= excess * pivot;
      hi += excess * (1 - pivot);
    }
    // The size is now at least the view's, so a gap can open on one side only. With a view of
    // 0..100, content at 20..320 needs -20 and content at -230..70 needs +30.
    if (lo > Axis(view.min(), a))
      Axis(offset, a) = Axis(view.min(), a) - lo;
    else if (hi < Axis(view.max(), a))
      Axis(offset, a) = Axis(view.max(), a) - hi;
  }
  return offset;
}

Vec2 ScrollRect::ViewToParent(Vec2 v) {
  RectTransform* c = content.get();
  RectTransform* view = View();
  if (!c || !view || !c->gameObject()->parent()) return v;
  const Affine2 m =
      c->gameObject()->parent()->LocalToWorld().Inverse() * view->gameObject()->LocalToWorld();
  // ApplyVector leaves out the translation, since this is a distance and not a point.
  return m.ApplyVector(v);
}

// Measured in the parent's space because the content's own space moves along with the drag.
bool ScrollRect::PointerInParent(Vec2 screen, Vec2& local) {
  RectTransform* c = content.get();
  RectTransform* parent = c ? c->parentRect() : nullptr;
  return parent && parent->ScreenPointToLocalPoint(screen, local);
}

void ScrollRect::SetContentPosition(Vec2 anchored) {
  RectTransform* c = content.get();
  if (!c) return;
  // A locked axis keeps its current position, whatever the caller worked out.
  if (!horizontal) anchored.x = c->anchoredPosition.x;
  if (!vertical) anchored.y = c->anchoredPosition.y;
  if (!(anchored == c->anchoredPosition)) {
    c->anchoredPosition = anchored;
    c->SyncTransform();
  }
}

namespace {
// How far past the edge the content goes when dragged `overStretch` past it: less and less.
float RubberDelta(float overStretch, float viewSize) {
  if (!(viewSize > 0)) return 0;
  // Grows ever more slowly and never reaches viewSize: in a view of 100, a pull of 100 gives 35.5
  // and a pull of 1000 gives 84.6. The sign is that of the pull.
  return (1 - 1 / (std::fabs(overStretch) * 0.55f / viewSize + 1)) * viewSize *
         (overStretch < 0 ? -1.0f : 1.0f);
}
}  // namespace

// Pressing gliding content stops it, even if no drag follows.
void ScrollRect::OnInitializePotentialDrag(UiPointerEventData&) { velocity_ = {}; }

void ScrollRect::OnBeginDrag(const UiPointerEventData& e) {
  // The first pointer owns the drag; a second one is ignored until it ends.
  if (dragging_ || !content) return;
  Vec2 local;
  if (!PointerInParent(e.position, local)) return;
  dragging_ = true;
  dragPointer_ = e.pointerId;
  pointerStart_ = local;
  contentStart_ = content->anchoredPosition;
}

void ScrollRect::OnDrag(const UiPointerEventData& e) {
  if (!dragging_ || e.pointerId != dragPointer_ || !content) return;
  Vec2 local;
  if (!PointerInParent(e.position, local)) return;
  // Worked out from the drag's start rather than added up per event, so limits applied on the way
  // leave no error when the pointer comes back.
  Vec2 position = contentStart_ + (local - pointerStart_);
  // The offset this position leaves, in view space.
  const Vec2 parentDelta = position - content->anchoredPosition;
  // The reverse of ViewToParent, because CalculateOffset expects its delta in view space.
  const Affine2 toView = [&] {
    RectTransform* v = View();
    const SceneObject* parent = content->gameObject()->parent();
    if (!v || !parent) return Affine2{};
    return v->gameObject()->LocalToWorld().Inverse() * parent->LocalToWorld();
  }();
  const Vec2 offset = CalculateOffset(toView.ApplyVector(parentDelta));
  const Vec2 offsetParent = ViewToParent(offset);
  position += offsetParent;
  // The position is now at the edge, which is where Clamped leaves it. Elastic gives back part of
  // the pull: 100 past the edge in a view of 100 has offset -100, and subtracting -35.5 shows the
  // content 35.5 past it.
  if (movementType == MovementType::Elastic) {
    const Rect view = ViewBounds();
    for (int a = 0; a < 2; ++a)
      if (Axis(offset, a) != 0)
        Axis(position, a) -= RubberDelta(Axis(offsetParent, a), Axis(view.size(), a));
  }
  SetContentPosition(position);
}

void ScrollRect::OnEndDrag(const UiPointerEventData& e) {
  // The velocity is kept, so the content glides on after release.
  if (e.pointerId == dragPointer_) dragging_ = false;
}

void ScrollRect::OnDisable() {
  dragging_ = false;
  velocity_ = {};
  // The first LateUpdate after enabling then has nothing to compare with, and so neither measures
  // a speed nor raises an event.
  hasPrevious_ = false;
}

void ScrollRect::LateUpdate() {
  RectTransform* c = content.get();
  if (!c) return;
  const float dt = RealDelta(*this);
  const Vec2 offset = CalculateOffset({});
  if (!dragging_ && dt > 0 &&
      (offset.x != 0 || offset.y != 0 || velocity_.x != 0 || velocity_.y != 0)) {
    Vec2 position = c->anchoredPosition;
    const Vec2 offsetParent = ViewToParent(offset);
    for (int a = 0; a < 2; ++a) {
      float& v = Axis(velocity_, a);
      if (movementType == MovementType::Elastic && Axis(offset, a) != 0) {
        const float now = Axis(position, a);
        // The spring takes over the glide's velocity, so a fling runs past the edge smoothly
        // before it returns.
        Axis(position, a) = SmoothDamp(now, now + Axis(offsetParent, a), v, elasticity, dt);
        if (std::fabs(v) < 1) v = 0;
      } else if (inertia) {
        // The power makes the slowdown independent of frame rate: 0.135 at 1/60 s is a factor of
        // about 0.967, and sixty such frames leave 0.135 of the speed.
        v *= std::pow(std::clamp(decelerationRate, 0.0f, 1.0f), dt);
        // An exponential slowdown never ends by itself, so speeds below 1 count as stopped.
        if (std::fabs(v) < 1) v = 0;
        Axis(position, a) += v * dt;
      } else {
        v = 0;
      }
    }
    if (movementType == MovementType::Clamped) {
      // Applied first because CalculateOffset reads the content's present bounds; the correction
      // then brings it back to the edge.
      SetContentPosition(position);
      position += ViewToParent(CalculateOffset({}));
    }
    SetContentPosition(position);
  }
  if (dragging_ && inertia && dt > 0 && hasPrevious_) {
    const Vec2 now = (c->anchoredPosition - previousPosition_) / dt;
    // Follows the content's real movement, smoothed over frames: a 1/60 s frame weighs about 0.17,
    // and one of 0.1 s or more replaces the old speed.
    velocity_ = Lerp(velocity_, now, std::min(1.0f, dt * 10));
  }
  const Rect view = ViewBounds(), bounds = ContentBounds();
  // A resized view or content counts as a change as well as a move.
  if (hasPrevious_ && (!(view == previousView_) || !(bounds == previousContent_) ||
                       !(c->anchoredPosition == previousPosition_)))
    onValueChanged.Invoke(normalizedPosition());
  previousView_ = view;
  previousContent_ = bounds;
  // Read after the listeners have run, so content they move is not mistaken for drag speed in the
  // next frame.
  previousPosition_ = c->anchoredPosition;
  hasPrevious_ = true;
}

Vec2 ScrollRect::normalizedPosition() {
  const Rect view = ViewBounds(), bounds = ContentBounds();
  Vec2 n{};
  for (int a = 0; a < 2; ++a) {
    // The distance the content can travel. View 0..100 and content -50..250 leave 200, so the
    // position is 50 / 200 = 0.25. Content pulled past an edge reads outside 0..1; content with no
    // room reads just 0 or 1.
    const float room = Axis(bounds.size(), a) - Axis(view.size(), a);
    if (room > 1e-4f)
      Axis(n, a) = (Axis(view.min(), a) - Axis(bounds.min(), a)) / room;
    else
      Axis(n, a) = Axis(view.min(), a) > Axis(bounds.min(), a) ? 1.0f : 0.0f;
  }
  return n;
}

void ScrollRect::SetNormalizedPosition(Vec2 n) {
  RectTransform* c = content.get();
  if (!c) return;
  const Rect view = ViewBounds(), bounds = ContentBounds();
  Vec2 delta{};
  for (int a = 0; a < 2; ++a) {
    const float room = Axis(bounds.size(), a) - Axis(view.size(), a);
    // The inverse of normalizedPosition: 0.25 with a room of 200 puts the content's low edge 50
    // below the view's. `n` is not clamped here; LateUpdate brings the content back if the
    // movement type has limits.
    const float wantMin = Axis(view.min(), a) - Axis(n, a) * room;
    Axis(delta, a) = wantMin - Axis(bounds.min(), a);
  }
  SetContentPosition(c->anchoredPosition + ViewToParent(delta));
}

void ScrollRect::SetHorizontalNormalizedPosition(float v) {
  // The other axis is given its current value, so it stays where it is.
  SetNormalizedPosition({v, normalizedPosition().y});
}
void ScrollRect::SetVerticalNormalizedPosition(float v) {
  SetNormalizedPosition({normalizedPosition().x, v});
}

// ---- scene data ----

// Value events read like actions: the bound calls run without the value.
template <>
struct FieldCodec<ValueEvent<float>> {
  static constexpr FieldKind kind = FieldKind::Action;
  static std::string Name() { return "Action"; }
  static bool Read(const Data& in, ValueEvent<float>& out, ReadContext& ctx) {
    // Fills only the bound calls; listeners added from code are untouched.
    return FieldCodec<Action>::Read(in, out.calls, ctx);
  }
};
template <>
struct FieldCodec<ValueEvent<Vec2>> {
  static constexpr FieldKind kind = FieldKind::Action;
  static std::string Name() { return "Action"; }
  static bool Read(const Data& in, ValueEvent<Vec2>& out, ReadContext& ctx) {
    return FieldCodec<Action>::Read(in, out.calls, ctx);
  }
};

// The strings here and below are the keys scene data uses, so renaming one breaks the files that
// use it.
PR_REGISTER_RECORD(ColorBlock) {
  t.Field("normalColor", &ColorBlock::normalColor);
  t.Field("highlightedColor", &ColorBlock::highlightedColor);
  t.Field("pressedColor", &ColorBlock::pressedColor);
  t.Field("disabledColor", &ColorBlock::disabledColor);
  t.Field("colorMultiplier", &ColorBlock::colorMultiplier);
  t.Field("fadeDuration", &ColorBlock::fadeDuration);
}
PR_REFLECT_DEFINE(RegisterEnum, EnumBuilder, Selectable::Transition, "SelectableTransition") {
  t.Value("None", Selectable::Transition::None);
  t.Value("ColorTint", Selectable::Transition::ColorTint);
}
PR_REGISTER_COMPONENT(Selectable) {
  t.Field("interactable", &Selectable::interactable);
  t.Field("transition", &Selectable::transition);
  t.Field("colors", &Selectable::colors);
  t.Field("targetGraphic", &Selectable::targetGraphic);
}
PR_REGISTER_COMPONENT(Button) {
  // Brings in the fields registered for Selectable, so they need no repeating here.
  t.Base<Selectable>();
  t.Field("onClick", &Button::onClick);
  t.Op("Press", &Button::Press);
}
PR_REFLECT_DEFINE(RegisterEnum, EnumBuilder, Slider::Direction, "SliderDirection") {
  t.Value("LeftToRight", Slider::Direction::LeftToRight);
  t.Value("RightToLeft", Slider::Direction::RightToLeft);
  t.Value("BottomToTop", Slider::Direction::BottomToTop);
  t.Value("TopToBottom", Slider::Direction::TopToBottom);
}
PR_REGISTER_COMPONENT(Slider) {
  t.Base<Selectable>();
  t.Field("fillRect", &Slider::fillRect);
  t.Field("handleRect", &Slider::handleRect);
  t.Field("direction", &Slider::direction);
  t.Field("minValue", &Slider::minValue);
  t.Field("maxValue", &Slider::maxValue);
  t.Field("wholeNumbers", &Slider::wholeNumbers);
  // Written straight to the field, past SetValue; Slider::Start then cleans it.
  t.Field("value", &Slider::value);
  t.Field("onValueChanged", &Slider::onValueChanged);
  t.Op("SetValue", &Slider::SetValue);
}
PR_REFLECT_DEFINE(RegisterEnum, EnumBuilder, ScrollRect::MovementType, "ScrollMovementType") {
  t.Value("Unrestricted", ScrollRect::MovementType::Unrestricted);
  t.Value("Elastic", ScrollRect::MovementType::Elastic);
  t.Value("Clamped", ScrollRect::MovementType::Clamped);
}
PR_REGISTER_COMPONENT(ScrollRect) {
  t.Field("content", &ScrollRect::content);
  t.Field("viewport", &ScrollRect::viewport);
  t.Field("horizontal", &ScrollRect::horizontal);
  t.Field("vertical", &ScrollRect::vertical);
  t.Field("movementType", &ScrollRect::movementType);
  t.Field("elasticity", &ScrollRect::elasticity);
  t.Field("inertia", &ScrollRect::inertia);
  t.Field("decelerationRate", &ScrollRect::decelerationRate);
  t.Field("onValueChanged", &ScrollRect::onValueChanged);
  // Ops can be called from scene data by name, as a bound onClick does.
  t.Op("StopMovement", &ScrollRect::StopMovement);
}

}  // namespace pr
