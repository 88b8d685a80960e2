// The memory game played on its real scene, headless at 1/60 s frames, through the taps a
// finger makes.
#include "games/memo/game_memo.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/sound_controller.h"
#include "framework/back_button.h"
#include "framework/victory.h"
#include "framework/view_system.h"
#include "games/memo/memo_card.h"
#include "platform/device/prefs.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "tests/game_fixture.h"

namespace pr {
namespace {

class MemoTest : public test::GameFixture {
 protected:
  void SetUp() override { ASSERT_TRUE(Open()); }

  // Starts (or restarts) the scene; the first start ever is the first visit.
  ::testing::AssertionResult Open() {
    ::testing::AssertionResult started = Start({.scene = "memo"});
    if (!started) return started;
    Frames(1);
    game = GameMemo::instance;
    if (!game) return ::testing::AssertionFailure() << "no memory game in the scene";
    return ::testing::AssertionSuccess();
  }
  // A second visit: the level choice comes in.
  void OpenOnTheChoice() {
    ASSERT_TRUE(Open());
    ASSERT_TRUE(RunUntil([this] { return ChoiceShown(); }, "the level choice", 3));
  }
  bool ChoiceShown() const {
    ViewSystem* views = game->viewSystem.get();
    return views && views->currentView.name == "main" && views->currentView.canvasGroup &&
           views->currentView.canvasGroup->interactable;
  }

  static bool Turnable(const MemoCard* card) {
    if (!card || !card->closed || !card->active) return false;
    const SceneObject* o = card->gameObject();
    return o->activeInHierarchy() && o->localScale().x > 0.99f && CanvasGroup::InteractableOf(o);
  }
  std::vector<MemoCard*> Cards() const {
    std::vector<MemoCard*> out;
    for (const auto& c : game->LevelCards) out.push_back(c.get());
    return out;
  }
  // Until the level has closed cards and every one of them takes taps.
  [[nodiscard]] ::testing::AssertionResult RunUntilPlayable(double seconds = 3) {
    return RunUntil(
        [this] {
          int closed = 0;
          for (MemoCard* c : Cards()) {
            if (c->closed && !Turnable(c)) return false;
            closed += c->closed;
          }
          return closed > 0;
        },
        "the level's cards to take taps", seconds);
  }
  MemoCard* Partner(const MemoCard* card) const {
    for (MemoCard* c : Cards())
      if (c != card && c->gameObject()->name() == card->gameObject()->name()) return c;
    return nullptr;
  }
  // Two closed cards with different pictures.
  std::pair<MemoCard*, MemoCard*> WrongPair() const {
    std::vector<MemoCard*> cards = Cards();
    for (MemoCard* a : cards)
      for (MemoCard* b : cards)
        if (a->closed && b->closed && a->gameObject()->name() != b->gameObject()->name())
          return {a, b};
    return {nullptr, nullptr};
  }
  MemoCard* FirstClosed() const {
    for (MemoCard* c : Cards())
      if (c->closed) return c;
    return nullptr;
  }
  void TapCard(MemoCard* card) {
    ASSERT_NE(card, nullptr);
    Tap(card->gameObject());
  }
  // Taps the pairs of the level one after another; the pictures it showed go to `pictures`.
  void SolveLevel(std::set<std::string>* pictures = nullptr) {
    ASSERT_TRUE(RunUntilPlayable());
    const int level = game->currentLevel;
    const size_t pairs = game->LevelCards.size() / 2;
    for (size_t p = 0; p < pairs; ++p) {
      ASSERT_TRUE(RunUntilPlayable());
      MemoCard* a = FirstClosed();
      ASSERT_NE(a, nullptr);
      MemoCard* b = Partner(a);
      ASSERT_NE(b, nullptr);
      if (pictures) pictures->insert(a->gameObject()->name());
      TapCard(a);
      TapCard(b);
      ASSERT_TRUE(RunUntil([&] { return !game->card_1 || game->currentLevel != level; },
                           "the pair check", 1));
    }
  }
  void TapBack() {
    ASSERT_TRUE(RunUntil([] { return BackButton::Interactable; }, "the back button", 3));
    Tap("BackButton");
  }

  GameMemo* game = nullptr;
};

TEST_F(MemoTest, TheFirstVisitStartsLevelOneAndLaterVisitsOpenOnTheChoice) {
  EXPECT_EQ(Prefs::GetInt("Landed_memo"), 1);
  EXPECT_EQ(game->view(), "game");
  ASSERT_TRUE(RunUntilPlayable());
  EXPECT_EQ(game->currentLevel, 1);
  EXPECT_EQ(game->LevelCards.size(), 4u);
  EXPECT_TRUE(game->LevelsParents[0]->activeSelf());
  EXPECT_FALSE(game->LevelsParents[1]->activeSelf());

  OpenOnTheChoice();
  EXPECT_EQ(game->currentLevel, 0);
  EXPECT_TRUE(game->LevelCards.empty());
  for (const auto& parent : game->LevelsParents) EXPECT_FALSE(parent->activeSelf());
  EXPECT_TRUE(BackButton::NeedConfirm);
  EXPECT_EQ(Prefs::GetInt("Landed_memo"), 1);
}

// The whole visit: each level its own cards and pictures, a found pair stays open and the
// last one of a level plays "clamps" then "complete_stage"; after level 3 the celebration.
TEST_F(MemoTest, ThreeLevelsWithTheirOwnPicturesEndInTheCelebration) {
  std::set<std::string> all;
  const size_t expected[] = {4, 6, 12};
  for (int level = 1; level <= 3; ++level) {
    ASSERT_TRUE(RunUntilPlayable());
    ASSERT_EQ(game->currentLevel, level);
    ASSERT_EQ(game->LevelCards.size(), expected[level - 1]);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(game->LevelsParents[i]->activeSelf(), i == level - 1);
    ClearSounds();
    std::set<std::string> pictures;
    SolveLevel(&pictures);
    EXPECT_EQ(pictures.size(), expected[level - 1] / 2);
    for (const std::string& p : pictures) EXPECT_TRUE(all.insert(p).second) << p << " again";
    for (MemoCard* c : Cards()) EXPECT_FALSE(c->closed);
    const std::vector<std::string> sounds = SoundsStarted();
    ASSERT_GE(sounds.size(), 2u);
    EXPECT_EQ(sounds[sounds.size() - 2], "clamps");
    EXPECT_EQ(sounds.back(), "complete_stage");
    EXPECT_EQ(PlayCount("clamps"), static_cast<int>(expected[level - 1] / 2));
    EXPECT_EQ(PlayCount("card_swap"), static_cast<int>(expected[level - 1]));
    EXPECT_FALSE(Celebrating());
  }
  ASSERT_TRUE(RunUntil([this] { return Celebrating(); }, "the celebration", 2));
  EXPECT_EQ(game->state, Game::State::Complete);
  for (MemoCard* c : Cards()) EXPECT_NEAR(c->gameObject()->localScale().x, 0, 1e-3f);
}

TEST_F(MemoTest, ChoosingLevelTwoGoesOnToLevelThree) {
  OpenOnTheChoice();
  Tap("Level2");
  ASSERT_TRUE(RunUntilPlayable());
  EXPECT_EQ(game->currentLevel, 2);
  SolveLevel();
  ASSERT_TRUE(RunUntilPlayable());
  EXPECT_EQ(game->currentLevel, 3);
  EXPECT_EQ(game->LevelCards.size(), 12u);
}

// Unequal pictures turn back; while two are compared no third card turns; the two take taps
// again only once their closing turn has ended.
TEST_F(MemoTest, AWrongPairTurnsBackAndNoThirdCardTurnsMeanwhile) {
  ASSERT_TRUE(RunUntilPlayable());
  auto [a, b] = WrongPair();
  ASSERT_NE(a, nullptr);
  TapCard(a);
  TapCard(b);
  EXPECT_EQ(game->card_1.get(), a);
  EXPECT_EQ(game->card_2.get(), b);
  MemoCard* third = nullptr;
  for (MemoCard* c : Cards())
    if (c != a && c != b) third = c;
  TapCard(third);
  EXPECT_TRUE(third->closed);
  Run(0.62);  // the check has turned them back
  EXPECT_EQ(game->card_1.get(), nullptr);
  EXPECT_EQ(PlayCount("clamps"), 0);
  EXPECT_FALSE(a->closed);  // still turning
  TapCard(a);
  ASSERT_TRUE(RunUntil([&] { return a->closed && b->closed; }, "the closing turns", 0.5));
  EXPECT_EQ(game->card_1.get(), nullptr);
  // Covers on top again, emblems shown.
  EXPECT_EQ(a->back->gameObject()->GetSiblingIndex(), 0);
  EXPECT_TRUE(a->icon->activeSelf());
  TapCard(a);
  EXPECT_FALSE(a->closed);
  EXPECT_EQ(game->card_1.get(), a);
}

TEST_F(MemoTest, TwoFingersOnTwoCardsTurnBothAndAThirdWaits) {
  ASSERT_TRUE(RunUntilPlayable());
  auto [a, b] = WrongPair();
  MemoCard* third = nullptr;
  for (MemoCard* c : Cards())
    if (c != a && c != b) third = c;
  Press(ScreenOf(a->gameObject()), 0);
  Press(ScreenOf(b->gameObject()), 1);
  Press(ScreenOf(third->gameObject()), 2);
  Release(ScreenOf(a->gameObject()), 0);
  Release(ScreenOf(b->gameObject()), 1);
  Release(ScreenOf(third->gameObject()), 2);
  EXPECT_FALSE(a->closed);
  EXPECT_FALSE(b->closed);
  EXPECT_TRUE(third->closed);
  ASSERT_TRUE(RunUntil([&] { return a->closed && b->closed; }, "both to turn back", 1.5));
  ASSERT_TRUE(RunUntilPlayable());
  // Two fingers on one card turn it once.
  Press(ScreenOf(a->gameObject()), 0);
  Press(ScreenOf(a->gameObject()), 1);
  Release(ScreenOf(a->gameObject()), 0);
  Release(ScreenOf(a->gameObject()), 1);
  EXPECT_EQ(game->card_1.get(), a);
  EXPECT_EQ(game->card_2.get(), nullptr);
  EXPECT_EQ(PlayCount("card_swap"), 2);
  Run(0.5);
  EXPECT_EQ(PlayCount("card_swap"), 3);
}

// Taps while cards turn, while a pair is checked and while the level changes are ignored or
// taken as they should be, and nothing is left half-done.
TEST_F(MemoTest, TapsDuringEveryAnimationLeaveNoStuckCard) {
  // While the level grows in.
  Frames(20);
  for (MemoCard* c : Cards()) TapCard(c);
  EXPECT_EQ(game->card_1.get(), nullptr);
  ASSERT_TRUE(RunUntilPlayable());
  // Every level card tapped, over and over, through turns and checks, until the level ends.
  for (int round = 0; round < 400 && game->currentLevel == 1; ++round) {
    for (MemoCard* c : Cards()) TapCard(c);
    Frames(3);
  }
  EXPECT_EQ(game->currentLevel, 2);
  // During the change to level 2 and after it: everything closed, nothing remembered.
  ASSERT_TRUE(RunUntilPlayable());
  EXPECT_EQ(game->card_1.get(), nullptr);
  for (MemoCard* c : Cards()) {
    EXPECT_TRUE(c->closed);
    EXPECT_TRUE(c->active);
  }
}

// The mended fault: a back tap during the pair check used to leave both cards remembered, so
// that no pair was compared again and no level could end in that visit.
TEST_F(MemoTest, BackDuringThePairCheckForgetsTheCardsAndLevelsStillEnd) {
  ASSERT_TRUE(RunUntilPlayable());
  MemoCard* a = FirstClosed();
  TapCard(a);
  TapCard(Partner(a));
  Frames(5);
  ASSERT_TRUE(game->busy());
  TapBack();
  EXPECT_EQ(game->card_1.get(), nullptr);
  EXPECT_EQ(game->card_2.get(), nullptr);
  EXPECT_FALSE(game->busy());
  EXPECT_EQ(game->view(), "main");
  ASSERT_TRUE(RunUntil([this] { return ChoiceShown(); }, "the level choice", 3));
  for (const auto& parent : game->LevelsParents) EXPECT_FALSE(parent->activeSelf());
  Tap("Level1");
  ASSERT_TRUE(RunUntilPlayable());
  for (MemoCard* c : Cards()) EXPECT_TRUE(c->closed);
  SolveLevel();
  ASSERT_TRUE(RunUntilPlayable());
  EXPECT_EQ(game->currentLevel, 2);
}

// The mended fault: returning to the level choice left the game Complete, so a second win of
// level 3 in one visit showed no celebration.
TEST_F(MemoTest, ASecondWinOfTheLastLevelCelebratesAgain) {
  OpenOnTheChoice();
  for (int win = 0; win < 2; ++win) {
    Tap("Level3");
    SolveLevel();
    ASSERT_TRUE(RunUntil([this] { return Celebrating(); }, "a celebration", 2)) << "win " << win;
    Run(1);
    TapBack();  // one tap inside a level
    EXPECT_FALSE(Celebrating());
    ASSERT_TRUE(RunUntil([this] { return ChoiceShown(); }, "the level choice", 3));
    // The celebration had faded the music out; leaving it brings the music back.
    SoundController* sound = SoundController::Instance();
    ASSERT_TRUE(sound && sound->musicSource);
    EXPECT_GT(sound->volume, 0);
    EXPECT_NEAR(sound->musicSource->volume(), sound->volume, 1e-3f);
  }
  // Two taps on the level choice leave for the menu.
  TapBack();
  Run(0.2);
  EXPECT_EQ(engine().activeScene()->name(), "memo");
  TapBack();
  ASSERT_TRUE(RunUntil([this] { return engine().activeScene()->name() == "menu"; }, "the menu",
                       5));
}

// Back while the finished level shrinks away: the choice shows and no level follows later.
TEST_F(MemoTest, BackDuringTheLevelChangeStaysOnTheChoice) {
  SolveLevel();
  Run(0.8);  // "complete_stage" has sounded, the cards are about to shrink
  TapBack();
  Run(3);
  EXPECT_EQ(game->view(), "main");
  EXPECT_TRUE(ChoiceShown());
  EXPECT_EQ(game->currentLevel, 1);
  for (const auto& parent : game->LevelsParents) EXPECT_FALSE(parent->activeSelf());
}

TEST_F(MemoTest, TwoFingersOnTwoLevelButtonsLayOutOneLevel) {
  OpenOnTheChoice();
  const Vec2 one = ScreenOf(Find("Level1")), three = ScreenOf(Find("Level3"));
  Press(one, 0);
  Press(three, 1);
  Release(one, 0);
  Release(three, 1);
  ASSERT_TRUE(RunUntilPlayable());
  int shown = 0;
  for (const auto& parent : game->LevelsParents) shown += parent->activeSelf();
  EXPECT_EQ(shown, 1);
  const size_t cards = game->LevelCards.size();
  EXPECT_TRUE(cards == 4u || cards == 12u) << cards;
  EXPECT_TRUE(game->LevelsParents[game->currentLevel - 1]->activeSelf());
  SolveLevel();
  ASSERT_TRUE(RunUntil([&] { return game->currentLevel == 2 || Celebrating(); },
                       "the next level or the end", 3));
}

TEST_F(MemoTest, RestartDuringPlayAndDuringTheCelebrationReloadsTheGame) {
  ASSERT_TRUE(RunUntilPlayable());
  TapCard(FirstClosed());
  Tap("ButtonRestart");
  ASSERT_TRUE(RunUntil([this] { return GameMemo::instance && GameMemo::instance != game; },
                       "the reloaded game", 5));
  game = GameMemo::instance;
  ASSERT_TRUE(RunUntil([this] { return ChoiceShown(); }, "the level choice", 5));
  Tap("Level3");
  SolveLevel();
  ASSERT_TRUE(RunUntil([this] { return Celebrating(); }, "the celebration", 2));
  Run(1);  // the restart button has come in
  Tap("ButtonRestart");
  ASSERT_TRUE(RunUntil([this] { return GameMemo::instance && GameMemo::instance != game; },
                       "the reloaded game", 5));
  game = GameMemo::instance;
  ASSERT_TRUE(RunUntil([this] { return ChoiceShown(); }, "the level choice", 5));
  EXPECT_FALSE(Celebrating());
}

}  // namespace
}  // namespace pr
