#pragma once
// STUB: replaced by the timed calls module.
#include "platform/object.h"
#include "platform/time.h"
namespace pr {
class TimedCalls {
 public:
  explicit TimedCalls(Engine&) {}
  void Tick(const Time&) {}
  void CancelOwner(ComponentId) {}
};
}  // namespace pr
