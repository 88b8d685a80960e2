#include "shell/monkey.h"

#include <algorithm>

#include "platform/input/input.h"
#include "platform/base/random.h"

namespace pr {

void Monkey::Step(InputSystem& input, int width, int height) {
  const float w = static_cast<float>(std::max(1, width));
  const float h = static_cast<float>(std::max(1, height));
  // Fingers already down move on, and lift when their time is up.
  for (size_t i = 0; i < fingers_.size();) {
    Finger& f = fingers_[i];
    if (--f.framesLeft <= 0 || fired_ >= budget_) {
      // Now and then a finger leaves the window before it lifts.
      input.PointerUp(f.id, f.at);
      Fire();
      fingers_.erase(fingers_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    if (f.velocity.x != 0 || f.velocity.y != 0) {
      f.at = {std::clamp(f.at.x + f.velocity.x, -20.0f, w + 20), std::clamp(f.at.y + f.velocity.y, -20.0f, h + 20)};
      input.PointerMove(f.id, f.at);
      Fire();
    }
    ++i;
  }
  if (fired_ >= budget_) return;
  // New touches: mostly one finger, sometimes two or three at once; taps are short,
  // drags long; several in a row make fast repeats.
  const int roll = Random::Range(0, 100);
  int newFingers = roll < 40 ? 1 : roll < 48 ? 2 : roll < 51 ? 3 : 0;
  for (int n = 0; n < newFingers && fingers_.size() < 5 && fired_ < budget_; ++n) {
    int id = 0;
    while (std::any_of(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.id == id; })) ++id;
    Finger f;
    f.id = id;
    f.at = {Random::Range(0.0f, w), Random::Range(0.0f, h)};
    const bool drag = Random::Range(0, 3) == 0;
    f.velocity = drag ? Vec2{Random::Range(-25.0f, 25.0f), Random::Range(-25.0f, 25.0f)} : Vec2{};
    f.framesLeft = drag ? Random::Range(5, 90) : Random::Range(1, 6);
    input.PointerDown(f.id, f.at);
    Fire();
    fingers_.push_back(f);
  }
}

}  // namespace pr
