/*
 * Runs the game controller through its life in a small hand-built scene: set-up, idle help, the
 * completion celebration, popping balloons, and leaving or restarting the scene. The fixture
 * builds the scene, and MakeGame and MakeVictory add the controller and the balloons; tests that
 * need both make the celebration first, so it exists when the game is set up. Time advances only
 * when a test steps the frame driver, so the delays are checked by running to just before and just
 * after the moment they are due. The engine, input, loader and sound controller are shared by the
 * helpers through the fixture's fields.
 */
#include "framework/game.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/loader.h"
#include "app/sound_controller.h"
#include "framework/victory.h"
#include "platform/audio/audio.h"
#include "platform/render/camera.h"
#include "platform/ui/canvas.h"
#include "platform/core/driver.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/render/particles.h"
#include "platform/ui/rect_transform.h"
#include "platform/data/reflect.h"
#include "platform/data/resources.h"
#include "platform/data/scene_data.h"
#include "platform/data/scene_manager.h"
#include "platform/device/screen.h"
#include "platform/ui/controls.h"
#include "platform/ui/events.h"
#include "platform/ui/image.h"
#include "tests/log_capture.h"

namespace pr {

// Stands in for the back button: a component with a registered "ClickActions" list.
class ClickActionsHolder : public Component {
 public:
  Action ClickActions;
};
// The game cannot know this type, which exists only in the test, so it has to reach the list
// through the registered field name. Renaming the string would break that link even though
// everything still compiles.
PR_REGISTER_COMPONENT(ClickActionsHolder) {
  t.Field("ClickActions", &ClickActionsHolder::ClickActions);
}

namespace {

// Counts the requests for help instead of showing any, so the tests check when the idle timer
// fires and not what a particular game displays.
class CountingGame : public Game {
 public:
  int helpShown = 0;
  void ShowHelp() override { ++helpShown; }
};

// A constant signal whose length is what matters: 0.3 s gives 0.3 * 48000 = 14400 samples. The
// tests rely on these lengths to know when a clip has ended.
ClipPtr Tone(const char* name, float seconds) {
  return AudioClip::FromSamples(name,
                                std::vector<float>(static_cast<size_t>(seconds * 48000), 0.25f));
}

// A game scene on a 1000 x 600 screen: camera, sound, a canvas with the back and restart
// buttons, the help hand and the game controller, plus the persistent loader.
class GameTest : public ::testing::Test {
 protected:
  GameTest() {
    Screen::SetSize(1000, 600);
    Resources::SetAssetRoot(PLAYROOM_TEST_DATA "/scenes");
    engine.AddSystem(&input);
    scenes = std::make_unique<SceneManager>(engine);
    // Keeps scene reading on the stepped thread, so how many frames a load takes does not depend
    // on a background thread's timing.
    scenes->SetReadOnMainThread(true);
    // The scene is loaded before the objects below are created, so the load cannot sweep them
    // away, and a later scene change takes the game with it.
    EXPECT_TRUE(scenes->LoadScene("splash"));
    engine.Frame(kFixedStep);
    MakeLoader();

    SceneObject* s = engine.CreateObject("Sound");
    {
      // The clips are filled in while the scope is open; the volume is set only after it has
      // closed.
      Engine::ConstructionScope scope(engine);
      sound = s->AddComponent<SoundController>();
      sound->Clips = {{"complete_game", Tone("complete_game", 0.3f)},
                      {"clamps", Tone("clamps", 0.2f)}};
    }
    sound->UpdateVolume(1);
    sound->volume = 1;

    canvas = CreateUiObject(engine, "UI");
    canvas->AddComponent<Canvas>();
    back = CreateUiObject(engine, "Back", canvas);
    back->AddComponent<Image>();
    back->AddComponent<Button>();
    restart = CreateUiObject(engine, "Restart", canvas);
    // The size enters the centring check later on: half the canvas plus half the button is 500 +
    // 100 = 600 across and 300 + 75 = 375 up, the two distances expected there.
    restart->GetComponent<RectTransform>()->sizeDelta = {200, 150};
    restart->AddComponent<Image>();
    restart->AddComponent<Button>();
    engine.CreateObject("HelpHand");
  }
  ~GameTest() override {
    scenes.reset();
    // The engine is declared before the input system and so is destroyed after it; without this
    // removal it would still hold a pointer to a dead system.
    engine.RemoveSystem(&input);
    // The screen size is global and would otherwise leak into later tests.
    Screen::SetSize(1920, 1080);
  }

  void MakeLoader() {
    SceneObject* root = engine.CreateObject("Loader");
    SceneObject* content = engine.CreateObject("Content", root);
    Engine::ConstructionScope scope(engine);
    loader = root->AddComponent<Loader>();
    for (int i = 0; i < 4; ++i)
      loader->elements.emplace_back(engine.CreateObject("Shape", content));
  }

  // The controller, set up on the next frame.
  CountingGame* MakeGame(bool backHasClickActions = true) {
    // The holder must be in place before the frame below runs, because the buttons are hooked by
    // the end of it. With false, `holder` stays null and the back object has only its plain
    // button.
    if (backHasClickActions) holder = back->AddComponent<ClickActionsHolder>();
    game = engine.CreateObject("Game")->AddComponent<CountingGame>();
    game->ButtonBack = back->GetComponent<RectTransform>();
    game->ButtonRestart = restart->GetComponent<RectTransform>();
    run.RunFrames(1);
    return game;
  }

  // A celebration with `count` balloons (rope at child 0, body at child 1) and a confetti
  // emitter, under the canvas.
  VictorySystem* MakeVictory(int count, std::vector<Color> colors) {
    SceneObject* parent = CreateUiObject(engine, "Balloons", canvas);
    for (int i = 0; i < count; ++i) {
      SceneObject* b = CreateUiObject(engine, "Balloon" + std::to_string(i), parent);
      SceneObject* rope = CreateUiObject(engine, "Rope", b);
      // The rope must not catch taps, so that a finger reaches the balloon's body.
      rope->AddComponent<Image>()->raycastTarget = false;
      SceneObject* body = CreateUiObject(engine, "Body", b);
      body->AddComponent<Image>();
      auto* balloon = b->AddComponent<Balloon>();
      balloon->rope = rope;
      balloon->BalloonBody = body->GetComponent<RectTransform>();
      balloon->clips = {Tone("pop_a", 0.1f), Tone("pop_b", 0.1f)};
      SceneObject* ps = engine.CreateObject("Pop", b);
      balloon->ps = ps->AddComponent<ParticleSystem>();
      // Particles then come only from a pop, which lets a test count them exactly.
      balloon->ps->playOnAwake = false;
    }
    SceneObject* confetti = engine.CreateObject("Confetti");
    auto* flow = confetti->AddComponent<ParticleSystem>();
    flow->playOnAwake = false;
    SceneObject* o = engine.CreateObject("Victory", canvas);
    // The scope lasts until the return, so the parent, colours and confetti are all set before
    // construction ends.
    Engine::ConstructionScope scope(engine);
    auto* v = o->AddComponent<VictorySystem>();
    v->BalloonsParent = parent;
    v->Colors = std::move(colors);
    v->ConfettiFlow = flow;
    return v;
  }

  // Counts the sources sounding a clip of this name. Empty slots, finished sources and sources
  // without a clip add 0.
  int Playing(const std::string& clip) {
    int n = 0;
    for (auto& src : sound->sources)
      n += src && src->isPlaying() && src->clip() && src->clip()->name() == clip;
    return n;
  }

  test::LogCapture log;  // the stand-in loader has no curves and says so
  Engine engine;
  InputSystem input;
  std::unique_ptr<SceneManager> scenes;
  FixedStepDriver run{engine};
  Loader* loader = nullptr;
  SoundController* sound = nullptr;
  SceneObject* canvas = nullptr;
  SceneObject* back = nullptr;
  SceneObject* restart = nullptr;
  ClickActionsHolder* holder = nullptr;
  CountingGame* game = nullptr;
};

TEST_F(GameTest, SetUpHidesTheHandAndMeasuresTheCanvas) {
  MakeGame();
  // The fixture never assigns the hand; the game finds the scene's HelpHand object itself.
  ASSERT_TRUE(game->hand);
  EXPECT_EQ(game->hand->name(), "HelpHand");
  EXPECT_EQ(game->hand->localScale().x, 0);
  EXPECT_EQ(game->state, Game::State::Animation);
  EXPECT_EQ(Game::Instance(), game);
  EXPECT_FLOAT_EQ(game->canvasSize.x, 1000);
  EXPECT_FLOAT_EQ(game->canvasSize.y, 600);

  SceneObject* burst = engine.CreateObject("Burst");
  game->emitParticle = burst->AddComponent<ParticleSystem>();
  game->EmitParticle({1, 2, 0});
  EXPECT_EQ(burst->position().x, 1);
  EXPECT_EQ(game->emitParticle->particleCount(), 8);
}

TEST_F(GameTest, HelpShowsOnceAfterSixIdleSecondsAndOnlyWhilePlaying) {
  MakeGame();
  run.RunSeconds(7);
  EXPECT_EQ(game->helpShown, 0);  // Animation: the timer is idle

  game->state = Game::State::Playing;
  // 5.9 s is just short of the six seconds and the 0.2 s below passes them, so the timer counts
  // from the switch to Playing and not from the seven seconds spent in Animation.
  run.RunSeconds(5.9);
  EXPECT_EQ(game->helpShown, 0);
  run.RunSeconds(0.2);
  EXPECT_EQ(game->helpShown, 1);
  run.RunSeconds(10);
  EXPECT_EQ(game->helpShown, 1);  // once per idle period

  game->hand->SetLocalScale({1, 1, 1});
  // An endless tween stands in for a help animation, which would never finish unless HideHelp
  // stopped it.
  game->helpSequence = Tweens::Sequence();
  game->helpSequence.Append(Tweens::MoveX(game->hand.get(), 3, 1)).SetLoops(-1);
  game->HideHelp();
  EXPECT_EQ(game->helpTimer, 0);
  run.RunSeconds(0.35);
  EXPECT_NEAR(game->hand->localScale().x, 0, 1e-4f);
  EXPECT_FALSE(game->helpSequence.IsActive());
  // The idle time restarts at HideHelp, so 0.35 + 6.1 = 6.45 s is enough for a second help.
  run.RunSeconds(6.1);
  EXPECT_EQ(game->helpShown, 2);

  game->HideHelp();
  game->state = Game::State::Complete;
  run.RunSeconds(7);
  EXPECT_EQ(game->helpShown, 2);
}

TEST_F(GameTest, CompletionCelebratesOnceWithButtonFanfareAndMusicFade) {
  VictorySystem* victory = MakeVictory(3, {Color::White()});
  MakeGame();
  EXPECT_FALSE(victory->BalloonsParent->activeSelf());  // hidden from creation
  game->Complete();
  EXPECT_EQ(game->state, Game::State::Complete);
  EXPECT_TRUE(victory->BalloonsParent->activeSelf());
  EXPECT_TRUE(victory->ConfettiFlow->isEmitting());

  // Together with the 0.1 s step below, this pins the fanfare's start between 0.45 and 0.55 s
  // after the first Complete.
  run.RunSeconds(0.45);
  EXPECT_EQ(Playing("complete_game"), 0);
  game->Complete();  // a second call does nothing
  run.RunSeconds(0.1);
  EXPECT_EQ(Playing("complete_game"), 1);
  run.RunSeconds(0.2);
  const Vec2 at = restart->GetComponent<RectTransform>()->anchoredPosition;
  EXPECT_NEAR(at.x, -350, 1e-2f);
  EXPECT_NEAR(at.y, -350, 1e-2f);
  EXPECT_NEAR(sound->musicSource->volume(), 0, 1e-3f);
  run.RunSeconds(0.5);
  EXPECT_EQ(Playing("complete_game"), 0);  // the ignored call started no second fanfare
  // Now 0.45 + 0.1 + 0.2 + 0.5 + 4.3 = 5.55 s after completion, by which time the music has faded
  // back in.
  run.RunSeconds(4.3);
  EXPECT_NEAR(sound->musicSource->volume(), 1, 1e-3f);

  // Offered to the scene's bindings: centres the button on the canvas.
  game->CenterRestartButton();
  run.RunSeconds(0.8);
  EXPECT_NEAR(restart->GetComponent<RectTransform>()->anchoredPosition.x, -600, 1e-2f);
  EXPECT_NEAR(restart->GetComponent<RectTransform>()->anchoredPosition.y, -375, 1e-2f);
}

TEST_F(GameTest, BalloonsStandEvenlyAlongTheBottomInShuffledColours) {
  const Color c[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
  struct Case {
    int balloons;
    float dX;
  } cases[] = {{9, 100}, {5, 1000.0f / 6}};
  // The canvas width is split into one more gap than there are balloons: 1000 / (9 + 1) = 100 and
  // 1000 / (5 + 1). With nine, they stand from -400 to 400, leaving a gap at both edges.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.balloons);
    VictorySystem* v = MakeVictory(k.balloons, {c[0], c[1], c[2]});
    run.RunFrames(1);
    EXPECT_FLOAT_EQ(v->_dX, k.dX);
    EXPECT_FLOAT_EQ(v->_xStart, -500);
    v->Run();
    ASSERT_EQ(v->Balloons.size(), static_cast<size_t>(k.balloons));
    for (int i = 0; i < k.balloons; ++i) {
      RectTransform* b = v->Balloons[static_cast<size_t>(i)].get();
      EXPECT_NEAR(b->anchoredPosition.x, -500 + k.dX * static_cast<float>(i + 1), 1e-3f);
      EXPECT_FLOAT_EQ(b->anchoredPosition.y, -300);
      EXPECT_EQ(b->gameObject()->localScale().x, 0);
      // Colors is shuffled in place; the balloons take it in order, wrapping.
      EXPECT_EQ(b->gameObject()->GetChild(1)->GetComponent<Image>()->color,
                v->Colors[static_cast<size_t>(i) % 3]);
    }
    // The balloons' parent and the confetti are not children of the Victory object, so each is
    // destroyed separately before the next case builds its own set.
    engine.Destroy(v->BalloonsParent.get());
    engine.Destroy(v->gameObject());
    engine.Destroy(v->ConfettiFlow->gameObject());
    run.RunFrames(1);
  }
}

TEST_F(GameTest, BalloonsRiseSwayAndRockWithinTheirBounds) {
  VictorySystem* v = MakeVictory(4, {Color::White()});
  run.RunFrames(1);
  v->Run();
  // The resting places are recorded before a frame runs, because the sway of up to 20 units is
  // measured from them.
  std::vector<float> x0;
  for (auto& b : v->Balloons) x0.push_back(b->anchoredPosition.x);
  run.RunSeconds(0.6);
  EXPECT_NEAR(v->Balloons[0]->gameObject()->localScale().x, 1, 1e-4f);
  for (int frame = 0; frame < 300; ++frame) {
    run.RunFrames(1);
    for (size_t i = 0; i < v->Balloons.size(); ++i) {
      RectTransform* b = v->Balloons[i].get();
      EXPECT_LE(b->anchoredPosition.x, x0[i] + 20.01f);
      EXPECT_GE(b->anchoredPosition.x, x0[i] - 20.01f);
      const float r = b->GetComponent<Balloon>()->BalloonBody->gameObject()->localRotation();
      EXPECT_LE(std::abs(r), 5.01f);
    }
  }
  // 300 frames at 60 a second add 5 s to the first 0.6 s, well past the longest rise.
  for (auto& b : v->Balloons) {  // risen by now (at most 2.6 s), bobbing about the middle
    EXPECT_LE(b->anchoredPosition.y, 50.01f);
    EXPECT_GE(b->anchoredPosition.y, -50.01f);
  }
}

TEST_F(GameTest, TheSeventhPopRunsTheFollowUpAndTheCountStartsAgain) {
  VictorySystem* v = MakeVictory(9, {Color::White()});
  MakeGame();
  int followUps = 0;
  game->AfterBallons.AddListener([&] { ++followUps; });
  game->Complete();
  auto balloon = [&](int i) {
    return v->Balloons[static_cast<size_t>(i)]->GetComponent<Balloon>();
  };
  for (int i = 0; i < 6; ++i) balloon(i)->Pop();
  // If this repeat were counted it would be the seventh pop, and the follow-up would run too
  // early.
  balloon(0)->Pop();  // popped already: ignored
  EXPECT_EQ(game->ballonsPoped, 6);
  EXPECT_FALSE(balloon(0)->BalloonBody->gameObject()->activeSelf());
  EXPECT_FALSE(balloon(0)->rope->activeSelf());
  EXPECT_GE(Playing("clamps"), 1);
  EXPECT_EQ(balloon(0)->ps->particleCount(), 30);
  run.RunSeconds(1);
  EXPECT_EQ(followUps, 0);

  balloon(6)->Pop();
  EXPECT_EQ(game->ballonsPoped, 0);
  // The follow-up comes between 0.7 and 0.8 s after the seventh pop, while the counter is back at
  // zero at once.
  run.RunSeconds(0.7);
  EXPECT_EQ(followUps, 0);
  run.RunSeconds(0.1);
  EXPECT_EQ(followUps, 1);
  run.RunSeconds(2.5);
  EXPECT_FALSE(balloon(0)->gameObject()->activeSelf());  // gone 3 s after its pop

  // A new run brings every balloon back, and a pop of the old run no longer hides one.
  balloon(7)->Pop();
  // Run follows the pop immediately, so the old pop's 3 s hide would fall due within the 3.5 s
  // below if it were still pending.
  v->Run();
  run.RunSeconds(3.5);
  EXPECT_TRUE(balloon(7)->gameObject()->activeSelf());
  EXPECT_TRUE(balloon(0)->BalloonBody->gameObject()->activeSelf());

  // Without a game the balloon still pops; nothing is counted.
  engine.Destroy(game->gameObject());
  run.RunFrames(1);
  balloon(8)->Pop();
  EXPECT_TRUE(balloon(8)->_poped);
}

TEST_F(GameTest, BackDuringTheCelebrationGoesToTheMenuThroughTheBackButtonsActions) {
  MakeVictory(9, {Color::White()});
  MakeGame();
  // The reference turns empty when the game is destroyed, so it can be checked after the scene
  // change, when the raw pointer may no longer be used.
  Ref<Game> ref(game);
  game->Complete();
  run.RunSeconds(0.3);
  back->GetComponent<Button>()->onClick.Invoke();  // the plain button is not hooked
  EXPECT_FALSE(loader->loading);
  holder->ClickActions.Invoke();
  EXPECT_TRUE(loader->loading);
  holder->ClickActions.Invoke();  // a second tap while loading is dropped
  run.RunSeconds(1.8);
  EXPECT_EQ(scenes->activeSceneName(), "menu");
  EXPECT_FALSE(ref);
  EXPECT_EQ(Game::Instance(), nullptr);
  // This reaches 0.3 + 1.8 + 6 = 8.1 s after completion, beyond the celebration's delayed steps
  // such as the music's return.
  run.RunSeconds(6);  // nothing of the old scene fires into the new one
}

TEST_F(GameTest, RestartWhileBalloonsRiseReloadsTheScene) {
  MakeVictory(9, {Color::White()});
  MakeGame(/*backHasClickActions=*/false);
  Ref<Game> ref(game);
  game->Complete();
  run.RunSeconds(0.3);
  restart->GetComponent<Button>()->onClick.Invoke();
  restart->GetComponent<Button>()->onClick.Invoke();
  EXPECT_TRUE(loader->loading);
  run.RunSeconds(1.8);
  EXPECT_EQ(scenes->activeSceneName(), "splash");
  // The reloaded scene has the same name as before, so only the emptied reference proves that a
  // reload took place.
  EXPECT_FALSE(ref);
  run.RunSeconds(6);
}

TEST_F(GameTest, ABackObjectWithoutClickActionsUsesItsButton) {
  MakeGame(/*backHasClickActions=*/false);
  game->hand->SetLocalScale({1, 1, 1});
  back->GetComponent<Button>()->onClick.Invoke();
  EXPECT_TRUE(loader->loading);
  run.RunSeconds(1.8);
  EXPECT_EQ(scenes->activeSceneName(), "menu");
}

TEST_F(GameTest, TheCelebrationTemplatesBuildAndABalloonPopsUnderAFinger) {
  EventSystem events(engine);
  // Switches to the game's real assets. The cache is cleared as well, so nothing loaded from the
  // test data is served in their place.
  Resources::SetAssetRoot(PLAYROOM_ASSET_DIR);
  Resources::ClearCache();
  const Template* t = Resources::LoadTemplate("Victory");
  ASSERT_TRUE(t);
  SceneObject* root = Instantiate(*t);
  ASSERT_TRUE(root);
  MakeGame();
  auto* v = root->GetComponent<VictorySystem>();
  ASSERT_TRUE(v);
  EXPECT_EQ(v->Balloons.size(), 9u);
  EXPECT_EQ(v->Colors.size(), 9u);
  ASSERT_TRUE(v->ConfettiFlow);
  EXPECT_GT(v->ConfettiFlow->flutterSpeed.max, 0);
  for (auto& b : v->Balloons) {
    auto* balloon = b->GetComponent<Balloon>();
    ASSERT_TRUE(balloon);
    EXPECT_TRUE(balloon->BalloonBody && balloon->rope && balloon->ps);
    EXPECT_EQ(balloon->clips.size(), 3u);
    // Matches the child order MakeVictory uses, which the colour test depends on when it reads
    // child 1.
    EXPECT_EQ(b->gameObject()->GetChild(1), balloon->BalloonBody->gameObject());
  }
  const Template* hand = Resources::LoadTemplate("HelpHand");
  ASSERT_TRUE(hand);
  SceneObject* handCopy = Instantiate(*hand);
  ASSERT_TRUE(handCopy);
  engine.Destroy(handCopy);

  game->Complete();
  // Long enough for the balloons to grow and finish rising before one is tapped.
  run.RunSeconds(3);
  EXPECT_GT(v->ConfettiFlow->particleCount(), 0);

  RectTransform* body = v->Balloons[4]->GetComponent<Balloon>()->BalloonBody.get();
  // The tap goes through the input and event systems at the body's place on screen instead of
  // calling Pop, so it also proves that nothing covers the balloon. Press and release each get
  // their own frame to be noticed.
  const Vec2 at = body->GetScreenRect().center();
  input.PointerDown(0, at);
  run.RunFrames(1);
  input.PointerUp(0);
  run.RunFrames(1);
  EXPECT_TRUE(v->Balloons[4]->GetComponent<Balloon>()->_poped);
  EXPECT_EQ(game->ballonsPoped, 1);

  engine.Destroy(root);
  run.RunFrames(1);
  // The cache and asset root are static, so they are put back for the tests that follow, after the
  // frame above has carried out the destruction.
  Resources::ClearCache();
  Resources::SetAssetRoot(PLAYROOM_TEST_DATA "/scenes");
}

}  // namespace
}  // namespace pr
