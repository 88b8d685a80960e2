#include "menu/parent_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "menu/ui_controller.h"
#include "platform/ui/canvas.h"
#include "platform/core/driver.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/base/random.h"
#include "platform/render/render.h"
#include "platform/data/resources.h"
#include "platform/data/scene_data.h"
#include "platform/device/screen.h"
#include "platform/timing/tween.h"
#include "platform/ui/controls.h"
#include "platform/ui/events.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace pr {
namespace {

bool SameColor(Color a, Color b) {
  return std::fabs(a.r - b.r) < 1e-3f && std::fabs(a.g - b.g) < 1e-3f &&
         std::fabs(a.b - b.b) < 1e-3f && std::fabs(a.a - b.a) < 1e-3f;
}

// The gate template under a 1920x1080 overlay canvas, tapped through the input and interface
// event systems, with a disabled menu controller standing by for its canClickGame flag.
class ParentGateTest : public testing::Test {
 protected:
  ParentGateTest() {
    Screen::SetSize(1920, 1080);
    Resources::SetAssetRoot(PLAYROOM_ASSET_DIR);
    engine.AddSystem(&input);
    events = std::make_unique<EventSystem>(engine);
    canvasObject = CreateUiObject(engine, "Canvas");
    canvasObject->AddComponent<Canvas>();
    // Something under the gate, so that "drawn over its siblings" means something.
    CreateUiObject(engine, "Menu", canvasObject);
    ui = engine.CreateObject("Menu Controller")->AddComponent<UIController>();
    ui->SetEnabled(false);  // its creation step registers it; the menu itself is not built
    ui->canClickGame = false;
    const Template* t = Resources::LoadTemplate("ParentGate");
    if (t) holder = Instantiate(*t, canvasObject);
    gate = holder ? holder->GetComponent<ParentController>() : nullptr;
    run.RunFrames(1);
  }
  ~ParentGateTest() override {
    engine.DestroyAllObjects();
    events.reset();
    engine.RemoveSystem(&input);
  }

  void SetUp() override {
    ASSERT_TRUE(gate);
    ASSERT_EQ(gate->answers.size(), 4u);
  }

  SceneObject* GateObject() const { return gate->Gate->gameObject(); }
  Button* ButtonOf(int i) const {
    return gate->answers[i]->gameObject()->parent()->GetComponent<Button>();
  }
  Image* ImageOf(int i) const {
    return gate->answers[i]->gameObject()->parent()->GetComponent<Image>();
  }
  int RightIndex() const {
    for (int i = 0; i < 4; ++i)
      if (gate->answers[i]->text == std::to_string(gate->correct_solve)) return i;
    return -1;
  }
  int WrongIndex() const { return (RightIndex() + 1) % 4; }
  // Shows the gate with an action that counts into `count`, and waits out the pop-in.
  void Open(int& count) {
    gate->ShowGate([&count] { ++count; });
    run.RunSeconds(0.35);
  }
  // A finger tap on answer button i, where it is on screen now.
  void Tap(int i) {
    const Vec2 p = ButtonOf(i)->GetComponent<RectTransform>()->GetScreenRect().center();
    input.PointerDown(0, p);
    run.RunFrames(1);
    input.PointerUp(0, p);
    run.RunFrames(1);
  }

  Engine engine;
  FixedStepDriver run{engine};
  InputSystem input;
  std::unique_ptr<EventSystem> events;
  SceneObject* canvasObject = nullptr;
  SceneObject* holder = nullptr;
  UIController* ui = nullptr;
  ParentController* gate = nullptr;
};

TEST_F(ParentGateTest, StartsClosedAndPopsUpInFrontOfTheMenu) {
  EXPECT_FALSE(GateObject()->activeSelf());
  EXPECT_FALSE(gate->animating);
  holder->SetAsFirstSibling();
  GateObject()->SetAsFirstSibling();  // any place among its siblings: showing brings it forward
  gate->ShowGate([] {});
  EXPECT_TRUE(GateObject()->activeSelf());
  EXPECT_TRUE(gate->animating);
  EXPECT_EQ(GateObject()->GetSiblingIndex(),
            static_cast<int>(GateObject()->parent()->childCount()) - 1);
  auto* group = GateObject()->GetComponent<CanvasGroup>();
  SceneObject* window = gate->Window->gameObject();
  EXPECT_EQ(group->alpha, 0);
  EXPECT_FLOAT_EQ(window->localScale().x, 0.3f);
  EXPECT_FLOAT_EQ(window->localRotation(), 45);
  EXPECT_FALSE(group->interactable);

  run.RunSeconds(0.32);
  EXPECT_FALSE(gate->animating);
  EXPECT_TRUE(group->interactable);
  EXPECT_FLOAT_EQ(group->alpha, 1);
  EXPECT_FLOAT_EQ(window->localScale().x, 1);
  EXPECT_GT(std::fabs(window->localRotation()), 1e-3f);  // still settling: twice as long
  run.RunSeconds(0.3);
  EXPECT_NEAR(window->localRotation(), 0, 1e-3f);
}

TEST_F(ParentGateTest, ProblemsHaveFourDistinctOptionsSpreadOverTheButtons) {
  int rightAt[4] = {0, 0, 0, 0};
  std::set<int> sums;
  constexpr int kSeeds = 800;
  for (int seed = 0; seed < kSeeds; ++seed) {
    Random::Seed(static_cast<uint64_t>(seed));
    gate->GenerateProblem();
    int a = 0, b = 0;
    char tail[8] = {};
    ASSERT_EQ(std::sscanf(gate->problem->text.c_str(), "%d + %d = %7s", &a, &b, tail), 3)
        << gate->problem->text;
    EXPECT_STREQ(tail, "?");
    ASSERT_GE(a, 3);
    ASSERT_LT(a, 10);
    ASSERT_GE(b, 1);
    ASSERT_LT(b, 10);
    ASSERT_EQ(gate->correct_solve, a + b);
    sums.insert(a + b);
    std::set<int> shown;
    for (int i = 0; i < 4; ++i) {
      const int v = std::stoi(gate->answers[i]->text);
      shown.insert(v);
      EXPECT_NE(v, a) << gate->problem->text;
      EXPECT_NE(v, b) << gate->problem->text;
      if (v != a + b) {  // the others come from 5..19, so a sum of 4 is the only one below 5
        EXPECT_GE(v, 5);
        EXPECT_LT(v, 20);
      }
      EXPECT_TRUE(SameColor(ImageOf(i)->color, gate->normalColor));
    }
    ASSERT_EQ(shown.size(), 4u) << "seed " << seed;
    const int right = RightIndex();
    ASSERT_GE(right, 0);
    ++rightAt[right];
    EXPECT_FALSE(gate->answered);
  }
  EXPECT_EQ(*sums.begin(), 4);
  EXPECT_EQ(*sums.rbegin(), 18);
  for (int n : rightAt) {
    EXPECT_GT(n, kSeeds / 4 - kSeeds / 10);
    EXPECT_LT(n, kSeeds / 4 + kSeeds / 10);
  }
}

TEST_F(ParentGateTest, RightAnswerRunsThePassActionOnceAfterHalfASecond) {
  int runs = 0;
  Open(runs);
  const int right = RightIndex();
  Tap(right);
  EXPECT_TRUE(gate->answered);
  run.RunSeconds(0.4);
  EXPECT_EQ(runs, 0);
  run.RunSeconds(0.15);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(SameColor(ImageOf(right)->color, gate->correctColor));
  run.RunSeconds(1);
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(GateObject()->activeSelf());
  EXPECT_FALSE(gate->animating);
  EXPECT_FALSE(ui->canClickGame);  // the pass action decides what the menu does next
}

TEST_F(ParentGateTest, WrongAnswerFreesTheMenuAndNeverRunsTheAction) {
  int runs = 0;
  Open(runs);
  const int wrong = WrongIndex();
  Tap(wrong);
  EXPECT_TRUE(ui->canClickGame);
  EXPECT_FALSE(gate->_parentPassAction);
  run.RunSeconds(0.55);
  EXPECT_TRUE(SameColor(ImageOf(wrong)->color, gate->wrongColor));
  run.RunSeconds(1);
  EXPECT_EQ(runs, 0);
  EXPECT_FALSE(GateObject()->activeSelf());
  gate->InvokePassAction();  // nothing is left to run
  EXPECT_EQ(runs, 0);

  // The next round starts fresh: normal colours, a new action.
  int next = 0;
  Open(next);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(SameColor(ImageOf(i)->color, gate->normalColor));
  Tap(RightIndex());
  run.RunSeconds(0.6);
  EXPECT_EQ(next, 1);
  EXPECT_EQ(runs, 0);
}

TEST_F(ParentGateTest, OnlyTheFirstAnswerCounts) {
  struct Case {
    bool rightFirst;
    int expectedRuns;
  };
  for (Case c : {Case{true, 1}, Case{false, 0}}) {
    SCOPED_TRACE(c.rightFirst ? "right, then wrong" : "wrong, then right");
    int runs = 0;
    Open(runs);
    const int first = c.rightFirst ? RightIndex() : WrongIndex();
    const int second = c.rightFirst ? WrongIndex() : RightIndex();
    Tap(first);
    Tap(second);
    gate->AnswerButton(second);
    run.RunSeconds(0.6);
    EXPECT_TRUE(SameColor(ImageOf(first)->color,
                          c.rightFirst ? gate->correctColor : gate->wrongColor));
    EXPECT_TRUE(SameColor(ImageOf(second)->color, gate->normalColor));
    run.RunSeconds(1);
    EXPECT_EQ(runs, c.expectedRuns);
  }
}

TEST_F(ParentGateTest, AnswersAreNotTakenWhileTheGateAnimates) {
  int runs = 0;
  gate->ShowGate([&runs] { ++runs; });
  run.RunFrames(2);
  ASSERT_TRUE(gate->animating);
  const int right = RightIndex();
  Tap(right);                 // a real tap on the growing button
  ButtonOf(right)->Press();   // a press through the button
  gate->AnswerButton(right);  // and the call itself
  EXPECT_FALSE(gate->answered);
  run.RunSeconds(0.35);
  ASSERT_FALSE(gate->animating);
  Tap(right);
  EXPECT_TRUE(gate->answered);
  run.RunSeconds(0.55);
  EXPECT_EQ(runs, 1);
  ASSERT_TRUE(gate->animating);  // popping out: nothing more is taken
  gate->answered = false;
  gate->AnswerButton(right);
  EXPECT_FALSE(gate->answered);
}

TEST_F(ParentGateTest, ShowGateWhileAnimatingIsIgnored) {
  int first = 0, second = 0, third = 0;
  gate->ShowGate([&first] { ++first; });
  const std::string problem = gate->problem->text;
  run.RunFrames(3);
  gate->ShowGate([&second] { ++second; });  // during the pop-in
  EXPECT_EQ(gate->problem->text, problem);
  run.RunSeconds(0.35);
  Tap(RightIndex());
  run.RunSeconds(0.55);  // the action ran; the gate pops out now
  ASSERT_TRUE(gate->animating);
  gate->ShowGate([&third] { ++third; });
  run.RunSeconds(1);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(third, 0);
  EXPECT_FALSE(GateObject()->activeSelf());
}

TEST_F(ParentGateTest, ReopeningDropsCallsOfTheEarlierRound) {
  int first = 0, second = 0;
  Open(first);
  Tap(RightIndex());
  gate->ShowGate([&second] { ++second; });  // opened again before the pass action ran
  run.RunSeconds(1);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 0);  // this round has not been answered
  EXPECT_TRUE(GateObject()->activeSelf());
  EXPECT_FALSE(gate->answered);
}

TEST_F(ParentGateTest, OutOfRangeAnswersAreIgnored) {
  int runs = 0;
  Open(runs);
  for (int id : {-1, 4, 1000}) gate->AnswerButton(id);
  EXPECT_FALSE(gate->answered);
  run.RunSeconds(1);
  EXPECT_EQ(runs, 0);
  EXPECT_TRUE(GateObject()->activeSelf());
}

TEST_F(ParentGateTest, WorksWithoutAMenuController) {
  engine.Destroy(ui->gameObject());
  run.RunFrames(1);
  int runs = 0;
  Open(runs);
  Tap(WrongIndex());
  run.RunSeconds(1.5);
  EXPECT_EQ(runs, 0);
  EXPECT_FALSE(GateObject()->activeSelf());
}

// The open gate drawn at phone, desktop and tablet shapes, written to
// /tmp/parent-gate-<w>x<h>.png for a look: the menu behind is dimmed, the panel and the
// buttons in their colours, the problem readable.
TEST(ParentGateLook, DrawsTheOpenGate) {
  struct Size {
    int w, h;
  };
  for (Size s : {Size{1280, 720}, Size{1920, 1080}, Size{1024, 768}}) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    Engine engine;
    RenderSystem rs{engine};
    ASSERT_TRUE(rs.InitHeadless(s.w, s.h));
    Resources::SetAssetRoot(PLAYROOM_ASSET_DIR);
    rs.SetArtRoot(std::string(PLAYROOM_ASSET_DIR) + "/art");
    SceneObject* canvasObject = CreateUiObject(engine, "Canvas");
    canvasObject->AddComponent<Canvas>();
    canvasObject->AddComponent<CanvasScaler>();  // the menu's: 1920x1080, halfway match
    auto* menu = CreateUiObject(engine, "Menu", canvasObject)->AddComponent<Image>();
    menu->GetComponent<RectTransform>()->StretchToParent();
    menu->color = Color::White();
    const Template* t = Resources::LoadTemplate("ParentGate");
    ASSERT_TRUE(t);
    auto* gate = Instantiate(*t, canvasObject)->GetComponent<ParentController>();
    ASSERT_TRUE(gate);
    FixedStepDriver run(engine);
    run.RunFrames(1);
    Random::Seed(7);
    gate->ShowGate([] {});
    Tweens::KillAll(true);  // straight to the open gate: drawing frames is slow
    run.RunFrames(8);       // past the art's settling frames
    ASSERT_FALSE(gate->animating);
    const std::string path = "/tmp/parent-gate-" + std::to_string(s.w) + "x" +
                             std::to_string(s.h) + ".png";
    ASSERT_TRUE(rs.SaveScreenshot(path));
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(rs.ReadPixels(pixels, width, height));
    auto at = [&](Vec2 p) {
      const int col = static_cast<int>(p.x), row = height - 1 - static_cast<int>(p.y);
      const uint32_t v = pixels[static_cast<size_t>(row) * width + col];
      return Color{((v >> 16) & 0xff) / 255.0f, ((v >> 8) & 0xff) / 255.0f, (v & 0xff) / 255.0f,
                   1};
    };
    // White behind the 55 % Ink veil.
    const Color corner = at({3, 3});
    EXPECT_NEAR(corner.r, 1 - 0.55f * (1 - 0.169f), 0.02f);
    EXPECT_NEAR(corner.b, 1 - 0.55f * (1 - 0.251f), 0.02f);
    // The panel fits the screen with room to spare.
    const Rect panel = gate->Window->GetScreenRect();
    EXPECT_GT(panel.x, 0);
    EXPECT_LT(panel.x + panel.width, static_cast<float>(s.w));
    EXPECT_GT(panel.y, 0);
    EXPECT_LT(panel.y + panel.height, static_cast<float>(s.h));
    // Each button's face, beside its number, shows the normal colour.
    for (const Ref<Text>& label : gate->answers) {
      const Rect r =
          label->gameObject()->parent()->GetComponent<RectTransform>()->GetScreenRect();
      const Color face = at({r.x + r.width * 0.18f, r.center().y});
      EXPECT_NEAR(face.r, gate->normalColor.r, 0.03f);
      EXPECT_NEAR(face.g, gate->normalColor.g, 0.03f);
      EXPECT_NEAR(face.b, gate->normalColor.b, 0.03f);
      EXPECT_FALSE(label->fontMissing());
    }
  }
  Screen::SetSize(1920, 1080);
}

}  // namespace
}  // namespace pr
