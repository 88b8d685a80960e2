#pragma once
// One harvest item: it falls and rolls under physics and is dragged to its bucket. Pressed,
// it stops taking part in collisions (a kinematic trigger that follows the finger); released
// near its bucket it hops into a free slot, anywhere else it is thrown up and falls again.
//
// Touch safety: a press while the item is being thrown stops the throw and takes the item
// from where it is (the throw's end would otherwise turn it dynamic under the finger); a tap
// is judged by where the item lies at the press; the slot is promised to the item at the
// release, so two quick drops into one bucket never share a slot.
#include "framework/drag.h"
#include "platform/core/object.h"
#include "platform/physics/physics.h"
#include "platform/timing/routine.h"
#include "platform/timing/tween.h"

namespace pr {

class PolygonCollider2D;
class RigidBody2D;
class SpriteRenderer;

class HarvestItem : public DragPlace, public ContactHandler2D {
 public:
  HarvestItem() {
    punchScale = true;
    autoPlace = true;
  }

  void Awake() override;

  void OnPointerDown(const PointerEventData& e) override;
  void OnPointerUp(const PointerEventData& e) override;
  Routine PlaceItem() override;
  void OnCollisionEnter2D(const Collision2D& collision) override;

  // Throws the item up to the game's throw height (inside the play area) and lets it fall.
  void Throw();
  // The item falls freely again: a solid dynamic body at the resting drawing order.
  void Release();
  // The slot promised to this item on its way into the bucket (none otherwise).
  SceneObject* targetSlot() const { return targetSlot_.get(); }
  // Being thrown up (kinematic until the throw ends).
  bool thrown() const { return throwTween_.IsActive(); }
  // The art path of the item's sprite: its kind.
  const std::string& kind() const;
  RigidBody2D* body() const { return _rigidBody.get(); }
  // The world point a finger presses to take the item: the middle of its collider.
  Vec3 GripPoint() const;
  // Whether a press at the grip point would take this item (no other item lies on top).
  bool OnTop() const;

 private:
  Ref<RigidBody2D> _rigidBody;
  Ref<PolygonCollider2D> _collider;
  Ref<SpriteRenderer> sprite_;
  TweenRef throwTween_;
  ObjectRef targetSlot_;
};

}  // namespace pr
