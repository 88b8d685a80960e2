#include "games/snowman/snowball.h"

#include <algorithm>
#include <cmath>

#include "app/sound_controller.h"
#include "framework/game.h"
#include "platform/data/register.h"
#include "platform/render/camera.h"
#include "platform/render/particles.h"
#include "platform/render/sprite.h"

namespace pr {

void Snowball::Awake() {
  yStartPos = gameObject()->position().y;
  scale = gameObject()->localScale().x;
  if (SceneObject* spot = place.get()) spot->SetActive(false);
}

void Snowball::Update() {
  if (dragStarted || placed) return;
  const Camera* cam = Camera::Main();
  SceneObject* o = gameObject();
  if (!cam || Tweens::IsTweening(o)) return;
  const WorldRect view = cam->visibleRect();
  const float r = 0.5f * std::abs(o->localScale().x);
  const float lo = view.min.x + r, hi = view.max.x - r;
  const Vec3 p = o->position();
  if (lo > hi || (p.x >= lo && p.x <= hi)) return;
  o->SetPosition({std::clamp(p.x, lo, hi), p.y, p.z});
  // A ready ball's home comes along, so a miss does not send it out of view again.
  if (ready) UpdateStartValues();
}

void Snowball::OnDestroy() { pulse_.Kill(); }

void Snowball::OnPointerDown(const PointerEventData& e) {
  DragPlace::OnPointerDown(e);
  if (!dragStarted || !IsDragPointer(e) || ready) return;
  // Until its spot shows, a ball is left where it is released: nothing to fly home to.
  distanceToPlace = 0;
  // Taken while it still grows in: it is at its starting size at once, so the growing-in
  // cannot undo the rolling (nor leave a full ball small).
  SceneObject* o = gameObject();
  if (o->localScale().x < 1) {
    Tweens::Kill(o);
    o->SetLocalScale({1, 1, 0});
    scale = 1;
  }
}

void Snowball::OnPointerDrag(const PointerEventData& e) {
  if (!canDrag || !dragStarted || !IsDragPointer(e)) return;
  SceneObject* o = gameObject();
  Game* game = Game::Instance();

  const Vec3 c = ScreenPoint(e);
  curScreenPoint = c;
  deltaPos = lastScreenPoint - c;
  // A full size of 1 or less (bad scene data) leaves the ball as it is: full at once.
  const float full = std::max(maxScale, 1.0f);
  const float current = o->localScale().x;
  const float grow = (game && game->debug_mode)
                         ? std::abs(deltaPos.x)
                         : std::abs(deltaPos.x) * (full - 1) / kRollPixels;
  const float s = std::clamp(current + grow, 1.0f, full);
  scale = s;
  o->SetLocalScale({s, s, 0});
  lastScreenPoint = c;
  currentPos = ScreenToWorld(c, e) + offset;

  if (scaled) {
    if (!ready) ReadyToPlace();
    if (SceneObject* target = place.get()) {
      distanceToPlace = Distance(o->position(), target->position());
      if (distanceToPlace < 1) StartRoutine(PlaceItem());
    }
    o->SetPosition(currentPos);
  } else {
    yPos = yStartPos + (scale - 1) * 0.5f;
    o->SetPosition({currentPos.x, yPos, 0});
    o->SetRotation(-50 * currentPos.x);
    if (scale >= full) scaled = true;
    soundTimer += engine().time().deltaTime;
    if (soundTimer > 1) {
      soundTimer = 0;
      Puff(20);
      if (SoundController* sound = SoundController::Instance()) sound->PlaySound("snow_move");
    }
  }
  if (game) game->helpTimer = 0;
}

void Snowball::ReadyToPlace() {
  ready = true;
  UpdateStartValues();
  if (SceneObject* spot = place.get()) {
    spot->SetActive(true);
    if (auto* sprite = spot->GetComponent<SpriteRenderer>()) {
      pulse_.Kill();
      pulse_ = Tweens::Fade(sprite, 0.05f, 0.5f).SetLoops(-1, LoopType::Yoyo);
    }
  }
  if (SoundController* sound = SoundController::Instance()) sound->PlaySound("swish");
  Puff(30);
}

void Snowball::HideSpot() {
  pulse_.Kill();
  if (SceneObject* spot = place.get())
    if (auto* sprite = spot->GetComponent<SpriteRenderer>()) {
      Tweens::Kill(sprite);
      Color c = sprite->color;
      c.a = 0;
      sprite->color = c;
    }
}

// Puffs of snow where the ball meets the ground.
void Snowball::Puff(int count) {
  ParticleSystem* ps = snowBurst.get();
  if (!ps) return;
  const Vec3 at = gameObject()->position();
  ps->gameObject()->SetPosition({at.x, at.y - 0.45f * scale, at.z});
  ps->Emit(count);
}

PR_REGISTER_COMPONENT(Snowball) {
  t.Base<DragPlace>();
  t.Field("maxScale", &Snowball::maxScale);
  t.Field("snowBurst", &Snowball::snowBurst);
  t.Op("ReadyToPlace", &Snowball::ReadyToPlace);
}

}  // namespace pr
