#pragma once
// A card turning over about its vertical axis, for flat art: the object's local x scale
// follows cos(angle), so at half way the card stands edge-on (zero width) and the caller swaps
// the faces there, unseen. The memory cards turn with it; so can any flap or door that opens
// towards the viewer.
//
//   card->GetComponent<CardTurn>()->Turn([=] { ShowPicture(); }, [=] { closed = true; });
#include <functional>

#include "platform/core/object.h"
#include "platform/timing/tween.h"

namespace pr {

class CardTurn : public Component {
 public:
  // Seconds of a whole turn: half to edge-on, half back face-on.
  float duration = 0.4f;

  // Edge-on after the first half, where `atEdge` runs (swap the faces there), then face-on
  // again, where `done` runs. A turn started while another runs replaces it: the card goes on
  // from where it stands and the old turn's callbacks never run.
  void Turn(std::function<void()> atEdge, std::function<void()> done = {});
  // Stops a running turn and stands the card face-on at once; no callback runs.
  void Stop();
  bool turning() const { return turn_.IsActive(); }
  // Degrees about the vertical axis: 0 face-on, 90 edge-on.
  float angle() const { return angle_; }
  void SetAngle(float degrees);

  void OnDestroy() override { turn_.Kill(); }

 private:
  float angle_ = 0;
  // The x scale face-on, taken when the card leaves face-on.
  float restScaleX_ = 1;
  SequenceRef turn_;
};

}  // namespace pr
