#include "framework/drag.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/loader.h"
#include "app/sound_controller.h"
#include "framework/game.h"
#include "platform/audio/audio.h"
#include "platform/render/camera.h"
#include "platform/physics/collider.h"
#include "platform/core/driver.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/device/screen.h"
#include "platform/render/sprite.h"

namespace pr {
namespace {

// Notes every drag-and-place event it is told as "event:piece".
class RecordingGame : public Game {
 public:
  std::vector<std::string> events;
  void OnStartDrag(SceneObject* t) override { events.push_back("drag:" + t->name()); }
  void OnStartPlacing(SceneObject* t) override { events.push_back("placing:" + t->name()); }
  void OnCancelPlacing(SceneObject* t) override { events.push_back("cancel:" + t->name()); }
  void OnPlaceComplete(SceneObject* t) override { events.push_back("placed:" + t->name()); }
};

// A camera at the origin showing 5 units above and below on a 1920 x 1080 screen: 108 pixels
// per unit, the world origin at the screen's centre.
class DragTest : public ::testing::Test {
 protected:
  DragTest() {
    Screen::SetSize(1920, 1080);
    engine.AddSystem(&input);
    SceneObject* cam = engine.CreateObject("Main Camera");
    cam->SetPosition({0, 0, -10});
    cam->AddComponent<Camera>()->orthographicSize = 5;
    // A loader in place, so the game's set-up does not look for the template.
    engine.CreateObject("Loader")->AddComponent<Loader>();
    SceneObject* s = engine.CreateObject("Sound");
    {
      Engine::ConstructionScope scope(engine);
      sound = s->AddComponent<SoundController>();
      sound->enableMusic = false;
      sound->wrongSound =
          AudioClip::FromSamples("wrong", std::vector<float>(48000 / 5, 0.25f));
    }
    game = engine.CreateObject("Game")->AddComponent<RecordingGame>();
    engine.Frame(kFixedStep);
  }

  ~DragTest() override { engine.RemoveSystem(&input); }

  static Vec2 ToScreen(Vec3 world) { return {960 + world.x * 108, 540 + world.y * 108}; }

  DragPlace* Piece(const std::string& name, Vec3 at, SceneObject* target) {
    SceneObject* o = engine.CreateObject(name);
    o->SetPosition(at);
    o->AddComponent<BoxCollider2D>();
    o->AddComponent<SpriteRenderer>();
    auto* piece = o->AddComponent<DragPlace>();
    piece->place = target;
    piece->UpdateStartValues();
    return piece;
  }
  SceneObject* Target(Vec3 at) {
    SceneObject* t = engine.CreateObject("Target");
    t->SetPosition(at);
    return t;
  }
  int Order(DragPlace* p) { return p->GetComponent<SpriteRenderer>()->sortingOrder; }
  bool WrongPlaying() {
    for (auto& src : sound->sources)
      if (src && src->isPlaying() && src->clip() && src->clip()->name() == "wrong") return true;
    return false;
  }

  void Press(int id, Vec3 at) {
    input.PointerDown(id, ToScreen(at));
    run.RunFrames(1);
  }
  // Moves a held pointer from `from` to `to` over four frames.
  void MoveTo(int id, Vec3 from, Vec3 to) {
    for (int i = 1; i <= 4; ++i) {
      input.PointerMove(id, ToScreen(from + (to - from) * (static_cast<float>(i) / 4)));
      run.RunFrames(1);
    }
  }
  void PressAndDrag(int id, Vec3 from, Vec3 to) {
    Press(id, from);
    MoveTo(id, from, to);
  }

  Engine engine;
  InputSystem input;
  FixedStepDriver run{engine};
  SoundController* sound = nullptr;
  RecordingGame* game = nullptr;
};

TEST_F(DragTest, NearTheTargetAPieceSnapsAtOnceAndSettles) {
  SceneObject* target = Target({3, 0, 0});
  DragPlace* piece = Piece("A", {-3, 0, 0}, target);
  PressAndDrag(0, {-3.2f, 0, 0}, {3 - 0.99f - 0.2f, 0, 0});  // grabbed 0.2 left of its centre
  EXPECT_NEAR(piece->distanceToPlace, 0.99f, 1e-3f);
  EXPECT_TRUE(piece->placed);  // before the release
  EXPECT_FALSE(piece->canDrag);
  EXPECT_EQ(piece->gameObject()->parent(), target);
  EXPECT_EQ(game->events, (std::vector<std::string>{"drag:A", "placing:A"}));

  input.PointerUp(0);
  run.RunSeconds(0.5);
  run.RunFrames(2);
  EXPECT_EQ(game->events.back(), "placed:A");
  EXPECT_NEAR(piece->gameObject()->localPosition().x, 0, 1e-4f);
  EXPECT_EQ(Order(piece), 0);
  EXPECT_FALSE(piece->GetComponent<Collider2D>()->enabled());
  EXPECT_FALSE(WrongPlaying());

  // Placed: a press no longer reaches it.
  input.PointerDown(0, ToScreen({3, 0, 0}));
  run.RunFrames(2);
  input.PointerUp(0);
  run.RunFrames(1);
  EXPECT_EQ(game->events.size(), 3u);

  piece->Reactivate();
  EXPECT_TRUE(piece->canDrag);
  EXPECT_FALSE(piece->placed);
  EXPECT_TRUE(piece->GetComponent<Collider2D>()->enabled());
}

TEST_F(DragTest, ReleasedAwayAPieceFliesHomeWithTheWrongSound) {
  SceneObject* target = Target({3, 0, 0});
  DragPlace* piece = Piece("A", {-3, 0, 0}, target);
  PressAndDrag(0, {-3, 0, 0}, {3 - 1.01f, 0, 0});
  EXPECT_FALSE(piece->placed);
  EXPECT_EQ(Order(piece), 1);
  input.PointerUp(0);
  run.RunFrames(1);
  EXPECT_EQ(game->events, (std::vector<std::string>{"drag:A", "cancel:A"}));
  EXPECT_TRUE(WrongPlaying());
  run.RunSeconds(0.5);
  run.RunFrames(1);
  EXPECT_NEAR(piece->gameObject()->position().x, -3, 1e-4f);
  EXPECT_EQ(Order(piece), 0);
  EXPECT_FALSE(piece->dragStarted);
}

TEST_F(DragTest, WithoutAutoPlaceOnlyTheReleasePositionCounts) {
  struct Case {
    const char* name;
    Vec3 path[2];  // where the drag goes, in order; released at the last one
    bool placed;
  } cases[] = {
      {"released over it", {{2.5f, 0, 0}, {2.5f, 0, 0}}, true},
      {"over it, then away", {{3, 0, 0}, {0, 0, 0}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneObject* target = Target({3, 0, 0});
    DragPlace* piece = Piece("P", {-3, 0, 0}, target);
    piece->autoPlace = false;
    PressAndDrag(0, {-3, 0, 0}, c.path[0]);
    EXPECT_FALSE(piece->placed);  // over the target, but still held
    MoveTo(0, c.path[0], c.path[1]);
    input.PointerUp(0);
    run.RunFrames(1);
    EXPECT_EQ(piece->placed, c.placed);
    run.RunSeconds(0.6);
    EXPECT_NEAR(piece->gameObject()->position().x, c.placed ? 3 : -3, 1e-3f);
    engine.Destroy(piece->gameObject());
    engine.Destroy(target);
    run.RunFrames(1);
  }
}

// A press and a release without a drag frame between them judge the piece by where it lies:
// a fresh piece (whose distance was never measured) and a piece taken back from its place
// both stay free.
TEST_F(DragTest, ATapWithoutADragNeverPlacesAPiece) {
  for (bool autoPlace : {false, true}) {
    SCOPED_TRACE(autoPlace ? "auto place" : "placed at the release");
    SceneObject* target = Target({3, 0, 0});
    DragPlace* piece = Piece("T", {-3, 0, 0}, target);
    piece->autoPlace = autoPlace;
    input.PointerDown(0, ToScreen({-3, 0, 0}));
    input.PointerUp(0);  // in the same frame: the release comes a frame later
    run.RunFrames(2);
    EXPECT_FALSE(piece->placed);
    EXPECT_NEAR(piece->distanceToPlace, 6, 1e-3f);

    // Snapped, then freed again and moved home by the game: a tap leaves it free.
    PressAndDrag(0, {-3, 0, 0}, {2.8f, 0, 0});
    input.PointerUp(0);
    run.RunSeconds(1.1);
    ASSERT_TRUE(piece->placed);
    piece->Reactivate();
    piece->gameObject()->SetParent(nullptr, true);
    piece->gameObject()->SetPosition({-3, 0, 0});
    input.PointerDown(0, ToScreen({-3, 0, 0}));
    run.RunFrames(1);
    input.PointerUp(0);
    run.RunSeconds(0.6);
    EXPECT_FALSE(piece->placed);
    EXPECT_EQ(piece->gameObject()->parent(), nullptr);
    EXPECT_NEAR(piece->gameObject()->position().x, -3, 1e-3f);
    engine.Destroy(piece->gameObject());
    engine.Destroy(target);
    run.RunFrames(1);
  }
}

// The first drag frame's movement counts from the press, not from where the last drag ended.
TEST_F(DragTest, TheFirstDragFrameMovesFromThePressPoint) {
  DragPlace* piece = Piece("A", {-3, 0, 0}, Target({3, 0, 0}));
  PressAndDrag(0, {-3, 0, 0}, {0, 3, 0});
  input.PointerUp(0);
  run.RunSeconds(0.6);
  input.PointerDown(0, ToScreen({-3, 0, 0}));
  run.RunFrames(1);
  EXPECT_EQ(piece->deltaPos.x, 0);
  EXPECT_EQ(piece->deltaPos.y, 0);
  input.PointerMove(0, ToScreen({-3, 0.5f, 0}));
  run.RunFrames(1);
  EXPECT_NEAR(piece->deltaPos.x, 0, 1e-3f);
  EXPECT_NEAR(piece->deltaPos.y, -54, 1e-3f);  // half a unit at 108 pixels per unit
  input.PointerUp(0);
  run.RunFrames(1);
}

TEST_F(DragTest, EachPressDrawsAboveTheEarlierOnesUntilItsMoveEnds) {
  SceneObject* target = Target({0, 4, 0});
  DragPlace* pieces[] = {Piece("A", {-4, 0, 0}, target), Piece("B", {0, 0, 0}, target),
                         Piece("C", {4, 0, 0}, target)};
  for (int i = 0; i < 3; ++i) {
    const Vec3 at = pieces[i]->gameObject()->position();
    PressAndDrag(0, at, at + Vec3{0, -1, 0});
    EXPECT_EQ(Order(pieces[i]), i + 1);
    input.PointerUp(0);
    run.RunFrames(1);
  }
  EXPECT_EQ(game->dragSortingOrder, 4);
  run.RunSeconds(0.6);
  for (DragPlace* p : pieces) EXPECT_EQ(Order(p), 0);

  // A piece that may not be dragged still takes a drawing order and hides the help, but
  // raises nothing.
  pieces[0]->canDrag = false;
  game->helpTimer = 3;
  input.PointerDown(0, ToScreen({-4, 0, 0}));
  run.RunFrames(1);
  EXPECT_EQ(Order(pieces[0]), 4);
  EXPECT_EQ(game->helpTimer, 0);
  EXPECT_EQ(game->events.size(), 6u);  // three drags, three cancels
  input.PointerUp(0);
  run.RunFrames(1);
}

TEST_F(DragTest, AMirroredPiecePunchesOutwardInItsOwnDirection) {
  SceneObject* target = Target({3, 0, 0});
  DragPlace* piece = Piece("M", {-3, 0, 0}, target);
  piece->gameObject()->SetLocalScale({-1, 1, 1});
  PressAndDrag(0, {-3, 0, 0}, {2.5f, 0, 0});
  input.PointerUp(0);
  run.RunSeconds(0.5);
  float minX = -1, maxY = 1;
  for (int i = 0; i < 40; ++i) {
    run.RunFrames(1);
    minX = std::min(minX, piece->gameObject()->localScale().x);
    maxY = std::max(maxY, piece->gameObject()->localScale().y);
  }
  EXPECT_LT(minX, -1.1f);
  EXPECT_GT(maxY, 1.1f);
  EXPECT_NEAR(piece->gameObject()->localScale().x, -1, 1e-4f);
}

TEST_F(DragTest, TwoFingersDragTwoPiecesAndASecondFingerCannotStealOne) {
  SceneObject* target = Target({0, 4, 0});
  DragPlace* a = Piece("A", {-3, 0, 0}, target);
  DragPlace* b = Piece("B", {3, 0, 0}, target);
  input.PointerDown(0, ToScreen({-3, 0, 0}));
  input.PointerDown(1, ToScreen({3, 0, 0}));
  run.RunFrames(1);
  input.PointerDown(2, ToScreen({-3, 0, 0}));  // a third finger on A is ignored
  run.RunFrames(1);
  input.PointerMove(0, ToScreen({-2, -1, 0}));
  input.PointerMove(1, ToScreen({2, -2, 0}));
  run.RunFrames(1);
  input.PointerMove(2, ToScreen({-4, 3, 0}));
  run.RunFrames(2);
  EXPECT_NEAR(a->gameObject()->position().x, -2, 1e-3f);
  EXPECT_NEAR(a->gameObject()->position().y, -1, 1e-3f);
  EXPECT_NEAR(b->gameObject()->position().x, 2, 1e-3f);
  EXPECT_NEAR(b->gameObject()->position().y, -2, 1e-3f);
  input.PointerUp(2);  // the ignored finger's release does not end A's drag
  run.RunFrames(1);
  EXPECT_TRUE(a->dragStarted);
  input.PointerUp(0);
  input.PointerUp(1);
  run.RunSeconds(0.6);
  EXPECT_NEAR(a->gameObject()->position().x, -3, 1e-3f);
  EXPECT_NEAR(b->gameObject()->position().x, 3, 1e-3f);
  EXPECT_EQ(game->events, (std::vector<std::string>{"drag:A", "drag:B", "cancel:A", "cancel:B"}));
}

TEST_F(DragTest, APieceWhoseFingerVanishedWithoutAReleaseCanBeTakenAgain) {
  DragPlace* piece = Piece("A", {-3, 0, 0}, Target({3, 0, 0}));
  PressAndDrag(0, {-3, 0, 0}, {-2, 0, 0});
  input.dispatcher()->Clear();  // the press is forgotten, no release is sent
  input.PointerUp(0);
  run.RunFrames(1);
  ASSERT_TRUE(piece->dragStarted);
  PressAndDrag(1, {-2, 0, 0}, {-1, 2, 0});
  EXPECT_NEAR(piece->gameObject()->position().y, 2, 1e-3f);
  input.PointerUp(1);
  run.RunSeconds(0.6);
  EXPECT_FALSE(piece->dragStarted);
  EXPECT_NEAR(piece->gameObject()->position().x, -3, 1e-3f);
}

TEST_F(DragTest, APieceIsNeverLostOffScreen) {
  SceneObject* target = Target({3, 0, 0});
  DragPlace* piece = Piece("A", {-3, 0, 0}, target);
  // Dragged out of the window: it stays at the edge and flies home when let go there.
  input.PointerDown(0, ToScreen({-3, 0, 0}));
  run.RunFrames(1);
  input.PointerMove(0, {-500, 2000});
  run.RunFrames(1);
  const WorldRect view = Camera::Main()->visibleRect();
  EXPECT_NEAR(piece->gameObject()->position().x, view.min.x, 1e-3f);
  EXPECT_NEAR(piece->gameObject()->position().y, view.max.y, 1e-3f);
  input.PointerUp(0, {-500, 2000});
  run.RunSeconds(0.6);
  EXPECT_NEAR(piece->gameObject()->position().x, -3, 1e-3f);

  // The window loses focus mid-drag: the cancelled pointer releases the piece.
  PressAndDrag(0, {-3, 0, 0}, {0, 2, 0});
  input.SetFocus(false);
  run.RunFrames(1);
  input.SetFocus(true);
  run.RunSeconds(0.6);
  EXPECT_FALSE(piece->dragStarted);
  EXPECT_NEAR(piece->gameObject()->position().x, -3, 1e-3f);

  // A plain Drag has no home, but stays reachable as well.
  SceneObject* o = engine.CreateObject("Free");
  o->AddComponent<BoxCollider2D>();
  auto* free = o->AddComponent<Drag>();
  input.PointerDown(3, ToScreen({0, 0, 0}));
  run.RunFrames(1);
  input.PointerMove(3, {5000, -300});
  run.RunFrames(1);
  input.PointerUp(3);
  run.RunFrames(1);
  EXPECT_FALSE(free->dragStarted);
  EXPECT_LE(o->position().x, view.max.x + 1e-3f);
  EXPECT_GE(o->position().y, view.min.y - 1e-3f);
}

TEST_F(DragTest, APressOnAPieceFlyingHomeTakesItFromWhereItIs) {
  SceneObject* target = Target({3, 0, 0});
  DragPlace* piece = Piece("A", {-3, 0, 0}, target);
  PressAndDrag(0, {-3, 0, 0}, {0, 3, 0});
  input.PointerUp(0);
  run.RunSeconds(0.25);  // half way home
  const Vec3 mid = piece->gameObject()->position();
  ASSERT_GT(mid.y, 0.5f);
  PressAndDrag(0, mid, {-1, -3, 0});  // caught in flight: it follows the finger at once
  EXPECT_NEAR(piece->gameObject()->position().x, -1, 1e-3f);
  EXPECT_NEAR(piece->gameObject()->position().y, -3, 1e-3f);
  MoveTo(0, {-1, -3, 0}, {2.5f, 0, 0});  // and is carried to the target
  EXPECT_TRUE(piece->placed);
  input.PointerUp(0);
  run.RunSeconds(1);
  EXPECT_EQ(piece->gameObject()->parent(), target);
  EXPECT_NEAR(piece->gameObject()->position().x, 3, 1e-3f);
  EXPECT_NEAR(piece->gameObject()->position().y, 0, 1e-3f);
  EXPECT_EQ(game->events,
            (std::vector<std::string>{"drag:A", "cancel:A", "drag:A", "placing:A", "placed:A"}));
}

TEST_F(DragTest, EventsReachOnlyTheirSubscribers) {
  SceneObject* g = game->gameObject();
  int calls = 0;
  {
    auto token = DragPlace::PlaceComplete.Subscribe([&](SceneObject*) { ++calls; });
    // A handler that unsubscribes others while the event runs does not upset the walk.
    auto other = DragPlace::PlaceComplete.Subscribe([&](SceneObject*) { token.Reset(); });
    DragPlace::PlaceComplete.Raise(g);
    DragPlace::PlaceComplete.Raise(g);
    EXPECT_EQ(calls, 1);
  }
  EXPECT_EQ(DragPlace::PlaceComplete.subscriberCount(), 1u);  // only the game is left

  // A disabled game hears nothing; enabled again, it hears each event once.
  game->SetEnabled(false);
  for (auto* e : {&DragPlace::StartDrag, &DragPlace::StartPlacing, &DragPlace::CancelPlacing,
                  &DragPlace::PlaceComplete})
    EXPECT_EQ(e->subscriberCount(), 0u);
  DragPlace::CancelPlacing.Raise(g);
  game->SetEnabled(true);
  DragPlace::CancelPlacing.Raise(g);
  EXPECT_EQ(game->events,
            (std::vector<std::string>{"placed:Game", "placed:Game", "cancel:Game"}));
}

}  // namespace
}  // namespace pr
