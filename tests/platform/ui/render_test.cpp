// A small interface drawn headless: buttons with labels, a slider, art images, a radial fill
// and a wavy label, written to /tmp/ui-check.png for a look, with pixel checks of the parts.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ui/canvas.h"
#include "platform/core/engine.h"
#include "platform/render/render.h"
#include "platform/device/screen.h"
#include "platform/timing/tween.h"
#include "platform/ui/controls.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "tests/log_capture.h"
#include "tests/temp_dir.h"

namespace pr {
namespace {

struct Rgb {
  int r, g, b;
};
std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "(" << c.r << "," << c.g << "," << c.b << ")";
}
bool Near(Rgb a, Rgb b, int tolerance = 4) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}
Rgb ToRgb(Color c) {
  auto b = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return {b(c.r), b(c.g), b(c.b)};
}

const char* kRoundedBox =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="120" height="120" viewBox="0 0 120 120">
  <rect x="5" y="5" width="110" height="110" rx="36"
        fill="#ffffff" stroke="#2b2b3a" stroke-width="8"/>
</svg>)";
const char* kKnob =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100" viewBox="0 0 100 100">
  <circle cx="50" cy="50" r="44" fill="#ffffff" stroke="#2b2b3a" stroke-width="8"/>
  <circle cx="38" cy="36" r="10" fill="#ffffff" opacity="0.7"/>
</svg>)";

class UiRenderTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rs.InitHeadless(800, 450));
    std::ofstream(dir.File("box.svg")) << kRoundedBox;
    std::ofstream(dir.File("knob.svg")) << kKnob;
    rs.SetArtRoot(dir.path);
    canvasObject = CreateUiObject(engine, "Canvas");
    canvas = canvasObject->AddComponent<Canvas>();
    auto* scaler = canvasObject->AddComponent<CanvasScaler>();
    scaler->referenceResolution = {1600, 900};
  }
  void TearDown() override { Screen::SetSize(1920, 1080); }

  RectTransform* Place(SceneObject* o, Vec2 anchor, Vec2 pos, Vec2 size) {
    auto* rt = o->GetComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = anchor;
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return rt;
  }
  Image* AddImage(const char* name, SceneObject* parent, const std::string& art, Color c) {
    auto* img = CreateUiObject(engine, name, parent)->AddComponent<Image>();
    img->sprite = art;
    img->color = c;
    return img;
  }
  Text* AddLabel(SceneObject* parent, const std::string& s, int size, Color c) {
    SceneObject* o = CreateUiObject(engine, "Label", parent);
    o->GetComponent<RectTransform>()->StretchToParent();
    auto* t = o->AddComponent<Text>();
    t->text = s;
    t->fontSize = size;
    t->color = c;
    t->alignment = TextAnchor::MiddleCenter;
    t->raycastTarget = false;
    return t;
  }
  Button* AddButton(const char* name, Vec2 pos, const std::string& label, Color c) {
    Image* bg = AddImage(name, canvasObject, "box.svg", c);
    bg->type = Image::Type::Sliced;
    bg->sliceBorder = 44;
    Place(bg->gameObject(), {0.5f, 0.5f}, pos, {420, 150});
    AddLabel(bg->gameObject(), label, 64, {0.17f, 0.17f, 0.23f, 1});
    return bg->gameObject()->AddComponent<Button>();
  }
  void Draw() {
    engine.Frame(kFixedStep);
    ASSERT_TRUE(rs.ReadPixels(pixels, width, height));
  }
  // The pixel at screen point (x, y up).
  Rgb At(float x, float y) const {
    const int col = static_cast<int>(x), row = height - 1 - static_cast<int>(y);
    const uint32_t p = pixels[static_cast<size_t>(row) * width + col];
    return {static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff),
            static_cast<int>(p & 0xff)};
  }
  // Pixels within the screen rectangle darker than `level` in every channel (ink of text or
  // outline).
  int DarkPixels(const Rect& r, int level = 90) const {
    int n = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y)
      for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x) {
        const Rgb c = At(static_cast<float>(x), static_cast<float>(y));
        n += c.r < level && c.g < level && c.b < level;
      }
    return n;
  }

  Engine engine;
  RenderSystem rs{engine};
  test::TempDataDir dir;
  SceneObject* canvasObject = nullptr;
  Canvas* canvas = nullptr;
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
};

TEST_F(UiRenderTest, SmallInterface) {
  const Color sky{0.62f, 0.84f, 0.97f, 1};
  Image* back = AddImage("Back", canvasObject, "", sky);
  back->GetComponent<RectTransform>()->StretchToParent();

  SceneObject* titleBox = CreateUiObject(engine, "Title", canvasObject);
  Place(titleBox, {0.5f, 1}, {0, -90}, {1500, 130});
  Text* title = AddLabel(titleBox, "Playroom: Привет, Γειά!", 88, {0.17f, 0.17f, 0.23f, 1});

  const Color green{0.45f, 0.82f, 0.38f, 1}, orange{1, 0.65f, 0.25f, 1};
  Button* play = AddButton("Play", {-480, 170}, "Play", green);
  AddButton("Options", {-480, -10}, "Options", orange);
  Button* locked = AddButton("Locked", {-480, -190}, "Locked", orange);
  locked->interactable = false;

  // A slider: a sliced track, a fill over its left part and a knob.
  Image* track = AddImage("Slider", canvasObject, "box.svg", {0.85f, 0.85f, 0.9f, 1});
  track->type = Image::Type::Sliced;
  track->sliceBorder = 44;
  Place(track->gameObject(), {0.5f, 0.5f}, {160, 150}, {640, 70});
  SceneObject* fillArea = CreateUiObject(engine, "Fill Area", track->gameObject());
  fillArea->GetComponent<RectTransform>()->StretchToParent(6, 6, 6, 6);
  Image* fill = AddImage("Fill", fillArea, "box.svg", {1, 0.85f, 0.2f, 1});
  fill->type = Image::Type::Sliced;
  fill->sliceBorder = 44;
  fill->GetComponent<RectTransform>()->StretchToParent();
  SceneObject* handleArea = CreateUiObject(engine, "Handle Area", track->gameObject());
  handleArea->GetComponent<RectTransform>()->StretchToParent(30, 0, 30, 0);
  Image* knob = AddImage("Handle", handleArea, "knob.svg", {1, 0.45f, 0.55f, 1});
  Place(knob->gameObject(), {0, 0.5f}, {0, 0}, {110, 110});
  auto* slider = track->gameObject()->AddComponent<Slider>();
  slider->fillRect = fill->GetComponent<RectTransform>();
  slider->handleRect = knob->GetComponent<RectTransform>();
  slider->targetGraphic = knob;
  slider->SetValueWithoutNotify(0.6f);

  // Art: a balloon kept in its aspect, and a disc two thirds filled about its centre.
  Image* balloon = AddImage("Balloon", canvasObject,
                            std::string(PLAYROOM_TEST_DATA) + "/art/balloon.svg", Color::White());
  balloon->preserveAspect = true;
  Place(balloon->gameObject(), {0.5f, 0.5f}, {580, -120}, {300, 300});
  Image* ring = AddImage("Timer", canvasObject, std::string(PLAYROOM_TEST_DATA) + "/art/disc.svg",
                         {0.55f, 0.35f, 0.85f, 1});
  ring->type = Image::Type::Filled;
  ring->fillMethod = Image::FillMethod::Radial360;
  ring->fillOrigin = 2;
  ring->fillAmount = 0.7f;
  Place(ring->gameObject(), {0.5f, 0.5f}, {180, -130}, {220, 220});

  // A plain turned tile: smooth edges too.
  Image* tile = AddImage("Tile", canvasObject, "", {1, 0.85f, 0.2f, 1});
  Place(tile->gameObject(), {0.5f, 0.5f}, {620, 200}, {120, 120});
  tile->gameObject()->SetLocalRotation(20);

  // A wrapped note and a label whose letters dance.
  SceneObject* noteBox = CreateUiObject(engine, "Note", canvasObject);
  Place(noteBox, {0.5f, 0}, {-140, 110}, {560, 150});
  Text* note = AddLabel(noteBox, "Tap a friend to play; drag the slider to change the volume.", 40,
                        {0.1f, 0.25f, 0.45f, 1});
  note->alignment = TextAnchor::UpperLeft;
  SceneObject* waveBox = CreateUiObject(engine, "Wave", canvasObject);
  Place(waveBox, {0.5f, 0.5f}, {160, 30}, {640, 110});
  Text* wave = AddLabel(waveBox, "Hooray!", 80, {0.85f, 0.2f, 0.35f, 1});
  {
    auto& cs = wave->ModifyCharacters();
    for (size_t i = 0; i < cs.size(); ++i) {
      const float lift = 14 * std::sin(static_cast<float>(i) * 1.1f);
      const float turn = 0.18f * std::cos(static_cast<float>(i) * 1.3f);
      const Vec2 c = cs[i].center();
      for (Vec2& p : cs[i].corners) {
        const Vec2 d = p - c;
        p = Vec2{c.x + d.x * std::cos(turn) - d.y * std::sin(turn),
                 c.y + lift + d.x * std::sin(turn) + d.y * std::cos(turn)};
      }
      cs[i].color = i % 2 ? Color{0.2f, 0.45f, 0.9f, 1} : Color::White();
    }
  }

  for (int i = 0; i < 8; ++i) Draw();  // past the art's settling frames
  ASSERT_TRUE(rs.SaveScreenshot("/tmp/ui-check.png"));
  ASSERT_TRUE(rs.ReadPixels(pixels, width, height));
  EXPECT_FLOAT_EQ(canvas->scaleFactor(), 0.5f);

  // The background, and each button's fill in its colour away from the label.
  EXPECT_TRUE(Near(At(20, 20), ToRgb(sky))) << At(20, 20);
  const Rect playRect = play->GetComponent<RectTransform>()->GetScreenRect();
  EXPECT_NEAR(playRect.width, 210, 0.01);
  EXPECT_TRUE(Near(At(playRect.x + 22, playRect.center().y), ToRgb(green), 6))
      << At(playRect.x + 22, playRect.center().y);
  // The label's ink is in the middle of the button; the outline at its edge.
  EXPECT_GT(DarkPixels({playRect.center().x - 40, playRect.center().y - 15, 80, 30}), 80);
  EXPECT_GT(DarkPixels({playRect.x, playRect.center().y - 5, 5, 10}), 10);
  // The locked button is drawn in the disabled tint.
  const Rect lockedRect = locked->GetComponent<RectTransform>()->GetScreenRect();
  EXPECT_FALSE(Near(At(lockedRect.x + 22, lockedRect.center().y), ToRgb(orange), 20));
  // The slider's fill reaches 60% along the handle area; the knob sits there.
  const Rect knobRect = knob->GetComponent<RectTransform>()->GetScreenRect();
  const Rect trackRect = track->GetComponent<RectTransform>()->GetScreenRect();
  EXPECT_NEAR(knobRect.center().x, trackRect.x + 15 + 0.6f * (trackRect.width - 30), 0.6f);
  EXPECT_TRUE(Near(At(trackRect.x + 40, trackRect.center().y), {255, 217, 51}, 6))
      << At(trackRect.x + 40, trackRect.center().y);
  EXPECT_TRUE(
      Near(At(trackRect.x + trackRect.width - 20, trackRect.center().y), {217, 217, 230}, 6));
  // The radial fill: the right-hand part from the top is drawn, the top-left is empty.
  const Rect ringRect = ring->GetComponent<RectTransform>()->GetScreenRect();
  EXPECT_TRUE(Near(At(ringRect.center().x + 25, ringRect.center().y), ToRgb(ring->color)))
      << At(ringRect.center().x + 25, ringRect.center().y);
  EXPECT_TRUE(Near(At(ringRect.center().x - 20, ringRect.center().y + 25), ToRgb(sky)));
  // Text drew something; the title's letters are in its box.
  const Rect titleRect = title->rectTransform()->GetScreenRect();
  EXPECT_GT(DarkPixels(titleRect), 1500);
  EXPECT_TRUE(wave->charactersModified());
}

TEST_F(UiRenderTest, ScalesWithTheWindowAndStaysCrisp) {
  // The same button at two window sizes: its screen size follows the scale factor, and its
  // label is drawn at the pixel size that scale needs (upright glyph edges stay sharp).
  Button* b = AddButton("Play", {0, 0}, "Play", {0.45f, 0.82f, 0.38f, 1});
  for (int size : {800, 1600}) {
    ASSERT_TRUE(rs.InitHeadless(size, size * 9 / 16));
    rs.SetArtRoot(dir.path);
    for (int i = 0; i < 8; ++i) Draw();
    const Rect r = b->GetComponent<RectTransform>()->GetScreenRect();
    EXPECT_NEAR(r.width, 420.0f * static_cast<float>(size) / 1600.0f, 0.01f) << size;
    Text* label = b->gameObject()->GetComponentInChildren<Text>();
    EXPECT_NEAR(label->appliedFontSize(), 64, 64.0f / 40) << size;
  }
}

TEST_F(UiRenderTest, CanvasGroupFadesAndSortingOrderStacks) {
  // Two overlapping full-screen canvases: the higher sorting order draws on top; a group's
  // alpha fades what is under it.
  Image* low = AddImage("Low", canvasObject, "", {1, 0, 0, 1});
  low->GetComponent<RectTransform>()->StretchToParent();
  SceneObject* top = CreateUiObject(engine, "Top");
  auto* topCanvas = top->AddComponent<Canvas>();
  topCanvas->sortingOrder = 5;
  Image* high = AddImage("High", top, "", {0, 0, 1, 1});
  high->GetComponent<RectTransform>()->StretchToParent();
  auto* group = high->gameObject()->AddComponent<CanvasGroup>();
  Draw();
  EXPECT_TRUE(Near(At(400, 200), {0, 0, 255}));
  group->alpha = 0.5f;
  Draw();
  EXPECT_TRUE(Near(At(400, 200), {128, 0, 128}, 3)) << At(400, 200);
  canvas->sortingOrder = 9;
  Draw();
  EXPECT_TRUE(Near(At(400, 200), {255, 0, 0}));
  // Colour tweens drive images (and texts) through Colored.
  Tweens::Fade(low, 0, 0.25f);
  for (int i = 0; i < 20; ++i) Draw();
  EXPECT_FLOAT_EQ(low->color.a, 0);
  EXPECT_TRUE(Near(At(400, 200), {0, 0, 128}, 3)) << At(400, 200);  // the half-faded blue below
}

TEST_F(UiRenderTest, RectMaskClipsItsDescendants) {
  // A 200x100 pixel window onto a child twice its size; a sibling outside is not clipped.
  Image* view = AddImage("View", canvasObject, "", {0, 0, 1, 1});
  Place(view->gameObject(), {0.5f, 0.5f}, {0, 0}, {400, 200});
  view->gameObject()->AddComponent<RectMask2D>();
  Image* inner = AddImage("Inner", view->gameObject(), "", {0, 1, 0, 1});
  Place(inner->gameObject(), {0.5f, 0.5f}, {0, 0}, {800, 400});
  Image* free = AddImage("Free", canvasObject, "", {1, 0, 0, 1});
  Place(free->gameObject(), {0, 0}, {100, 100}, {100, 100});
  Draw();
  EXPECT_TRUE(Near(At(400, 225), {0, 255, 0}));
  EXPECT_TRUE(Near(At(302, 225), {0, 255, 0}));
  EXPECT_TRUE(Near(At(297, 225), {0, 0, 0})) << At(297, 225);
  EXPECT_TRUE(Near(At(400, 280), {0, 0, 0})) << At(400, 280);
  EXPECT_TRUE(Near(At(60, 60), {255, 0, 0}));
}

TEST_F(UiRenderTest, MissingArtAndFontDrawNothingAndLogOnce) {
  test::LogCapture log;
  Image* img = AddImage("Ghost", canvasObject, "nowhere.svg", Color::White());
  Place(img->gameObject(), {0.5f, 0.5f}, {0, 0}, {400, 400});
  Text* t = AddLabel(canvasObject, "Hello", 80, Color::White());
  t->font = "/no/such/font.ttf";
  for (int i = 0; i < 3; ++i) Draw();
  EXPECT_EQ(log.Count("/no/such/font.ttf"), 1);
  EXPECT_EQ(log.Count("nowhere.svg"), 1);
  EXPECT_TRUE(t->fontMissing());
  EXPECT_TRUE(Near(At(400, 225), {0, 0, 0}));
}

}  // namespace
}  // namespace pr
