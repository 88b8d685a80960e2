// The standard schedulers as every engine has them: one of each, stepped in frame order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/timing/routine.h"
#include "platform/timing/timed_calls.h"
#include "platform/timing/tween.h"

namespace pr {
namespace {

struct Host : Component {
  std::vector<std::string>* log = nullptr;
  void LateUpdate() override { log->push_back("late"); }
  Routine Wait() {
    co_await NextFrame();
    log->push_back("routine");
  }
};

TEST(StandardSchedulers, RoutinesThenTimedCallsThenTweensThenLateUpdate) {
  std::vector<std::string> log;
  Engine engine;
  Host* host = engine.CreateObject("host")->AddComponent<Host>();
  host->log = &log;
  engine.Frame(kFixedStep);  // the host's first frame
  log.clear();

  // Scheduled in the opposite order of their steps.
  float value = 0;
  Tweens::To([&value] { return value; }, [&value](float v) { value = v; }, 1.0f, 1.0f)
      .OnUpdate([&log] { log.push_back("tween"); });
  host->Invoke("call", 0, [&log] { log.push_back("call"); });
  host->StartRoutine(host->Wait());
  engine.Frame(kFixedStep);
  EXPECT_EQ(log, (std::vector<std::string>{"routine", "call", "tween", "late"}));
}

}  // namespace
}  // namespace pr
