/*
 * Starts coroutines on a component and checks in which frame each one resumes, ends or is stopped,
 * and when its coroutine frame is destroyed. StartRoutine runs the body at once up to its first
 * wait, and the engine's frames resume it from there. Host writes a tag and the current frame
 * number into a shared trace, so "done60" means resumed in frame 60. A FrameGuard passed by value
 * lives in the coroutine frame and counts its destruction. Traces and counters have to outlive the
 * engine, since its teardown can still destroy waiting routines.
 */
#include "platform/timing/routine.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/core/engine.h"
#include "tests/log_capture.h"

namespace pr {
namespace {

using Trace = std::vector<std::string>;

// Counts destroyed routine frames: pass one by value into a routine.
struct FrameGuard {
  explicit FrameGuard(int* n) : count(n) {}
  // Empties the source. A guard is moved from the caller's argument into the coroutine frame, and
  // only the last holder may count.
  FrameGuard(FrameGuard&& o) noexcept : count(std::exchange(o.count, nullptr)) {}
  FrameGuard(const FrameGuard&) = delete;
  ~FrameGuard() {
    // Null after a move, or when a test passes nullptr for a routine it does not want counted.
    if (count) ++*count;
  }
  int* count;
};

// Logs its frame steps as "update<frame>" / "late<frame>" when asked, and runs hooks.
struct Host : Component {
  explicit Host(Trace* t, bool logSteps = false) : trace(t), logSteps(logSteps) {}
  Trace* trace;
  bool logSteps;
  std::function<void(Host&)> onStart, onUpdate;
  void Mark(const std::string& what) {
    // Before the first engine frame the number is 0, so a mark made straight from StartRoutine in
    // a test body ends in 0.
    trace->push_back(what + std::to_string(engine().time().frameCount));
  }
  void Start() override {
    // The hooks are optional, and calling an empty std::function would throw.
    if (onStart) onStart(*this);
  }
  void Update() override {
    if (logSteps) Mark("update");
    if (onUpdate) onUpdate(*this);
  }
  void LateUpdate() override {
    if (logSteps) Mark("late");
  }
};

struct RoutineTest : ::testing::Test {
  Trace trace;  // declared before the engine, whose teardown may still run
  // Above the engine for the same reason as the trace: guards in routines still waiting write here
  // during teardown.
  int framesDestroyed = 0;
  Engine engine;
  SceneObject* object = engine.CreateObject("host");
  Host* host = object->AddComponent<Host>(&trace);

  void Run(int frames) {
    for (int i = 0; i < frames; ++i) engine.Frame(kFixedStep);
  }
  FrameGuard Guard() { return FrameGuard(&framesDestroyed); }
};

// ---- waits ----

Routine WaitThenMark(Host* h, bool real, float seconds) {
  if (real)
    co_await WaitRealSeconds(seconds);
  else
    co_await WaitSeconds(seconds);
  h->Mark("done");
}

TEST(RoutineWaits, TimeWaitsCountScaledOrRealTime) {
  struct Case {
    float timeScale;
    bool real;
    float seconds;
    Trace expected;  // empty: still waiting after 200 frames
  };
  // A scaled wait adds up timeScale / 60 s a frame: at 0.5 one second takes 120 frames, at 2 it
  // takes 30, at 0 it does not end. Real waits ignore the scale, and 0.05 s is three frames.
  const Case cases[] = {
      {1.0f, false, 1.0f, {"done60"}}, {0.5f, false, 1.0f, {"done120"}},
      {2.0f, false, 1.0f, {"done30"}}, {0.0f, false, 1.0f, {}},
      {0.5f, true, 1.0f, {"done60"}},  {0.0f, true, 0.5f, {"done30"}},
      {1.0f, false, 0.05f, {"done3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "scale " << c.timeScale << (c.real ? " real " : " scaled ") << c.seconds);
    Trace trace;
    // A new engine for each case starts the frame numbers from zero again.
    Engine engine;
    engine.time().timeScale = c.timeScale;
    Host* h = engine.CreateObject("h")->AddComponent<Host>(&trace);
    h->StartRoutine(WaitThenMark(h, c.real, c.seconds));
    for (int i = 0; i < 200; ++i) engine.Frame(kFixedStep);
    EXPECT_EQ(trace, c.expected);
  }
}

TEST_F(RoutineTest, WaitBegunMidFrameCountsFromThatFrame) {
  // Started in frame 5's Update: the frame's own step is already spent.
  host->onUpdate = [](Host& h) {
    // Two steps counted from frame 5 are used up by frames 6 and 7. Counting frame 5 itself would
    // give "done6".
    if (h.engine().time().frameCount == 5) h.StartRoutine(WaitThenMark(&h, false, 2 * kFixedStep));
  };
  Run(10);
  EXPECT_EQ(trace, Trace{"done7"});
}

Routine Zeroes(Host* h) {
  co_await WaitSeconds(0);
  h->Mark("zero");
  co_await WaitSeconds(-3);
  h->Mark("negative");
  co_await WaitRealSeconds(0);
  h->Mark("real");
  co_await NextFrame();
  h->Mark("next");
}

TEST_F(RoutineTest, ZeroAndNegativeWaitsResumeOneFrameLater) {
  host->onUpdate = [](Host& h) {
    // The body runs up to its first wait within frame 2. Each of the four waits then costs one
    // frame, which gives the marks 3, 4, 5 and 6.
    if (h.engine().time().frameCount == 2) h.StartRoutine(Zeroes(&h));
  };
  Run(8);
  EXPECT_EQ(trace, (Trace{"zero3", "negative4", "real5", "next6"}));
}

Routine FrameSteps(Host* h) {
  h->Mark("start");
  // First awaited in Start of frame 1, so it resumes at the end of that same frame, after
  // LateUpdate.
  co_await EndOfFrame();
  h->Mark("end");
  co_await NextFrame();
  h->Mark("next");
  co_await EndOfFrame();
  h->Mark("end");
  co_await EndOfFrame();  // awaited during the end step: the next frame's end
  h->Mark("end");
  // Awaited at the end of frame 3. A time wait resumes in the routine step, between Update and
  // LateUpdate of frame 4.
  co_await WaitSeconds(0);
  h->Mark("zero");
}

TEST_F(RoutineTest, NextFrameAndEndOfFrameSitBetweenTheSteps) {
  host->logSteps = true;
  host->onStart = [](Host& h) { h.StartRoutine(FrameSteps(&h)); };
  // The routine is over in frame 4; the fifth frame shows that nothing more of it runs.
  Run(5);
  EXPECT_EQ(trace, (Trace{"start1", "update1", "late1", "end1",  //
                          "update2", "next2", "late2", "end2",   //
                          "update3", "late3", "end3",            //
                          "update4", "zero4", "late4",           //
                          "update5", "late5"}));
}

Routine Conditions(Host* h, const bool* flag, int* checks) {
  // A condition that is already met does not suspend, so this mark and the next are made inside
  // StartRoutine, before any frame.
  co_await WaitUntil([] { return true; });
  h->Mark("until-true");
  co_await WaitWhile([] { return false; });
  h->Mark("while-false");
  co_await WaitUntil([=] {
    ++*checks;
    return *flag;
  });
  h->Mark("flag-set");
  // The flag is still set when this is awaited in frame 4. Update clears it in frame 6, and the
  // check later in that frame lets the routine go on.
  co_await WaitWhile([=] { return *flag; });
  h->Mark("flag-cleared");
}

TEST_F(RoutineTest, ConditionWaitsCheckOncePerFrameAndSkipWhenAlreadyMet) {
  bool flag = false;
  int checks = 0;
  host->onUpdate = [&](Host& h) {
    const uint64_t f = h.engine().time().frameCount;
    if (f == 4) flag = true;
    if (f == 6) flag = false;
  };
  host->StartRoutine(Conditions(host, &flag, &checks));
  EXPECT_EQ(trace, (Trace{"until-true0", "while-false0"}));
  Run(8);
  // Checked when awaited, then at frames 1 to 4; set in frame 4's Update, seen the same frame.
  EXPECT_EQ(checks, 5);
  EXPECT_EQ(trace, (Trace{"until-true0", "while-false0", "flag-set4", "flag-cleared6"}));
}

// ---- nesting ----

Routine Instant(Host* h) {
  h->Mark("instant");
  // Makes this function a coroutine although it waits for nothing.
  co_return;
}

// The unnamed guard is still stored in the coroutine frame and is destroyed with it.
Routine Child(Host* h, FrameGuard) {
  h->Mark("child-in");
  co_await WaitSeconds(2 * kFixedStep);
  h->Mark("child-waited");
  co_await Instant(h);
  co_await NextFrame();
  h->Mark("child-out");
}

// The guard is passed on to the child, so the parent's own copy is empty and the count shows the
// child's frame alone.
Routine Parent(Host* h, FrameGuard childGuard) {
  h->Mark("parent-in");
  co_await Child(h, std::move(childGuard));
  h->Mark("parent-after-child");
  Routine again = Instant(h);
  co_await again;
  co_await again;  // an ended routine is awaited at once
  co_await WaitSeconds(kFixedStep);
  h->Mark("parent-out");
}

TEST_F(RoutineTest, NestedRoutinesRunToTheirEndThenTheParentGoesOn) {
  // From frame 0 the child waits two steps, runs Instant in frame 2 and ends in frame 3. The
  // parent goes on within that same frame, and its one-step wait ends in frame 4.
  const RoutineId id = host->StartRoutine(Parent(host, Guard()));
  EXPECT_TRUE(engine.routines().IsRunning(id));
  Run(6);
  EXPECT_EQ(trace, (Trace{"parent-in0", "child-in0", "child-waited2", "instant2", "child-out3",
                          "parent-after-child3", "instant3", "parent-out4"}));
  EXPECT_EQ(framesDestroyed, 1);
  EXPECT_FALSE(engine.routines().IsRunning(id));
  EXPECT_EQ(engine.routines().runningCount(), 0u);
}

Routine Thrower(Host* h, bool waitFirst) {
  // Chooses where the exception comes out: on a later resume, or straight from the call that
  // starts or awaits the routine.
  if (waitFirst) co_await NextFrame();
  h->Mark("throw");
  throw std::runtime_error("boom");
}

Routine Catcher(Host* h) {
  try {
    co_await Thrower(h, true);
  } catch (const std::runtime_error& e) {
    h->Mark(std::string("caught-") + e.what());
  }
  co_await NextFrame();
  h->Mark("after");
  // Outside the try block, so this exception leaves the routine and ends it.
  co_await Thrower(h, false);
  h->Mark("unreachable");
}

TEST_F(RoutineTest, ExceptionsPropagateToTheParentAndEndTheRoutineWithAnError) {
  test::LogCapture logs;
  host->logSteps = true;
  host->StartRoutine(Catcher(host));
  // Throws while StartRoutine is still running. The caller sees no exception, only a logged error
  // and an id that is not running.
  const RoutineId early = host->StartRoutine(Thrower(host, false));
  EXPECT_FALSE(engine.routines().IsRunning(early));
  EXPECT_EQ(logs.Count("boom"), 1);
  Run(3);
  EXPECT_EQ(trace, (Trace{"throw0", "update1", "throw1", "caught-boom1", "late1",  //
                          "update2", "after2", "throw2", "late2", "update3", "late3"}));
  // One for the early thrower and one for the exception nobody caught in frame 2. The one caught
  // in frame 1 is not logged.
  EXPECT_EQ(logs.Count("boom"), 2);
  EXPECT_TRUE(logs.Contains("'host'"));
  EXPECT_EQ(engine.routines().runningCount(), 0u);
}

// ---- starting and stopping ----

Routine Ticker(Host* h, std::string tag, FrameGuard) {
  for (;;) {
    co_await NextFrame();
    h->Mark(tag);
  }
}

TEST_F(RoutineTest, StartingOnASleepingComponentWarnsAndDropsTheRoutine) {
  test::LogCapture logs;
  host->SetEnabled(false);
  // The refused start returns an id that tests false and destroys the routine's frame before
  // returning.
  EXPECT_FALSE(host->StartRoutine(Ticker(host, "t", Guard())));
  EXPECT_EQ(framesDestroyed, 1);
  host->SetEnabled(true);
  object->SetActive(false);
  EXPECT_FALSE(host->StartRoutine(Ticker(host, "t", Guard())));
  EXPECT_EQ(framesDestroyed, 2);
  EXPECT_EQ(logs.Count("StartRoutine"), 2);
  { Routine unstarted = Ticker(host, "t", Guard()); }
  // A routine that was never started owns its frame and destroys it on leaving the scope, without
  // a warning.
  EXPECT_EQ(framesDestroyed, 3);
  Run(2);
  EXPECT_TRUE(trace.empty());
}

TEST_F(RoutineTest, OwnerLifecycleStopsRoutines) {
  struct Case {
    const char* name;
    std::function<void(RoutineTest&)> stop;
  };
  const Case cases[] = {
      {"disable", [](RoutineTest& t) { t.host->SetEnabled(false); }},
      {"deactivate parent", [](RoutineTest& t) { t.object->parent()->SetActive(false); }},
      {"destroy object", [](RoutineTest& t) { t.engine.Destroy(t.object); }},
      {"destroy component", [](RoutineTest& t) { t.engine.Destroy(t.host); }},
      {"stop all", [](RoutineTest& t) { t.host->StopAllRoutines(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    trace.clear();
    framesDestroyed = 0;
    SceneObject* parent = engine.CreateObject("parent");
    // Replaces the fixture's object and host, so that the stop functions above act on this case's
    // own pair.
    object = engine.CreateObject("child", parent);
    host = object->AddComponent<Host>(&trace);
    // Has the same kind of routine on another object, to show that stopping one owner leaves
    // others running.
    Host* bystander = engine.CreateObject("bystander")->AddComponent<Host>(&trace);
    host->StartRoutine(Ticker(host, "a", Guard()));
    host->StartRoutine(Ticker(host, "b", Guard()));
    bystander->StartRoutine(Ticker(bystander, "other", Guard()));
    Run(1);
    trace.clear();
    c.stop(*this);
    EXPECT_EQ(framesDestroyed, 2);  // at once, not at the flush
    // Waking the owner again does not bring the stopped routines back.
    if (Host* h = object->GetComponent<Host>()) h->SetEnabled(true);
    parent->SetActive(true);
    Run(2);
    // Only the bystander may mark these two frames: "other2" and "other3" in the first case.
    EXPECT_EQ(trace, (Trace{"other" + std::to_string(engine.time().frameCount - 1),
                            "other" + std::to_string(engine.time().frameCount)}));
    engine.Destroy(parent);
    // Otherwise the bystander would go on writing into the next case's trace.
    bystander->StopAllRoutines();
    engine.FlushDestroyed();
  }
}

TEST_F(RoutineTest, StopRoutineStopsOnlyThatRoutineOfThatOwner) {
  Host* other = engine.CreateObject("other")->AddComponent<Host>(&trace);
  const RoutineId a = host->StartRoutine(Ticker(host, "a", Guard()));
  host->StartRoutine(Ticker(host, "b", Guard()));
  // The id is valid, but a component can stop only routines it started itself.
  other->StopRoutine(a);  // not its routine
  EXPECT_TRUE(engine.routines().IsRunning(a));
  host->StopRoutine(a);
  EXPECT_FALSE(engine.routines().IsRunning(a));
  EXPECT_EQ(framesDestroyed, 1);
  host->StopRoutine(a);  // stale id: no-op
  Run(1);
  EXPECT_EQ(trace, Trace{"b1"});
}

// Each step runs from inside a routine; the routine then marks and waits a frame.
Routine Inside(Host* h, std::function<void(Host&)> step, FrameGuard) {
  co_await NextFrame();
  h->Mark("before");
  // The step may destroy the owner, yet the mark after it still uses that component: destroyed
  // objects are freed at the flush, not at once.
  step(*h);
  h->Mark("after");
  co_await NextFrame();
  h->Mark("resumed");
}

TEST_F(RoutineTest, StoppingFromInsideARoutineEndsItAtItsNextWait) {
  struct Case {
    const char* name;
    std::function<void(Host&)> step;
    bool survives;
  };
  // Captured by reference, because the id is known only once StartRoutine returns. The step reads
  // it a frame later.
  RoutineId self;
  const Case cases[] = {
      {"stop self", [&](Host& h) { h.StopRoutine(self); }, false},
      {"stop all", [](Host& h) { h.StopAllRoutines(); }, false},
      {"disable owner", [](Host& h) { h.SetEnabled(false); }, false},
      {"deactivate owner", [](Host& h) { h.gameObject()->SetActive(false); }, false},
      {"destroy owner object", [](Host& h) { h.engine().Destroy(h.gameObject()); }, false},
      {"destroy owner component", [](Host& h) { h.engine().Destroy(&h); }, false},
      {"nothing", [](Host&) {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    trace.clear();
    framesDestroyed = 0;
    // Tests false once its object has been destroyed, so the cleanup below destroys only what is
    // left.
    ObjectRef o = engine.CreateObject("h");
    Host* h = o->AddComponent<Host>(&trace);
    self = h->StartRoutine(Inside(h, c.step, Guard()));
    const auto at = [&](const char* what, int frame) {
      return what + std::to_string(engine.time().frameCount + frame);
    };
    // Built before the frames run. A stopped routine still makes its "after" mark, since it runs
    // on to its next wait, but is not resumed from there.
    const Trace expected = c.survives ? Trace{at("before", 1), at("after", 1), at("resumed", 2)}
                                      : Trace{at("before", 1), at("after", 1)};
    Run(1);
    EXPECT_EQ(framesDestroyed, c.survives ? 0 : 1);
    Run(2);
    EXPECT_EQ(trace, expected);
    // Also 1 for the survivor, which has by now run to its end.
    EXPECT_EQ(framesDestroyed, 1);
    EXPECT_FALSE(engine.routines().IsRunning(self));
    if (o) engine.Destroy(o.get());
    engine.FlushDestroyed();
  }
}

Routine Spawner(Host* h, RoutineId* victim, RoutineId* spawned, FrameGuard) {
  co_await NextFrame();
  // Read through a pointer, since the victim is started after this routine and its id is filled in
  // later.
  h->StopRoutine(*victim);
  // Many starts from inside grow the routine table while this routine runs.
  for (int i = 0; i < 100; ++i) h->StartRoutine(WaitThenMark(h, false, 100));
  *spawned = h->StartRoutine(Ticker(h, "spawned", FrameGuard(nullptr)));
  h->Mark("spawner");
  co_await NextFrame();
  h->StopRoutine(*spawned);
  h->Mark("spawner");
}

TEST_F(RoutineTest, RoutinesStartAndStopOthersFromInside) {
  RoutineId victim, spawned;
  // The victim waits behind the spawner in the same step, so it is stopped while queued.
  host->StartRoutine(Spawner(host, &victim, &spawned, Guard()));
  victim = host->StartRoutine(Ticker(host, "victim", Guard()));
  Run(3);
  // No "victim1", as it was stopped before its turn. The spawned ticker began to wait before the
  // spawner did, so it comes first in frame 2.
  EXPECT_EQ(trace, (Trace{"spawner1", "spawned2", "spawner2"}));
  // The spawner and the victim. The spawned ticker carries an empty guard and is not counted.
  EXPECT_EQ(framesDestroyed, 2);
  EXPECT_FALSE(engine.routines().IsRunning(spawned));
  EXPECT_EQ(engine.routines().runningCount(), 100u);
}

// Waits far longer than any test here runs, so only a stop or the teardown ends it.
Routine Sleeper(Host* h, FrameGuard) { co_await WaitSeconds(1000); }

TEST_F(RoutineTest, ManyStoppedTimeWaitsLeaveNothingBehind) {
  for (int round = 0; round < 20; ++round) {
    for (int i = 0; i < 50; ++i) host->StartRoutine(Sleeper(host, Guard()));
    host->StopAllRoutines();
    Run(1);
  }
  // 20 rounds of 50, each stopped before its wait was due.
  EXPECT_EQ(framesDestroyed, 1000);
  const RoutineId last = host->StartRoutine(WaitThenMark(host, false, kFixedStep));
  Run(1);
  // The rounds used 20 frames, so a one-step wait begun now ends in frame 21, not held up by the
  // stopped waits.
  EXPECT_EQ(trace, Trace{"done21"});
  EXPECT_FALSE(engine.routines().IsRunning(last));
}

TEST(RoutineTeardown, EngineTeardownDestroysWaitingFrames) {
  // Trace and counter stand outside the inner block because the guards count while the engine is
  // being destroyed at its end.
  Trace trace;
  int destroyed = 0;
  {
    Engine engine;
    Host* h = engine.CreateObject("h")->AddComponent<Host>(&trace);
    h->StartRoutine(Sleeper(h, FrameGuard(&destroyed)));
    Host* kept = engine.CreateObject("kept")->AddComponent<Host>(&trace);
    // An object kept across scene loads must still give up its routines when the engine goes.
    engine.DontDestroyOnLoad(kept->gameObject());
    kept->StartRoutine(Sleeper(kept, FrameGuard(&destroyed)));
    engine.Frame(kFixedStep);
  }
  EXPECT_EQ(destroyed, 2);
}

}  // namespace
}  // namespace pr
