/*
 * Keeps a list of named callbacks with due times and runs them from the engine's scheduler step.
 * The component members are thin fronts that add their own id as owner and pass the request to the
 * engine's one scheduler. Cancelling only marks a call dead; Tick skips marked calls and Compact
 * frees them later, because a callback may cancel the very call that is running.
 */
#include "platform/timing/timed_calls.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/base/log.h"

namespace pr {
namespace {

// Accumulated frame steps carry float rounding; a call this close to its due time is due.
constexpr double kDueSlack = 1e-6;

bool HasEngine(const SceneObject* o) { return o && o->scene(); }

// The callback being reported may have destroyed its own owner, so the id is looked up afresh
// instead of holding a pointer.
std::string OwnerName(ComponentId owner) {
  Component* c = ComponentTable().Get(owner);
  return c && c->gameObject() ? c->gameObject()->name() : std::string("(destroyed)");
}

}  // namespace

// ---- component members ----

void Component::Invoke(const std::string& name, float delay, std::function<void()> fn) {
  InvokeRepeating(name, delay, 0, std::move(fn));
}

void Component::InvokeRepeating(const std::string& name, float delay, float repeatRate,
                                std::function<void()> fn) {
  if (destroyed_ || !HasEngine(object_)) {
    LogWarning("Invoke '" + name + "': the component is destroyed or not in a scene; ignored");
    return;
  }
  engine().timedCalls().Schedule(id_, name, delay, repeatRate, std::move(fn));
}

void Component::CancelInvoke(const std::string& name) {
  if (HasEngine(object_)) engine().timedCalls().Cancel(id_, name);
}

void Component::CancelInvoke() {
  if (HasEngine(object_)) engine().timedCalls().CancelOwner(id_);
}

bool Component::IsInvoking(const std::string& name) const {
  return HasEngine(object_) && engine().timedCalls().IsScheduled(id_, name);
}

// Every engine has one, made when the engine is built.
namespace {
std::unique_ptr<Scheduler> MakeTimedCalls(Engine& e) { return std::make_unique<TimedCalls>(e); }
// The number returned here, during static initialization, is what Engine::timedCalls looks up; its
// cast relies on MakeTimedCalls building a TimedCalls for that kind.
const int kTimedCallsKind = RegisterSchedulerKind(SchedulerStage::TimedCalls, MakeTimedCalls);
}  // namespace

TimedCalls& Engine::timedCalls() { return static_cast<TimedCalls&>(SchedulerOfKind(kTimedCallsKind)); }

// ---- scheduler ----

TimedCalls::TimedCalls(Engine& engine) : engine_(engine) {}

TimedCalls::~TimedCalls() = default;

double TimedCalls::Now() const {
  // Before this frame's Tick the frame's step has already happened; count it.
  const Time& time = engine_.time();
  // With clock_ at 10.0 and a step of 0.02, a one-second call gets due time 11.02 whether it is
  // scheduled before this frame's Tick (10.0 + 0.02 + 1) or after it (10.02 + 1).
  return clock_ + (time.frameCount != tickedFrame_ ? time.deltaTime : 0.0);
}

void TimedCalls::Schedule(ComponentId owner, std::string name, float delay, float repeatRate,
                          std::function<void()> fn) {
  if (!fn) {
    LogWarning("Timed call '" + name + "' has no function; ignored");
    return;
  }
  auto call = std::make_unique<Call>();
  call->owner = owner;
  call->name = std::move(name);
  call->fn = std::move(fn);
  call->due = Now() + (delay > 0 ? delay : 0);  // also rejects NaN
  call->order = order_++;
  call->frame = engine_.time().frameCount;
  call->repeatRate = repeatRate > 0 ? repeatRate : 0;
  calls_.push_back(std::move(call));
}

void TimedCalls::Cancel(ComponentId owner, const std::string& name) {
  for (auto& c : calls_)
    if (c->owner == owner && c->name == name) c->dead = true;
  Compact();
}

void TimedCalls::CancelOwner(ComponentId owner) {
  bool any = false;
  for (auto& c : calls_)
    if (c->owner == owner && !c->dead) c->dead = any = true;
  if (any) Compact();
}

bool TimedCalls::IsScheduled(ComponentId owner, const std::string& name) const {
  for (const auto& c : calls_)
    if (!c->dead && c->owner == owner && c->name == name) return true;
  return false;
}

size_t TimedCalls::pendingCount() const {
  size_t n = 0;
  for (const auto& c : calls_) n += !c->dead;
  return n;
}

void TimedCalls::Tick(const Time& time) {
  // A second Tick in the same frame must not advance the clock again.
  if (time.frameCount != tickedFrame_) {
    clock_ += time.deltaTime;
    tickedFrame_ = time.frameCount;
  }
  const double now = clock_;
  due_.clear();
  for (auto& c : calls_)
    if (!c->dead && c->frame != time.frameCount && c->due <= now + kDueSlack)
      due_.push_back(c.get());
  if (due_.empty()) return;
  // std::sort is not stable, so calls with equal due times fall back on the order in which they
  // were scheduled.
  std::sort(due_.begin(), due_.end(), [](const Call* a, const Call* b) {
    return a->due != b->due ? a->due < b->due : a->order < b->order;
  });

  ticking_ = true;
  for (Call* c : due_) {
    if (c->dead) continue;  // cancelled by an earlier callback
    // An earlier callback in this same pass may have destroyed the owner.
    if (!ComponentTable().Get(c->owner)) {
      c->dead = true;
      continue;
    }
    if (c->repeatRate > 0) {
      // Due at 1.0 with a rate of 0.5 and run at 1.1, the next due time is 1.5. Run at 3.0 after a
      // stall, 1.5 is already past, so it becomes 3.5.
      c->due += c->repeatRate;
      if (c->due <= now + kDueSlack) c->due = now + c->repeatRate;
    } else {
      c->dead = true;  // done before it runs, so that it may schedule its own name again
    }
    try {
      c->fn();
    } catch (const std::exception& e) {
      LogError("Timed call '" + c->name + "' on '" + OwnerName(c->owner) + "' threw: " + e.what());
      c->dead = true;
    } catch (...) {
      LogError("Timed call '" + c->name + "' on '" + OwnerName(c->owner) + "' threw");
      c->dead = true;
    }
  }
  ticking_ = false;
  due_.clear();
  Compact();
}

void TimedCalls::Compact() {
  if (ticking_ || compacting_) return;  // a running callback's call must stay alive
  compacting_ = true;
  auto keep =
      std::stable_partition(calls_.begin(), calls_.end(), [](const auto& c) { return !c->dead; });
  // Destroying a callback's captures can call back into Cancel, so dead calls leave calls_ first.
  // compacting_ turns a nested Compact away while the graveyard is being emptied.
  for (auto it = keep; it != calls_.end(); ++it) graveyard_.push_back(std::move(*it));
  calls_.erase(keep, calls_.end());
  // The list is consistent again before captured state is destroyed.
  graveyard_.clear();
  compacting_ = false;
}

}  // namespace pr
