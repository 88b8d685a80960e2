#pragma once
// Routines: coroutines owned by a component, resumed by the frame loop.
//
//   Routine Blink() {
//     for (;;) {
//       co_await WaitSeconds(0.5f);
//       Toggle();
//     }
//   }
//   StartRoutine(Blink());
//
// A routine runs at once up to its first wait, then resumes where it waits:
//   WaitSeconds(s)      after s seconds of scaled time (time scale 0 freezes it)
//   WaitRealSeconds(s)  after s seconds of real time (ignores the scale)
//   NextFrame()         at the routines step of the next frame
//   EndOfFrame()        at the end step of this frame (after rendering); awaited during the
//                       end step itself, at the end of the next frame
//   WaitUntil(pred)     at the first routines step where pred() is true
//   WaitWhile(pred)     at the first routines step where pred() is false
//   co_await Other()    runs another routine as a nested step, to its end, then continues;
//                       an exception thrown out of it propagates to the awaiting routine
//
// Every wait suspends for at least one frame boundary: a wait begun in a frame is first
// checked in the next frame's routines step (the end-of-frame wait excepted), so a zero or
// negative WaitSeconds means "next frame" and nothing spins within one frame. The one
// exception: WaitUntil/WaitWhile whose condition already holds when awaited continue at once
// without suspending. Conditions are then checked once per frame. Within the routines step,
// next-frame waits resume first, then time waits in due order, then conditions.
//
// A routine stops, its frame destroyed and nothing of it resumed again, when it is stopped by
// id, when its owner is disabled, deactivated or destroyed. Stopped while it runs (by itself,
// or by anything it calls), it goes on until it next suspends and ends there. An exception
// thrown out of a routine is logged as an error naming the owner's object and ends it.
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/coro.h"
#include "platform/core/object.h"
#include "platform/core/scheduler.h"
#include "platform/core/time.h"

namespace pr {

class RoutineScheduler;

// The return type of a routine coroutine. Owns its frame until it is started (or, for a
// nested routine, until the awaiting routine's frame goes); movable, not copyable.
class Routine {
 public:
  struct promise_type;
  using Handle = coro::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Handle h) noexcept;
    void await_resume() const noexcept {}
  };

  struct promise_type {
    RoutineScheduler* scheduler = nullptr;
    uint32_t slot = 0;
    Handle continuation;  // the routine awaiting this one, if nested
    std::exception_ptr exception;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    coro::suspend_always initial_suspend() const noexcept { return {}; }
    FinalAwaiter final_suspend() const noexcept { return {}; }
    void return_void() const noexcept {}
    void unhandled_exception() { exception = std::current_exception(); }
  };

  // Awaiting a routine runs it as a nested step of the awaiting one.
  struct Awaiter {
    Handle child;
    bool await_ready() const noexcept { return !child || child.done(); }
    void await_suspend(Handle parent) noexcept;
    void await_resume();
  };

  Routine() = default;
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }

  // False once started (handed to the scheduler) or when default-constructed.
  bool valid() const { return static_cast<bool>(handle_); }

  Awaiter operator co_await() & noexcept { return {handle_}; }
  Awaiter operator co_await() && noexcept { return {handle_}; }

 private:
  friend class RoutineScheduler;
  explicit Routine(Handle h) : handle_(h) {}
  Handle Release() { return std::exchange(handle_, {}); }

  Handle handle_;
};

struct WaitSeconds {
  explicit WaitSeconds(float s) : seconds(s) {}
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

struct WaitRealSeconds {
  explicit WaitRealSeconds(float s) : seconds(s) {}
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

struct EndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

// Resumes once `predicate` returns `resumeWhen`; an empty predicate counts as satisfied.
struct WaitCondition {
  WaitCondition(std::function<bool()> p, bool when) : predicate(std::move(p)), resumeWhen(when) {}
  std::function<bool()> predicate;
  bool resumeWhen;
  // Already satisfied: continue without suspending. A throwing predicate throws here, into
  // the routine, like any exception at the await.
  bool await_ready() const { return !predicate || predicate() == resumeWhen; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

struct WaitUntil : WaitCondition {
  explicit WaitUntil(std::function<bool()> p) : WaitCondition(std::move(p), true) {}
};

struct WaitWhile : WaitCondition {
  explicit WaitWhile(std::function<bool()> p) : WaitCondition(std::move(p), false) {}
};

// Runs the routines of one engine. Waiting costs nothing per frame for time waits (they sit
// in a heap by due time); frame and condition waits are short lists walked once per frame.
class RoutineScheduler : public Scheduler {
 public:
  explicit RoutineScheduler(Engine& engine);
  ~RoutineScheduler() override;
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  // Runs `routine` for `owner` at once up to its first wait. Returns its id, which reads as
  // not running once the routine has ended (even if it ended before returning).
  RoutineId Start(ComponentId owner, Routine routine);
  void Stop(RoutineId id);
  void StopOwner(ComponentId owner);
  bool IsRunning(RoutineId id) const;
  // The owner of a running routine, none otherwise.
  ComponentId OwnerOf(RoutineId id) const;
  size_t runningCount() const { return liveCount_; }

  // Frame steps: routines whose time, frame or condition wait is over; end-of-frame waits.
  void Tick(const Time& time);
  void TickEndOfFrame();

  // As the engine's scheduler: the two frame steps; an owner that stops or goes takes its
  // routines with it.
  void Step(const Time& time) override { Tick(time); }
  void StepEndOfFrame() override { TickEndOfFrame(); }
  void OwnerStopped(ComponentId owner) override { StopOwner(owner); }
  void OwnerDestroyed(ComponentId owner) override { StopOwner(owner); }

 private:
  friend struct Routine::FinalAwaiter;
  friend struct Routine::Awaiter;
  friend struct WaitSeconds;
  friend struct WaitRealSeconds;
  friend struct NextFrame;
  friend struct EndOfFrame;
  friend struct WaitCondition;

  enum class Wait : uint8_t { None, Scaled, Real, NextFrame, EndOfFrame, Condition };

  struct Task {
    Routine::Handle root;
    Routine::Handle leaf;  // the innermost routine, the one to resume
    ComponentId owner;
    std::string ownerName;  // for the error log when the owner is already gone
    const WaitCondition* condition = nullptr;
    uint64_t waitFrame = 0;  // frame in which the current wait began
    uint32_t generation = 1;
    uint32_t serial = 0;  // moves on with every wait, so queued entries of old waits are stale
    uint32_t ownerPrev = 0, ownerNext = 0;
    Wait wait = Wait::None;
    bool live = false;
    bool running = false;
    bool stopping = false;       // stopped while running: ends at its next suspension
    bool pendingResume = false;  // a nested routine began or ended: resume `leaf` again
  };
  struct Entry {
    uint32_t slot;
    uint32_t serial;
  };
  struct TimedEntry {
    double due;
    uint64_t order;  // ties resume in the order they began waiting
    uint32_t slot;
    uint32_t serial;
  };

  // Called by the awaitables.
  bool BeginWait(Routine::Handle h);
  void WaitTime(Routine::Handle h, float seconds, bool real);
  void WaitFrame(Routine::Handle h, bool endOfFrame);
  void WaitFor(Routine::Handle h, const WaitCondition& condition);
  void Continue(uint32_t slot, Routine::Handle next);

  bool Valid(const Entry& e) const;
  bool Valid(const TimedEntry& e) const;
  void Resume(uint32_t slot);
  void Run(uint32_t slot);
  void Finish(uint32_t slot);
  void DrainTimed(std::vector<TimedEntry>& heap, double now);
  void CompactTimed(std::vector<TimedEntry>& heap);
  void LinkOwner(uint32_t slot);
  void UnlinkOwner(uint32_t slot);
  double Now(bool real) const;
  uint64_t Frame() const;
  std::string OwnerName(const Task& t) const;

  Engine& engine_;
  std::vector<Task> tasks_{1};  // slot 0 is never used, so a zero id means none
  std::vector<uint32_t> freeSlots_;
  std::vector<uint32_t> ownerHead_;  // by component index: first task of that owner
  size_t liveCount_ = 0;

  std::vector<TimedEntry> scaled_, real_;  // min-heaps by due time
  size_t staleTimed_ = 0;                  // entries left behind by stopped routines
  std::vector<Entry> nextFrame_, endOfFrame_, conditions_;
  std::vector<Entry> work_;
  std::vector<TimedEntry> deferred_;
  uint64_t order_ = 0;

  // Clocks: sums of the frames' scaled and real steps, advanced by Tick.
  double scaledClock_ = 0, realClock_ = 0;
  uint64_t tickedFrame_ = 0;
};

}  // namespace pr
