/*
 * Turns the fields of a component written in scene data into one running tween when its object
 * starts, and registers those fields and the kind names so that the data can set them.
 */
#include "platform/timing/scene_tween.h"

#include "platform/data/register.h"

namespace pr {

void SceneTween::Start() {
  SceneObject* o = gameObject();
  switch (kind) {
    case Kind::MoveLocal:
      tween_ = Tweens::MoveLocal(o, value, duration);
      break;
    case Kind::RotateBy:
      tween_ = Tweens::RotateLocal(o, value.x, duration, RotateMode::Relative);
      break;
    case Kind::Scale:
      tween_ = Tweens::Scale(o, value, duration);
      break;
    case Kind::PunchScale:
      tween_ = Tweens::PunchScale(o, value, duration, vibrato);
      break;
  }
  // Naming this component as the target lets the tween be killed through it, and ends the tween if
  // the component goes away first.
  tween_.SetDelay(delay).SetLoops(loops, yoyo ? LoopType::Yoyo : LoopType::Restart).SetTarget(this);
  if (!ease.empty()) tween_.SetEase(ease);
  if (!id.empty()) tween_.SetId(id);
  // A new tween starts unpaused, so pausing it here, before a step can reach it, leaves its delay
  // and its start values still to come.
  if (!autoPlay) tween_.Pause();
}

PR_REGISTER_ENUM(SceneTween::Kind) {
  t.Value("MoveLocal", SceneTween::Kind::MoveLocal);
  t.Value("RotateBy", SceneTween::Kind::RotateBy);
  t.Value("Scale", SceneTween::Kind::Scale);
  t.Value("PunchScale", SceneTween::Kind::PunchScale);
}

PR_REGISTER_COMPONENT(SceneTween) {
  t.Field("id", &SceneTween::id);
  t.Field("kind", &SceneTween::kind);
  t.Field("value", &SceneTween::value);
  t.Field("duration", &SceneTween::duration);
  t.Field("delay", &SceneTween::delay);
  t.Field("loops", &SceneTween::loops);
  t.Field("yoyo", &SceneTween::yoyo);
  t.Field("ease", &SceneTween::ease);
  t.Field("vibrato", &SceneTween::vibrato);
  t.Field("autoPlay", &SceneTween::autoPlay);
}

}  // namespace pr
