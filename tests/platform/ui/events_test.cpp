#include "platform/ui/events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/render/camera.h"
#include "platform/ui/canvas.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/data/scene_data.h"
#include "platform/device/screen.h"
#include "platform/ui/controls.h"
#include "platform/ui/image.h"
#include "platform/ui/layout.h"
#include "platform/ui/text.h"

namespace pr {
namespace {

// Notes every interface event it gets as "name:event".
class Probe : public Component,
              public IPointerDownHandler,
              public IPointerUpHandler,
              public IPointerClickHandler,
              public IPointerEnterHandler,
              public IPointerExitHandler {
 public:
  Probe(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
  void OnPointerDown(const UiPointerEventData&) override { Note("down"); }
  void OnPointerUp(const UiPointerEventData&) override { Note("up"); }
  void OnPointerClick(const UiPointerEventData&) override { Note("click"); }
  void OnPointerEnter(const UiPointerEventData&) override { Note("enter"); }
  void OnPointerExit(const UiPointerEventData&) override { Note("exit"); }

 protected:
  void Note(const char* what) { log_->push_back(name_ + ":" + what); }

 private:
  std::vector<std::string>* log_;
  std::string name_;
};

class DragProbe : public Probe,
                  public IBeginDragHandler,
                  public IDragHandler,
                  public IEndDragHandler {
 public:
  using Probe::Probe;
  void OnBeginDrag(const UiPointerEventData&) override { Note("begin"); }
  void OnDrag(const UiPointerEventData&) override { Note("drag"); }
  void OnEndDrag(const UiPointerEventData&) override { Note("end"); }
};

std::string Joined(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& e : v) s += (s.empty() ? "" : " ") + e;
  return s;
}

// A 1000x500 screen with one canvas at one pixel per canvas unit.
class UiEventsTest : public testing::Test {
 protected:
  UiEventsTest() {
    Screen::SetSize(1000, 500);
    engine.AddSystem(&input);
    events = std::make_unique<EventSystem>(engine);  // after the input system
    root = CreateUiObject(engine, "Canvas");
    canvas = root->AddComponent<Canvas>();
  }
  ~UiEventsTest() override {
    events.reset();
    engine.RemoveSystem(&input);
    Screen::SetSize(1920, 1080);
    Screen::SetDpi(96);
  }
  // A raycast-target image with its bottom-left corner at `at` (screen pixels).
  Image* Box(const char* name, Vec2 at, Vec2 size, SceneObject* parent = nullptr) {
    SceneObject* o = CreateUiObject(engine, name, parent ? parent : root);
    auto* rt = o->GetComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->pivot = {0, 0};
    rt->anchoredPosition = at;
    rt->sizeDelta = size;
    return o->AddComponent<Image>();
  }
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) engine.Frame(kFixedStep);
  }
  void Tap(int id, Vec2 p) {
    input.PointerDown(id, p);
    Step();
    input.PointerUp(id, p);
    Step();
  }
  std::vector<std::string> Names(Vec2 p) {
    std::vector<std::string> out;
    for (const UiRaycastHit& h : events->RaycastAll(p)) out.push_back(h.object->name());
    return out;
  }

  Engine engine;
  InputSystem input{false};
  std::unique_ptr<EventSystem> events;
  SceneObject* root = nullptr;
  Canvas* canvas = nullptr;
  std::vector<std::string> log;
};

TEST_F(UiEventsTest, PressReleaseAndClickGoToTheNearestHandler) {
  Image* button = Box("Button", {100, 100}, {200, 100});
  button->gameObject()->AddComponent<Probe>(&log, "b");
  // A decoration over the button that is no ray cast target, and a child graphic that is:
  // hits on the child bubble up to the button.
  Image* deco = Box("Deco", {100, 100}, {50, 50});
  deco->raycastTarget = false;
  Box("Icon", {20, 20}, {40, 40}, button->gameObject());
  Tap(0, {130, 130});
  EXPECT_EQ(Joined(log), "b:enter b:down b:up b:click b:exit");
  log.clear();
  // Released elsewhere: no click.
  input.PointerDown(0, {250, 150});
  Step();
  input.PointerMove(0, {260, 150});
  Step();
  input.PointerUp(0, {600, 400});
  Step();
  EXPECT_EQ(Joined(log), "b:enter b:down b:exit b:up");
  log.clear();
  // A cancelled pointer releases without a click.
  input.PointerDown(0, {250, 150});
  Step();
  input.PointerCancel(0, {250, 150});
  Step();
  EXPECT_EQ(Joined(log), "b:enter b:down b:up b:exit");
  log.clear();
  // Nothing under the pointer: nothing happens.
  Tap(0, {900, 450});
  EXPECT_TRUE(log.empty()) << Joined(log);
}

TEST_F(UiEventsTest, DragStartsPastTheThresholdAndIsNoClick) {
  Image* piece = Box("Piece", {100, 100}, {200, 200});
  piece->gameObject()->AddComponent<DragProbe>(&log, "p");
  // At 192 dpi the threshold is 20 pixels: 15 pixels of wobble is still a tap.
  Screen::SetDpi(192);
  EXPECT_FLOAT_EQ(events->DragThresholdPixels(), 20);
  input.PointerDown(0, {150, 150});
  Step();
  input.PointerMove(0, {165, 150});
  Step();
  input.PointerUp(0, {165, 150});
  Step();
  EXPECT_EQ(Joined(log), "p:enter p:down p:up p:click p:exit");
  log.clear();
  input.PointerDown(0, {150, 150});
  Step();
  input.PointerMove(0, {160, 150});
  Step();
  EXPECT_FALSE(events->IsDragging(0));
  input.PointerMove(0, {175, 150});
  Step();
  EXPECT_TRUE(events->IsDragging(0));
  EXPECT_EQ(events->DraggedObject(0), ObjectRef(piece->gameObject()));
  Step();                            // holding still: no drag event
  input.PointerMove(0, {400, 400});  // off the piece: the drag keeps going
  Step();
  input.PointerUp(0, {400, 400});
  Step();
  EXPECT_EQ(Joined(log), "p:enter p:down p:begin p:drag p:exit p:drag p:up p:end");
}

TEST_F(UiEventsTest, ScrollViewStealsTheDragFromAButtonInside) {
  Image* view = Box("View", {100, 50}, {300, 400});
  view->gameObject()->AddComponent<RectMask2D>();
  SceneObject* content = CreateUiObject(engine, "Content", view->gameObject());
  auto* crt = content->GetComponent<RectTransform>();
  crt->anchorMin = {0, 1};
  crt->anchorMax = {1, 1};
  crt->pivot = {0, 1};
  crt->sizeDelta = {0, 1000};
  auto* scroll = view->gameObject()->AddComponent<ScrollRect>();
  scroll->content = crt;
  scroll->horizontal = false;
  scroll->inertia = false;
  Image* item = Box("Item", {50, 850}, {200, 100}, content);  // screen y 300..400
  auto* button = item->gameObject()->AddComponent<Button>();
  int clicks = 0;
  button->onClick.AddListener([&] { ++clicks; });
  Step();
  // A tap clicks.
  Tap(0, {200, 350});
  EXPECT_EQ(clicks, 1);
  // A drag upwards scrolls the content and the button gets no click. The drag starts at the
  // first move (30 pixels); the content follows the finger from there.
  input.PointerDown(0, {200, 350});
  Step();
  EXPECT_TRUE(button->isPressed());
  for (int y = 380; y <= 440; y += 20) {
    input.PointerMove(0, {200, static_cast<float>(y)});
    Step();
  }
  EXPECT_FALSE(button->isPressed());
  EXPECT_EQ(events->DraggedObject(0), ObjectRef(view->gameObject()));
  input.PointerUp(0, {200, 440});
  Step();
  EXPECT_EQ(clicks, 1);
  EXPECT_NEAR(crt->anchoredPosition.y, 60, 0.01f);
  EXPECT_NEAR(scroll->normalizedPosition().y, 1 - 60.0f / 600, 1e-4f);
  // The view clips its content: the button's part above it cannot be hit.
  crt->anchoredPosition.y = 100;  // the button at screen y 400..500, the view's top at 450
  EXPECT_EQ(Names({200, 430}), (std::vector<std::string>{"Item", "View"}));
  EXPECT_TRUE(Names({200, 470}).empty());
}

TEST_F(UiEventsTest, ElasticContentSpringsBackAndGlides) {
  Image* view = Box("View", {100, 50}, {300, 400});
  SceneObject* content = CreateUiObject(engine, "Content", view->gameObject());
  auto* crt = content->GetComponent<RectTransform>();
  crt->anchorMin = crt->anchorMax = crt->pivot = {0, 1};
  crt->sizeDelta = {300, 1000};
  auto* scroll = view->gameObject()->AddComponent<ScrollRect>();
  scroll->content = crt;
  std::vector<Vec2> seen;
  scroll->onValueChanged.AddListener([&](Vec2 v) { seen.push_back(v); });
  Step();
  // Dragged down past the top edge: it moves less than the finger (rubber band).
  input.PointerDown(0, {200, 300});
  Step();
  for (int i = 1; i <= 10; ++i) {
    input.PointerMove(0, {200, 300.0f - 10 * static_cast<float>(i)});
    Step();
  }
  EXPECT_LT(crt->anchoredPosition.y, 0);
  EXPECT_GT(crt->anchoredPosition.y, -100);
  input.PointerUp(0, {200, 200});
  Step(60);
  EXPECT_NEAR(crt->anchoredPosition.y, 0, 0.5f);
  EXPECT_FALSE(seen.empty());
  // A flick upwards keeps gliding after the release, slowing down, within the bounds.
  input.PointerDown(0, {200, 100});
  Step();
  for (int i = 1; i <= 5; ++i) {
    input.PointerMove(0, {200, 100.0f + 20 * static_cast<float>(i)});
    Step();
  }
  input.PointerUp(0, {200, 200});
  Step();
  const float released = crt->anchoredPosition.y;
  EXPECT_GT(scroll->velocity().y, 0);
  Step(10);
  EXPECT_GT(crt->anchoredPosition.y, released + 10);
  Step(600);
  EXPECT_EQ(scroll->velocity().y, 0);
  EXPECT_LE(crt->anchoredPosition.y, 600.5f);
}

TEST_F(UiEventsTest, CanvasGroupsBlockAndLock) {
  Image* back = Box("Back", {0, 0}, {500, 500});
  back->gameObject()->AddComponent<Probe>(&log, "back");
  Image* front = Box("Front", {100, 100}, {100, 100});
  front->gameObject()->AddComponent<Probe>(&log, "front");
  auto* group = front->gameObject()->AddComponent<CanvasGroup>();
  group->blocksRaycasts = false;
  Tap(0, {150, 150});
  EXPECT_EQ(Joined(log), "back:enter back:down back:up back:click back:exit");
  log.clear();
  // Not interactable: the front still catches the hit, and nobody reacts.
  group->blocksRaycasts = true;
  group->interactable = false;
  Tap(0, {150, 150});
  EXPECT_TRUE(log.empty()) << Joined(log);
  EXPECT_EQ(Names({150, 150}), (std::vector<std::string>{"Front", "Back"}));
  // A button under such a group is drawn disabled and does not click.
  auto* button = front->gameObject()->AddComponent<Button>();
  int clicks = 0;
  button->onClick.AddListener([&] { ++clicks; });
  EXPECT_FALSE(button->IsInteractable());
  Tap(0, {150, 150});
  EXPECT_EQ(clicks, 0);
  group->interactable = true;
  Tap(0, {150, 150});
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiEventsTest, RaycastAllReturnsEveryElementFrontMostFirst) {
  Image* a = Box("A", {0, 0}, {400, 400});
  Box("A1", {10, 10}, {300, 300}, a->gameObject());
  Box("B", {50, 50}, {300, 300});
  Box("Far", {600, 0}, {100, 100});
  Box("Hidden", {0, 0}, {400, 400})->gameObject()->SetActive(false);
  Box("Off", {0, 0}, {400, 400})->SetEnabled(false);
  SceneObject* top = CreateUiObject(engine, "Top");
  auto* topCanvas = top->AddComponent<Canvas>();
  topCanvas->sortingOrder = 2;
  Box("T", {0, 0}, {200, 200}, top);
  auto* low = CreateUiObject(engine, "Low")->AddComponent<Canvas>();
  low->sortingOrder = -1;
  Box("L", {0, 0}, {200, 200}, low->gameObject());
  EXPECT_EQ(Names({100, 100}), (std::vector<std::string>{"T", "B", "A1", "A", "L"}));
  EXPECT_EQ(Names({30, 30}), (std::vector<std::string>{"T", "A1", "A", "L"}));
  EXPECT_TRUE(Names({900, 400}).empty());
  // Sorting order changes the order of canvases; the canvas objects themselves are no
  // targets (they have no graphic).
  topCanvas->sortingOrder = -5;
  EXPECT_EQ(Names({100, 100}), (std::vector<std::string>{"B", "A1", "A", "L", "T"}));
  EXPECT_TRUE(events->IsPointerOverInterface(Vec2{650, 50}));
}

TEST_F(UiEventsTest, WorldSpaceCanvasIsHitThroughTheCamera) {
  // Ten world units of height on a 500 pixel high screen: 50 pixels per unit.
  engine.CreateObject("Camera")->AddComponent<Camera>()->orthographicSize = 5;
  SceneObject* board = CreateUiObject(engine, "Board");
  board->AddComponent<Canvas>()->renderMode = RenderMode::WorldSpace;
  board->SetPosition({2, 1, 0});
  board->SetLocalScale({0.01f, 0.01f, 1});
  board->GetComponent<RectTransform>()->sizeDelta = {400, 200};
  Image* sign = Box("Sign", {0, 0}, {200, 100}, board);  // the board's bottom-left quarter
  sign->gameObject()->AddComponent<Probe>(&log, "sign");
  canvas->SetEnabled(false);
  Step();
  // The board spans world x 0..4, y 0..2; the sign x 0..2, y 0..1: screen 500..600, 250..300.
  EXPECT_EQ(board->position().xy(), (Vec2{2, 1}));
  EXPECT_EQ(Names({550, 275}), (std::vector<std::string>{"Sign"}));
  EXPECT_TRUE(Names({650, 275}).empty());
  const Rect r = sign->rectTransform()->GetScreenRect();
  EXPECT_NEAR(r.x, 500, 0.01f);
  EXPECT_NEAR(r.width, 100, 0.01f);
  Tap(0, {520, 260});
  EXPECT_EQ(Joined(log), "sign:enter sign:down sign:up sign:click sign:exit");
}

TEST_F(UiEventsTest, SeveralFingersAtOnce) {
  auto* one = Box("One", {0, 0}, {200, 200})->gameObject()->AddComponent<Button>();
  auto* two = Box("Two", {600, 0}, {200, 200})->gameObject()->AddComponent<Button>();
  Image* piece = Box("Piece", {300, 300}, {100, 100});
  piece->gameObject()->AddComponent<DragProbe>(&log, "p");
  int a = 0, b = 0;
  one->onClick.AddListener([&] { ++a; });
  two->onClick.AddListener([&] { ++b; });
  input.PointerDown(0, {100, 100});
  input.PointerDown(1, {700, 100});
  input.PointerDown(2, {350, 350});
  Step();
  EXPECT_TRUE(one->isPressed());
  EXPECT_TRUE(two->isPressed());
  input.PointerMove(2, {380, 380});
  input.PointerUp(0, {100, 100});
  Step();
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);
  EXPECT_TRUE(events->IsDragging(2));
  input.PointerUp(1, {700, 100});
  input.PointerUp(2, {380, 380});
  Step();
  EXPECT_EQ(b, 1);
  EXPECT_EQ(Joined(log), "p:enter p:down p:begin p:drag p:up p:end p:exit");
}

TEST_F(UiEventsTest, HoverEntersAndExitsAlongTheChain) {
  Image* panel = Box("Panel", {0, 0}, {400, 400});
  panel->gameObject()->AddComponent<Probe>(&log, "panel");
  Image* item = Box("Item", {100, 100}, {100, 100}, panel->gameObject());
  item->gameObject()->AddComponent<Probe>(&log, "item");
  input.PointerMove(-1, {50, 50});  // a mouse, no button held
  Step();
  input.PointerMove(-1, {150, 150});
  Step();
  input.PointerMove(-1, {350, 350});
  Step();
  input.PointerMove(-1, {800, 450});
  Step();
  EXPECT_EQ(Joined(log), "panel:enter item:enter item:exit panel:exit");
}

TEST_F(UiEventsTest, HandlersMayDestroyTheirTarget) {
  Image* box = Box("Box", {0, 0}, {200, 200});
  auto* button = box->gameObject()->AddComponent<Button>();
  button->onClick.AddListener([&] { engine.Destroy(box->gameObject()); });
  Tap(0, {100, 100});
  EXPECT_TRUE(Names({100, 100}).empty());
  Tap(0, {100, 100});  // nothing there any more
}

TEST_F(UiEventsTest, SliderFollowsThePointer) {
  Image* track = Box("Slider", {100, 100}, {400, 40});
  SceneObject* area = CreateUiObject(engine, "Handle Area", track->gameObject());
  area->GetComponent<RectTransform>()->StretchToParent(20, 0, 20, 0);  // x 120..480 on screen
  SceneObject* handle = CreateUiObject(engine, "Handle", area);
  auto* hrt = handle->GetComponent<RectTransform>();
  hrt->sizeDelta = {40, 40};
  handle->AddComponent<Image>();
  SceneObject* fill = CreateUiObject(engine, "Fill", track->gameObject());
  auto* frt = fill->GetComponent<RectTransform>();
  auto* slider = track->gameObject()->AddComponent<Slider>();
  slider->handleRect = hrt;
  slider->fillRect = frt;
  slider->minValue = 0;
  slider->maxValue = 10;
  slider->wholeNumbers = true;
  std::vector<float> values;
  slider->onValueChanged.AddListener([&](float v) { values.push_back(v); });
  Step();
  // 37% along the area is 3.7, rounded to 4; the handle and fill follow.
  input.PointerDown(0, {120 + 0.37f * 360, 120});
  Step();
  EXPECT_FLOAT_EQ(slider->value, 4);
  EXPECT_FLOAT_EQ(hrt->anchorMin.x, 0.4f);
  EXPECT_FLOAT_EQ(frt->anchorMax.x, 0.4f);
  // Dragging moves it at once (no threshold), past the end it stays at the maximum.
  input.PointerMove(0, {120 + 0.81f * 360, 120});
  Step();
  EXPECT_FLOAT_EQ(slider->value, 8);
  input.PointerMove(0, {900, 120});
  Step();
  input.PointerUp(0, {900, 120});
  Step();
  EXPECT_FLOAT_EQ(slider->value, 10);
  EXPECT_EQ(values, (std::vector<float>{4, 8, 10}));
  // Grabbing the handle a little off its centre does not make it jump.
  slider->SetValueWithoutNotify(5);
  Step();
  input.PointerDown(0, {300 + 12, 120});
  Step();
  EXPECT_FLOAT_EQ(slider->value, 5);
  input.PointerMove(0, {300 + 12 + 72, 120});  // two steps of 36 pixels
  Step();
  input.PointerUp(0);
  Step();
  EXPECT_FLOAT_EQ(slider->value, 7);
  // Written directly, clamped and announced at the next frame; not when not interactable.
  slider->value = 42;
  Step();
  EXPECT_FLOAT_EQ(slider->value, 10);
  EXPECT_EQ(values.back(), 10);
  slider->interactable = false;
  Tap(0, {130, 120});
  EXPECT_FLOAT_EQ(slider->value, 10);
}

TEST_F(UiEventsTest, SceneDataBindsControls) {
  // The button's click sets the slider; the slider's change hides the target.
  const char* json = R"({"objects": [{"name": "Ui", "components": [
      {"type": "RectTransform"}, {"type": "Canvas", "fields": {"sortingOrder": 3}},
      {"type": "CanvasScaler",
       "fields": {"uiScaleMode": "ConstantPixelSize", "scaleFactor": 2}}],
    "children": [
      {"name": "Go", "components": [
        {"type": "RectTransform",
         "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                    "anchoredPosition": [10, 10], "sizeDelta": [100, 50]}},
        {"type": "Image",
         "fields": {"color": [1, 0.5, 0, 1], "type": "Sliced", "sliceBorder": 8}},
        {"type": "Button",
         "fields": {"colors": {"pressedColor": [0.5, 0.5, 0.5, 1], "fadeDuration": 0},
                    "onClick": [{"target": "Ui/Volume", "op": "SetValue", "args": [0.75]}]}}],
       "children": [{"name": "Label", "components": [{"type": "RectTransform"},
         {"type": "Text", "fields": {"text": "Go", "fontSize": 20, "alignment": "MiddleCenter",
                                     "raycastTarget": false}}]}]},
      {"name": "Volume", "components": [
        {"type": "RectTransform",
         "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                    "anchoredPosition": [150, 10], "sizeDelta": [100, 20]}},
        {"type": "Slider",
         "fields": {"wholeNumbers": false, "value": 0.5,
                    "onValueChanged": [{"target": "Ui/Target", "op": "SetActive",
                                        "args": [false]}]}}]},
      {"name": "Target", "components": [{"type": "RectTransform"},
        {"type": "VerticalLayoutGroup",
         "fields": {"padding": {"left": 4, "top": 2}, "spacing": 3}},
        {"type": "CanvasGroup", "fields": {"alpha": 0.5}}]}
    ]}]})";
  std::vector<std::string> errors;
  auto data = ParseScene(json, "ui.json", errors);
  ASSERT_TRUE(data) << (errors.empty() ? "" : errors.front());
  Scene* scene = engine.CreateScene("ui.json");
  ASSERT_TRUE(BuildScene(*data, *scene, errors)) << (errors.empty() ? "" : errors.front());
  engine.ActivateScene(scene);
  Step();
  auto* slider = scene->Find("Ui/Volume")->GetComponent<Slider>();
  EXPECT_FLOAT_EQ(slider->value, 0.5f);
  EXPECT_EQ(scene->Find("Ui/Target")->GetComponent<VerticalLayoutGroup>()->padding.left, 4);
  // Two pixels per canvas unit: the button covers screen 20..220 x 20..120.
  Tap(0, {100, 60});
  EXPECT_FLOAT_EQ(slider->value, 0.75f);
  EXPECT_FALSE(scene->Find("Ui/Target")->activeSelf());
}

}  // namespace
}  // namespace pr
