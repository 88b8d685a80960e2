#pragma once
// Interface controls: Button, Slider and ScrollRect, on top of the interface events
// (platform/ui/events.h).
//
// Events of controls:
//  Button::onClick is an Action (platform/data/scene_data.h): scene files bind calls to it
//  ("onClick": [{"target": "Canvas/Menu", "op": "Show"}]) and code adds listeners with
//  onClick.AddListener([] { ... }). Invoke runs every entry in order.
//  Slider::onValueChanged and ScrollRect::onValueChanged are ValueEvent<T>: code listeners get
//  the new value; calls bound from scene data (ValueEvent::calls, written like onClick) run
//  after them, without it.
#include <functional>
#include <utility>
#include <vector>

#include "platform/ui/canvas.h"
#include "platform/data/scene_data.h"
#include "platform/ui/events.h"

namespace pr {

template <class T>
class ValueEvent {
 public:
  using Listener = std::function<void(T)>;
  // Returns a token for RemoveListener.
  int AddListener(Listener fn) {
    listeners_.emplace_back(++next_, std::move(fn));
    return next_;
  }
  void RemoveListener(int token) {
    for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
      if (it->first == token) {
        listeners_.erase(it);
        return;
      }
  }
  void RemoveAllListeners() { listeners_.clear(); }
  size_t listenerCount() const { return listeners_.size(); }
  // The listeners in order (a copy is walked: they may add or remove listeners), then `calls`.
  void Invoke(T value) const {
    const auto listeners = listeners_;
    for (const auto& l : listeners)
      if (l.second) l.second(value);
    calls.Invoke();
  }

  Action calls;

 private:
  std::vector<std::pair<int, Listener>> listeners_;
  int next_ = 0;
};

struct ColorBlock {
  Color normalColor = Color::White();
  Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  float colorMultiplier = 1;
  float fadeDuration = 0.1f;  // seconds of real time
};

// Base of controls: interactable state and a colour tint on the target graphic for the
// normal, highlighted (hovered), pressed and disabled states.
class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
 public:
  enum class Transition { None, ColorTint };

  bool interactable = true;
  Transition transition = Transition::ColorTint;
  ColorBlock colors;
  // The graphic the tint goes to; a graphic on the same object when none is set.
  Ref<Graphic> targetGraphic;

  // The control's own flag and the canvas groups above it.
  bool IsInteractable() const;
  bool isPressed() const { return !pressed_.empty(); }
  bool isHighlighted() const { return !hovered_.empty(); }

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  void OnPointerDown(const UiPointerEventData& e) override;
  void OnPointerUp(const UiPointerEventData& e) override;
  void OnPointerEnter(const UiPointerEventData& e) override;
  void OnPointerExit(const UiPointerEventData& e) override;

 protected:
  Color StateColor() const;
  // Moves the tint towards the state's colour (at once with `instant`).
  void UpdateTint(bool instant);

 private:
  std::vector<int> pressed_;  // pointer ids holding a press
  std::vector<int> hovered_;
  Color tint_ = Color::White();
  Color tintFrom_ = Color::White();
  Color tintTo_ = Color::White();
  float fade_ = 1;  // 0..1 of the way from tintFrom_ to tintTo_
  bool tintStarted_ = false;
};

class Button : public Selectable, public IPointerClickHandler {
 public:
  Action onClick;

  // Invokes onClick when the button is interactable (what a click does; bots may call it).
  void Press();
  void OnPointerClick(const UiPointerEventData& e) override;
};

class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
 public:
  enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

  Ref<RectTransform> fillRect;    // its anchors along the axis span 0..value
  Ref<RectTransform> handleRect;  // its anchors along the axis sit at the value
  Direction direction = Direction::LeftToRight;
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  // Read it freely; set it through SetValue (a value written here directly is taken up, and
  // announced, at the next Update; values written before the first frame are the start).
  float value = 0;
  ValueEvent<float> onValueChanged;

  // Clamps (and rounds, with wholeNumbers) the value and announces a change.
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  float normalizedValue() const;
  void SetNormalizedValue(float n);
  // The value a press at this screen point gives (what pointer presses and drags set).
  float ValueAtScreenPoint(Vec2 screenPoint);
  // Places the fill and handle for the current value.
  void UpdateVisuals();

  void Start() override;
  void Update() override;
  void OnPointerDown(const UiPointerEventData& e) override;
  void OnDrag(const UiPointerEventData& e) override;
  void OnInitializePotentialDrag(UiPointerEventData& e) override;

 private:
  bool horizontal() const {
    return direction == Direction::LeftToRight || direction == Direction::RightToLeft;
  }
  bool reversed() const {
    return direction == Direction::RightToLeft || direction == Direction::TopToBottom;
  }
  float Clean(float v) const;
  void Set(float v, bool notify);
  RectTransform* ClickRect();

  Vec2 grabOffset_{};    // where the handle was grabbed, from its centre
  float announced_ = 0;  // the value listeners last heard of
};

class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
 public:
  enum class MovementType { Unrestricted, Elastic, Clamped };

  Ref<RectTransform> content;
  Ref<RectTransform> viewport;  // the scroll rect's own rectangle when none is set
  bool horizontal = true;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  float elasticity = 0.1f;  // seconds the content takes to spring back
  bool inertia = true;
  float decelerationRate = 0.135f;  // of the speed left after one second
  ValueEvent<Vec2> onValueChanged;

  // Canvas units per second, while it glides.
  Vec2 velocity() const { return velocity_; }
  void SetVelocity(Vec2 v) { velocity_ = v; }
  void StopMovement() { velocity_ = {}; }
  bool dragging() const { return dragging_; }

  // 0..1 per axis: 0 the content's left/bottom edge at the view's, 1 its right/top edge.
  Vec2 normalizedPosition();
  void SetNormalizedPosition(Vec2 n);
  float horizontalNormalizedPosition() { return normalizedPosition().x; }
  float verticalNormalizedPosition() { return normalizedPosition().y; }
  void SetHorizontalNormalizedPosition(float v);
  void SetVerticalNormalizedPosition(float v);

  void LateUpdate() override;
  void OnDisable() override;
  void OnInitializePotentialDrag(UiPointerEventData& e) override;
  void OnBeginDrag(const UiPointerEventData& e) override;
  void OnDrag(const UiPointerEventData& e) override;
  void OnEndDrag(const UiPointerEventData& e) override;

 private:
  RectTransform* View();
  // Both in the view's local space, with the content's transform synced.
  Rect ViewBounds();
  Rect ContentBounds();
  // How far the content must move (view space) to come back within bounds after moving by
  // `delta` more.
  Vec2 CalculateOffset(Vec2 delta);
  // A vector of the view's local space in the content parent's space.
  Vec2 ViewToParent(Vec2 v);
  bool PointerInParent(Vec2 screen, Vec2& local);
  void SetContentPosition(Vec2 anchored);

  bool dragging_ = false;
  int dragPointer_ = 0;
  Vec2 pointerStart_{};
  Vec2 contentStart_{};
  Vec2 velocity_{};
  Vec2 previousPosition_{};
  Rect previousView_{}, previousContent_{};
  bool hasPrevious_ = false;
};

}  // namespace pr
