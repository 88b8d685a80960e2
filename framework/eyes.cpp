/*
 * Steers pupils and blinks lids for a group of eyes. In its update, SmartEyes passes its look
 * state and the frame's time step to the eyes it has collected; Eye::See turns the state into a
 * goal in local coordinates and moves the pupil part of the way there. Apart from Centered, goals
 * are offsets from the rest position recorded in Eye::OnEnable, so that must run before See.
 * Blinks run beside this: a routine in SmartEyes triggers them at random intervals, and an eye
 * plays them as a tween on its own lid.
 */
#include "framework/eyes.h"

#include <algorithm>
#include <cmath>

#include "app/helper.h"
#include "platform/base/random.h"
#include "platform/core/engine.h"
#include "platform/device/screen.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/render/sprite.h"
#include "platform/ui/image.h"

namespace pr {

// ---- Eye ----

void Eye::OnEnable() {
  if (SceneObject* p = pupil.get()) pupil_startPos = p->localPosition();
  if (SceneObject* lid = eyelid.get()) eyelid_startPos = lid->localPosition();
  // Without this flag, OnDisable could write the zero defaults over positions the scene chose.
  restRecorded_ = true;
}

void Eye::OnDisable() {
  // The tween has to end before the lid is put back, or it would go on moving it.
  StopBlink();
  if (!restRecorded_) return;
  if (SceneObject* p = pupil.get()) p->SetLocalPosition(pupil_startPos);
  if (SceneObject* lid = eyelid.get()) lid->SetLocalPosition(eyelid_startPos);
}

// Shortens an offset to `radius` and keeps its direction. With radius 0.4, (3, 4, 0) has length 5,
// so k is 0.08 and the result (0.24, 0.32, 0). Shorter offsets pass unchanged, which lets the
// pupil rest anywhere inside the circle.
Vec3 Eye::Clamped(Vec3 d) const {
  const float len2 = d.x * d.x + d.y * d.y + d.z * d.z;
  if (len2 > radius * radius && len2 > 0) {
    const float k = radius / std::sqrt(len2);
    d = {d.x * k, d.y * k, d.z * k};
  }
  return d;
}

// Rotates by the negative of the object's angle around z; z passes through. For an object turned
// 90 degrees, world up (0, 1) becomes (1, 0) in its frame.
Vec3 Eye::IntoFrame(const SceneObject& o, Vec3 w) {
  const float r = -o.rotation() * kDeg2Rad;
  const float c = std::cos(r), s = std::sin(r);
  return {w.x * c - w.y * s, w.x * s + w.y * c, w.z};
}

bool Eye::PointerOnScreen(Vec2* screen) {
  Vec2 p;
  // A finger takes precedence: if the first touch lies off the screen the result is false, with no
  // second try with the mouse.
  if (Input::touchCount() > 0) {
    p = Input::GetTouch(0).position;
  } else if (Input::mousePresent()) {
    p = Input::mousePosition();
  } else {
    return false;
  }
  // Points exactly on the border count as inside. The negated test also turns away NaN
  // coordinates, and `*screen` is written only on success.
  if (!(p.x >= 0 && p.y >= 0 && p.x <= static_cast<float>(Screen::width()) &&
        p.y <= static_cast<float>(Screen::height())))
    return false;
  *screen = p;
  return true;
}

void Eye::See(EyeStates eyeState) { See(eyeState, engine().time().deltaTime); }

// Picks a goal for the state, then eases toward it. When a follow state has no target or pointer,
// pupil_calculatedPos keeps its earlier value, so the pupil goes on to the last goal instead of
// snapping back.
void Eye::See(EyeStates eyeState, float dt) {
  SceneObject* p = pupil.get();
  if (!p) return;
  switch (eyeState) {
    case EyeStates::Centered:
      // This goal is the parent's local origin, not pupil_startPos.
      pupil_calculatedPos = {0, 0, 0};
      break;
    case EyeStates::FollowTarget:
      if (const SceneObject* t = target.get()) {
        distanceToTarget = Clamped(IntoFrame(*p, t->position() - p->position()));
        pupil_calculatedPos = pupil_startPos + distanceToTarget;
      }
      break;
    case EyeStates::FollowTouch: {
      Vec2 screen;
      const Camera* camera = Camera::Main();
      if (camera && PointerOnScreen(&screen)) {
        // The added depth of 10 remains in touchPos only; the offset's z is cleared before it is
        // used.
        touchPos = camera->ScreenToWorldPoint({screen.x, screen.y, 0}) + Vec3{0, 0, 10};
        Vec3 d = touchPos - p->position();
        // The pointer lies in the picture's plane: depth does not pull the pupil.
        d.z = 0;
        distanceToTarget = Clamped(IntoFrame(*p, d));
        pupil_calculatedPos = pupil_startPos + distanceToTarget;
      }
      break;
    }
    case EyeStates::LookTop:
      pupil_calculatedPos = pupil_startPos + Vec3{0, radius, 0};
      break;
    case EyeStates::LookBottom:
      pupil_calculatedPos = pupil_startPos - Vec3{0, radius, 0};
      break;
    case EyeStates::LookRight:
      pupil_calculatedPos = pupil_startPos + Vec3{radius, 0, 0};
      break;
    case EyeStates::LookLeft:
      pupil_calculatedPos = pupil_startPos - Vec3{radius, 0, 0};
      break;
    case EyeStates::Vertigo: {
      // At 300 degrees per second a full turn takes 1.2 s. The wrap at 360 keeps the angle small,
      // and the angle survives a change of state, so the circling resumes where it stopped.
      rot_value.z = std::fmod(rot_value.z + dt * kVertigoSpeed, 360.0f);
      const Vec3 centre = gameObject()->position();
      // The distance of 45 matters only as a direction while radius is smaller, since Clamped cuts
      // the offset down to radius.
      virtualPoint = centre + Vec3{0, 45, 0};
      const Vec3 q = Helper::RotatePointAroundPivot(virtualPoint, centre, rot_value);
      // Eyes with an odd eyeId subtract the offset, so eyes 0 and 1 circle on opposite sides of
      // their rest positions.
      distanceToTarget = Clamped(IntoFrame(*gameObject(), q - centre));
      pupil_calculatedPos =
          eyeId % 2 != 0 ? pupil_startPos - distanceToTarget : pupil_startPos + distanceToTarget;
      break;
    }
  }
  // A fraction of the remaining way: dt 0.02 at speed 5 covers a tenth of it, so the pupil slows
  // as it arrives. The clamp stops a long frame from overshooting; dt 0.3 would give 1.5 and lands
  // exactly on the goal.
  const float t = std::clamp(dt * speed, 0.0f, 1.0f);
  const Vec3 at = p->localPosition();
  p->SetLocalPosition(at + (pupil_calculatedPos - at) * t);
}

void Eye::Blink() {
  SceneObject* lid = eyelid.get();
  if (!lid || !lid->activeInHierarchy()) return;
  if (blink_.IsActive()) {
    blink_.Kill();
    // The new tween returns to the height it starts from, so the lid must be open before it
    // begins.
    lid->SetLocalPosition(eyelid_startPos);
  }
  blink_ = Tweens::MoveLocalY(lid, 0, kBlinkHalf).SetLoops(2, LoopType::Yoyo).SetTarget(this);
}

void Eye::StopBlink() {
  // With no blink running the lid is left untouched, which is why OnDisable also restores it
  // itself.
  if (!blink_.IsActive()) return;
  blink_.Kill();
  blink_ = {};
  if (SceneObject* lid = eyelid.get()) lid->SetLocalPosition(eyelid_startPos);
}

void Eye::SetColor(Color colour) {
  if (SpriteRenderer* s = colorSprite.get()) s->color = colour;
  if (Image* i = colorImage.get()) i->color = colour;
}

void Eye::SetLidColor(Color colour) {
  SceneObject* g = lidGraphic.get();
  if (!g) return;
  if (Image* i = g->GetComponent<Image>()) i->color = colour;
  if (SpriteRenderer* s = g->GetComponent<SpriteRenderer>()) s->color = colour;
}

// ---- SmartEyes ----

void SmartEyes::CollectEyes() {
  collected_ = true;
  eyesList.clear();
  std::vector<Eye*> found;
  gameObject()->GetComponentsInChildren(found);
  for (size_t i = 0; i < found.size(); ++i) {
    // Eyes disabled at this moment stay out of the list, and enabling them later does not add
    // them.
    if (!found[i]->enabled()) continue;
    Eye* eye = found[i];
    // The group's settings replace the radius and speed held by the eye itself.
    eye->radius = eyeRadius;
    eye->speed = pupilSpeed;
    // Numbered by place in the list, so skipped eyes leave no gaps: if the middle one of three is
    // disabled, the others get 0 and 1. Vertigo relies on this alternation.
    eye->eyeId = static_cast<int>(eyesList.size());
    eyesList.push_back(eye);
  }
}

const std::vector<Ref<Eye>>& SmartEyes::eyes() {
  // While the object is inactive collected_ stays false, so a later call can still gather the
  // eyes.
  if (!collected_ && gameObject()->activeInHierarchy()) CollectEyes();
  return eyesList;
}

void SmartEyes::Start() {
  if (!collected_) CollectEyes();
  // Without a group target, the eyes keep the targets they already have.
  if (target) SetTarget(target.get());
  if (recolor) {
    SetColor(eyesColor);
    SetLidColor(lidsColor);
  }
}

void SmartEyes::Update() {
  const float dt = engine().time().deltaTime;
  // Reads the list directly, so nothing moves until the eyes have been collected.
  for (const Ref<Eye>& ref : eyesList)
    if (Eye* eye = ref.get())
      if (eye->isActiveAndEnabled()) eye->See(EyeState, dt);
}

void SmartEyes::OnEnable() { StartRoutine(RandomBlink()); }

void SmartEyes::OnDisable() {
  // The routine stops with this component; a pending look change and any blink go too.
  CancelInvoke();
  for (const Ref<Eye>& ref : eyesList)
    if (Eye* eye = ref.get()) eye->StopBlink();
}

Routine SmartEyes::RandomBlink() {
  // The first blink comes half a second after enabling, then one every 2 to 3.5 seconds. The loop
  // keeps running while `blinking` is off, because Blink tests the flag; turning it on again needs
  // no restart.
  co_await WaitSeconds(0.5f);
  for (;;) {
    Blink();
    co_await WaitSeconds(Random::Range(2.0f, 3.5f));
  }
}

void SmartEyes::SetTarget(SceneObject* newTarget) {
  for (const Ref<Eye>& ref : eyes())
    if (Eye* eye = ref.get()) eye->target = newTarget;
}

void SmartEyes::SetColor(Color colour) {
  for (const Ref<Eye>& ref : eyes())
    if (Eye* eye = ref.get()) eye->SetColor(colour);
}

void SmartEyes::SetLidColor(Color colour) {
  for (const Ref<Eye>& ref : eyes())
    if (Eye* eye = ref.get()) eye->SetLidColor(colour);
}

void SmartEyes::Blink() {
  if (!blinking) return;
  for (const Ref<Eye>& ref : eyes())
    if (Eye* eye = ref.get()) eye->Blink();
}

void SmartEyes::InvokeEyes(float delay_time, EyeStates state) {
  const char* name = nullptr;
  void (SmartEyes::*op)() = nullptr;
  switch (state) {
    case EyeStates::Centered:
      name = "EyesToCenter", op = &SmartEyes::EyesToCenter;
      break;
    case EyeStates::LookTop:
      name = "EyesToTop", op = &SmartEyes::EyesToTop;
      break;
    case EyeStates::LookBottom:
      name = "EyesToBottom", op = &SmartEyes::EyesToBottom;
      break;
    case EyeStates::LookRight:
      name = "EyesToRight", op = &SmartEyes::EyesToRight;
      break;
    case EyeStates::LookLeft:
      name = "EyesToLeft", op = &SmartEyes::EyesToLeft;
      break;
    default:
      return;
  }
  // Cancels by name, so only the same look is replaced. LookLeft after 1 s and Centered after 2 s
  // both stay pending and make a glance and return.
  CancelInvoke(name);
  Invoke(name, delay_time, [this, op] { (this->*op)(); });
}

}  // namespace pr

// ---- scene data ----
#include "platform/data/register.h"

namespace pr {

PR_REGISTER_ENUM(EyeStates) {
  t.Value("Centered", EyeStates::Centered);
  t.Value("FollowTarget", EyeStates::FollowTarget);
  t.Value("FollowTouch", EyeStates::FollowTouch);
  t.Value("LookTop", EyeStates::LookTop);
  t.Value("LookBottom", EyeStates::LookBottom);
  t.Value("LookRight", EyeStates::LookRight);
  t.Value("LookLeft", EyeStates::LookLeft);
  t.Value("Vertigo", EyeStates::Vertigo);
}

// Rest positions, the current goal and eyeId are left out because OnEnable, See and CollectEyes
// fill them at run time.
PR_REGISTER_COMPONENT(Eye) {
  t.Field("pupil", &Eye::pupil);
  t.Field("eyelid", &Eye::eyelid);
  t.Field("lidGraphic", &Eye::lidGraphic);
  t.Field("target", &Eye::target);
  t.Field("colorSprite", &Eye::colorSprite);
  t.Field("colorImage", &Eye::colorImage);
  t.Field("speed", &Eye::speed);
  t.Field("radius", &Eye::radius);
  t.Op("Blink", &Eye::Blink);
}

PR_REGISTER_COMPONENT(SmartEyes) {
  t.Field("target", &SmartEyes::target);
  t.Field("eyeRadius", &SmartEyes::eyeRadius);
  t.Field("pupilSpeed", &SmartEyes::pupilSpeed);
  t.Field("blinking", &SmartEyes::blinking);
  t.Field("EyeState", &SmartEyes::EyeState);
  t.Field("recolor", &SmartEyes::recolor);
  t.Field("eyesColor", &SmartEyes::eyesColor);
  t.Field("lidsColor", &SmartEyes::lidsColor);
  t.Op("Blink", &SmartEyes::Blink);
}

}  // namespace pr
