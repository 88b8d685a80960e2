/*
 * Tests the small building blocks the app code rests on: the singleton base, list shuffling and
 * wrapping, and the Helper functions for text, screen, hierarchy and geometry. Most tests build a
 * short-lived Engine with just the objects they need. The random generator and the screen size are
 * shared beyond a single test, so tests that draw numbers and judge the outcome seed first, and
 * the screen test sets the size it relies on.
 */
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/extensions.h"
#include "app/helper.h"
#include "app/language.h"
#include "app/loop_arrays_and_lists.h"
#include "app/singleton.h"
#include "platform/render/camera.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/core/engine.h"
#include "platform/base/random.h"
#include "platform/device/screen.h"
#include "tests/log_capture.h"

namespace pr {
namespace {

// A minimal singleton for these tests. Its Awake calls the base version, which does the
// registering, and then notes that it ran, so a refused duplicate can be seen to awake as well.
class SoundController : public Singleton<SoundController> {
 public:
  void Awake() override {
    Singleton<SoundController>::Awake();
    awoken = true;
  }
  bool awoken = false;
};
// Has no Singleton base of its own, so it is looked up through SoundController::Instance().
class SpecialSound : public SoundController {};

TEST(Singleton, FirstRegistrantWinsAndTheDuplicateWarnsOnce) {
  test::LogCapture log;
  Engine engine;
  auto* first = engine.CreateObject("A")->AddComponent<SoundController>();
  auto* second = engine.CreateObject("B")->AddComponent<SoundController>();
  EXPECT_TRUE(second->awoken);
  EXPECT_EQ(SoundController::Instance(), first);
  EXPECT_EQ(log.Count("[SingletonComponent] Instance already set for type SoundController"), 1);
  EXPECT_EQ(log.lines.back(), "[SingletonComponent] Instance already set for type SoundController");
  // The result tells whether this component is the registered one.
  EXPECT_FALSE(second->Instantiate());
  EXPECT_TRUE(first->Instantiate());  // re-registering itself is harmless
  // Losing costs the duplicate only the registration: it stays alive and enabled.
  EXPECT_FALSE(second->destroyed());
  EXPECT_TRUE(second->enabled());
}

// Registration must not outlast the scene that holds the component, and a component of a later
// scene must be found in its place.
TEST(Singleton, LookupFollowsSceneChangesAndLateCreation) {
  Engine engine;
  Scene* one = engine.CreateScene("one");
  engine.ActivateScene(one);
  EXPECT_EQ(SoundController::Instance(), nullptr);
  EXPECT_FALSE(SoundController::Exists());
  auto* old = engine.CreateObject("Sound")->AddComponent<SoundController>();
  EXPECT_EQ(SoundController::Instance(), old);

  engine.UnloadScene(one);
  // Runs a frame after the unload, before the lookup is checked.
  engine.Frame(kFixedStep);
  EXPECT_EQ(SoundController::Instance(), nullptr);  // never the destroyed one

  Scene* two = engine.CreateScene("two");
  SceneObject* obj = two->CreateObject("Sound");
  auto* fresh = obj->AddComponent<SpecialSound>();  // a derived type counts
  // Found by search even before its creation-time step has run.
  engine.ActivateScene(two);
  EXPECT_EQ(SoundController::Instance(), fresh);
}

TEST(Singleton, InactiveObjectsAreNotFoundBySearch) {
  Engine engine;
  SceneObject* obj = engine.CreateObject("Sound");
  obj->SetActive(false);
  // Adding the component to an inactive object must neither register it nor let a search find it.
  obj->AddComponent<SoundController>();
  EXPECT_FALSE(SoundController::Exists());
  obj->SetActive(true);  // wakes and registers
  EXPECT_TRUE(SoundController::Exists());
}

// Lists of one and zero elements must come through unchanged. Longer ones are checked twice, once
// by statistics and once draw by draw.
TEST(Extensions, ShuffleIsForwardFisherYates) {
  std::vector<int> one{7};
  Extensions::Shuffle(one);
  EXPECT_EQ(one, std::vector<int>{7});
  std::vector<int> none;
  Extensions::Shuffle(none);
  EXPECT_TRUE(none.empty());

  // Two elements swap about half of the time.
  Random::Seed(11);
  int swapped = 0;
  for (int i = 0; i < 2000; ++i) {
    std::vector<int> two{1, 2};
    Extensions::Shuffle(two);
    // The comparison adds 1 when the pair came out as 2, 1.
    swapped += two[0] == 2;
  }
  // For 2000 fair draws the standard deviation is about 22, so 120 leaves more than five of them
  // on each side.
  EXPECT_NEAR(swapped, 1000, 120);

  // Same draws as the algorithm spelled out: j in [i, count) for i = 0 .. count - 2.
  std::vector<int> list{0, 1, 2, 3, 4, 5};
  std::vector<int> expected = list;
  Random::Seed(5);
  // Stops at i = 4, since the last element has nothing left to swap with. Drawing from the whole
  // list, or once more at the end, would break the match.
  for (int i = 0; i + 1 < 6; ++i) std::swap(expected[i], expected[Random::Range(i, 6)]);
  // The same seed again, so Shuffle gets the very numbers the loop above used.
  Random::Seed(5);
  Extensions::Shuffle(list);
  EXPECT_EQ(list, expected);
}

TEST(LoopArraysAndLists, WrapsBothWays) {
  const std::vector<int> five{10, 11, 12, 13, 14};
  struct Case { int in, out; };
  // Negative input is the delicate part: in C++ -6 % 5 is -1, which is no index, and the expected
  // answer is 4. The value -11 shows that more than one full lap back works too.
  for (Case c : {Case{-1, 4}, {-5, 0}, {-6, 4}, {7, 2}, {5, 0}, {3, 3}, {-11, 4}})
    EXPECT_EQ(LoopArraysAndLists::LoopID(five, c.in), c.out) << c.in;
  EXPECT_EQ(LoopArraysAndLists::Loop(five, -1), 14);
  const std::vector<int> empty;
  // With no elements there is nothing to wrap by, so the index comes back unchanged; fetching an
  // element has to throw instead.
  EXPECT_EQ(LoopArraysAndLists::LoopID(empty, -3), -3);
  EXPECT_THROW(LoopArraysAndLists::Loop(empty, 0), std::out_of_range);
}

TEST(Helper, ScreenShapeAndEdge) {
  Screen::SetSize(1920, 1080);
  EXPECT_NEAR(Helper::screenRatio(), 1.7778f, 1e-3f);
  EXPECT_FALSE(Helper::isIpad());
  Screen::SetSize(1024, 768);
  EXPECT_TRUE(Helper::isIpad());

  Engine engine;
  auto* cam = engine.CreateObject("Main Camera")->AddComponent<Camera>();
  cam->orthographicSize = 6;
  // Minus 0.8 of the half width: the half height 6 times the ratio 1.3333 is 8, which gives -6.4.
  EXPECT_NEAR(Helper::X_Edge(), -0.8f * 6 * (1024.0f / 768.0f), 1e-4f);
  // The size is static and outlives this test, so a wide screen is set again for those after it.
  Screen::SetSize(1920, 1080);
}

TEST(Helper, GetIntFromString) {
  EXPECT_EQ(Helper::GetIntFromString("piece_12"), 12);
  // Digits are joined across the letters between them: 1, 2 and 3 become 123.
  EXPECT_EQ(Helper::GetIntFromString("a1b2c3"), 123);
  EXPECT_EQ(Helper::GetIntFromString("-7"), 7);  // the sign is not a digit
  // No digits at all is an error, and so is a dot, even with digits around it.
  for (const char* bad : {"", "none", "1.5", "v.2"})
    EXPECT_THROW(Helper::GetIntFromString(bad), std::invalid_argument) << bad;
  // Eleven digits exceed the int range, which is a different exception from text without a number.
  EXPECT_THROW(Helper::GetIntFromString("99999999999"), std::out_of_range);
}

// The first letters the app's languages start words with, and the rules of Turkish and Dutch.
TEST(Helper, ToTitleCaseUpperCasesTheFirstLetterOfEveryLanguage) {
  struct Case {
    const char* text;
    int language;
    const char* title;
  };
  // The same word appears under two languages where the rule differs: istanbul gets a dotted
  // capital only in Turkish, and ijsje raises both letters only in Dutch. Empty text, a leading
  // digit and a word already capitalised must come back unchanged.
  const Case cases[] = {
      {"hello world", lang::English, "Hello world"},
      {"über alles", lang::German, "Über alles"},
      {"école", lang::French, "École"},
      {"ñandú", lang::Spanish, "Ñandú"},
      {"ótimo", lang::Portuguese, "Ótimo"},
      {"èccola", lang::Italian, "Èccola"},
      {"łódź", lang::Polish, "Łódź"},
      {"żółw", lang::Polish, "Żółw"},
      {"ёжик", lang::Russian, "Ёжик"},
      {"привет", lang::Russian, "Привет"},
      {"όλοι", lang::Greek, "Όλοι"},
      {"ψάρι", lang::Greek, "Ψάρι"},
      {"istanbul", lang::Turkish, "İstanbul"},
      {"ılık", lang::Turkish, "Ilık"},
      {"şeker", lang::Turkish, "Şeker"},
      {"istanbul", lang::English, "Istanbul"},
      {"ijsje", lang::Dutch, "IJsje"},
      {"ijsje", lang::English, "Ijsje"},
      {"i", lang::Dutch, "I"},
      {"Already", lang::English, "Already"},
      {"", lang::English, ""},
      {"1abc", lang::English, "1abc"},
      {"\xff abc", lang::English, "\xff abc"},  // no UTF-8: left alone
  };
  for (const Case& c : cases)
    EXPECT_EQ(Helper::ToTitleCase(c.text, c.language), c.title) << c.text << " " << c.language;
}

// Without a language the one shown counts.
TEST(Helper, ToTitleCaseFollowsTheLanguageShown) {
  // Runs before any Language component is created here, so the plain rule applies: i becomes I.
  EXPECT_EQ(Helper::ToTitleCase("istanbul"), "Istanbul");  // no language service
  test::LogCapture log;
  Engine engine;
  auto* language = engine.CreateObject("Language")->AddComponent<Language>();
  language->LanguageUnits = {{.name = "Türkçe", .language = lang::Turkish}};
  // Selects the only unit in the list, which makes Turkish the language shown.
  language->currentLanguageUnit = 0;
  EXPECT_EQ(Helper::ToTitleCase("istanbul"), "İstanbul");
}

TEST(Helper, ChildListsAndShuffle) {
  Engine engine;
  SceneObject* root = engine.CreateObject("root");
  SceneObject* a = engine.CreateObject("a", root);
  SceneObject* a1 = engine.CreateObject("a1", a);
  SceneObject* a2 = engine.CreateObject("a2", a);
  SceneObject* b = engine.CreateObject("b", root);
  SceneObject* b1 = engine.CreateObject("b1", b);
  // Depth first, each parent before its children, and without the root itself. ChildsIn stops at
  // the first level.
  EXPECT_EQ(Helper::AllChildsIn(*root), (std::vector<SceneObject*>{a, a1, a2, b, b1}));
  EXPECT_EQ(Helper::ChildsIn(*root), (std::vector<SceneObject*>{a, b}));

  // Brings the direct children to eight, so a shuffle that leaves the order as it was is very
  // unlikely.
  for (int i = 0; i < 6; ++i) engine.CreateObject("c" + std::to_string(i), root);
  const auto before = Helper::ChildsIn(*root);
  Random::Seed(3);
  bool changed = false;
  for (int round = 0; round < 5; ++round) {
    Helper::ShuffleChildsOrderIn(*root);
    const auto after = Helper::ChildsIn(*root);
    // Sets ignore order, so this checks that no child is lost or added by the shuffle.
    EXPECT_EQ(std::set<SceneObject*>(after.begin(), after.end()),
              std::set<SceneObject*>(before.begin(), before.end()));
    // One changed round out of five is enough, because a fair shuffle may also return the old
    // order.
    changed |= after != before;
  }
  EXPECT_TRUE(changed);
}

TEST(Helper, GetCanvasFromParentSkipsTheElementItself) {
  Engine engine;
  SceneObject* outer = engine.CreateObject("Outer");
  outer->AddComponent<RectTransform>();
  outer->AddComponent<Canvas>();
  SceneObject* inner = engine.CreateObject("Inner", outer);
  inner->AddComponent<RectTransform>();
  inner->AddComponent<Canvas>();
  SceneObject* panel = engine.CreateObject("Panel", inner);
  auto* rect = panel->AddComponent<RectTransform>();
  // The nearest canvas above wins, not the outermost.
  EXPECT_EQ(Helper::GetCanvasFromParent(*rect), inner->GetComponent<RectTransform>());
  // Inner carries a canvas itself, yet the search starts at its parent. For the outermost canvas
  // that leaves nothing, hence null below.
  EXPECT_EQ(Helper::GetCanvasFromParent(*inner->GetComponent<RectTransform>()),
            outer->GetComponent<RectTransform>());
  EXPECT_EQ(Helper::GetCanvasFromParent(*outer->GetComponent<RectTransform>()), nullptr);
}

// Angles are in degrees, one per axis. The combined case tells the order apart: turning about x
// first would leave (1,0,0) where it is, and z would then end at (0,1,0) instead of (0,0,1).
TEST(Helper, RotatePointAroundPivot) {
  // Compares with a small tolerance, since sines and cosines rarely come out exact.
  const auto near = [](Vec3 a, Vec3 b) {
    return std::abs(a.x - b.x) < 1e-4f && std::abs(a.y - b.y) < 1e-4f && std::abs(a.z - b.z) < 1e-4f;
  };
  // A quarter turn about z moves +x to +y around the pivot.
  EXPECT_TRUE(near(Helper::RotatePointAroundPivot({2, 1, 0}, {1, 1, 0}, {0, 0, 90}), {1, 2, 0}));
  // About x: +y goes to +z; about y: +z goes to +x.
  EXPECT_TRUE(near(Helper::RotatePointAroundPivot({0, 1, 0}, {}, {90, 0, 0}), {0, 0, 1}));
  EXPECT_TRUE(near(Helper::RotatePointAroundPivot({0, 0, 1}, {}, {0, 90, 0}), {1, 0, 0}));
  // Order: z first, then x. (1,0,0) -z90-> (0,1,0) -x90-> (0,0,1).
  EXPECT_TRUE(near(Helper::RotatePointAroundPivot({1, 0, 0}, {}, {90, 0, 90}), {0, 0, 1}));
  // A point lying on the pivot stays put whatever the angles.
  EXPECT_TRUE(near(Helper::RotatePointAroundPivot({3, 4, 5}, {3, 4, 5}, {10, 20, 30}), {3, 4, 5}));
}

}  // namespace
}  // namespace pr
