/*
 * Drives a ViewSystem through showing, switching, queueing and leaving views, and samples
 * positions, alphas, active flags and sounds at chosen moments. Make builds both views and runs
 * one frame that hides them; ShowMain then brings the tests that need it to a settled "main". A
 * change first pops the old view out and then the new one in, and the current view's name changes
 * only when the pop-in ends. The two static BackButton flags follow along: one is set by the
 * requested name, the other is off while taps must be ignored.
 */
#include "framework/view_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/sound_controller.h"
#include "framework/back_button.h"
#include "platform/audio/audio.h"
#include "platform/ui/canvas.h"
#include "platform/core/driver.h"
#include "platform/core/engine.h"
#include "platform/ui/rect_transform.h"
#include "platform/timing/tween.h"
#include "platform/ui/layout.h"

namespace pr {
namespace {

// A "main" view whose children animate one by one and a "game" view that fades whole.
class ViewSystemTest : public ::testing::Test {
 protected:
  // The flags are static and keep their values between tests, so they are set here and again in
  // the destructor.
  ViewSystemTest() {
    BackButton::NeedConfirm = true;
    BackButton::Interactable = true;
    canvas = CreateUiObject(engine, "Canvas");
    canvas->AddComponent<Canvas>();
  }
  ~ViewSystemTest() override {
    BackButton::NeedConfirm = true;
    BackButton::Interactable = true;
  }

  // Children rest at x = 0, 100, 200 and so on with y = 20; the tests measure every rise and drop
  // against these places.
  CanvasGroup* View(const std::string& name, int children) {
    SceneObject* root = CreateUiObject(engine, name, canvas);
    root->AddComponent<HorizontalLayoutGroup>();
    for (int a = 0; a < children; ++a)
      CreateUiObject(engine, name + std::to_string(a), root)
          ->GetComponent<RectTransform>()
          ->anchoredPosition = {100.0f * static_cast<float>(a), 20};
    return root->AddComponent<CanvasGroup>();
  }
  // Builds the views and runs the switcher's first frame.
  void Make(int mainChildren = 5) {
    mainView = View("Main", mainChildren);
    gameView = View("Game", 2);
    views = engine.CreateObject("Views")->AddComponent<ViewSystem>();
    // The last value of each entry decides the style: true animates the children one by one, false
    // fades the view as a whole.
    views->Views = {{"main", mainView, true}, {"game", gameView, false}};
    run.RunFrames(1);
  }
  SceneObject* Child(CanvasGroup* view, int a) const { return view->gameObject()->GetChild(a); }
  Vec2 Place(CanvasGroup* view, int a) const {
    return Child(view, a)->GetComponent<RectTransform>()->anchoredPosition;
  }
  // Only for children that have a CanvasGroup of their own. Those of the view that fades whole get
  // none, so the lookup would give a null pointer there.
  float Alpha(CanvasGroup* view, int a) const {
    return Child(view, a)->GetComponent<CanvasGroup>()->alpha;
  }
  // Shows "main" and lets its pop-in end.
  void ShowMain() {
    views->ChangeViewTo("main");
    // Covers the 0.1 s wait and the staggered rise of all five children.
    run.RunSeconds(1.15);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(views->currentView.name, "main");
  }

  Engine engine;
  FixedStepDriver run{engine};
  SceneObject* canvas = nullptr;
  CanvasGroup* mainView = nullptr;
  CanvasGroup* gameView = nullptr;
  ViewSystem* views = nullptr;
};

TEST_F(ViewSystemTest, StartHidesEveryViewAndStopsLayoutOfAnimatedOnes) {
  Make();
  EXPECT_EQ(mainView->alpha, 0);
  EXPECT_EQ(gameView->alpha, 0);
  EXPECT_FALSE(mainView->gameObject()->activeSelf());
  EXPECT_FALSE(gameView->gameObject()->activeSelf());
  // Layout has to be off here, because a layout group places its children itself and would work
  // against their animated positions.
  EXPECT_FALSE(mainView->GetComponent<LayoutGroup>()->enabled());
  EXPECT_TRUE(gameView->GetComponent<LayoutGroup>()->enabled());
  EXPECT_EQ(views->currentView.name, "");
  EXPECT_FALSE(views->currentView.canvasGroup);
}

TEST_F(ViewSystemTest, FirstPopInRaisesTheChildrenOneAfterAnother) {
  Make();
  // Set to the opposite first, so that the next check proves the call wrote the flag.
  BackButton::NeedConfirm = false;
  views->ChangeViewTo("main");
  EXPECT_TRUE(BackButton::NeedConfirm);
  EXPECT_FALSE(BackButton::Interactable);
  run.RunSeconds(0.12);  // the 0.1 s wait is over
  EXPECT_TRUE(mainView->gameObject()->activeSelf());
  EXPECT_FALSE(mainView->interactable);
  EXPECT_EQ(mainView->alpha, 1);
  // Child a waits 0.1 x a seconds after the common 0.1 s, so child 4 begins at 0.5 s and is still
  // fully dropped and transparent now.
  EXPECT_NEAR(Place(mainView, 4).y, 20 - ViewSystem::kDrop, 1e-3f);  // waits out its delay
  EXPECT_EQ(Alpha(mainView, 4), 0);

  run.RunSeconds(0.6);  // 0.72 s: child 0 is up, child 4 still on its way
  EXPECT_NEAR(Place(mainView, 0).y, 20, 1e-3f);
  EXPECT_LT(Place(mainView, 4).y, 20);
  EXPECT_EQ(views->currentView.name, "");

  run.RunSeconds(0.43);  // 1.15 s: the pop-in has ended
  EXPECT_EQ(views->currentView.name, "main");
  EXPECT_TRUE(mainView->interactable);
  EXPECT_TRUE(BackButton::Interactable);
  for (int a = 0; a < 5; ++a) {
    SCOPED_TRACE(a);
    EXPECT_NEAR(Place(mainView, a).x, 100.0f * static_cast<float>(a), 1e-3f);
    EXPECT_NEAR(Place(mainView, a).y, 20, 1e-3f);
    EXPECT_FLOAT_EQ(Alpha(mainView, a), 1);
    // Rocking: even children turn one way, odd ones the other.
    const float r = Child(mainView, a)->localRotation();
    EXPECT_GT(a % 2 == 0 ? r : -r, 0);
  }
}

TEST_F(ViewSystemTest, SwitchingDropsTheOldViewAndTapsWaitForThePopOut) {
  Make();
  ShowMain();
  SceneObject* button = CreateUiObject(engine, "Back", canvas);
  int backs = 0;
  auto* back = button->AddComponent<BackButton>();
  back->ClickActions.AddListener([&] { ++backs; });
  // Lets the new button start before it is clicked.
  run.RunFrames(1);

  views->ChangeViewTo("game");
  // The flag changes with the call itself, long before the new view is shown.
  EXPECT_FALSE(BackButton::NeedConfirm);
  EXPECT_FALSE(mainView->interactable);
  run.RunSeconds(0.5);
  back->Click();
  EXPECT_EQ(backs, 0);  // ignored during the pop-out
  EXPECT_LT(Place(mainView, 2).y, 20);  // child 2 drops from 0.2 s to 0.7 s
  EXPECT_LT(Alpha(mainView, 2), 1);
  EXPECT_NEAR(Place(mainView, 0).y, 20, 1e-3f);  // child 0 has landed and is put back

  run.RunSeconds(0.55);  // 1.05 s: the pop-out has ended, the pop-in still runs
  EXPECT_TRUE(BackButton::Interactable);
  EXPECT_FALSE(mainView->gameObject()->activeSelf());
  for (int a = 0; a < 5; ++a) {
    SCOPED_TRACE(a);
    EXPECT_NEAR(Place(mainView, a).y, 20, 1e-3f);  // back at its place, still
    // The rocking must be stopped as well as reset; a tween left running would turn the child
    // again on the next frame.
    EXPECT_EQ(Child(mainView, a)->localRotation(), 0);
    EXPECT_FALSE(Tweens::IsTweening(Child(mainView, a)));
  }
  EXPECT_FALSE(gameView->gameObject()->activeSelf());  // waits for the children's drop
  back->Click();
  EXPECT_EQ(backs, 1);  // one tap in a stage view

  run.RunSeconds(0.1);  // 1.15 s: the game view comes in as a whole
  EXPECT_TRUE(gameView->gameObject()->activeSelf());
  // The old name stays until the new view has fully come in, even though that view is already
  // active.
  EXPECT_EQ(views->currentView.name, "main");
  run.RunSeconds(1);
  EXPECT_EQ(views->currentView.name, "game");
  EXPECT_FLOAT_EQ(gameView->alpha, 1);
  EXPECT_TRUE(gameView->interactable);
  EXPECT_EQ(Child(gameView, 0)->GetComponent<CanvasGroup>(), nullptr);
}

TEST_F(ViewSystemTest, TheShownViewOrAnUnknownNameOnlySetsTheFlag) {
  Make();
  ShowMain();
  struct Case {
    const char* name;
    bool needConfirm;
  };
  for (const Case& c : {Case{"main", true}, Case{"nope", false}}) {
    SCOPED_TRACE(c.name);
    // Starts from the wrong value, so the check below fails if the call leaves the flag alone.
    BackButton::NeedConfirm = !c.needConfirm;
    views->ChangeViewTo(c.name);
    EXPECT_EQ(BackButton::NeedConfirm, c.needConfirm);
    EXPECT_TRUE(BackButton::Interactable);  // no transition began
    // Longer than a pop-out, so a transition begun by mistake would have hidden the view by now.
    run.RunSeconds(1.2);
    EXPECT_TRUE(mainView->gameObject()->activeSelf());
    EXPECT_EQ(views->currentView.name, "main");
  }
}

// Requests made during a switch are not run at once and not stacked: a later one replaces an
// earlier one. In the second case "main" is followed by "game", so the switcher ends on "game".
TEST_F(ViewSystemTest, AChangeAskedForDuringASwitchRunsWhenItEnds) {
  Make();
  ShowMain();
  struct Case {
    const char* what;
    std::vector<const char*> asked;  // after "game", during its switch
    const char* shown;
  };
  const Case cases[] = {
      {"back to the old view", {"main"}, "main"},
      {"there and back again: the last one wins", {"main", "game"}, "game"},
      {"the incoming one again", {"game"}, "game"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    views->ChangeViewTo("game");
    run.RunSeconds(0.3);
    for (const char* name : c.asked) views->ChangeViewTo(name);
    // Leaves room for the running switch, which is over in about 2.2 s, and for a queued one after
    // it.
    run.RunSeconds(5);
    EXPECT_EQ(views->currentView.name, c.shown);
    EXPECT_EQ(mainView->gameObject()->activeSelf(), std::string(c.shown) == "main");
    EXPECT_EQ(gameView->gameObject()->activeSelf(), std::string(c.shown) == "game");
    EXPECT_TRUE(BackButton::Interactable);
    EXPECT_EQ(BackButton::NeedConfirm, std::string(c.shown) == "main");
    // All cases share one switcher and each must begin from "main".
    if (views->currentView.name != "main") ShowMain();
  }
}

TEST_F(ViewSystemTest, LeavingDuringASwitchLeavesTheBackButtonWorking) {
  Make();
  ShowMain();
  views->ChangeViewTo("game");
  run.RunSeconds(0.3);
  // Both flags must be off here, or finding them on after the destroy would prove nothing. They
  // outlive the scene, so a switch cut short would otherwise leave the next scene's back button
  // dead.
  ASSERT_FALSE(BackButton::Interactable);
  ASSERT_FALSE(BackButton::NeedConfirm);
  engine.Destroy(views->gameObject());  // the scene is left mid-switch
  run.RunFrames(2);
  EXPECT_TRUE(BackButton::Interactable);
  EXPECT_TRUE(BackButton::NeedConfirm);
}

TEST_F(ViewSystemTest, TenChildrenJumpToTheirPlacesAfterTheirDelays) {
  Make(10);
  // With ten children the staggered delays use up all the time, so nothing is left for moving and
  // each child jumps when its turn comes.
  EXPECT_LE(views->ChildDuration(10), 0);
  views->ChangeViewTo("main");
  // At 0.45 s child 3 has had its turn (0.1 + 0.3 = 0.4 s), while child 9 waits until 0.1 + 0.9 =
  // 1.0 s. The later run reaches 1.15 s.
  run.RunSeconds(0.1 + 0.3 + 0.05);
  EXPECT_NEAR(Place(mainView, 3).y, 20, 1e-3f);
  EXPECT_FLOAT_EQ(Alpha(mainView, 3), 1);
  EXPECT_NEAR(Place(mainView, 9).y, 20 - ViewSystem::kDrop, 1e-3f);
  EXPECT_EQ(Alpha(mainView, 9), 0);
  run.RunSeconds(0.7);
  EXPECT_NEAR(Place(mainView, 9).y, 20, 1e-3f);
}

TEST_F(ViewSystemTest, TheAppearSoundPlaysOncePerChildWithItsDelay) {
  // The mixer is shared by all tests, so its voices and its log of starts are cleared before and
  // after.
  Audio::mixer().StopAll();
  Audio::mixer().ClearStarts();
  engine.CreateObject("Sound")->AddComponent<SoundController>();
  Make(3);
  views->appearSound = AudioClip::FromSamples("appear", std::vector<float>(4800, 0.25f));
  views->ChangeViewTo("main");
  run.RunSeconds(0.12);
  std::vector<float> delays;
  for (const VoiceStart& v : Audio::mixer().starts())
    if (v.clip == "appear") delays.push_back(v.delay);
  ASSERT_EQ(delays.size(), 3u);
  // All three sounds are requested together and the mixer holds each back: 0, 0.1 and 0.2 s, in
  // step with the children.
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(delays[static_cast<size_t>(a)], 0.1f * a, 1e-5f) << a;
  views->ChangeViewTo("game");  // a view that fades whole plays nothing
  run.RunSeconds(2.3);
  // Counts starts of any clip, so a sound from the other view would show here too.
  EXPECT_EQ(Audio::mixer().starts().size(), 3u);
  Audio::mixer().StopAll();
  Audio::mixer().ClearStarts();
}

TEST_F(ViewSystemTest, FadeOutCurrentViewTakesHalfASecond) {
  Make();
  views->ChangeViewTo("game");
  // No view was shown before, so there is no pop-out to wait for.
  run.RunSeconds(1.2);
  ASSERT_EQ(views->currentView.name, "game");
  views->FadeOutCurrentView();
  // Half of the fade, so the alpha must be strictly between the ends; the next check at 0.55 s is
  // just past it.
  run.RunSeconds(0.25);
  EXPECT_GT(gameView->alpha, 0);
  EXPECT_LT(gameView->alpha, 1);
  run.RunSeconds(0.3);
  EXPECT_EQ(gameView->alpha, 0);
}

}  // namespace
}  // namespace pr
