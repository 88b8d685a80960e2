/*
 * Turns touches and the mouse position into hover, press, click, drag and drop calls on scene
 * objects. Input brings the layouts up to date and hands the touches to Process, which finds the
 * front-most hit for a pointer, runs Hover on it and then Press, Move or Release by touch phase.
 * What one step decides, such as the pressed object or a started drag, is kept in that pointer's
 * entry in pointers_ for later frames. Handlers run in the middle of these steps, so targets are
 * stored as ObjectRef and pointers are looked up again by id.
 */
#include "platform/ui/events.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/canvas.h"
#include "platform/input/input.h"
#include "platform/device/screen.h"

namespace pr {

namespace ui_events_detail {
// Defined here so that the templates in events.h can ask about the group without that header
// including canvas.h.
bool LockedByGroup(const SceneObject* object) { return !CanvasGroup::InteractableOf(object); }
}  // namespace ui_events_detail

namespace {
// Live systems in order of creation, so the last entry is what Current() returns. When the newest
// one is destroyed, the one created before it becomes current again.
std::vector<EventSystem*>& LiveSystems() {
  static std::vector<EventSystem*> systems;
  return systems;
}

template <class I>
void SendTo(const ObjectRef& target, void (I::*method)(const UiPointerEventData&),
            const UiPointerEventData& data) {
  // The reference is resolved at the moment of sending, so a target destroyed by an earlier
  // handler is skipped.
  if (SceneObject* o = target.get()) SendUiEvent(o, method, data);
}
}  // namespace

EventSystem::EventSystem(Engine& engine) : engine_(engine) {
  engine_.AddSystem(this);
  LiveSystems().push_back(this);
}

EventSystem::~EventSystem() {
  engine_.RemoveSystem(this);
  auto& v = LiveSystems();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

EventSystem* EventSystem::Current() {
  return LiveSystems().empty() ? nullptr : LiveSystems().back();
}

// With the default of 10, a 96 dpi screen gives 10 pixels and a 192 dpi screen gives 20, so the
// finger travels the same physical distance.
float EventSystem::DragThresholdPixels() const { return dragThreshold * Screen::dpi() / 96.0f; }

// ---- ray casts ----

std::vector<UiRaycastHit> EventSystem::Cast(Vec2 p) {
  // Walks each canvas's elements backwards, so the first hit is the front-most one. Layouts are
  // used as they stand: RaycastAll updates them first, and Input does so once before Process.
  std::vector<UiRaycastHit> hits;
  std::vector<Canvas*> canvases;
  Canvas::RootCanvases(engine_, canvases);
  std::vector<Canvas::Element> elements;
  for (Canvas* c : canvases) {
    c->CollectElements(elements);
    const Affine2 toScreen = c->WorldToScreen();
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
      Graphic* g = it->graphic;
      if (!g->raycastTarget || !it->blocksRaycasts) continue;
      if (it->clipped && !it->clip.Contains(p)) continue;
      const Affine2 m = toScreen * g->gameObject()->LocalToWorld();
      // A transform squashed to no area cannot be inverted. The negated comparison also skips a
      // NaN determinant.
      if (!(std::fabs(m.Determinant()) > 1e-12f)) continue;
      if (g->HitTest(m.Inverse().Apply(p))) hits.push_back({g, g->gameObject(), c});
    }
  }
  return hits;
}

std::vector<UiRaycastHit> EventSystem::RaycastAll(Vec2 screenPoint) {
  Canvas::UpdateAllLayouts(engine_);
  return Cast(screenPoint);
}

bool EventSystem::IsPointerOverInterface(Vec2 screenPoint) {
  return !RaycastAll(screenPoint).empty();
}

// Reads the flag stored by the last Process and casts no ray; an unknown pointer id gives false.
bool EventSystem::IsPointerOverInterface(int pointerId) const {
  for (const Pointer& p : pointers_)
    if (p.data.pointerId == pointerId) return p.over;
  return false;
}

SceneObject* EventSystem::TopHit(Vec2 screenPoint, bool& over) {
  const std::vector<UiRaycastHit> hits = Cast(screenPoint);
  over = !hits.empty();
  return hits.empty() ? nullptr : hits.front().object;
}

// ---- pointers ----

EventSystem::Pointer& EventSystem::PointerFor(int id) {
  // Adding a pointer can reallocate pointers_, so a Pointer reference obtained before this call
  // may no longer be valid after it.
  for (Pointer& p : pointers_)
    if (p.data.pointerId == id) return p;
  pointers_.push_back({});
  Pointer& p = pointers_.back();
  p.data.pointerId = id;
  p.data.system = this;
  return p;
}

ObjectRef EventSystem::PressedObject(int pointerId) const {
  for (const Pointer& p : pointers_)
    if (p.data.pointerId == pointerId && p.down) return p.data.pointerPress;
  return nullptr;
}

ObjectRef EventSystem::DraggedObject(int pointerId) const {
  for (const Pointer& p : pointers_)
    if (p.data.pointerId == pointerId && p.down && p.data.dragging) return p.data.pointerDrag;
  return nullptr;
}

bool EventSystem::IsDragging(int pointerId) const {
  // Also false when the pointer is down but has not passed the drag threshold yet.
  return static_cast<bool>(DraggedObject(pointerId));
}

// Compares the parent chain of the new target with the objects entered before, and sends only the
// differences. Moving from one button to its sibling exits the first and enters the second, while
// their shared parent gets neither call.
void EventSystem::Hover(Pointer& p, SceneObject* target) {
  p.data.pointerEnter = target;
  // A null target still goes on while entered objects remain, so that they get their exits.
  if (ObjectRef(target) == p.hovered && (target || p.entered.empty())) return;
  p.hovered = target;
  std::vector<ObjectRef> chain;
  for (SceneObject* o = target; o; o = o->parent()) chain.emplace_back(o);
  auto contains = [](const std::vector<ObjectRef>& v, const ObjectRef& r) {
    return std::find(v.begin(), v.end(), r) != v.end();
  };
  // Exits for what was entered and is no longer under the pointer (deepest first), then enters
  // for what is newly under it, except under a group that is not interactable.
  const std::vector<ObjectRef> old = std::move(p.entered);
  p.entered.clear();
  for (const ObjectRef& o : old) {
    if (!o) continue;
    if (contains(chain, o))
      p.entered.push_back(o);
    else
      SendTo(o, &IPointerExitHandler::OnPointerExit, p.data);
  }
  for (const ObjectRef& o : chain)
    if (o && !contains(old, o) && CanvasGroup::InteractableOf(o.get())) {
      // Only objects that were really sent an enter are stored, so one locked by its group gets no
      // exit later.
      p.entered.push_back(o);
      SendTo(o, &IPointerEnterHandler::OnPointerEnter, p.data);
    }
}

void EventSystem::Press(Pointer& p, SceneObject* hit) {
  UiPointerEventData& d = p.data;
  p.down = true;
  d.dragging = false;
  d.eligibleForClick = true;
  d.useDragThreshold = true;
  d.rawPointerPress = hit;
  d.pointerPress = nullptr;
  d.pointerDrag = nullptr;
  if (!hit) return;
  SceneObject* press = FindUiHandler<IPointerDownHandler>(hit);
  // An object with only a click handler still becomes the pressed object, which Release needs to
  // recognise a click.
  if (!press) press = FindUiHandler<IPointerClickHandler>(hit);
  SceneObject* drag = FindUiHandler<IDragHandler>(hit);
  d.pointerPress = press;
  d.pointerDrag = drag;
  // Handlers may destroy anything; the targets are held by reference from here on.
  if (press)
    SendUiEvent(press, &IPointerDownHandler::OnPointerDown,
                static_cast<const UiPointerEventData&>(d));
  // Read again from the reference because the down handler may have destroyed the object. The data
  // is passed as non-const here, so the handler can clear useDragThreshold.
  if (SceneObject* o = d.pointerDrag.get())
    SendUiEvent(o, &IInitializePotentialDragHandler::OnInitializePotentialDrag, d);
}

void EventSystem::Move(Pointer& p) {
  UiPointerEventData& d = p.data;
  // Without a drag target the drag ends silently, and Release then sends neither a drop nor an
  // end.
  if (!d.pointerDrag) {
    d.dragging = false;
    return;
  }
  const bool moving = d.delta.x != 0 || d.delta.y != 0;
  if (!d.dragging) {
    // Straight distance from the press point, not the length of the path: 6 pixels across and 8 up
    // count as 10, which just reaches a threshold of 10.
    const float moved = (d.position - d.pressPosition).Length();
    if (!(moving && (!d.useDragThreshold || moved >= DragThresholdPixels()))) return;
    d.dragging = true;
    d.eligibleForClick = false;  // a drag is never a click
    SendTo(d.pointerDrag, &IBeginDragHandler::OnBeginDrag, d);
    // The drag belongs to another object: the pressed one is let go.
    if (d.pointerPress && !(d.pointerPress == d.pointerDrag)) {
      SendTo(d.pointerPress, &IPointerUpHandler::OnPointerUp, d);
      d.pointerPress = nullptr;
    }
  }
  // The move that starts the drag also arrives here, so OnBeginDrag is followed by an OnDrag in
  // the same frame.
  if (moving) SendTo(d.pointerDrag, &IDragHandler::OnDrag, d);
}

void EventSystem::Release(Pointer& p, SceneObject* hit, bool cancelled) {
  UiPointerEventData& d = p.data;
  // Decided before any handler runs, so a release handler that moves things does not change
  // whether this was a click.
  SceneObject* clickHere = hit ? FindUiHandler<IPointerClickHandler>(hit) : nullptr;
  // The pressed object must itself be the nearest click handler under the release. If a child took
  // the press with a down handler and only its parent handles clicks, no click is sent.
  const bool click =
      !cancelled && d.eligibleForClick && d.pointerPress && d.pointerPress == ObjectRef(clickHere);
  SceneObject* drop = !cancelled && d.dragging && hit ? FindUiHandler<IDropHandler>(hit) : nullptr;
  const ObjectRef press = d.pointerPress, dragTarget = d.pointerDrag;
  const ObjectRef dropTarget(drop);
  SendTo(press, &IPointerUpHandler::OnPointerUp, d);
  if (click) SendTo(press, &IPointerClickHandler::OnPointerClick, d);
  // The drag state is still set while these handlers run and is cleared only after the last of
  // them.
  if (d.dragging) {
    if (dropTarget) SendTo(dropTarget, &IDropHandler::OnDrop, d);
    SendTo(dragTarget, &IEndDragHandler::OnEndDrag, d);
  }
  p.down = false;
  d.dragging = false;
  d.eligibleForClick = false;
  d.pointerPress = nullptr;
  d.pointerDrag = nullptr;
  d.rawPointerPress = nullptr;
}

void EventSystem::Process(const std::vector<Touch>& touches) {
  // Handlers may press or release anything; the pointer list may grow while walking, so
  // pointers are found by id each time.
  for (Pointer& p : pointers_) p.seen = false;
  for (const Touch& t : touches) {
    Pointer* p = &PointerFor(t.fingerId);
    p->seen = true;
    const int id = t.fingerId;
    p->data.position = t.position;
    p->data.delta = t.deltaPosition;
    bool over = false;
    SceneObject* hit = TopHit(t.position, over);
    p->over = over;
    switch (t.phase) {
      case TouchPhase::Began:
        // A new press on a pointer still marked down first cancels the old one, which gets its
        // release but no click.
        if (p->down) Release(*p, nullptr, true);
        p = &PointerFor(id);
        p->data.pressPosition = t.position;
        // Hover comes before Press, so an object receives its enter before its down.
        Hover(*p, hit);
        p = &PointerFor(id);
        Press(*p, hit);
        break;
      case TouchPhase::Moved:
      case TouchPhase::Stationary:
        Hover(*p, hit);
        p = &PointerFor(id);
        if (p->down) Move(*p);
        break;
      case TouchPhase::Ended:
      case TouchPhase::Canceled:
        Hover(*p, hit);
        p = &PointerFor(id);
        if (p->down) Release(*p, hit, t.phase == TouchPhase::Canceled);
        // A finger that lifts is gone; the mouse keeps hovering.
        if (id != -1) {
          p = &PointerFor(id);
          Hover(*p, nullptr);
        }
        break;
    }
  }
  // The mouse without a button held still hovers.
  const bool mouseDown =
      std::any_of(touches.begin(), touches.end(), [](const Touch& t) { return t.fingerId == -1; });
  if (pr::Input::mousePresent() && !mouseDown) {
    Pointer& p = PointerFor(-1);
    p.seen = true;
    const Vec2 pos = pr::Input::mousePosition();
    // An idle mouse has no touch to supply a movement, so it is worked out from the position
    // stored last time.
    p.data.delta = pos - p.data.position;
    p.data.position = pos;
    bool over = false;
    SceneObject* hit = TopHit(pos, over);
    p.over = over;
    Hover(p, hit);
  }
  // Pointers that vanished without an end (the input state was reset) are cancelled.
  for (size_t i = 0; i < pointers_.size(); ++i) {
    if (pointers_[i].seen) continue;
    const int id = pointers_[i].data.pointerId;
    if (pointers_[i].down) Release(pointers_[i], nullptr, true);
    Pointer& p = PointerFor(id);
    Hover(p, nullptr);
    PointerFor(id).over = false;
  }
  // A lifted finger was seen in this pass, so its entry stays until the next one and
  // IsPointerOverInterface(id) can still answer for the frame of the release.
  pointers_.erase(
      std::remove_if(pointers_.begin(), pointers_.end(),
                     [](const Pointer& p) { return !p.seen && !p.down && p.entered.empty(); }),
      pointers_.end());
}

void EventSystem::Input(Engine&) {
  Canvas::UpdateAllLayouts(engine_);
  Process(pr::Input::touches());
}

void EventSystem::CancelAll() {
  for (size_t i = 0; i < pointers_.size(); ++i) {
    const int id = pointers_[i].data.pointerId;
    // A cancelled release with no hit sends no click and no drop, but a running drag still gets
    // its OnEndDrag.
    if (pointers_[i].down) Release(pointers_[i], nullptr, true);
    Hover(PointerFor(id), nullptr);
  }
  pointers_.clear();
}

}  // namespace pr
