#pragma once
// A tween written in the scene data: what it drives on its object, to which value, how long
// and how often. It is made when its object starts; without autoPlay it waits paused until
// code starts it by its id (Tweens::PlayById). It goes with its object.
//
//   { "type": "SceneTween", "fields": { "id": "washer_work", "kind": "RotateBy",
//     "value": [-360, 0, 0], "duration": 1.2, "loops": 4, "autoPlay": false } }
#include <cstdint>
#include <string>

#include "platform/base/math.h"
#include "platform/core/object.h"
#include "platform/timing/tween.h"

namespace pr {

class SceneTween : public Component {
 public:
  // MoveLocal: to `value` (local); RotateBy: by value.x degrees about z; Scale: to `value`;
  // PunchScale: by `value`, with `vibrato`.
  enum class Kind : uint8_t { MoveLocal, RotateBy, Scale, PunchScale };

  std::string id;
  Kind kind = Kind::RotateBy;
  Vec3 value{};
  float duration = 1;
  float delay = 0;
  // Number of plays; -1 forever.
  int loops = 1;
  bool yoyo = false;
  // Easing by name; empty keeps the default.
  std::string ease;
  int vibrato = 10;
  bool autoPlay = false;

  void Start() override;
  void OnDestroy() override { tween_.Kill(); }
  TweenRef tween() const { return tween_; }

 private:
  TweenRef tween_;
};

}  // namespace pr
