/*
 * Checks which world points the 2D colliders contain, and which object hears about a press, drag
 * or lift. The first half places one collider per table row and asks OverlapPoint about a single
 * point. The second half builds a scene under a camera, turns world points into screen pixels,
 * sends them to the input system and steps the engine. Probe components write each call they get
 * into a shared log, so the tests can compare both the receivers and their order.
 */
#include "platform/physics/collider.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/render/camera.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/input/pointer_events.h"
#include "platform/render/render.h"
#include "platform/device/screen.h"
#include "platform/render/sorting.h"

namespace pr {
namespace {

// ---- OverlapPoint ----

struct Placement {
  Vec3 position;
  // In degrees, counter-clockwise: at 90 the local point (1, 0) lands on (0, 1).
  float rotation = 0;
  Vec3 scale{1, 1, 1};
  // In the object's own space, so it is scaled, mirrored and turned along with the object.
  Vec2 offset;
};

// The defaults let a table row name just what differs from an unscaled object at the origin.
Placement At(Vec3 position = {}, float rotation = 0, Vec3 scale = {1, 1, 1}, Vec2 offset = {}) {
  return {position, rotation, scale, offset};
}

struct OverlapCase {
  // Serves as the object's name and as the label of a failed check.
  const char* what;
  Placement at;
  Vec2 point;
  bool inside;
};

// Callers have to name T, since it cannot be deduced from a lambda passed as a std::function. The
// objects of earlier rows stay in the engine, which does no harm because each row asks its own
// collider.
template <class T>
void CheckCases(const std::function<void(T&)>& shape, const std::vector<OverlapCase>& cases) {
  Engine engine;
  for (const OverlapCase& c : cases) {
    SceneObject* o = engine.CreateObject(c.what);
    o->SetLocalPosition(c.at.position);
    o->SetLocalRotation(c.at.rotation);
    o->SetLocalScale(c.at.scale);
    T* collider = o->AddComponent<T>();
    collider->offset = c.at.offset;
    shape(*collider);
    EXPECT_EQ(collider->OverlapPoint(c.point), c.inside)
        << c.what << " at (" << c.point.x << ", " << c.point.y << ")";
  }
}

TEST(ColliderOverlap, Box) {
  // The half extents are 1 and 0.5. Turned by 90 degrees they swap, so at (5, 0) the point 0.9
  // above is inside and 0.9 to the right is not. Mirroring moves the offset centre from 1 to -1,
  // and the box covers x from -2 to 0. At scale zero not even the centre counts as inside.
  CheckCases<BoxCollider2D>(
      [](BoxCollider2D& b) { b.size = {2, 1}; },
      {
          {"centre", At(), {0, 0}, true},
          {"corner counts as inside", At(), {1, 0.5f}, true},
          {"just past the side", At(), {1.01f, 0}, false},
          {"turned upright", At({5, 0}, 90), {5, 0.9f}, true},
          {"turned upright, old width", At({5, 0}, 90), {5.9f, 0}, false},
          {"stretched", At({}, 0, {4, 1, 1}), {3.9f, 0}, true},
          {"stretched, beyond", At({}, 0, {4, 1, 1}), {4.1f, 0}, false},
          {"mirrored offset", At({}, 0, {-1, 1, 1}, {1, 0}), {-1.5f, 0}, true},
          {"mirrored offset, old side", At({}, 0, {-1, 1, 1}, {1, 0}), {1, 0}, false},
          {"squashed to nothing", At({}, 0, {0, 0, 1}), {0, 0}, false},
      });
}

TEST(ColliderOverlap, CircleStaysRoundWhenScaled) {
  // The larger axis scale sets the radius for all directions: 0.5 * 3 = 1.5, so (0, 1.4) is inside
  // although y is not stretched. The sign of the scale moves the offset but not the radius: at -2
  // the centre is -2 and the radius 1, which takes in -2.9. The point (0.36, 0.36) lies about 0.51
  // from the centre, just outside 0.5.
  CheckCases<CircleCollider2D>(
      [](CircleCollider2D& c) { c.radius = 0.5f; },
      {
          {"centre", At(), {0, 0}, true},
          {"on the rim", At(), {0, 0.5f}, true},
          {"outside", At(), {0.36f, 0.36f}, false},
          {"stretched along x grows up too", At({}, 0, {3, 1, 1}), {0, 1.4f}, true},
          {"stretched, beyond", At({}, 0, {3, 1, 1}), {1.6f, 0}, false},
          {"turned offset", At({2, 0}, 90, {1, 1, 1}, {1, 0}), {2, 1.4f}, true},
          {"turned offset, old spot", At({2, 0}, 90, {1, 1, 1}, {1, 0}), {3, 0}, false},
          {"mirrored offset", At({}, 0, {-2, 1, 1}, {1, 0}), {-2.9f, 0}, true},
          {"squashed to nothing", At({}, 0, {0, 0, 1}), {0, 0}, false},
      });
}

TEST(ColliderOverlap, ConcavePolygon) {
  // An L: the square (1..2, 1..2) is the notch.
  const std::vector<Vec2> ell{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  // Points can be checked by going back to local space: undo the scale, then take off the offset.
  // For (5, 0.5) that is 5 / 2 - 1 = 1.5, inside the foot; for (5, 1.5) it is (1.5, 1.5), in the
  // notch.
  CheckCases<PolygonCollider2D>(
      [&](PolygonCollider2D& p) { p.points = ell; },
      {
          {"inside the foot", At(), {1.5f, 0.5f}, true},
          {"in the notch", At(), {1.5f, 1.5f}, false},
          {"inside the upright", At(), {0.5f, 1.5f}, true},
          {"left of it", At(), {-0.1f, 0.5f}, false},
          {"turned", At({}, 90), {-0.5f, 1.5f}, true},
          {"turned, notch", At({}, 90), {-1.5f, 1.5f}, false},
          {"stretched with offset", At({}, 0, {2, 1, 1}, {1, 0}), {5, 0.5f}, true},
          {"stretched with offset, notch", At({}, 0, {2, 1, 1}, {1, 0}), {5, 1.5f}, false},
      });
  // The point lies right on the line between the two corners and still counts as outside.
  CheckCases<PolygonCollider2D>(
      [](PolygonCollider2D& p) { p.points = {{0, 0}, {1, 1}}; },
      {{"two points enclose nothing", At(), {0.5f, 0.5f}, false}});
}

TEST(ColliderOverlap, FollowsTheParentTransform) {
  Engine engine;
  SceneObject* parent = engine.CreateObject("parent");
  parent->SetLocalPosition({10, 0, 0});
  parent->SetLocalRotation(90);
  parent->SetLocalScale({2, 2, 1});
  SceneObject* child = engine.CreateObject("child", parent);
  child->SetLocalPosition({1, 0, 0});  // world centre (10, 2), half extent 1
  auto* box = child->AddComponent<BoxCollider2D>();
  EXPECT_TRUE(box->OverlapPoint({10.9f, 2.9f}));
  EXPECT_FALSE(box->OverlapPoint({11.1f, 2}));
  // The centre would be here if the parent's scale were applied but not its rotation.
  EXPECT_FALSE(box->OverlapPoint({12, 0}));
}

// ---- pointer delivery ----

struct Drawn : Renderer {
  // Draws nothing; it is there to give an object a sorting layer and order.
  void Draw(RenderContext&) override {}
};

// Logs each pointer call as "tag:what" and keeps the data of the latest one. Several probes with
// different tags on one object show the order in which its handlers run.
struct Probe : Component, PointerHandler {
  Probe(std::vector<std::string>* l, std::string t) : log(l), tag(std::move(t)) {}
  void OnPointerDown(const PointerEventData& d) override { Note("down", d); }
  void OnPointerDrag(const PointerEventData& d) override {
    Note("drag", d);
    // Runs after the note is written, so a drag that destroys the object still appears in the log.
    if (onDrag) onDrag();
  }
  void OnPointerUp(const PointerEventData& d) override { Note("up", d); }
  void OnPointerUpAsButton(const PointerEventData& d) override { Note("button", d); }
  void Note(const char* what, const PointerEventData& d) {
    log->push_back(tag + ":" + what);
    last = d;
  }
  // Not owned: it points at the fixture's log, which has to outlive the probe.
  std::vector<std::string>* log;
  std::string tag;
  std::function<void()> onDrag;
  PointerEventData last;
};

class PointerDeliveryTest : public testing::Test {
 protected:
  PointerDeliveryTest() {
    Screen::SetSize(1000, 500);
    engine.AddSystem(&input);
    SceneObject* camObject = engine.CreateObject("Camera");
    camObject->SetLocalPosition({0, 0, -10});
    // On the 1000x500 screen that makes 50 pixels per unit, with the world origin at pixel (500,
    // 250).
    camera = camObject->AddComponent<Camera>();  // 10 units high, 20 wide
  }
  ~PointerDeliveryTest() override {
    engine.RemoveSystem(&input);
    Screen::SetSize(1920, 1080);
  }

  SceneObject* Piece(const std::string& name, Vec3 position, SceneObject* parent = nullptr) {
    SceneObject* o = engine.CreateObject(name, parent);
    // Sets the world position after parenting, so a child can sit exactly on its parent. The
    // default collider reaches half a unit to each side.
    o->SetPosition(position);
    o->AddComponent<BoxCollider2D>();
    o->AddComponent<Probe>(&log, name);
    return o;
  }
  Vec2 ScreenOf(Vec3 world) { return camera->WorldToScreenPoint(world).xy(); }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine.Frame(kFixedStep);
  }
  // Taps at a world point and tells who took the press.
  std::string PressedAt(Vec2 world) {
    log.clear();
    input.PointerDown(0, ScreenOf(world));
    Step();
    input.PointerUp(0);
    // One frame shows the lift and one more clears it, so the next call starts with no pointer
    // down.
    Step(2);
    // The first entry ending in ":down" names the receiver; the five characters of that ending are
    // cut off.
    for (const std::string& l : log)
      if (l.size() > 5 && l.compare(l.size() - 5, 5, ":down") == 0)
        return l.substr(0, l.size() - 5);
    return "nobody";
  }

  std::vector<std::string> log;  // outlives the engine
  Engine engine;
  InputSystem input;
  Camera* camera = nullptr;
};

TEST_F(PointerDeliveryTest, TheFrontMostColliderTakesThePress) {
  // Drawing order decides, not z: order in layer beats hierarchy, the layer beats the order.
  SceneObject* ordered = Piece("ordered", {-9, 0, 0});
  Drawn* sprite = ordered->AddComponent<Drawn>();
  sprite->sortingOrder = 1;
  // Nearer to the camera and later in the hierarchy, yet it loses to the sorting order of 1.
  Piece("later", {-9, 0, -1});
  EXPECT_EQ(PressedAt({-9, 0}), "ordered");
  sprite->sortingLayer = "Background";
  EXPECT_EQ(PressedAt({-9, 0}), "later");

  // A sorting group lifts everything inside it.
  SceneObject* holder = engine.CreateObject("holder");
  holder->AddComponent<SortingGroup>()->sortingLayer = "Foreground";
  Piece("grouped", {-7.5f, 0, 0}, holder)->AddComponent<Drawn>();
  // An order of 100 does not help, because the group's layer is compared first.
  Piece("loud", {-7.5f, 0, 0})->AddComponent<Drawn>()->sortingOrder = 100;
  EXPECT_EQ(PressedAt({-7.5f, 0}), "grouped");

  SceneObject* parent = Piece("parent", {-6, 0, 0});
  Piece("child", {-6, 0, 0}, parent);
  // With equal sorting, what comes later in the hierarchy is in front, and a child comes after its
  // parent.
  EXPECT_EQ(PressedAt({-6, 0}), "child");

  Piece("first", {-3, 0, 0});
  SceneObject* second = Piece("second", {-3, 0, 0});
  EXPECT_EQ(PressedAt({-3, 0}), "second");
  // Moving it ahead of its sibling in the hierarchy turns the result round.
  second->SetAsFirstSibling();
  EXPECT_EQ(PressedAt({-3, 0}), "first");

  Piece("behind", {0, 0, 0});
  Piece("disabled", {0, 0, -1})->GetComponent<BoxCollider2D>()->SetEnabled(false);
  EXPECT_EQ(PressedAt({0, 0}), "behind");

  Piece("behind2", {3, 0, 0});
  Piece("inactive", {3, 0, -1})->SetActive(false);
  EXPECT_EQ(PressedAt({3, 0}), "behind2");

  Piece("behind3", {6, 0, 0});
  // A trigger takes a press like any other collider.
  Piece("trigger", {6, 0, -1})->GetComponent<BoxCollider2D>()->isTrigger = true;
  EXPECT_EQ(PressedAt({6, 0}), "trigger");

  // A collider without handlers in front still takes the press: nothing behind hears it.
  Piece("hidden", {9, 0, 0});
  SceneObject* cover = engine.CreateObject("cover");
  cover->SetPosition({9, 0, -1});
  cover->AddComponent<BoxCollider2D>();
  EXPECT_EQ(PressedAt({9, 0}), "nobody");
  EXPECT_EQ(PressedAt({9, 4}), "nobody");  // empty space
}

TEST_F(PointerDeliveryTest, DragEveryFrameThenUpAndUpAsButton) {
  SceneObject* a = Piece("a", {0, 0, 0});
  a->AddComponent<Probe>(&log, "a2");
  // A disabled handler on the same object must stay silent, so "off" appears in none of the logs
  // below.
  a->AddComponent<Probe>(&log, "off")->SetEnabled(false);

  input.PointerDown(0, ScreenOf({0, 0}));
  Step();
  EXPECT_EQ(log, (std::vector<std::string>{"a:down", "a2:down"}));
  log.clear();
  Step(2);  // still
  input.PointerMove(0, ScreenOf({3, 0}));
  Step();
  // Three held frames give three drags: two while still and one for the move. Each frame goes
  // through all enabled handlers before the next begins.
  EXPECT_EQ(log, (std::vector<std::string>{"a:drag", "a2:drag", "a:drag", "a2:drag", "a:drag",
                                           "a2:drag"}));
  const auto* probe = a->GetComponent<Probe>();
  EXPECT_EQ(probe->last.pointerId, 0);
  EXPECT_NEAR(probe->last.worldPosition.x, 3, 1e-4f);
  EXPECT_NEAR(probe->last.deltaPosition.x, 150, 1e-3f);  // 3 units at 50 pixels per unit
  EXPECT_EQ(probe->last.pressPosition, ScreenOf({0, 0}));
  log.clear();
  // The pointer was last at (3, 0), while the piece ends at x = 0.5, so there is an up but no
  // button call.
  input.PointerUp(0);  // away from the piece
  Step(2);
  EXPECT_EQ(log, (std::vector<std::string>{"a:up", "a2:up"}));

  log.clear();
  input.PointerDown(0, ScreenOf({0, 0}));
  input.PointerUp(0, ScreenOf({0.4f, 0}));  // a quick tap, still over it
  Step(3);
  // Press and lift fall into two neighbouring frames, so no drag comes between them. The lift at
  // 0.4 is within the half width of 0.5, which adds the button call after the up.
  EXPECT_EQ(log, (std::vector<std::string>{"a:down", "a2:down", "a:up", "a2:up", "a:button",
                                           "a2:button"}));
}

TEST_F(PointerDeliveryTest, EachFingerHoldsItsOwnPiece) {
  Piece("a", {-3, 0, 0});
  Piece("b", {3, 0, 0});
  input.PointerDown(0, ScreenOf({-3, 0}));
  input.PointerDown(1, ScreenOf({3, 0}));
  Step();
  EXPECT_EQ(log, (std::vector<std::string>{"a:down", "b:down"}));
  log.clear();
  input.PointerUp(0);
  Step();
  // Finger 0 lifts over its own piece and clicks it, while finger 1 goes on dragging the other in
  // the same frame.
  EXPECT_EQ(log, (std::vector<std::string>{"a:up", "a:button", "b:drag"}));
  log.clear();
  Step();
  EXPECT_EQ(log, (std::vector<std::string>{"b:drag"}));
  // Pressed gives the object a pointer holds, and null once that pointer has lifted.
  EXPECT_EQ(input.dispatcher()->Pressed(1)->name(), "b");
  EXPECT_FALSE(input.dispatcher()->Pressed(0));
}

TEST_F(PointerDeliveryTest, ATouchIsOnePointerEvenWithTheEmulatedMouse) {
  Piece("a", {0, 0, 0});
  const Vec2 s = ScreenOf({0, 0});
  SDL_Event finger{};
  finger.type = SDL_FINGERDOWN;
  finger.tfinger.touchId = 1;
  finger.tfinger.fingerId = 1;
  // Undoes the input system's conversion: pixels become fractions of the window and y points down
  // again.
  finger.tfinger.x = s.x / 1000;
  finger.tfinger.y = 1 - s.y / 500;
  input.Feed(finger);
  SDL_Event mouse{};
  mouse.type = SDL_MOUSEBUTTONDOWN;
  mouse.button.which = SDL_TOUCH_MOUSEID;
  mouse.button.button = SDL_BUTTON_LEFT;
  mouse.button.x = static_cast<int>(s.x);
  mouse.button.y = static_cast<int>(500 - s.y);
  input.Feed(mouse);
  Step();
  EXPECT_EQ(log, (std::vector<std::string>{"a:down"}));
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  // The press comes from finger 0, not from the mouse pointer -1, although button 0 reads as
  // pressed too.
  EXPECT_EQ(engine.FindObjectOfType<Probe>()->last.pointerId, 0);
}

TEST_F(PointerDeliveryTest, APieceDestroyedWhilePressedStopsReceiving) {
  SceneObject* a = Piece("a", {0, 0, 0});
  input.PointerDown(0, ScreenOf({0, 0}));
  Step();
  // Calls stop with Destroy itself: the object is not freed until the end of the next frame, yet
  // it gets no drag in that frame.
  engine.Destroy(a);
  Step(3);  // freed at the end of the first of these frames
  input.PointerUp(0);
  Step(2);
  EXPECT_EQ(log, (std::vector<std::string>{"a:down"}));

  // A handler that destroys its own object: the handlers after it are not called.
  log.clear();
  SceneObject* b = Piece("b", {0, 0, 0});
  b->AddComponent<Probe>(&log, "b2");
  // Set on the first of the two probes, so "b2" would be next in line for the same drag.
  b->GetComponent<Probe>()->onDrag = [&] { engine.Destroy(b); };
  input.PointerDown(0, ScreenOf({0, 0}));
  // The first frame presses, the second drags and destroys; the other two run with the pointer
  // still down and its piece gone.
  Step(4);
  input.PointerUp(0);
  Step(2);
  EXPECT_EQ(log, (std::vector<std::string>{"b:down", "b2:down", "b:drag"}));
}

TEST_F(PointerDeliveryTest, ACancelledPointerOnlyLifts) {
  Piece("a", {0, 0, 0});
  input.PointerDown(0, ScreenOf({0, 0}));
  Step(2);
  input.SetFocus(false);
  Step(2);
  input.SetFocus(true);
  // Losing focus cancels the pointer while it is still over the piece: the handler hears the up,
  // so it can let go, but no button call, so nothing is clicked.
  EXPECT_EQ(log, (std::vector<std::string>{"a:down", "a:drag", "a:up"}));
}

}  // namespace
}  // namespace pr
