/*
 * Runs coroutines as tasks in a slot table and resumes them from two frame steps. An awaitable
 * stores the waiting coroutine as its task's leaf and queues an entry holding the slot and the
 * task's serial; Tick or TickEndOfFrame later resumes the entries whose serial still matches. Run
 * drives a task until it waits or ends, switching between nested routines in a loop, and Finish
 * frees the slot before it destroys the frame. Routine code can start or stop routines at nearly
 * any point, so references into the task table must be fetched again after running it.
 */
#include "platform/timing/routine.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/base/log.h"

namespace pr {
namespace {

// Accumulated frame steps carry float rounding; a wait this close to its due time is over.
constexpr double kDueSlack = 1e-6;

// Orders a std heap so that the earliest due time is on top.
struct LaterDue {
  template <class T>
  bool operator()(const T& a, const T& b) const {
    // The std heaps keep the greatest element on top, so the later entry has to compare as the
    // smaller one.
    return a.due != b.due ? a.due > b.due : a.order > b.order;
  }
};

// Rethrowing is the way to reach the type behind an exception_ptr; things thrown that are not
// std::exception get a fixed text.
std::string Describe(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return ex.what();
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace

// ---- promise and awaitables ----

void Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
  // The finished frame stays suspended here, so its exception and done() can still be read. A
  // nested routine hands over to the one awaiting it; a root has no continuation, so Run's loop
  // ends and finishes the task.
  promise_type& p = h.promise();
  if (p.continuation && p.scheduler) p.scheduler->Continue(p.slot, p.continuation);
}

// The child takes on the parent's scheduler and slot, so its waits belong to the same task. It is
// not resumed here but by Run's loop, which keeps the call stack flat however long the chain of
// nested routines.
void Routine::Awaiter::await_suspend(Handle parent) noexcept {
  promise_type& pp = parent.promise();
  promise_type& cp = child.promise();
  cp.scheduler = pp.scheduler;
  cp.slot = pp.slot;
  cp.continuation = parent;
  if (pp.scheduler) pp.scheduler->Continue(pp.slot, child);
}

void Routine::Awaiter::await_resume() {
  if (!child) return;
  // Taking the exception out of the child means that it is thrown into the awaiting routine once.
  if (std::exception_ptr e = std::exchange(child.promise().exception, nullptr))
    std::rethrow_exception(e);
}

void WaitSeconds::await_suspend(Routine::Handle h) const noexcept {
  if (RoutineScheduler* s = h.promise().scheduler) s->WaitTime(h, seconds, false);
}

void WaitRealSeconds::await_suspend(Routine::Handle h) const noexcept {
  if (RoutineScheduler* s = h.promise().scheduler) s->WaitTime(h, seconds, true);
}

void NextFrame::await_suspend(Routine::Handle h) const noexcept {
  if (RoutineScheduler* s = h.promise().scheduler) s->WaitFrame(h, false);
}

void EndOfFrame::await_suspend(Routine::Handle h) const noexcept {
  if (RoutineScheduler* s = h.promise().scheduler) s->WaitFrame(h, true);
}

void WaitCondition::await_suspend(Routine::Handle h) const noexcept {
  if (RoutineScheduler* s = h.promise().scheduler) s->WaitFor(h, *this);
}

// ---- component members ----

RoutineId Component::StartRoutine(Routine routine) {
  if (!isActiveAndEnabled() || !object_->scene()) {
    LogWarning("StartRoutine: component on '" +
               (object_ ? object_->name() : std::string("(no object)")) +
               "' is not active and enabled; the routine does not run");
    // The routine was taken by value, so its unstarted frame is destroyed on return.
    return {};
  }
  return engine().routines().Start(id_, std::move(routine));
}

void Component::StopRoutine(RoutineId id) {
  if (!object_ || !object_->scene() || !id) return;
  RoutineScheduler& s = engine().routines();
  // An id that belongs to another component, or whose routine has ended, is ignored.
  if (s.OwnerOf(id) == id_) s.Stop(id);
}

void Component::StopAllRoutines() {
  if (object_ && object_->scene()) engine().routines().StopOwner(id_);
}

// Every engine has one, made when the engine is built.
namespace {
std::unique_ptr<Scheduler> MakeRoutines(Engine& e) { return std::make_unique<RoutineScheduler>(e); }
const int kRoutinesKind = RegisterSchedulerKind(SchedulerStage::Routines, MakeRoutines);
}  // namespace

RoutineScheduler& Engine::routines() {
  // The cast holds because this kind is registered with MakeRoutines, which makes nothing but a
  // RoutineScheduler.
  return static_cast<RoutineScheduler&>(SchedulerOfKind(kRoutinesKind));
}

// ---- scheduler ----

RoutineScheduler::RoutineScheduler(Engine& engine) : engine_(engine) {}

RoutineScheduler::~RoutineScheduler() {
  // Owners may be gone already; frames are destroyed without touching them.
  std::vector<Routine::Handle> roots;
  for (Task& t : tasks_)
    if (t.live) {
      // All slots are emptied before the first frame is destroyed, so a Stop called from a local's
      // destructor finds nothing live.
      roots.push_back(t.root);
      t = Task{};
    }
  liveCount_ = 0;
  for (Routine::Handle h : roots) h.destroy();
}

uint64_t RoutineScheduler::Frame() const { return engine_.time().frameCount; }

double RoutineScheduler::Now(bool real) const {
  // Between the clock step and this frame's Tick (a wait begun in Update) the frame's step
  // has already happened; count it, so that a wait never ends in the frame it began.
  const Time& time = engine_.time();
  // With the clock at 10.0 and a step of 0.02, a 1 s wait begun in Update is due at 11.02, the
  // same as one begun inside Tick, when the clock already reads 10.02.
  const bool pending = time.frameCount != tickedFrame_;
  if (real) return realClock_ + (pending ? time.unscaledDeltaTime : 0.0);
  return scaledClock_ + (pending ? time.deltaTime : 0.0);
}

RoutineId RoutineScheduler::Start(ComponentId owner, Routine routine) {
  // From here the scheduler owns the frame, and each path must end in destroying it.
  Routine::Handle h = routine.Release();
  if (!h) return {};
  if (h.done()) {  // already ran to its end as a nested routine
    h.destroy();
    return {};
  }
  uint32_t slot;
  if (!freeSlots_.empty()) {
    // A reused slot keeps the generation that Finish moved on, so ids of its former routine do not
    // match the new one.
    slot = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    slot = static_cast<uint32_t>(tasks_.size());
    tasks_.emplace_back();
  }
  Task& t = tasks_[slot];
  t.root = h;
  t.leaf = h;
  t.owner = owner;
  if (Component* c = ComponentTable().Get(owner); c && c->gameObject())
    t.ownerName = c->gameObject()->name();
  t.live = true;
  ++liveCount_;
  LinkOwner(slot);
  // Must be set before Run, because the awaitables find their task through the promise.
  h.promise().scheduler = this;
  h.promise().slot = slot;
  // Made before Run: the routine may end in there, which advances the slot's generation, and the
  // table may grow and leave `t` dangling.
  const RoutineId id{slot, t.generation};
  Run(slot);
  return id;
}

bool RoutineScheduler::IsRunning(RoutineId id) const {
  return id.index != 0 && id.index < tasks_.size() && tasks_[id.index].live &&
         tasks_[id.index].generation == id.generation;
}

ComponentId RoutineScheduler::OwnerOf(RoutineId id) const {
  return IsRunning(id) ? tasks_[id.index].owner : ComponentId{};
}

void RoutineScheduler::Stop(RoutineId id) {
  if (!IsRunning(id)) return;
  Task& t = tasks_[id.index];
  // A frame may only be destroyed while suspended, so a running routine is marked and Run, or the
  // condition pass of Tick, finishes it.
  if (t.running)
    t.stopping = true;
  else
    Finish(id.index);
}

void RoutineScheduler::StopOwner(ComponentId owner) {
  if (owner.index >= ownerHead_.size() || ownerHead_[owner.index] == 0) return;
  // Collect first: destroying a frame runs its locals' destructors, which may stop more.
  std::vector<RoutineId> victims;
  // The lists are keyed by index alone, so the whole owner id is compared as well.
  for (uint32_t s = ownerHead_[owner.index]; s != 0; s = tasks_[s].ownerNext)
    if (tasks_[s].owner == owner) victims.push_back({s, tasks_[s].generation});
  // Stop checks each id again, which skips victims already ended by the destructors of earlier
  // ones.
  for (RoutineId id : victims) Stop(id);
}

// ---- running ----

void RoutineScheduler::Run(uint32_t slot) {
  Task* t = &tasks_[slot];
  t->running = true;
  do {
    t->pendingResume = false;
    t->leaf.resume();
    t = &tasks_[slot];  // the routine may have started others and grown the table
  } while (t->pendingResume && !t->stopping);
  t->running = false;
  if (t->stopping || t->root.done()) Finish(slot);
}

void RoutineScheduler::Resume(uint32_t slot) {
  Task& t = tasks_[slot];
  // The queue entry has been taken out by now; clearing the wait keeps Finish from counting it as
  // stale.
  t.wait = Wait::None;
  t.condition = nullptr;
  ++t.serial;
  // The engine stops routines when their owner sleeps or goes; this guards the paths where
  // an owner changed without telling it.
  Component* c = ComponentTable().Get(t.owner);
  if (!c || !c->isActiveAndEnabled()) {
    Finish(slot);
    return;
  }
  Run(slot);
}

void RoutineScheduler::Finish(uint32_t slot) {
  Task& t = tasks_[slot];
  Routine::Handle root = t.root;
  std::exception_ptr error;
  // Only an exception that reached the root shows up here; one from a nested routine was rethrown
  // into its parent first. A routine stopped midway is not done and logs nothing.
  if (root.done()) error = std::exchange(root.promise().exception, nullptr);
  if (error) LogError("Routine on '" + OwnerName(t) + "' threw: " + Describe(error));
  // The entry stays in its heap until it comes due or CompactTimed removes it.
  if (t.wait == Wait::Scaled || t.wait == Wait::Real) ++staleTimed_;
  UnlinkOwner(slot);
  // Both numbers outlive the reset below: the new generation voids old ids, the new serial voids
  // entries still queued.
  const uint32_t generation = t.generation + 1;
  const uint32_t serial = t.serial + 1;
  t = Task{};
  t.generation = generation;
  t.serial = serial;
  freeSlots_.push_back(slot);
  --liveCount_;
  // Last: the frame's destructors may call back into the scheduler, which is consistent now.
  root.destroy();
  // Compacts only when stale entries are many and more than half of the total: 65 stale among 100
  // are cleared out, 65 among 200 are left.
  if (staleTimed_ > 64 && staleTimed_ * 2 > scaled_.size() + real_.size()) {
    CompactTimed(scaled_);
    CompactTimed(real_);
    staleTimed_ = 0;
  }
}

std::string RoutineScheduler::OwnerName(const Task& t) const {
  if (Component* c = ComponentTable().Get(t.owner); c && c->gameObject())
    return c->gameObject()->name();
  return t.ownerName;
}

// ---- waits ----

bool RoutineScheduler::BeginWait(Routine::Handle h) {
  Task& t = tasks_[h.promise().slot];
  if (t.stopping) return false;  // suspends with nothing queued; Run ends it
  // The innermost routine is the one that awaits, so it is the one to resume.
  t.leaf = h;
  t.waitFrame = Frame();
  return true;
}

void RoutineScheduler::WaitTime(Routine::Handle h, float seconds, bool real) {
  if (!(seconds > 0)) {  // zero, negative or NaN: next frame
    WaitFrame(h, false);
    return;
  }
  if (!BeginWait(h)) return;
  const uint32_t slot = h.promise().slot;
  Task& t = tasks_[slot];
  t.wait = real ? Wait::Real : Wait::Scaled;
  // Due times are measured on two different clocks, so they cannot share a heap.
  std::vector<TimedEntry>& heap = real ? real_ : scaled_;
  heap.push_back({Now(real) + seconds, order_++, slot, t.serial});
  std::push_heap(heap.begin(), heap.end(), LaterDue{});
}

void RoutineScheduler::WaitFrame(Routine::Handle h, bool endOfFrame) {
  if (!BeginWait(h)) return;
  const uint32_t slot = h.promise().slot;
  Task& t = tasks_[slot];
  t.wait = endOfFrame ? Wait::EndOfFrame : Wait::NextFrame;
  (endOfFrame ? endOfFrame_ : nextFrame_).push_back({slot, t.serial});
}

void RoutineScheduler::WaitFor(Routine::Handle h, const WaitCondition& condition) {
  if (!BeginWait(h)) return;
  const uint32_t slot = h.promise().slot;
  Task& t = tasks_[slot];
  t.wait = Wait::Condition;
  t.condition = &condition;  // lives in the routine's frame until it resumes
  conditions_.push_back({slot, t.serial});
}

void RoutineScheduler::Continue(uint32_t slot, Routine::Handle next) {
  Task& t = tasks_[slot];
  t.leaf = next;
  t.pendingResume = true;
}

// ---- frame steps ----

bool RoutineScheduler::Valid(const Entry& e) const {
  // An entry queued with serial 4 is dead once its task has moved on to 5, by resuming or by
  // finishing.
  return e.slot < tasks_.size() && tasks_[e.slot].live && tasks_[e.slot].serial == e.serial;
}

bool RoutineScheduler::Valid(const TimedEntry& e) const {
  return e.slot < tasks_.size() && tasks_[e.slot].live && tasks_[e.slot].serial == e.serial;
}

void RoutineScheduler::Tick(const Time& time) {
  // A second Tick with the same frame count does not advance the clocks again.
  if (time.frameCount != tickedFrame_) {
    scaledClock_ += time.deltaTime;
    realClock_ += time.unscaledDeltaTime;
    tickedFrame_ = time.frameCount;
  }
  const uint64_t frame = time.frameCount;

  // Waits begun in this frame stay queued for the next one.
  work_.swap(nextFrame_);
  for (const Entry& e : work_) {
    if (!Valid(e)) continue;
    if (tasks_[e.slot].waitFrame == frame)
      nextFrame_.push_back(e);
    else
      Resume(e.slot);
  }
  work_.clear();

  DrainTimed(scaled_, scaledClock_);
  DrainTimed(real_, realClock_);

  work_.swap(conditions_);
  for (const Entry& e : work_) {
    if (!Valid(e)) continue;
    if (tasks_[e.slot].waitFrame == frame) {
      conditions_.push_back(e);
      continue;
    }
    Component* c = ComponentTable().Get(tasks_[e.slot].owner);
    if (!c || !c->isActiveAndEnabled()) {
      Finish(e.slot);
      continue;
    }
    // Running while the predicate runs, so that stopping the routine from inside it waits.
    tasks_[e.slot].running = true;
    // The predicate may start routines and move the task table, but the condition itself lies in
    // the coroutine's frame, so this pointer stays good.
    const WaitCondition* cond = tasks_[e.slot].condition;
    bool satisfied = false;
    try {
      satisfied = cond->predicate() == cond->resumeWhen;
    } catch (const std::exception& ex) {
      LogError("Routine on '" + OwnerName(tasks_[e.slot]) +
               "' threw in its wait condition: " + ex.what());
      // A throw here ends the routine without entering it, unlike one from the first check in
      // await_ready.
      tasks_[e.slot].stopping = true;
    } catch (...) {
      LogError("Routine on '" + OwnerName(tasks_[e.slot]) + "' threw in its wait condition");
      tasks_[e.slot].stopping = true;
    }
    // Fetched only after the predicate, for the same reason. A stop requested meanwhile wins over
    // a satisfied condition.
    Task& t = tasks_[e.slot];
    t.running = false;
    if (t.stopping)
      Finish(e.slot);
    else if (satisfied)
      Resume(e.slot);
    else
      conditions_.push_back(e);
  }
  work_.clear();
}

void RoutineScheduler::DrainTimed(std::vector<TimedEntry>& heap, double now) {
  const uint64_t frame = tickedFrame_;
  deferred_.clear();
  while (!heap.empty() && heap.front().due <= now + kDueSlack) {
    std::pop_heap(heap.begin(), heap.end(), LaterDue{});
    const TimedEntry e = heap.back();
    heap.pop_back();
    if (!Valid(e)) {
      if (staleTimed_ > 0) --staleTimed_;
      continue;
    }
    // A tiny wait begun in this very Tick, say 0.0000005 s, already falls within the slack. It is
    // set aside until the loop is over, since pushing it back at once would pop it again without
    // end.
    if (tasks_[e.slot].waitFrame == frame)
      deferred_.push_back(e);
    else
      Resume(e.slot);
  }
  for (const TimedEntry& e : deferred_) {
    heap.push_back(e);
    std::push_heap(heap.begin(), heap.end(), LaterDue{});
  }
}

void RoutineScheduler::CompactTimed(std::vector<TimedEntry>& heap) {
  heap.erase(
      std::remove_if(heap.begin(), heap.end(), [this](const TimedEntry& e) { return !Valid(e); }),
      heap.end());
  // Removing entries breaks the heap order, so it is rebuilt.
  std::make_heap(heap.begin(), heap.end(), LaterDue{});
}

void RoutineScheduler::TickEndOfFrame() {
  work_.swap(endOfFrame_);
  // There is no frame check, because a wait begun earlier in this frame is meant to end now. Waits
  // begun by the routines resumed here go to the swapped list and so to the next frame.
  for (const Entry& e : work_)
    if (Valid(e)) Resume(e.slot);
  work_.clear();
}

// ---- owner lists ----

void RoutineScheduler::LinkOwner(uint32_t slot) {
  Task& t = tasks_[slot];
  const uint32_t index = t.owner.index;
  if (index >= ownerHead_.size()) ownerHead_.resize(index + 1, 0);
  t.ownerPrev = 0;
  t.ownerNext = ownerHead_[index];
  if (t.ownerNext) tasks_[t.ownerNext].ownerPrev = slot;
  ownerHead_[index] = slot;
}

void RoutineScheduler::UnlinkOwner(uint32_t slot) {
  Task& t = tasks_[slot];
  // Without a predecessor the task is the head, so the head moves on: unlinking 7 from 7, 3 leaves
  // 3 as head with no predecessor.
  if (t.ownerPrev)
    tasks_[t.ownerPrev].ownerNext = t.ownerNext;
  else if (t.owner.index < ownerHead_.size() && ownerHead_[t.owner.index] == slot)
    ownerHead_[t.owner.index] = t.ownerNext;
  if (t.ownerNext) tasks_[t.ownerNext].ownerPrev = t.ownerPrev;
  t.ownerPrev = t.ownerNext = 0;
}

}  // namespace pr
