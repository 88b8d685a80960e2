// Every scene file of the build, one case each: the scenes of the build list and every other
// scene in the asset folder (the games), found when the test binary starts, so a new game's
// scene is covered without touching this file. Each opens without a logged error or
// warning, runs a few seconds, and survives a short monkey; a game scene's controller also
// reaches the shell's parts it needs, its restart button covers nothing when it shows, and
// its bot plays it from the menu to the celebration.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/game.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/render/render.h"
#include "platform/ui/controls.h"
#include "platform/render/particles.h"
#include "platform/ui/rect_transform.h"
#include "platform/base/log.h"
#include "platform/base/random.h"
#include "platform/data/resources.h"
#include "platform/data/scene_data.h"
#include "platform/data/scene_manager.h"
#include "shell/app.h"
#include "shell/autoplay.h"
#include "tests/temp_dir.h"

namespace pr {
namespace {

// The build list's scenes first, in order, then the other scene files by name.
std::vector<std::string> SceneNames() {
  const std::filesystem::path folder = std::filesystem::path(App::FindAssetRoot()) / "scenes";
  std::vector<std::string> names;
  std::string text;
  std::vector<std::string> errors;
  Data build;
  if (Resources::ReadText((folder / "build.json").string(), text) &&
      ParseData(text, "build.json", build, errors))
    if (const Data* list = build.Find("scenes"))
      for (const Data& n : list->items()) names.push_back(n.string());
  std::vector<std::string> others;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::filesystem::path& p = entry.path();
    if (p.extension() != ".json" || p.stem() == "build") continue;
    if (std::find(names.begin(), names.end(), p.stem().string()) == names.end())
      others.push_back(p.stem().string());
  }
  std::sort(others.begin(), others.end());
  names.insert(names.end(), others.begin(), others.end());
  return names;
}

// Warnings and errors of the log while it lives (other lines are dropped; stderr stays quiet).
class Problems {
 public:
  Problems() {
    previous_ = SetLogSink([this](LogLevel level, std::string_view line) {
      if (level == LogLevel::Info) return;
      lines.emplace_back(line);
      if (level == LogLevel::Error) ++errors;
    });
    SetLogQuiet(true);
  }
  ~Problems() {
    SetLogSink(std::move(previous_));
    SetLogQuiet(false);
  }
  Problems(const Problems&) = delete;
  Problems& operator=(const Problems&) = delete;

  std::string Joined() const {
    std::string all;
    for (const auto& l : lines) all += "  " + l + "\n";
    return all;
  }

  std::vector<std::string> lines;
  int errors = 0;

 private:
  LogSink previous_;
};

class AllScenesTest : public ::testing::TestWithParam<std::string> {
 protected:
  static Options Headless(const std::string& scene, int width = 320, int height = 180) {
    Options o;
    o.headless = true;
    o.width = width;  // small: the software renderer draws every frame
    o.height = height;
    o.scene = scene;
    return o;
  }
  static void Run(App& app, double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) app.Frame();
  }
  test::TempDataDir dir;
};

TEST_P(AllScenesTest, OpensAndRunsWithoutProblems) {
  const std::string& scene = GetParam();
  Problems problems;
  Random::Seed(5);
  App app;
  ASSERT_TRUE(app.Init(Headless(scene))) << problems.Joined();
  // Frames drawn in parts must come out as the whole frame would.
  app.render().SetCheckDamage(true);
  app.Frame();
  EXPECT_EQ(app.scenes().activeSceneName(), scene);
  if (Game* game = Game::Instance()) {
    // The shell's parts, reached through the scene's references and the help hand's name.
    EXPECT_NE(game->ButtonBack.get(), nullptr) << "the controller's ButtonBack";
    EXPECT_NE(game->ButtonRestart.get(), nullptr) << "the controller's ButtonRestart";
    EXPECT_NE(game->emitParticle.get(), nullptr) << "the controller's emitParticle";
    EXPECT_NE(game->hand.get(), nullptr) << "no object named HelpHand";
  }
  for (int i = 0; i < 3 * 60; ++i) ASSERT_TRUE(app.Frame()) << "frame " << i;
  EXPECT_TRUE(problems.lines.empty()) << problems.Joined();
}

TEST_P(AllScenesTest, SurvivesAMonkey) {
  const std::string& scene = GetParam();
  Problems problems;
  Random::Seed(17);
  App app;
  Options o = Headless(scene);
  o.monkey = 800;
  ASSERT_TRUE(app.Init(o)) << problems.Joined();
  app.render().SetCheckDamage(true);
  int frames = 0;
  while (app.Frame() && frames < 20000) ++frames;
  EXPECT_LT(frames, 20000);  // ended because the events ran out, not by the limit
  // Taps may meet things on their way out (warnings); nothing may fail.
  EXPECT_EQ(problems.errors, 0) << problems.Joined();
}

// The celebration brings the restart button in; where it comes to rest it must be wholly on
// the screen and over no piece a child touches (a collider) and no other button, from the
// narrowest screen to the widest. A tap on it then plays the game again.
TEST_P(AllScenesTest, RestartButtonRestsClearOfEverythingAndRestarts) {
  const std::string& scene = GetParam();
  const struct {
    int width, height;
  } screens[] = {{320, 240}, {384, 240}, {320, 180}, {420, 180}};
  for (const auto& screen : screens) {
    SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
    test::TempDataDir data;
    Problems problems;
    Random::Seed(5);
    App app;
    ASSERT_TRUE(app.Init(Headless(scene, screen.width, screen.height))) << problems.Joined();
    Run(app, 1);
    Game* game = Game::Instance();
    if (!game) GTEST_SKIP() << scene << " is no game";
    game->Complete();
    Run(app, 1);  // the button's move takes 0.75 s; the balloons are still low
    RectTransform* restart = game->ButtonRestart.get();
    ASSERT_NE(restart, nullptr);
    const Rect at = restart->GetScreenRect();
    EXPECT_GE(at.x, 0);
    EXPECT_GE(at.y, 0);
    EXPECT_LE(at.x + at.width, screen.width);
    EXPECT_LE(at.y + at.height, screen.height);

    std::vector<Collider2D*> colliders;
    Collider2D::CollectAll(colliders);
    constexpr int kSteps = 8;
    for (Collider2D* c : colliders) {
      if (!c->isActiveAndEnabled()) continue;
      bool covered = false;
      for (int i = 0; i <= kSteps && !covered; ++i)
        for (int j = 0; j <= kSteps && !covered; ++j) {
          const Vec2 p{at.x + at.width * i / kSteps, at.y + at.height * j / kSteps};
          const Vec3 world = Camera::Main()->ScreenToWorldPoint({p.x, p.y, 0});
          covered = c->OverlapPoint({world.x, world.y});
        }
      EXPECT_FALSE(covered) << "the restart button covers " << c->gameObject()->Path();
    }
    std::vector<Button*> buttons;
    for (const auto& root : app.engine().activeScene()->roots())
      root->GetComponentsInChildren(buttons);
    for (Button* b : buttons) {
      auto* rect = b->gameObject()->GetComponent<RectTransform>();
      if (!rect || rect == restart) continue;
      const Rect overlap = Rect::Intersect(at, rect->GetScreenRect());
      EXPECT_FALSE(overlap.width > 0 && overlap.height > 0)
          << "the restart button covers " << b->gameObject()->Path();
    }

    Ref<Game> played(game);
    app.input().PointerDown(0, at.center());
    app.Frame();
    app.input().PointerUp(0, at.center());
    Run(app, 4);
    EXPECT_EQ(played.get(), nullptr);  // the scene was loaded again
    EXPECT_NE(Game::Instance(), nullptr);
    EXPECT_EQ(app.scenes().activeSceneName(), scene);
    EXPECT_EQ(problems.errors, 0) << problems.Joined();
  }
}

// Every game's bot, started on the menu, opens the game through its button, plays it to the
// celebration the way a child would and comes back to the menu, with two seeds (one under the
// address sanitizer, where a whole play is ten times slower: the memory checks need one play,
// the second seed's other content is played by the plain build).
#if defined(__SANITIZE_ADDRESS__)
constexpr uint64_t kBotSeeds[] = {3u};
#else
constexpr uint64_t kBotSeeds[] = {3u, 8u};
#endif
TEST_P(AllScenesTest, ItsBotPlaysItFromTheMenuToTheCelebration) {
  const std::string& scene = GetParam();
  if (scene == "splash" || scene == "menu") GTEST_SKIP() << scene << " is no game";
  for (const uint64_t seed : kBotSeeds) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    test::TempDataDir data;
    Problems problems;
    Random::Seed(seed);
    Options o = Headless("menu");
    o.autoplay = true;
    o.autoplayGames = {scene};
    o.seconds = 600;  // a cap in case the bot's own limits fail
    App app;
    ASSERT_TRUE(app.Init(o)) << problems.Joined();
    ASSERT_NE(app.autoplay(), nullptr);
    while (app.Frame()) {
    }
    EXPECT_TRUE(app.autoplay()->succeeded()) << app.autoplay()->where();
    ASSERT_EQ(app.autoplay()->results().size(), 1u);
    EXPECT_EQ(app.autoplay()->results()[0].game, scene);
    EXPECT_EQ(app.scenes().activeSceneName(), "menu");
    EXPECT_EQ(problems.errors, 0) << problems.Joined();
  }
}

std::string CaseName(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Scenes, AllScenesTest, ::testing::ValuesIn(SceneNames()), CaseName);

}  // namespace
}  // namespace pr
