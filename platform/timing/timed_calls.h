#pragma once
// Timed calls: a named callback that runs after a delay of scaled time, once or repeating,
// owned by a component.
//
// - A call is checked at the routines step of each frame, never in the frame it was
//   scheduled in: a zero or negative delay means the next frame.
// - A repeating call runs at most once per frame. It keeps its cadence (due times step by
//   the repeat rate); after a stall it runs once and re-anchors on the present, so missed
//   repetitions are dropped rather than replayed in a burst.
// - Calls keep running while their owner is disabled or inactive, and are dropped when it
//   is destroyed. Due calls of one frame run in due-time order.
// - A callback may cancel itself or others and schedule more; new calls wait for a later
//   frame. A callback that throws is logged as an error and its call is dropped.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/scheduler.h"
#include "platform/core/time.h"

namespace pr {

class TimedCalls : public Scheduler {
 public:
  explicit TimedCalls(Engine& engine);
  ~TimedCalls() override;
  TimedCalls(const TimedCalls&) = delete;
  TimedCalls& operator=(const TimedCalls&) = delete;

  // `repeatRate` <= 0 runs once.
  void Schedule(ComponentId owner, std::string name, float delay, float repeatRate,
                std::function<void()> fn);
  // Cancels every pending call of that name on that owner.
  void Cancel(ComponentId owner, const std::string& name);
  void CancelOwner(ComponentId owner);
  bool IsScheduled(ComponentId owner, const std::string& name) const;
  size_t pendingCount() const;

  void Tick(const Time& time);

  // As the engine's scheduler: calls outlive their owner's activity, not the owner.
  void Step(const Time& time) override { Tick(time); }
  void OwnerDestroyed(ComponentId owner) override { CancelOwner(owner); }

 private:
  struct Call {
    ComponentId owner;
    std::string name;
    std::function<void()> fn;
    double due = 0;
    uint64_t order = 0;
    uint64_t frame = 0;  // the frame it was scheduled in
    float repeatRate = 0;
    bool dead = false;
  };

  double Now() const;
  // Frees cancelled and finished calls (their callbacks' captures are destroyed here).
  void Compact();

  Engine& engine_;
  // Calls stay at one address while they are pending: a running callback may schedule more.
  std::vector<std::unique_ptr<Call>> calls_;
  std::vector<Call*> due_;
  std::vector<std::unique_ptr<Call>> graveyard_;
  uint64_t order_ = 0;
  double clock_ = 0;
  uint64_t tickedFrame_ = 0;
  bool ticking_ = false;
  bool compacting_ = false;
};

}  // namespace pr
