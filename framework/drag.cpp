/*
 * Drag turns one pointer's press, moves and release into positions of its object, with dragStarted
 * and pointerId_ telling whose drag is running. DragPlace adds the distance to its target on top:
 * during the drag or at the release it leads either to PlaceItem or to a flight back to
 * startLocalPos. UpdateStartValues therefore has to run once the piece lies at its home, before a
 * flight back can end there. Game's shared dragSortingOrder puts the piece pressed last in front.
 */
#include "framework/drag.h"

#include <algorithm>

#include "framework/game.h"
#include "app/sound_controller.h"
#include "platform/render/camera.h"
#include "platform/physics/collider.h"
#include "platform/input/input.h"
#include "platform/data/register.h"
#include "platform/ui/rect_transform.h"
#include "platform/render/render.h"
#include "platform/device/screen.h"
#include "platform/render/sorting.h"
#include "platform/render/sprite.h"
#include "platform/render/vector_shape.h"

namespace pr {

namespace {

// Whether pointer `pointerId` still holds `object` (the dispatcher drops presses whose pointer
// vanished without a release, so a drag can be left without its end).
bool PointerStillHolds(int pointerId, const SceneObject* object) {
  const InputSystem* input = InputSystem::Current();
  if (!input || !input->dispatcher()) return false;
  return input->dispatcher()->Pressed(pointerId) == ObjectRef(object);
}

}  // namespace

// ---- Drag ----

RectTransform* Drag::rect() const { return GetComponent<RectTransform>(); }

void Drag::UpdateStartValues() {
  startPos = gameObject()->position();
  startLocalPos = gameObject()->localPosition();
  if (RectTransform* r = rect()) anchoredStartPos = r->anchoredPosition;
}

// The first match wins, and a sorting group comes first because it orders the renderers under it
// as one.
void Drag::SetSortingOrder(int order) {
  if (auto* group = GetComponent<SortingGroup>()) {
    group->sortingOrder = order;
  } else if (auto* sprite = GetComponent<SpriteRenderer>()) {
    sprite->sortingOrder = order;
  } else if (auto* shape = GetComponent<VectorShape>()) {
    shape->sortingOrder = order;
  } else if (auto* renderer = GetComponent<Renderer>()) {
    renderer->sortingOrder = order;
  }
}

Vec3 Drag::ScreenPoint(const PointerEventData& e) {
  const float w = static_cast<float>(Screen::width());
  const float h = static_cast<float>(Screen::height());
  // The inner max keeps the upper bound from falling below 0, as std::clamp needs low <= high.
  return {std::clamp(e.position.x, 0.0f, std::max(w, 0.0f)),
          std::clamp(e.position.y, 0.0f, std::max(h, 0.0f)), 0};
}

Vec3 Drag::ScreenToWorld(Vec3 screen, const PointerEventData& e) {
  if (const Camera* cam = Camera::Main()) return cam->ScreenToWorldPoint(screen);
  return e.worldPosition;
}

bool Drag::HeldByOtherPointer(const PointerEventData& e) const {
  return dragStarted && !IsDragPointer(e) && PointerStillHolds(pointerId_, gameObject());
}

void Drag::OnPointerDown(const PointerEventData& e) {
  if (!canDrag || HeldByOtherPointer(e)) return;
  pointerId_ = e.pointerId;
  dragStarted = true;
  curScreenPoint = ScreenPoint(e);
  lastScreenPoint = curScreenPoint;
  deltaPos = {};
  // Keeps the grabbed spot under the finger: a piece at x 5 pressed at 4.8 has offset 0.2, so a
  // pointer at 7 puts it at 7.2.
  offset = gameObject()->position() - ScreenToWorld(curScreenPoint, e);
}

void Drag::OnPointerDrag(const PointerEventData& e) {
  if (!dragStarted || !IsDragPointer(e)) return;
  curScreenPoint = ScreenPoint(e);
  // Previous minus current, so moving right from 100 to 130 gives -30.
  deltaPos = lastScreenPoint - curScreenPoint;
  lastScreenPoint = curScreenPoint;
  currentPos = ScreenToWorld(curScreenPoint, e) + offset;
  gameObject()->SetPosition(currentPos);
}

void Drag::OnPointerUp(const PointerEventData& e) {
  if (IsDragPointer(e)) dragStarted = false;
}

// A disabled piece may not get its release, so the drag ends here.
void Drag::OnDisable() { dragStarted = false; }

// ---- DragPlace ----

void DragPlace::OnPointerDown(const PointerEventData& e) {
  // A second finger on a piece that is being dragged is ignored, unless the first one is gone.
  if (HeldByOtherPointer(e)) return;
  if (canDrag) {
    // Pressed while flying home: the flight stops and the drag takes the piece from here.
    returnTween_.Kill();
  }
  Drag::OnPointerDown(e);
  if (dragStarted && IsDragPointer(e)) {
    if (const SceneObject* target = place.get())
      distanceToPlace = Distance(gameObject()->position(), target->position());
  }
  if (Game* game = Game::Instance()) {
    // The counter grows with each press, so a later piece is drawn over those pressed before it.
    SetSortingOrder(game->dragSortingOrder++);
    game->HideHelp();
  }
  if (canDrag) StartDrag.Raise(gameObject());
}

void DragPlace::OnPointerDrag(const PointerEventData& e) {
  if (!canDrag) return;
  if (!dragStarted || !IsDragPointer(e)) return;
  Drag::OnPointerDrag(e);
  if (Game* game = Game::Instance()) game->helpTimer = 0;
  SceneObject* target = place.get();
  if (!target) return;
  distanceToPlace = Distance(gameObject()->position(), target->position());
  // This can be reached again on later drag frames; the `placed` test in PlaceItem makes such
  // extra runs end at once.
  if (distanceToPlace < 1 && autoPlace) StartRoutine(PlaceItem());
}

void DragPlace::OnPointerUp(const PointerEventData& e) {
  if (!dragStarted || !IsDragPointer(e)) return;
  Drag::OnPointerUp(e);
  // canDrag is false once the piece has snapped in, so lifting the finger afterwards does not send
  // it home. Still draggable and 1.4 away, it flies back.
  if (distanceToPlace > 1 && canDrag) {
    // The tween may outlast the piece, so its callback holds a Ref and tests it.
    Ref<DragPlace> self(this);
    returnTween_ = Tweens::MoveLocal(gameObject(), startLocalPos, 0.5f).OnComplete([self] {
      if (self) self->RestoreSortingOrder();
    });
    CancelPlacing.Raise(gameObject());
    if (SoundController* sound = SoundController::Instance()) sound->PlayWrong();
  }
  if (!autoPlace && distanceToPlace < 1) StartRoutine(PlaceItem());
}

Routine DragPlace::PlaceItem() {
  if (placed) co_return;
  SceneObject* target = place.get();
  if (!target) co_return;
  // The signs are kept for the punch at the end: a piece mirrored to x scale -1 is punched by
  // -0.2, so it swells like an unmirrored one.
  const Vec3 s = gameObject()->localScale();
  const float signX = s.x >= 0 ? 1.0f : -1.0f;
  const float signY = s.y >= 0 ? 1.0f : -1.0f;
  // A flight home still running would pull against the move into place.
  returnTween_.Kill();
  StartPlacing.Raise(gameObject());
  // A handler may have moved or destroyed things; the target is looked up again.
  target = place.get();
  if (!target) co_return;
  // As a child of the target, the piece reaches the target's own origin by moving to local (0, 0,
  // 0).
  gameObject()->SetParent(target, true);
  Ref<DragPlace> self(this);
  Tweens::MoveLocal(gameObject(), Vec3{0, 0, 0}, 0.5f).OnComplete([self] {
    if (self) self->RestoreSortingOrder();
  });
  // Both flags are set before the wait, so the piece can't be dragged or placed again while it
  // glides in.
  canDrag = false;
  placed = true;
  // As long as the glide, so PlaceComplete is raised when the piece has arrived.
  co_await WaitSeconds(0.5f);
  PlaceComplete.Raise(gameObject());
  if (auto* collider = GetComponent<Collider2D>()) collider->SetEnabled(false);
  if (punchScale)
    Tweens::PunchScale(gameObject(), Vec3{0.2f * signX, 0.2f * signY, 0}, 0.5f, 1, 1);
}

// Parent and position stay as they are, so a placed piece remains a child of its target until the
// caller moves it.
void DragPlace::Reactivate() {
  canDrag = true;
  placed = false;
  if (auto* collider = GetComponent<Collider2D>()) collider->SetEnabled(true);
}

PR_REGISTER_COMPONENT(Drag) {
  t.Field("canDrag", &Drag::canDrag);
  t.Op("UpdateStartValues", &Drag::UpdateStartValues);
  t.Op("SetSortingOrder", &Drag::SetSortingOrder);
}

PR_REGISTER_COMPONENT(DragPlace) {
  t.Base<Drag>();
  t.Field("place", &DragPlace::place);
  t.Field("punchScale", &DragPlace::punchScale);
  t.Field("autoPlace", &DragPlace::autoPlace);
  t.Op("RestoreSortingOrder", &DragPlace::RestoreSortingOrder);
  t.Op("Reactivate", &DragPlace::Reactivate);
}

}  // namespace pr
