#pragma once
// STUB: replaced by the tween module.
#include "platform/object.h"
#include "platform/time.h"
namespace pr {
class TweenManager {
 public:
  explicit TweenManager(Engine&) {}
  void Tick(const Time&) {}
  void KillAll() {}
};
}  // namespace pr
