/*
 * Moves one item between three conditions: falling as a dynamic body, held or flying as a
 * kinematic trigger, and placed for good. OnPointerDown takes it out of free fall; OnPointerUp
 * then starts either PlaceItem, whose tween callback reports to GameHarvest, or Throw, whose tween
 * ends in Release and lets it fall again.
 */
#include "games/harvest/harvest_item.h"

#include <algorithm>

#include "app/sound_controller.h"
#include "framework/game.h"
#include "games/harvest/game_harvest.h"
#include "platform/data/register.h"
#include "platform/input/pointer_events.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/sprite.h"

namespace pr {

void HarvestItem::Awake() {
  // The constructor sets this to true; it is off from here on because OnPointerUp decides on
  // placing.
  autoPlace = false;
  _rigidBody = Ref<RigidBody2D>(GetComponent<RigidBody2D>());
  _collider = Ref<PolygonCollider2D>(GetComponent<PolygonCollider2D>());
  sprite_ = Ref<SpriteRenderer>(GetComponent<SpriteRenderer>());
}

const std::string& HarvestItem::kind() const {
  static const std::string none;
  const SpriteRenderer* s = sprite_.get();
  return s ? s->sprite : none;
}

Vec3 HarvestItem::GripPoint() const {
  const Vec3 p = gameObject()->position();
  const PolygonCollider2D* c = _collider.get();
  if (!c) return p;
  const Vec2 m = c->WorldBounds().Centre();
  return {m.x, m.y, p.z};
}

bool HarvestItem::OnTop() const {
  const Vec3 g = GripPoint();
  const Collider2D* hit = FrontMostHit(engine(), {g.x, g.y});
  // Testing hit first matters: with nothing hit and no collider, two null pointers would compare
  // equal.
  return hit && hit == _collider.get();
}

void HarvestItem::OnPointerDown(const PointerEventData& e) {
  // Placed or hopping into a bucket: the item is no longer the child's to take.
  if (placed || !canDrag || HeldByOtherPointer(e)) return;
  throwTween_.Kill();
  if (PolygonCollider2D* c = _collider.get()) c->isTrigger = true;
  if (RigidBody2D* b = _rigidBody.get()) {
    // A kinematic body ignores gravity but still moves at its set velocity, so both speeds are
    // zeroed or it would drift under the finger.
    b->SetBodyType(BodyType::Kinematic);
    b->SetVelocity({0, 0});
    b->SetAngularVelocity(0);
  }
  DragPlace::OnPointerDown(e);
  if (dragStarted && IsDragPointer(e)) {
    if (const SceneObject* target = place.get())
      distanceToPlace = Distance(gameObject()->position(), target->position());
  }
}

void HarvestItem::OnPointerUp(const PointerEventData& e) {
  if (!dragStarted || !IsDragPointer(e)) return;
  dragStarted = false;
  const SceneObject* target = place.get();
  if (target) distanceToPlace = Distance(gameObject()->position(), target->position());
  // The distance runs between the two objects' positions: 0.9 places the item, exactly 1 throws
  // it.
  if (target && distanceToPlace < 1) {
    StartRoutine(PlaceItem());
  } else {
    if (SoundController* sound = SoundController::Instance()) sound->PlayWrong();
    Throw();
  }
}

void HarvestItem::Throw() {
  GameHarvest* game = GameHarvest::instance;
  SceneObject* o = gameObject();
  Vec3 to = o->position();
  if (game) {
    // With playRight at 3.2, an item released at x 4 flies to 2.7 and comes down inside the play
    // area.
    to.x = std::clamp(to.x, game->PlayLeft(), game->PlayRight() - 0.5f);
    to.y = game->throwHeight;
  } else {
    to.y = 5;
  }
  // The item can be destroyed during the flight, as when the level is cleared, so the callback
  // holds a Ref rather than this.
  Ref<HarvestItem> self(this);
  throwTween_ = Tweens::Move(o, to, 1).SetEase(Ease::OutExpo).OnComplete([self] {
    if (HarvestItem* item = self.get()) item->Release();
  });
}

void HarvestItem::Release() {
  if (placed) return;
  if (PolygonCollider2D* c = _collider.get()) c->isTrigger = false;
  if (RigidBody2D* b = _rigidBody.get()) {
    b->SetBodyType(BodyType::Dynamic);
    b->SetVelocity({0, 0});
  }
  RestoreSortingOrder();
}

Routine HarvestItem::PlaceItem() {
  if (placed) co_return;
  SceneObject* bucket = place.get();
  GameHarvest* game = GameHarvest::instance;
  if (!bucket) co_return;
  SceneObject* slot = game ? game->FreeSlot(bucket) : nullptr;
  SceneObject* target = slot ? slot : bucket;
  // Promised now, so a second item released before this one lands picks another slot.
  targetSlot_ = ObjectRef(slot);
  throwTween_.Kill();

  SceneObject* o = gameObject();
  Tweens::Jump(o, target->position(), 1.5f, 1, 1.5f);
  Ref<HarvestItem> self(this);
  const ObjectRef targetRef(target);
  // Shrinking ends halfway through the 1.5 s jump. The item is reparented there and only then
  // gives up its promise, so FreeSlot sees the slot as taken throughout.
  Tweens::Scale(o, o->localScale() * 0.5f, 0.75f).OnComplete([self, targetRef] {
    HarvestItem* item = self.get();
    SceneObject* into = targetRef.get();
    if (!item) return;
    item->SetSortingOrder(-1);
    SceneObject* obj = item->gameObject();
    if (into) obj->SetParent(into, true);
    item->targetSlot_ = ObjectRef();
    Tweens::RotateLocal(obj, 0, 1.5f);
    if (GameHarvest* g = GameHarvest::instance) {
      const Vec3 p = obj->position();
      g->OnItemPlaced({p.x, p.y});
    }
  });

  // Set now rather than at landing: a press in flight is refused, KeepInPlay leaves the item
  // alone, and the physics does not pull against the tweens.
  canDrag = false;
  placed = true;
  if (RigidBody2D* b = _rigidBody.get()) b->SetSimulated(false);
  if (PolygonCollider2D* c = _collider.get()) c->SetEnabled(false);
}

void HarvestItem::OnCollisionEnter2D(const Collision2D&) {
  const RigidBody2D* b = _rigidBody.get();
  // Light touches, up to a speed of 2.5, stay silent.
  if (!b || b->Velocity().Length() <= 2.5f) return;
  if (GameHarvest* game = GameHarvest::instance) game->PlayHarvestHit();
}

PR_REGISTER_COMPONENT(HarvestItem) { t.Base<DragPlace>(); }

}  // namespace pr
