#include "platform/timing/timed_calls.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/core/engine.h"
#include "tests/log_capture.h"

namespace pr {
namespace {

struct Caller : Component {
  std::function<void(Caller&)> onUpdate;
  void Update() override {
    if (onUpdate) onUpdate(*this);
  }
};

struct TimedCallsTest : ::testing::Test {
  std::vector<std::string> trace;  // declared before the engine, whose teardown may still run
  Engine engine;
  SceneObject* object = engine.CreateObject("caller");
  Caller* caller = object->AddComponent<Caller>();

  void Run(int frames) {
    for (int i = 0; i < frames; ++i) engine.Frame(kFixedStep);
  }
  // A callback that records its tag and the frame it ran in.
  std::function<void()> Mark(std::string tag) {
    return [this, tag] { trace.push_back(tag + std::to_string(engine.time().frameCount)); };
  }
};

TEST_F(TimedCallsTest, OnceAndRepeatingCallsRunOnScaledTime) {
  caller->Invoke("once", 0.5f, Mark("once"));
  caller->InvokeRepeating("rep", 0.1f, 0.25f, Mark("rep"));
  EXPECT_TRUE(caller->IsInvoking("once"));
  EXPECT_FALSE(caller->IsInvoking("other"));
  Run(51);
  EXPECT_EQ(trace, (std::vector<std::string>{"rep6", "rep21", "once30", "rep36", "rep51"}));
  EXPECT_FALSE(caller->IsInvoking("once"));
  EXPECT_TRUE(caller->IsInvoking("rep"));

  // Half speed: the next repetition, due 0.25 s of scaled time later, takes twice the frames.
  trace.clear();
  engine.time().timeScale = 0.5f;
  Run(29);
  EXPECT_TRUE(trace.empty());
  Run(1);
  EXPECT_EQ(trace, std::vector<std::string>{"rep81"});
  trace.clear();
  engine.time().timeScale = 0;
  Run(100);
  EXPECT_TRUE(trace.empty());
}

TEST_F(TimedCallsTest, ZeroDelayRunsNextFrameAndFastRepeatsRunOncePerFrame) {
  caller->onUpdate = [this](Caller& c) {
    if (engine.time().frameCount == 2) {
      c.Invoke("zero", 0, Mark("zero"));
      c.Invoke("negative", -1, Mark("negative"));
    }
  };
  Run(4);
  EXPECT_EQ(trace, (std::vector<std::string>{"zero3", "negative3"}));
  // Far shorter than a frame, even one at the longest step: once per frame, no burst.
  trace.clear();
  caller->InvokeRepeating("fast", 0, 0.001f, Mark("fast"));
  caller->InvokeRepeating("zero-rate", 0, 0, Mark("zero-rate"));  // a rate of zero means once
  for (int i = 0; i < 3; ++i) engine.Frame(1.0f);
  EXPECT_EQ(trace, (std::vector<std::string>{"fast5", "zero-rate5", "fast6", "fast7"}));

  // After a stall the missed repetition is dropped: the next comes a full period later.
  trace.clear();
  caller->CancelInvoke();
  caller->InvokeRepeating("steady", 0, 0.05f, Mark("steady"));
  engine.Frame(1.0f);
  Run(3);
  EXPECT_EQ(trace, (std::vector<std::string>{"steady8", "steady11"}));
}

TEST_F(TimedCallsTest, CancelByNameOnlyTouchesThatNameOnThatOwner) {
  Caller* other = engine.CreateObject("other")->AddComponent<Caller>();
  caller->Invoke("x", 0.1f, Mark("x-a"));
  caller->InvokeRepeating("x", 0.2f, 0.1f, Mark("x-b"));
  caller->Invoke("y", 0.1f, Mark("y"));
  other->Invoke("x", 0.1f, Mark("other-x"));
  caller->CancelInvoke("x");
  EXPECT_FALSE(caller->IsInvoking("x"));
  EXPECT_TRUE(other->IsInvoking("x"));
  Run(10);
  EXPECT_EQ(trace, (std::vector<std::string>{"y6", "other-x6"}));
  caller->Invoke("p", 0.1f, Mark("p"));
  caller->InvokeRepeating("q", 0.1f, 0.1f, Mark("q"));
  caller->CancelInvoke();
  Run(10);
  EXPECT_EQ(engine.timedCalls().pendingCount(), 0u);
  EXPECT_EQ(trace.size(), 2u);
}

TEST_F(TimedCallsTest, CallbacksMayCancelAndScheduleDuringTheStep) {
  int runs = 0;
  caller->InvokeRepeating("self", 0, kFixedStep, [&] {
    if (++runs == 3) caller->CancelInvoke("self");
  });
  // Due in the same frame, in due order: the first cancels the second.
  caller->Invoke("first", 0.09f, [this] {
    trace.push_back("first");
    caller->CancelInvoke("second");
    // Its own name again, from inside: a new call for a later frame.
    caller->Invoke("first", 0, Mark("first-again"));
    EXPECT_TRUE(caller->IsInvoking("first"));
  });
  caller->Invoke("second", 0.095f, Mark("second"));
  Run(10);
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(trace, (std::vector<std::string>{"first", "first-again7"}));
  EXPECT_EQ(engine.timedCalls().pendingCount(), 0u);
}

TEST_F(TimedCallsTest, SleepingOwnersKeepTheirCallsDestroyedOwnersDropThem) {
  Caller* disabled = engine.CreateObject("disabled")->AddComponent<Caller>();
  SceneObject* inactive = engine.CreateObject("inactive");
  Caller* hidden = inactive->AddComponent<Caller>();
  SceneObject* doomed = engine.CreateObject("doomed");
  Caller* victim = doomed->AddComponent<Caller>();
  disabled->Invoke("a", 0.05f, Mark("disabled"));
  hidden->Invoke("a", 0.05f, Mark("inactive"));
  victim->Invoke("a", 0.05f, Mark("destroyed"));
  int selfRuns = 0;
  caller->InvokeRepeating("a", 0, kFixedStep, [&] {
    ++selfRuns;
    engine.Destroy(object);  // from inside its own callback
  });
  disabled->SetEnabled(false);
  inactive->SetActive(false);
  engine.Destroy(doomed);
  Run(5);
  EXPECT_EQ(trace, (std::vector<std::string>{"disabled3", "inactive3"}));
  EXPECT_EQ(selfRuns, 1);
  EXPECT_EQ(engine.timedCalls().pendingCount(), 0u);
  // A destroyed component takes no new calls.
  {
    test::LogCapture logs;
    engine.Destroy(disabled);
    disabled->Invoke("late", 0, Mark("late"));
    EXPECT_TRUE(logs.Contains("Invoke 'late'"));
  }
  Run(2);
  EXPECT_EQ(trace.size(), 2u);
}

TEST_F(TimedCallsTest, AThrowingCallbackIsLoggedAndDropped) {
  test::LogCapture logs;
  int throws = 0;
  caller->InvokeRepeating("bad", 0, kFixedStep, [&] {
    ++throws;
    throw std::runtime_error("kaput");
  });
  caller->Invoke("good", 0, Mark("good"));
  Run(3);
  EXPECT_EQ(throws, 1);
  EXPECT_EQ(trace, std::vector<std::string>{"good1"});
  EXPECT_EQ(logs.Count("kaput"), 1);
  EXPECT_TRUE(logs.Contains("'bad'") && logs.Contains("'caller'"));
  EXPECT_FALSE(caller->IsInvoking("bad"));
}

}  // namespace
}  // namespace pr
