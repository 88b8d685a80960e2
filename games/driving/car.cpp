/*
 * Moves the cars of the driving game and handles their hits. Update shifts a car left by its own
 * speed times the game's car_speed_k, and eases the child's car towards its lane. ChangeLine
 * merely sets the target lane, which Update then approaches, while the drawing order changes at
 * once or through a delayed tween. Contacts lead back into GameDriver, which holds the speed and
 * the lives and calls LifesEnd here when the last life goes.
 */
#include "games/driving/car.h"

#include <algorithm>

#include "app/sound_controller.h"
#include "games/driving/game_driver.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/data/register.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/render/sorting.h"
#include "platform/render/sprite.h"

namespace pr {

void Car::Start() {
  // A faint motor tremble, for ever.
  if (SceneObject* body = Body.get()) {
    ShakeDef def;
    def.strength = {0.015f, 0.015f, 0};
    def.vibrato = 10;
    def.randomness = 90;
    def.fadeOut = false;
    shake_ = Tweens::ShakeScale(body, 10, def).SetLoops(-1);
  }
  if (specialService) StartFlashing();
}

void Car::StartFlashing() {
  for (const Ref<SpriteRenderer>& ref : OtherSprites)
    if (SpriteRenderer* s = ref.get()) Tweens::Fade(s, 0.45f, 0.35f).SetLoops(-1, LoopType::Yoyo);
}

Collider2D* Car::collider() const { return gameObject()->GetComponent<Collider2D>(); }

void Car::SetDrawingOrder(int order) {
  if (auto* group = gameObject()->GetComponent<SortingGroup>()) group->sortingOrder = order;
}

int Car::drawingOrder() const {
  const auto* group = gameObject()->GetComponent<SortingGroup>();
  return group ? group->sortingOrder : 0;
}

// SelectCar and StartGame both call this for the chosen car. The volume is set each time, but a
// sound already playing is not started over.
void Car::StartCar() {
  AudioSource* audio = audioSource.get();
  if (!audio) return;
  if (SoundController* sound = SoundController::Instance()) audio->SetVolume(sound->volume);
  if (!audio->isPlaying()) audio->Play();
}

void Car::Update() {
  GameDriver* game = GameDriver::instance;
  if (!game) return;
  const float dt = engine().time().deltaTime;
  SceneObject* o = gameObject();
  o->SetPosition(o->position() + Vec3{-dt * speed * game->car_speed_k, 0, 0});
  for (const ObjectRef& ref : Wheels)
    if (SceneObject* wheel = ref.get()) wheel->SetLocalRotation(wheel->localRotation() - 1.3f * game->speed);
  if (!isPlayer) {
    // A siren falls silent once its car has gone by, out of sight on the left.
    if (AudioSource* audio = audioSource.get())
      if (specialService && o->position().x < kSilentX && audio->isPlaying()) audio->Stop();
    return;
  }
  const Vec3 at = o->position();
  const Vec3 goal{at.x, LaneY(line), 0};
  // Covers a share of the remaining way each frame: with vertical_speed 5 and a frame of 0.02 s, a
  // tenth. The cap at 1 makes a very long frame land on the lane instead of beyond it.
  o->SetPosition(at + (goal - at) * std::min(1.0f, dt * vertical_speed));
  if (game->driving() && game->state == Game::State::Playing) {
    if (Input::GetKeyUp('w')) ChangeLine(-1);
    if (Input::GetKeyUp('s')) ChangeLine(+1);
  }
}

void Car::ChangeLine(int delta) {
  line = std::clamp(line + delta, 0, 2);
  // Drops the order change still pending from an earlier move up; on a second quick move up it
  // would fire too soon, while the car is still crossing.
  lineTween_.Kill();
  // Going up the car keeps its front place for a second while it crosses the lane above;
  // going down it comes to the front at once.
  if (delta == -1) {
    Ref<Car> self(this);
    // Nothing is animated: the tween with its empty setter is a one-second timer. From lane 2 to
    // lane 1 the order stays 3 for that second and then becomes 2. The Ref covers a car destroyed
    // meanwhile.
    lineTween_ = Tweens::To<float>([] { return 0.0f; }, [](float) {}, 1.0f, 1.0f)
                     .SetTarget(gameObject())
                     .OnComplete([self] {
                       if (Car* c = self.get()) c->SetDrawingOrder(c->line + 1);
                     });
  } else {
    SetDrawingOrder(line + 1);
  }
}

void Car::LifesEnd() {
  faded_ = true;
  std::vector<SpriteRenderer*> sprites;
  if (SceneObject* body = Body.get())
    if (auto* s = body->GetComponent<SpriteRenderer>()) sprites.push_back(s);
  for (size_t i = 0; i < Wheels.size() && i < 2; ++i)
    if (SceneObject* wheel = Wheels[i].get())
      if (auto* s = wheel->GetComponent<SpriteRenderer>()) sprites.push_back(s);
  for (const Ref<SpriteRenderer>& ref : OtherSprites)
    if (SpriteRenderer* s = ref.get()) sprites.push_back(s);
  for (SpriteRenderer* s : sprites) {
    // The endless flashing from StartFlashing would keep writing the alpha against the fade to 0.
    Tweens::Kill(s);
    Tweens::Fade(s, 0, 2);
  }
  // Switched off at once, while the picture takes two more seconds to fade.
  if (Collider2D* c = collider()) c->SetEnabled(false);
  if (AudioSource* audio = audioSource.get()) {
    Tweens::To<float>([audio] { return audio->volume(); }, [audio](float v) { audio->SetVolume(v); },
                      0.0f, 1.0f)
        .SetTarget(gameObject());
  }
}

void Car::OnTriggerEnter2D(Collider2D& other) {
  GameDriver* game = GameDriver::instance;
  if (!game || !isActiveAndEnabled()) return;
  SceneObject* thing = other.gameObject();
  // The token is recognised by its object name alone; under another name it would be handled as a
  // crash.
  if (thing->name() == "SpeedUp") {
    if (!isPlayer || !game->driving()) return;
    // The token's move ends with it: a move still running would hide the next token.
    Tweens::Kill(thing);
    thing->SetActive(false);
    game->UpdateSpeed(+1);
    if (SoundController* sound = SoundController::Instance()) sound->PlaySound("speed_up");
    return;
  }
  if (isPlayer) {
    if (!game->driving()) return;
    game->Explode(gameObject()->position());
    if (SoundController* sound = SoundController::Instance()) sound->PlaySound("cars_crash");
    // The two calls add up: from speed 14 this one gives 13, and UpdateLifes(-1) then asks for a
    // further 10 - 13 = -3.
    game->UpdateSpeed(-1);
    game->UpdateLifes(-1);
  } else {
    game->SmokeCar(gameObject());
    speed = game->speed * 1.3f;
    // One bot costs at most one life per trip; SpawnCarBot switches the collider on again.
    if (Collider2D* c = collider()) c->SetEnabled(false);
  }
}

PR_REGISTER_COMPONENT(Car) {
  t.Field("isPlayer", &Car::isPlayer);
  t.Field("Body", &Car::Body);
  t.Field("Wheels", &Car::Wheels);
  t.Field("OtherSprites", &Car::OtherSprites);
  t.Field("line", &Car::line);
  t.Field("speed", &Car::speed);
  t.Field("vertical_speed", &Car::vertical_speed);
  t.Field("specialService", &Car::specialService);
  t.Field("audioSource", &Car::audioSource);
}

}  // namespace pr
