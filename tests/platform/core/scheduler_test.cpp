/*
 * Checks when the engine calls its schedulers: where in a frame each stage steps, and which
 * notices arrive when components are disabled or destroyed and when the engine ends. The fakes
 * append short strings to one shared log, so a test proves order by comparing the whole log with
 * an expected list. Both tests declare the log before the engine, because entries are still
 * written while the engine is being destroyed.
 */
#include "platform/core/scheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace pr {
namespace {

using Log = std::vector<std::string>;

// Records every call the engine makes on it.
struct Recorder : Scheduler {
  Log* log;
  std::string tag;
  Recorder(Log* l, std::string t) : log(l), tag(std::move(t)) {}
  // The suffix is added only if an engine is still current, so a plain "a:freed" in the log proves
  // that the engine had stopped being current by then.
  ~Recorder() override { log->push_back(tag + ":freed" + (Engine::Current() ? " (engine current)" : "")); }
  void Step(const Time&) override { log->push_back(tag + ":Step"); }
  void StepEndOfFrame() override { log->push_back(tag + ":End"); }
  void OwnerStopped(ComponentId id) override { log->push_back(tag + ":Stopped" + Owner(id)); }
  void OwnerDestroyed(ComponentId id) override { log->push_back(tag + ":Destroyed" + Owner(id)); }
  void EngineEnding() override {
    log->push_back(tag + ":Ending" + (Engine::Current() ? "" : " (no engine)"));
  }
  // The name is looked up while the notice runs. A "?" would mean the component had already left
  // the table, so the names expected below also prove that notices come before removal.
  std::string Owner(ComponentId id) const {
    Component* c = ComponentTable().Get(id);
    return " " + (c ? c->gameObject()->name() : std::string("?"));
  }
};

struct Probe : Component {
  Log* log;
  explicit Probe(Log* l) : log(l) {}
  void Update() override { log->push_back("Update"); }
  void LateUpdate() override { log->push_back("LateUpdate"); }
};

struct StageSystem : System {
  Log* log;
  explicit StageSystem(Log* l) : log(l) {}
  void Physics(Engine&) override { log->push_back("Physics"); }
  void Render(Engine&) override { log->push_back("Render"); }
  void EndOfFrame(Engine&) override { log->push_back("EndOfFrame"); }
};

TEST(Schedulers, StepAtTheirStagesInFrameOrderAndInOrderAddedWithinAStage) {
  Log log;
  Engine engine;
  StageSystem system(&log);
  engine.AddSystem(&system);
  engine.CreateObject("o")->AddComponent<Probe>(&log);
  // Added out of frame order on purpose.
  engine.AddScheduler(SchedulerStage::Tweens, std::make_unique<Recorder>(&log, "tweens"));
  engine.AddScheduler(SchedulerStage::Routines, std::make_unique<Recorder>(&log, "r1"));
  engine.AddScheduler(SchedulerStage::TimedCalls, std::make_unique<Recorder>(&log, "calls"));
  engine.AddScheduler(SchedulerStage::Routines, std::make_unique<Recorder>(&log, "r2"));
  engine.Frame(kFixedStep);
  // Tweens was added first but steps last, in stage order. The end-of-frame calls ignore stages
  // and follow the order of adding: tweens, r1, calls, r2.
  EXPECT_EQ(log, (Log{"Update", "r1:Step", "r2:Step", "calls:Step", "tweens:Step", "Physics",
                      "LateUpdate", "Render", "tweens:End", "r1:End", "calls:End", "r2:End",
                      "EndOfFrame"}));
  // The system was declared after the engine and so dies before it; removing it keeps the engine
  // from holding a dead pointer.
  engine.RemoveSystem(&system);
}

TEST(Schedulers, HearOfOwnersThatStopOrGoAndOfTheEngineEnding) {
  Log log;
  {
    // The inner scope ends the engine while the log can still be read.
    Engine engine;
    engine.AddScheduler(SchedulerStage::Routines, std::make_unique<Recorder>(&log, "a"));
    engine.AddScheduler(SchedulerStage::Tweens, std::make_unique<Recorder>(&log, "b"));
    SceneObject* parent = engine.CreateObject("parent");
    SceneObject* child = engine.CreateObject("child", parent);
    Component* kept = child->AddComponent<Probe>(&log);
    Component* alone = engine.CreateObject("alone")->AddComponent<Probe>(&log);

    kept->SetEnabled(false);
    EXPECT_EQ(log, (Log{"a:Stopped child", "b:Stopped child"}));
    log.clear();
    // Destroying a parent reaches its children's components at once, not at the flush.
    engine.Destroy(parent);
    EXPECT_EQ(log, (Log{"a:Destroyed child", "b:Destroyed child"}));
    log.clear();
    engine.Destroy(alone);
    EXPECT_EQ(log, (Log{"a:Destroyed alone", "b:Destroyed alone"}));
    engine.FlushDestroyed();
    // Drops whatever the flush wrote, so the last comparison sees only the engine's end.
    log.clear();
  }
  // Ending while the engine is still current; freed after it, the last added first.
  EXPECT_EQ(log, (Log{"a:Ending", "b:Ending", "b:freed", "a:freed"}));
}

}  // namespace
}  // namespace pr
