/*
 * A sequence drives angle_ to 90 and back to 0 through SetAngle, which turns each angle into an x
 * scale.
 */
#include "framework/card_turn.h"

#include <cmath>
#include <utility>

#include "platform/data/register.h"

namespace pr {

void CardTurn::SetAngle(float degrees) {
  SceneObject* o = gameObject();
  Vec3 scale = o->localScale();
  // Only at angle 0 is the scale unshortened. Taken at 60 degrees, a rest scale of 2 would be read
  // as 1 and the card would stay narrow.
  if (angle_ == 0) restScaleX_ = scale.x;
  angle_ = degrees;
  scale.x = restScaleX_ * std::cos(degrees * kDeg2Rad);
  o->SetLocalScale(scale);
}

void CardTurn::Turn(std::function<void()> atEdge, std::function<void()> done) {
  // angle_ is kept, so the new turn starts from the present angle.
  turn_.Kill();
  const float half = duration / 2;
  auto get = [this] { return angle_; };
  auto set = [this](float a) { SetAngle(a); };
  turn_ = Tweens::Sequence()
              .Append(Tweens::To<float>(get, set, 90, half))
              .AppendCallback([fn = std::move(atEdge)] {
                if (fn) fn();
              })
              .Append(Tweens::To<float>(get, set, 0, half))
              .SetTarget(this);
  if (done) turn_.OnComplete(std::move(done));
}

void CardTurn::Stop() {
  turn_.Kill();
  SetAngle(0);
}

PR_REGISTER_COMPONENT(CardTurn) { t.Field("duration", &CardTurn::duration); }

}  // namespace pr
