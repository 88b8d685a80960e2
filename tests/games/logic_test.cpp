// The logic game played on its real scene, headless at 1/60 s frames, through the drags a
// finger makes.
#include "games/logic/game_logic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "framework/victory.h"
#include "games/logic/drag_ui.h"
#include "platform/core/engine.h"
#include "platform/render/particles.h"
#include "platform/render/sorting.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "tests/game_fixture.h"

namespace pr {
namespace {

class LogicTest : public test::GameFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Start({.scene = "logic", .width = 640, .height = 360}));
    Frames(1);
    game = GameLogic::instance;
    ASSERT_NE(game, nullptr);
  }

  [[nodiscard]] ::testing::AssertionResult RunUntilInput(double seconds = 4) {
    return RunUntil([this] { return game->takesInput(); }, "the answers to take drags", seconds);
  }
  SceneObject* Correct() const {
    for (const ObjectRef& a : game->Answers)
      if (a && a->name() == "correct") return a.get();
    return nullptr;
  }
  SceneObject* Wrong() const {
    for (const ObjectRef& a : game->Answers)
      if (a && a->name() != "correct") return a.get();
    return nullptr;
  }
  // The answers sit on their four slots (after every flight home).
  void ExpectAnswersHome() {
    for (size_t i = 0; i < game->Answers.size(); ++i) {
      const Vec2 at = ScreenOf(game->Answers[i].get());
      const Vec2 slot = ScreenOf(game->a_slots[i]->gameObject());
      EXPECT_NEAR(at.x, slot.x, 1.5f) << i;
      EXPECT_NEAR(at.y, slot.y, 1.5f) << i;
    }
  }
  float SignAlpha() const {
    const Text* sign = game->q_sign.get();
    return sign ? sign->color.a : -1;
  }
  Vec2 Question() const { return ScreenOf(game->questionItem()); }
  void Solve() {
    ASSERT_TRUE(RunUntilInput());
    Drag(ScreenOf(Correct()), Question(), 8);
  }

  GameLogic* game = nullptr;
};

// 28 levels: size, digit, colour, logic, seven times over, each level once.
TEST_F(LogicTest, TwentyEightLevelsInTheKindOrder) {
  ASSERT_EQ(game->Levels.size(), 28u);
  const SceneObject* parents[] = {game->SizeLevelParent.get(), game->DigitLevelParent.get(),
                                  game->ColorLevelParent.get(), game->LogicLevelParent.get()};
  std::set<const SceneObject*> seen;
  for (size_t i = 0; i < game->Levels.size(); ++i) {
    const SceneObject* level = game->Levels[i].get();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->parent(), parents[i % 4]) << i;
    seen.insert(level);
    // Four questions (one of them the question mark) and four answers.
    ASSERT_EQ(level->childCount(), 2u);
    EXPECT_EQ(level->GetChild(0)->childCount(), 4u) << level->name();
    EXPECT_EQ(level->GetChild(1)->childCount(), 4u) << level->name();
    int marks = 0;
    for (const auto& q : level->GetChild(0)->children()) marks += q->name() == "question";
    EXPECT_EQ(marks, 1) << level->name();
  }
  EXPECT_EQ(seen.size(), 28u);
}

// In the order of the pictures, the rows grow, shrink, grow...; the question mark takes each
// place once in every four pictures; the right answer is the first of its row.
TEST_F(LogicTest, SizeLevelsAlternateAndTheQuestionMarkMoves) {
  const std::vector<std::string>& sprites = game->SizeLevelSprites;
  ASSERT_GE(sprites.size(), 8u);
  std::vector<int> marks(sprites.size(), -1);
  for (const auto& level : game->SizeLevelParent->children()) {
    const auto at = std::find(sprites.begin(), sprites.end(), level->name());
    ASSERT_NE(at, sprites.end()) << level->name();
    const int c = static_cast<int>(at - sprites.begin());
    const bool growing = c % 2 == 0;
    const SceneObject* q = level->GetChild(0);
    const SceneObject* a = level->GetChild(1);
    for (int i = 0; i < 4; ++i) {
      const float s = growing ? 0.4f + 0.2f * i : 1.0f - 0.2f * i;
      const SceneObject* item = q->GetChild(i);
      if (item->name() == "question")
        marks[c] = i;
      else
        EXPECT_NEAR(item->localScale().x, s, 1e-4f) << level->name() << " " << i;
    }
    ASSERT_GE(marks[c], 0);
    const float right = growing ? 0.4f + 0.2f * marks[c] : 1.0f - 0.2f * marks[c];
    EXPECT_NEAR(a->GetChild(0)->GetChild(0)->localScale().x, right, 1e-4f) << level->name();
  }
  for (size_t c = 0; c + 4 <= marks.size(); ++c) {
    const std::set<int> four(marks.begin() + c, marks.begin() + c + 4);
    EXPECT_EQ(four.size(), 4u) << "from picture " << c;
  }
}

// Three question shapes of one colour; four answers in four colours, the first that colour.
TEST_F(LogicTest, ColourLevelsShareOneColourAndOfferFourDifferentOnes) {
  ASSERT_EQ(game->ColorLevelParent->childCount(), game->ColorLevels.size());
  for (const auto& level : game->ColorLevelParent->children()) {
    const SceneObject* q = level->GetChild(0);
    const Color c = q->GetChild(0)->GetComponent<Image>()->color;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(q->GetChild(i)->GetComponent<Image>()->color, c);
      EXPECT_EQ(q->GetChild(i)->GetComponent<DragUI>(), nullptr);
    }
    EXPECT_EQ(q->GetChild(3)->name(), "question");
    std::vector<Color> answers;
    for (const auto& a : level->GetChild(1)->children())
      answers.push_back(a->GetComponent<Image>()->color);
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(answers[0], c);
    for (size_t i = 0; i < 4; ++i)
      for (size_t j = i + 1; j < 4; ++j) EXPECT_NE(answers[i], answers[j]) << level->name();
  }
}

// Too few distinct colours for four different answers: the levels are still made (no endless
// draw), and the log says why the answers repeat colours.
TEST_F(LogicTest, TooFewDistinctColoursAreLoggedAndEndTheDraw) {
  const Color red{1, 0, 0, 1}, blue{0, 0, 1, 1};
  game->ColorLevels = {red, red, blue, blue, red, blue, red};
  game->GenerateColorLevels();
  EXPECT_EQ(game->ColorLevelParent->childCount(), 7u);
  EXPECT_TRUE(log.Contains("ColorLevels has 2 distinct colours"));
}

// The right answer dropped on the question mark settles, the row bounces and the next level
// comes in; only the first level waits the scene delay.
TEST_F(LogicTest, TheRightAnswerCompletesTheLevel) {
  EXPECT_TRUE(RunUntilInput(2.6));
  EXPECT_TRUE(game->sceneLoaded);
  SceneObject* level = game->Levels[0].get();
  Solve();
  Run(0.6);
  const Vec2 settled = ScreenOf(Correct());
  EXPECT_NEAR(settled.x, Question().x, 2);
  EXPECT_EQ(PlayCount("clamps"), 1);
  EXPECT_EQ(PlayCount("complete"), 1);
  EXPECT_TRUE(game->slotEffects[0]->activeSelf());
  ASSERT_TRUE(RunUntil([&] { return game->level_id == 1; }, "the second level", 3));
  EXPECT_FALSE(level->activeSelf());
  EXPECT_TRUE(game->Levels[1]->activeSelf());
  // 2.2 s of completion, 1.8 s of the next level's arrival, no scene delay again.
  const double start = Now();
  ASSERT_TRUE(RunUntilInput());
  EXPECT_LT(Now() - start, 2.0);
}

// A wrong answer on the question mark wobbles home with the wrong sound; one dropped anywhere
// else flies home in silence; the question mark shows again both times.
TEST_F(LogicTest, WrongAndMissedDropsFlyHome) {
  ASSERT_TRUE(RunUntilInput());
  EXPECT_FLOAT_EQ(SignAlpha(), GameLogic::kSignAlpha);
  SceneObject* wrong = Wrong();
  Drag(ScreenOf(wrong), Question(), 8);
  EXPECT_EQ(PlayCount("wrong"), 1);
  EXPECT_FALSE(game->takesInput());
  Run(0.4);
  EXPECT_FLOAT_EQ(SignAlpha(), 0);  // hidden until the wobble's end
  ASSERT_TRUE(RunUntilInput(2));
  Run(0.3);
  EXPECT_FLOAT_EQ(SignAlpha(), GameLogic::kSignAlpha);
  ExpectAnswersHome();
  EXPECT_EQ(wrong->localRotation(), 0);

  Drag(ScreenOf(Correct()), ScreenOf(game->a_slots[0]->gameObject()) + Vec2{0, 120}, 8);
  EXPECT_EQ(PlayCount("wrong"), 1);
  ASSERT_TRUE(RunUntilInput(2));
  Run(0.3);
  ExpectAnswersHome();
  EXPECT_FLOAT_EQ(SignAlpha(), GameLogic::kSignAlpha);
  EXPECT_EQ(game->level_id, 0);
}

// A drag let go within the question mark's fade-out still brings it back; a repeated request
// for the alpha a fade is heading to changes nothing.
TEST_F(LogicTest, AQuickMissedDragBringsTheQuestionMarkBack) {
  ASSERT_TRUE(RunUntilInput());
  const Vec2 from = ScreenOf(Wrong());
  Drag(from, from + Vec2{0, 40}, 2);
  Run(1);
  EXPECT_FLOAT_EQ(SignAlpha(), GameLogic::kSignAlpha);
  game->FadeQSign(false);
  Frames(3);
  game->FadeQSign(false);
  Run(0.4);
  EXPECT_FLOAT_EQ(SignAlpha(), 0);
  game->FadeQSign(true);
  Run(0.4);
  EXPECT_FLOAT_EQ(SignAlpha(), GameLogic::kSignAlpha);
}

// Two fingers on two answers at once move one of them; both end at home or in the place.
TEST_F(LogicTest, TwoFingersMoveOneAnswer) {
  ASSERT_TRUE(RunUntilInput());
  SceneObject* a = game->Answers[0].get();
  SceneObject* b = game->Answers[1].get();
  const Vec2 pa = ScreenOf(a), pb = ScreenOf(b);
  Press(pa, 0);
  Press(pb, 1);
  for (int i = 1; i <= 6; ++i) {
    MoveTo(pa + Vec2{0, 10.0f * i}, 0);
    MoveTo(pb + Vec2{0, 10.0f * i}, 1);
  }
  const int moved = (std::fabs(ScreenOf(a).y - pa.y) > 20) + (std::fabs(ScreenOf(b).y - pb.y) > 20);
  EXPECT_EQ(moved, 1);
  Release(pa + Vec2{0, 60}, 0);
  Release(pb + Vec2{0, 60}, 1);
  ASSERT_TRUE(RunUntilInput(2));
  Run(0.3);
  ExpectAnswersHome();
}

// An answer dragged off the window and let go there flies home.
TEST_F(LogicTest, ADropOutsideTheWindowFliesHome) {
  ASSERT_TRUE(RunUntilInput());
  const Vec2 from = ScreenOf(Correct());
  Drag(from, {-300, -200}, 8);
  ASSERT_TRUE(RunUntilInput(2));
  Run(0.3);
  ExpectAnswersHome();
}

// Drags and taps all through a level change take nothing away: the next level plays.
TEST_F(LogicTest, DragsDuringTheLevelChangeDoNothing) {
  Solve();
  const Vec2 slot = ScreenOf(game->a_slots[2]->gameObject());
  for (int i = 0; i < 12; ++i) {
    Drag(slot, Question(), 4);
    Tap(ScreenOf(game->q_slots[i % 4]->gameObject()));
  }
  ASSERT_TRUE(RunUntil([&] { return game->level_id == 1; }, "the second level", 4));
  EXPECT_EQ(PlayCount("wrong"), 0);
  Solve();
  ASSERT_TRUE(RunUntil([&] { return game->level_id == 2; }, "the third level", 5));
}

// The glow lies in the question mark's slot, in front of the board's canvas.
TEST_F(LogicTest, TheGlowShowsInTheQuestionSlotInFrontOfTheBoard) {
  ASSERT_TRUE(RunUntilInput());
  Run(0.1);
  const int slot = game->q_id;
  ParticleSystem* glow = game->q_glow.get();
  ASSERT_NE(glow, nullptr);
  EXPECT_TRUE(glow->gameObject()->activeInHierarchy());
  EXPECT_TRUE(glow->looping);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(game->slotEffects[i]->activeSelf(), i == slot) << i;
  const Vec2 at = ScreenOf(glow->gameObject()->position());
  const Vec2 want = ScreenOf(game->q_slots[slot]->gameObject());
  EXPECT_NEAR(at.x, want.x, 2);
  EXPECT_NEAR(at.y, want.y, 2);
  const auto* lift = Find("SlotEffects")->GetComponent<SortingGroup>();
  ASSERT_NE(lift, nullptr);
  EXPECT_TRUE(lift->frontOfCanvases);
  EXPECT_EQ(lift->canvasOrder, Find("Board")->GetComponent<Canvas>()->sortingOrder);
  EXPECT_LT(lift->canvasOrder, Find("Logic")->GetComponent<Canvas>()->sortingOrder);
}

// Back during the level change and during the celebration leaves for the menu.
TEST_F(LogicTest, BackDuringTheLevelChangeLeavesForTheMenu) {
  Solve();
  Run(0.5);
  Tap("BackButton");
  Run(0.1);
  Tap("BackButton");
  ASSERT_TRUE(RunUntil([this] { return engine().activeScene()->name() == "menu"; }, "the menu", 5));
}

// Back with an answer held, then back during the celebration of another visit: the menu
// comes each time and nothing is left held.
TEST_F(LogicTest, BackWhileHoldingAnAnswerAndDuringTheCelebration) {
  ASSERT_TRUE(RunUntilInput());
  const Vec2 from = ScreenOf(Correct());
  Press(from, 0);
  MoveTo(from + Vec2{0, 30}, 0);
  ASSERT_NE(game->dragged(), nullptr);
  const Vec2 back = ScreenOf(Find("BackButton"));
  for (int i = 0; i < 2; ++i) {  // a second finger
    Press(back, 1);
    Release(back, 1);
    Run(0.1);
  }
  ASSERT_TRUE(RunUntil([this] { return engine().activeScene()->name() == "menu"; }, "the menu", 5));
  Release(from + Vec2{0, 30}, 0);

  ASSERT_TRUE(Start({.scene = "logic", .width = 640, .height = 360}));
  Frames(1);
  game = GameLogic::instance;
  ASSERT_NE(game, nullptr);
  game->Levels.resize(1);
  Solve();
  ASSERT_TRUE(RunUntil([this] { return Celebrating(); }, "the celebration", 4));
  Tap("BackButton");
  Run(0.1);
  Tap("BackButton");
  ASSERT_TRUE(RunUntil([this] { return engine().activeScene()->name() == "menu"; }, "the menu", 5));
}

// The last level ends in the celebration, and a restart there plays from level 1 again.
TEST_F(LogicTest, TheLastLevelCelebratesAndRestartPlaysAgain) {
  game->Levels.resize(2);
  Solve();
  ASSERT_TRUE(RunUntil([&] { return game->level_id == 1; }, "the second level", 4));
  Solve();
  ASSERT_TRUE(RunUntil([this] { return Celebrating(); }, "the celebration", 4));
  EXPECT_EQ(game->state, Game::State::Complete);
  Run(1.5);
  EXPECT_NEAR(game->cg->alpha, 0, 1e-3f);
  Tap("ButtonRestart");
  ASSERT_TRUE(RunUntil([this] { return GameLogic::instance && GameLogic::instance != game; },
                       "the reloaded game", 5));
  game = GameLogic::instance;
  ASSERT_TRUE(RunUntilInput());
  EXPECT_EQ(game->level_id, 0);
  EXPECT_FALSE(Celebrating());
}

}  // namespace
}  // namespace pr
