/*
 * Exercises an animation state machine by running an engine in steps of one sixtieth of a second,
 * then reading the state name, the clip time and the values written to scene objects. Several
 * tests share one small scene loaded from JSON, and two build their states in code. Triggers and
 * parameters act during a step, so a run comes between setting one and checking its effect. Faulty
 * data is covered at two stages: values that make loading fail, and unknown names that are only
 * logged once the scene runs.
 */
#include "platform/timing/animator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/driver.h"
#include "platform/core/engine.h"
#include "platform/data/resources.h"
#include "platform/data/scene_data.h"
#include "platform/render/sprite.h"
#include "tests/log_capture.h"

namespace pr {
namespace {

// A character "Hero" with a child "Body": Idle breathes (looping ScaleY), Jump lifts the body
// once and returns to Idle, raising the bool "landed" from a clip event at its end; Wave is
// entered while the int "mood" is above 1 and left when it drops.
const char* kHero = R"({"objects": [
  {"name": "Hero", "children": [{"name": "Body", "components": [{"type": "SpriteRenderer"}]}],
   "components": [{"type": "Animator", "fields": {
     "parameters": [{"name": "Jump", "type": "Trigger"}, {"name": "landed", "type": "Bool"},
                    {"name": "mood", "type": "Int", "value": 1},
                    {"name": "time", "type": "Float", "value": 0.75}],
     "states": [
       {"name": "Idle", "loop": true, "tracks": [
         {"property": "ScaleY", "keys": [{"time": 0, "value": 1}, {"time": 0.5, "value": 2},
                                         {"time": 1, "value": 1}]}]},
       {"name": "Jump", "next": "Idle", "tracks": [
         {"path": "Body", "property": "PositionY",
          "keys": [{"time": 0, "value": 0}, {"time": 0.5, "value": 4, "ease": "InQuad"}]},
         {"path": "Body", "property": "Alpha", "curve": [[0, 1], [0.5, 0]]}],
        "events": [{"time": 0.5, "action": {"target": "Hero", "op": "SetBool",
                                             "args": ["landed", true]}}]},
       {"name": "Wave", "loop": true, "tracks": [
         {"property": "Rotation", "keys": [{"time": 0, "value": 0}, {"time": 1, "value": 90}]}]}],
     "transitions": [
       {"from": "*", "to": "Jump", "trigger": "Jump"},
       {"from": "Idle", "to": "Wave",
        "conditions": [{"parameter": "mood", "mode": "Greater", "threshold": 1}]},
       {"from": "Wave", "to": "Idle",
        "conditions": [{"parameter": "mood", "mode": "Less", "threshold": 2}]}]}}]}
]})";

class AnimatorTest : public ::testing::Test {
 protected:
  void SetUp() override { Resources::SetAssetRoot(PLAYROOM_TEST_DATA "/scenes"); }

  // Errors are cleared first, so errors[0] belongs to this load. Parsing and building can each
  // fail and return null; activation comes last, so a half-built scene is not activated.
  Scene* Load(const std::string& json) {
    errors.clear();
    auto data = ParseScene(json, "anim.json", errors);
    if (!data) return nullptr;
    Scene* scene = engine.CreateScene("anim.json");
    if (!BuildScene(*data, *scene, errors)) return nullptr;
    engine.ActivateScene(scene);
    return scene;
  }
  void LoadHero() {
    Scene* s = Load(kHero);
    ASSERT_NE(s, nullptr) << (errors.empty() ? "" : errors[0]);
    hero = s->Find("Hero");
    body = s->Find("Hero/Body");
    anim = hero->GetComponent<Animator>();
    ASSERT_NE(anim, nullptr);
  }

  Engine engine;
  FixedStepDriver run{engine};
  std::vector<std::string> errors;
  SceneObject* hero = nullptr;
  SceneObject* body = nullptr;
  Animator* anim = nullptr;
};

TEST_F(AnimatorTest, TriggerPlaysAOnceClipThatReturnsToTheDefaultState) {
  LoadHero();
  run.RunFrames(1);
  EXPECT_EQ(anim->currentStateName(), "Idle");
  EXPECT_FLOAT_EQ(anim->GetFloat("time"), 0.75f);

  anim->SetTrigger("Jump");
  run.RunFrames(1);  // the trigger acts in the frame it is set
  EXPECT_EQ(anim->currentStateName(), "Jump");
  run.RunSeconds(0.25);
  EXPECT_NEAR(anim->stateTime(), 0.25f + kFixedStep, 1e-4f);
  // One frame plus 0.25 s makes the clip time 0.267 and s = 0.533, which puts the body at 4 *
  // 0.284 = 1.14.
  const float s = anim->stateTime() / 0.5f;
  EXPECT_NEAR(body->localPosition().y, 4 * s * s, 1e-3f);  // InQuad toward the second key
  EXPECT_NEAR(body->GetComponent<SpriteRenderer>()->color.a, 1 - s, 0.1f);  // a smooth curve
  EXPECT_FALSE(anim->GetBool("landed"));

  // The data gives Jump no length. Its last keys and its event lie at 0.5, and 0.267 + 0.3 is past
  // that.
  run.RunSeconds(0.3);
  EXPECT_EQ(anim->currentStateName(), "Idle");
  // Idle animates only Hero's ScaleY, so nothing moves Body back from 4.
  EXPECT_FLOAT_EQ(body->localPosition().y, 4);  // the last frame stays once the clip is done
  EXPECT_TRUE(anim->GetBool("landed"));         // the end event ran
  // Jump can be entered from any state, so a trigger that was still set would start it again
  // during this run.
  run.RunSeconds(0.5);
  EXPECT_EQ(anim->currentStateName(), "Idle");  // the trigger was used up
}

TEST_F(AnimatorTest, LoopingClipWrapsAndEasesBetweenKeys) {
  LoadHero();
  struct Case {
    int frames;
    float scaleY;
  };
  // Idle's ScaleY: 1 -> 2 -> 1 over one second, linear, repeating.
  for (Case c : {Case{15, 1.5f}, {30, 2}, {45, 1.5f}, {60, 1}, {75, 1.5f}, {150, 2}}) {
    // Play restarts Idle although it is already playing. Otherwise the second case would be read
    // after 15 + 30 = 45 frames and give 1.5, not 2. The last case runs 2.5 s, which wraps to 0.5.
    anim->Play("Idle");
    run.RunFrames(c.frames);
    EXPECT_NEAR(hero->localScale().y, c.scaleY, 1e-3f) << c.frames << " frames";
    EXPECT_LT(anim->stateTime(), 1.0f);
  }
}

TEST_F(AnimatorTest, ParameterConditionsMoveBetweenStates) {
  LoadHero();
  run.RunFrames(1);
  // The parameter starts at 1. No whole number is both above 1 and below 2, so the two conditions
  // cannot hold together and make the states flip back and forth.
  anim->SetInteger("mood", 2);
  run.RunFrames(1);
  EXPECT_EQ(anim->currentStateName(), "Wave");
  run.RunSeconds(0.5);
  EXPECT_EQ(anim->currentStateName(), "Wave");  // a condition that keeps holding does not re-enter
  EXPECT_NEAR(hero->localRotation(), 90 * anim->stateTime(), 1e-2f);
  // Re-entering Wave on every step would hold the time near 0 and still pass the rotation check,
  // so the time is tested as well. It should be about 0.52.
  EXPECT_GT(anim->stateTime(), 0.4f);
  anim->SetInteger("mood", 0);
  run.RunFrames(1);
  EXPECT_EQ(anim->currentStateName(), "Idle");
  EXPECT_EQ(anim->GetInteger("mood"), 0);

  anim->SetTrigger("Jump");
  // Both calls happen before the next step, so the trigger is withdrawn before a transition can
  // use it.
  anim->ResetTrigger("Jump");
  run.RunFrames(1);
  EXPECT_EQ(anim->currentStateName(), "Idle");
}

TEST_F(AnimatorTest, PlaybackSpeedScalesClipTime) {
  LoadHero();
  anim->SetSpeed(2);
  anim->SetInteger("mood", 2);  // keeps Wave from going back to Idle
  anim->Play("Wave");
  // 15 frames are 0.25 s, doubled to 0.5 s of clip time, halfway to 90 degrees.
  run.RunFrames(15);
  EXPECT_NEAR(anim->stateTime(), 0.5f, 1e-4f);
  EXPECT_NEAR(hero->localRotation(), 45, 1e-2f);
  EXPECT_EQ(anim->currentStateName(), "Wave");
}

TEST_F(AnimatorTest, UnknownNamesAreLoggedOnceAndIgnored) {
  LoadHero();
  // Starts after LoadHero, so only messages from the calls below are counted.
  test::LogCapture log;
  anim->SetTrigger("Nope");
  anim->SetTrigger("Nope");
  EXPECT_EQ(anim->GetFloat("missing"), 0);
  EXPECT_FALSE(anim->GetBool("missing"));
  anim->SetFloat("mood", 3);  // an int parameter
  anim->Play("Swim");
  anim->Play("Swim");
  run.RunFrames(2);
  EXPECT_EQ(log.Count("\"Nope\""), 1);
  // The name was asked for as a float and as a bool, yet it is reported once, whichever type was
  // wanted.
  EXPECT_EQ(log.Count("\"missing\""), 1);
  EXPECT_EQ(log.Count("\"mood\" is of another type"), 1);
  EXPECT_EQ(log.Count("\"Swim\""), 1);
  EXPECT_EQ(anim->GetInteger("mood"), 1);
  EXPECT_EQ(anim->currentStateName(), "Idle");
}

TEST_F(AnimatorTest, BrokenDataIsNamedWhenTheSceneLoadsOrFirstRuns) {
  const std::string badEase = R"({"objects": [{"name": "A", "components": [{"type": "Animator",
    "fields": {"states": [{"name": "S", "tracks": [{"property": "Rotation",
      "keys": [{"time": 0, "value": 0, "ease": "Wobbly"}]}]}]}}]}]})";
  // The whole scene is refused, and the message has to give both the field and the rejected value.
  EXPECT_EQ(Load(badEase), nullptr);
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors[0].find("ease"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("Wobbly"), std::string::npos) << errors[0];

  const std::string badProperty = R"({"objects": [{"name": "A", "components": [{"type": "Animator",
    "fields": {"states": [{"name": "S", "tracks": [{"property": "Height"}]}]}}]}]})";
  EXPECT_EQ(Load(badProperty), nullptr);

  // Names across fields are checked at the first step: logged, then ignored.
  test::LogCapture log;
  Scene* s = Load(R"({"objects": [{"name": "A", "components": [{"type": "Animator", "fields": {
    "states": [{"name": "S", "next": "Gone", "tracks": [{"path": "Arm", "property": "Rotation",
      "keys": [{"time": 0, "value": 5}]}]}],
    "transitions": [{"from": "S", "to": "T", "trigger": "Go"}]}}]}]})");
  ASSERT_NE(s, nullptr);
  run.RunSeconds(0.2);
  // Twelve steps have run, so a count of 1 rules out a message per step. The quotes are part of
  // the search text: "Go" with its closing quote cannot match inside "Gone".
  EXPECT_EQ(log.Count("\"Gone\""), 1);
  EXPECT_EQ(log.Count("\"T\""), 1);
  EXPECT_EQ(log.Count("\"Go\""), 1);
  EXPECT_EQ(log.Count("\"Arm\""), 1);
}

TEST_F(AnimatorTest, LoopEventsRunOncePerCycleAndStopWithTheObject) {
  SceneObject* o = engine.CreateObject("Clock");
  auto* anim = o->AddComponent<Animator>();
  int ticks = 0;
  Animator::State s;
  s.name = "Tick";
  s.loop = true;
  s.length = 0.5f;
  Animator::Event e;
  e.time = 0;
  // push_back stores copies, so the listener has to be on e before e goes into s, and s has to be
  // complete before it goes into states.
  e.action.AddListener([&] { ++ticks; });
  s.events.push_back(e);
  anim->states.push_back(s);
  run.RunSeconds(1.2);  // cycles start at 0, 0.5 and 1.0
  EXPECT_EQ(ticks, 3);
  // Another second would add two ticks if the clip were still running.
  engine.Destroy(o);
  run.RunSeconds(1);
  EXPECT_EQ(ticks, 3);
}

TEST_F(AnimatorTest, ColourTrackTintsTheTargetAndExitTimeWaits) {
  SceneObject* o = engine.CreateObject("Lamp");
  auto* sprite = o->AddComponent<SpriteRenderer>();
  auto* anim = o->AddComponent<Animator>();
  anim->parameters = {{"Off", AnimParameterType::Trigger, 0}};
  Animator::State on;
  on.name = "On";
  on.length = 1;
  on.loop = true;
  Animator::Track tint;
  tint.property = AnimProperty::Color;
  // Each key has its time first and its colour fourth; the plain value in second place stays 0.
  tint.keys = {{0, 0, {}, {1, 0, 0, 1}, {}}, {1, 0, {}, {0, 0, 1, 1}, {}}};
  on.tracks.push_back(tint);
  Animator::State off;
  off.name = "Off";
  // The first state in the list is the one that starts, so On has to come before Off.
  anim->states = {on, off};
  Animator::Transition t;
  t.from = "On";
  t.to = "Off";
  t.trigger = "Off";
  t.exitTime = 0.75f;
  anim->transitions = {t};

  run.RunFrames(30);
  EXPECT_NEAR(sprite->color.r, 0.5f, 0.02f);
  EXPECT_NEAR(sprite->color.b, 0.5f, 0.02f);
  anim->SetTrigger("Off");
  // 30 + 10 frames reach 0.67 of the one-second clip, short of the exit point at 0.75; ten more
  // reach 0.83. The trigger stays set in the meantime.
  run.RunFrames(10);
  EXPECT_EQ(anim->currentStateName(), "On");  // waits for three quarters of the clip
  run.RunFrames(10);
  EXPECT_EQ(anim->currentStateName(), "Off");
}

}  // namespace
}  // namespace pr
