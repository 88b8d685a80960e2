#pragma once
// Schedulers: the services that the frame loop steps (routines, timed calls, tweens). The
// engine steps each one at its stage of the frame (engine.h shows the whole order) and tells
// them when an owner stops or goes, without knowing what they schedule.
#include <cstdint>
#include <memory>

#include "platform/core/object.h"
#include "platform/core/time.h"

namespace pr {

// Where in the frame a scheduler steps; the stages run in this order, and the schedulers of
// one stage in the order they were added.
enum class SchedulerStage : uint8_t { Routines, TimedCalls, Tweens };

class Scheduler {
 public:
  virtual ~Scheduler() = default;
  // The frame's step, at the scheduler's stage.
  virtual void Step(const Time& time) = 0;
  // After rendering, before destroyed objects are freed.
  virtual void StepEndOfFrame() {}
  // `owner` was disabled or deactivated.
  virtual void OwnerStopped(ComponentId) {}
  // `owner` is destroyed: nothing it owns may run again.
  virtual void OwnerDestroyed(ComponentId) {}
  // The engine is going: every object has been destroyed and freed, the scheduler still
  // exists; it is freed after the engine stops being the current one.
  virtual void EngineEnding() {}
};

// A kind of scheduler that every engine has, registered from a static initialiser in the
// scheduler's own file. Each engine creates one of every kind when it is built (in stage
// order; kinds should not share a stage, as static initialisers run in no fixed order) and
// frees them in reverse. Returns the kind's index for Engine::SchedulerOfKind.
using SchedulerFactory = std::unique_ptr<Scheduler> (*)(Engine&);
int RegisterSchedulerKind(SchedulerStage stage, SchedulerFactory create);

}  // namespace pr
