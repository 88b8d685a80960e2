/*
 * Lets a loose half be dragged and decides on release whether it completes its picture. SetSide
 * makes an item a fixed left half or a draggable right one, and canDrag gates both pointer
 * handlers. A release close to the picture starts CompleteHalf, which reports to GameHalfs after a
 * short wait.
 */
#include "games/halves/halfs_item.h"

#include <limits>

#include "games/halves/game_halfs.h"
#include "platform/data/register.h"
#include "platform/physics/collider.h"
#include "platform/render/sprite.h"
#include "platform/timing/tween.h"

namespace pr {

void HalfsItem::Start() {
  punchScale = false;
  autoPlace = false;
  // A picture drawn from one image for both halves.
  SpriteRenderer* left = LeftSprite.get();
  SpriteRenderer* right = RightSprite.get();
  if (left && right && right->sprite.empty()) right->sprite = left->sprite;
  UpdateStartValues();
}

void HalfsItem::SetSide(bool isLeftSide) {
  if (SceneObject* l = leftSide.get()) l->SetActive(isLeftSide);
  if (SceneObject* r = rightSide.get()) r->SetActive(!isLeftSide);
  canDrag = !isLeftSide;
}

float HalfsItem::DistanceToTarget() const {
  const SceneObject* target = place.get();
  // Without a target the distance can never pass the release test, so the half is not completed.
  if (!target) return std::numeric_limits<float>::max();
  return Distance(gameObject()->position(), target->position());
}

void HalfsItem::OnPointerDown(const PointerEventData& e) {
  if (!canDrag) return;
  DragPlace::OnPointerDown(e);
  if (!dragStarted || !IsDragPointer(e)) return;
  // Until the first drag frame the distance is the one of the pickup spot, not a stale one.
  distanceToPlace = DistanceToTarget();
  // Loose halves rest at scale 0.8 and are dragged at 1; a release too far away shrinks them back.
  Tweens::Scale(gameObject(), 1, 0.5f);
}

void HalfsItem::OnPointerUp(const PointerEventData& e) {
  if (!canDrag) return;
  if (!dragStarted || !IsDragPointer(e)) return;
  DragPlace::OnPointerUp(e);
  // The limit is strict: 0.9 completes the picture, 1.0 does not.
  if (distanceToPlace < 1)
    StartRoutine(CompleteHalf());
  else
    Tweens::Scale(gameObject(), 0.8f, 0.5f);
}

Routine HalfsItem::CompleteHalf() {
  if (complete) co_return;
  SceneObject* target = place.get();
  if (HalfsItem* picture = target ? target->GetComponent<HalfsItem>() : nullptr)
    if (SceneObject* q = picture->Q.get()) q->SetActive(false);
  // Set before the wait, so a second run started during that half second leaves at once and the
  // half is counted only once.
  complete = true;
  co_await WaitSeconds(0.5f);
  // Looked up again because the picture may have gone away during the wait.
  target = place.get();
  if (target) Tweens::PunchScale(target, Vec3{0.3f, 0.3f, 0}, 0.5f, 1, 1);
  if (GameHalfs* game = GameHalfs::instance) {
    game->EmitParticle(gameObject()->position());
    game->CompleteHalf(this);
  }
}

PR_REGISTER_COMPONENT(HalfsItem) {
  t.Base<DragPlace>();
  t.Field("LeftSprite", &HalfsItem::LeftSprite);
  t.Field("RightSprite", &HalfsItem::RightSprite);
  t.Field("leftSide", &HalfsItem::leftSide);
  t.Field("rightSide", &HalfsItem::rightSide);
  t.Field("Q", &HalfsItem::Q);
  t.Field("complete", &HalfsItem::complete);
  t.Op("SetSide", &HalfsItem::SetSide);
}

Vec3 HalfsItem::GripPoint() const {
  const SceneObject* o = gameObject();
  if (const auto* box = o->GetComponent<BoxCollider2D>()) {
    // The offset is scaled with the item: an offset of 1 on an unrotated half at scale 0.8 gives a
    // point 0.8 to the right of its origin.
    const Vec2 p = o->TransformPoint(box->offset);
    return {p.x, p.y, o->position().z};
  }
  return o->position();
}

}  // namespace pr
