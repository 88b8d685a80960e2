// The autoplay bot's run: a fresh strategy per visit, each visit's own time limit, the
// bounded way back to the menu, the table of games and the exit status.
#include "shell/autoplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "framework/back_button.h"
#include "platform/base/random.h"
#include "platform/core/engine.h"
#include "platform/data/scene_manager.h"
#include "shell/app.h"
#include "tests/log_capture.h"
#include "tests/temp_dir.h"

namespace pr {
namespace {

Options OnTheMenu() {
  Options o;
  o.headless = true;
  o.width = 320;
  o.height = 180;
  o.scene = "menu";
  return o;
}

// Steps the bot and the app until the bot's run is over (or a long cap of game time).
void RunBot(App& app, Autoplay& bot) {
  // The bot acts first, then the frame runs with what it did. The loop can also end at the 900 s
  // cap or when the app stops, so callers check done() before they look at the results.
  while (!bot.done() && app.engine().time().time < 900) {
    bot.Step();
    if (!app.Frame()) break;
  }
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Does nothing, so its visit runs out of time.
struct Idle : BotStrategy {
  // In the initialiser the inner name is the parameter and the outer one the member.
  explicit Idle(double limit) : limit(limit) {}
  void Act(Bot&) override {}
  double TimeLimit() const override { return limit; }
  double limit;
};

// Hides the game's back button, so that no tap can leave the game.
struct HidesBack : Idle {
  // The 8 s limit ends the visit, since this strategy never plays; only then does the bot try to
  // leave and find the button gone.
  HidesBack() : Idle(8) {}
  void Act(Bot&) override {
    if (auto* back = Engine::Current()->FindObjectOfType<BackButton>())
      back->gameObject()->SetActive(false);
  }
};

// The halves strategy, counted while it lives.
struct Counted : BotStrategy {
  // The constructor does not count itself: whoever makes one must raise live first, and the
  // destructor lowers it. live is a reference, so the counter has to outlive the strategy, and
  // with it the bot.
  Counted(std::unique_ptr<BotStrategy> inner, int& live) : inner(std::move(inner)), live(live) {}
  ~Counted() override { --live; }
  void Act(Bot& bot) override { inner->Act(bot); }
  // Passes on the wrapped strategy's limit, so that counting does not change how long a visit may
  // take.
  double TimeLimit() const override { return inner->TimeLimit(); }
  std::unique_ptr<BotStrategy> inner;
  int& live;
};

class AutoplayRun : public ::testing::Test {
 protected:
  void SetUp() override {
    Random::Seed(11);
    ASSERT_TRUE(app.Init(OnTheMenu()));
  }
  // Members are destroyed in reverse order, so the app goes first while its data folder and the
  // log capture still exist.
  test::TempDataDir dir;
  test::LogCapture log;
  App app;
};

TEST_F(AutoplayRun, MakesAFreshStrategyForEachVisit) {
  int made = 0, live = 0, mostLive = 0;
  Autoplay::Setup setup;
  setup.games = {"halves", "halves"};
  setup.strategies = [&](const std::string& name) -> std::unique_ptr<BotStrategy> {
    ++made;
    // Records the peak of strategies alive together. With one visit at a time live goes 1, 0, 1, 0
    // and the peak stays 1; had the first still been alive when the second was made, it would be
    // 2.
    mostLive = std::max(mostLive, ++live);
    return std::make_unique<Counted>(BotStrategy::Make(name), live);
  };
  Autoplay bot(app.engine(), app.input(), app.scenes(), setup);
  RunBot(app, bot);
  ASSERT_TRUE(bot.done()) << bot.where();
  EXPECT_TRUE(bot.succeeded());
  ASSERT_EQ(bot.results().size(), 2u);
  for (const Autoplay::Result& r : bot.results()) EXPECT_TRUE(r.finished) << r.note;
  EXPECT_EQ(made, 2);
  EXPECT_EQ(mostLive, 1);  // the first visit's strategy was gone before the second was made
  // The bot itself is still in scope here, so it let go of the last strategy when the run ended,
  // not in its destructor.
  EXPECT_EQ(live, 0);
  EXPECT_EQ(app.scenes().activeSceneName(), "menu");
}

TEST_F(AutoplayRun, AVisitOutOfTimeIsNotFinishedAndTheRunGoesOn) {
  int made = 0;
  Autoplay::Setup setup;
  setup.games = {"halves", "halves"};
  setup.strategies = [&](const std::string& name) -> std::unique_ptr<BotStrategy> {
    // made counts the calls: the first visit gets the idle strategy with a 5 s limit, the second
    // the game's real one.
    if (made++ == 0) return std::make_unique<Idle>(5);
    return BotStrategy::Make(name);
  };
  Autoplay bot(app.engine(), app.input(), app.scenes(), setup);
  RunBot(app, bot);
  ASSERT_TRUE(bot.done()) << bot.where();
  EXPECT_FALSE(bot.succeeded());
  ASSERT_EQ(bot.results().size(), 2u);
  const Autoplay::Result& late = bot.results()[0];
  EXPECT_FALSE(late.finished);
  EXPECT_TRUE(Has(late.note, "out of time (5 s) while playing")) << late.note;
  EXPECT_GE(late.seconds, 5);
  // A visit's time includes the way back to the menu, which is bounded by kLeaveWait, so the
  // result lies between 5 s and 5 s plus that wait.
  EXPECT_LT(late.seconds, 5 + Autoplay::kLeaveWait);
  EXPECT_TRUE(bot.results()[1].finished) << bot.results()[1].note;
  const std::vector<std::string> table = bot.Table();
  // A heading, one line for each of the two visits and the summary, so the visits are at 1 and 2.
  ASSERT_EQ(table.size(), 4u);
  EXPECT_TRUE(Has(table[1], "halves  not finished")) << table[1];
  EXPECT_TRUE(Has(table[2], "halves  played to the end")) << table[2];
  EXPECT_TRUE(Has(table[3], "1 of 2 games to the end")) << table[3];
  EXPECT_EQ(app.scenes().activeSceneName(), "menu");
}

TEST_F(AutoplayRun, GivesUpLeavingWhenBackNeverLeadsToTheMenu) {
  Autoplay::Setup setup;
  setup.games = {"halves", "halves"};
  setup.strategies = [](const std::string&) { return std::make_unique<HidesBack>(); };
  Autoplay bot(app.engine(), app.input(), app.scenes(), setup);
  RunBot(app, bot);
  ASSERT_TRUE(bot.done()) << bot.where();
  EXPECT_FALSE(bot.succeeded());
  // The second game still gets a result although the run stopped in the first, so the results
  // match the games asked for.
  ASSERT_EQ(bot.results().size(), 2u);
  const Autoplay::Result& stuck = bot.results()[0];
  EXPECT_FALSE(stuck.finished);
  EXPECT_TRUE(Has(stuck.note, "back did not lead to the menu")) << stuck.note;
  // 8 s of play, the whole wait for leaving and 1 s of slack.
  EXPECT_LT(stuck.seconds, 8 + Autoplay::kLeaveWait + 1);
  EXPECT_TRUE(Has(bot.results()[1].note, "not played")) << bot.results()[1].note;
  EXPECT_EQ(app.scenes().activeSceneName(), "halves");
}

TEST(AutoplayTable, OneLinePerGameThenTheSummary) {
  const std::vector<std::string> lines = AutoplayTable({
      {"halves", true, 41.24, ""},
      {"puzzle", false, 180, "out of time (180 s) while playing, game state 1"},
  });
  // Times are rounded to one decimal and the total is taken from the full values: 41.24 + 180 =
  // 221.24, shown as 221.2. A note appears in brackets, and an empty one leaves nothing behind.
  const std::vector<std::string> expected = {
      "autoplay: game    result             game time",
      "autoplay: halves  played to the end     41.2 s",
      "autoplay: puzzle  not finished         180.0 s  (out of time (180 s) while playing, game state 1)",
      "autoplay: 1 of 2 games to the end, 221.2 s of game time",
  };
  EXPECT_EQ(lines, expected);
}

// Through the game binary's options: a game that is not in the build fails the run.
TEST(AutoplayApp, ExitsNonZeroWhenAGameIsNotPlayedToItsEnd) {
  test::TempDataDir dir;
  test::LogCapture log;
  Options o = OnTheMenu();
  // With this option the app makes and steps its own bot, so Run() is enough and RunBot is not
  // needed.
  o.autoplay = true;
  o.autoplayGames = {"no_such_game"};
  App app;
  ASSERT_TRUE(app.Init(o));
  ::testing::internal::CaptureStdout();
  const int status = app.Run();
  // The capture ends before the checks, so that it is closed even if one fails. The table is
  // looked for on standard output, not in the log.
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(Has(out, "autoplay: no_such_game  not finished")) << out;
  EXPECT_TRUE(Has(out, "0 of 1 games to the end")) << out;
}

}  // namespace
}  // namespace pr
