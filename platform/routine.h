#pragma once
// STUB: replaced by the routines module.
#include "platform/object.h"
#include "platform/time.h"
namespace pr {
class Routine {};
class RoutineScheduler {
 public:
  explicit RoutineScheduler(Engine&) {}
  void Tick(const Time&) {}
  void TickEndOfFrame() {}
  void StopOwner(ComponentId) {}
};
}  // namespace pr
