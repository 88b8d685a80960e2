/*
 * Checks UI layout against hand-worked numbers: where anchors, pivots and the canvas scale put an
 * element, and how horizontal, vertical and grid groups place and size children. The tests build a
 * small tree under one canvas, change fields on elements, scaler or groups, run a layout pass and
 * compare rectangles. That pass must come between a change and reading a placed position, through
 * UpdateLayout or through InParent, which runs one itself. Screen size and DPI outlive a test, so
 * the fixture's destructor puts them back. Screen rectangles count y upwards from the bottom,
 * while group children are measured downwards from the parent's top.
 */
#include "platform/ui/layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/ui/canvas.h"
#include "platform/core/engine.h"
#include "platform/device/screen.h"
#include "platform/timing/tween.h"

namespace pr {
namespace {

// Uses EXPECT rather than ASSERT, so one wrong side still lets the others report; the label tells
// apart calls made in a loop.
void ExpectRect(const Rect& r, const Rect& want, const std::string& what, float tol = 0.01f) {
  EXPECT_NEAR(r.x, want.x, tol) << what;
  EXPECT_NEAR(r.y, want.y, tol) << what;
  EXPECT_NEAR(r.width, want.width, tol) << what;
  EXPECT_NEAR(r.height, want.height, tol) << what;
}

// The scaler keeps its defaults here, so a test that wants one unit per pixel has to switch the
// mode itself. The raw pointers refer to objects created in the engine member and are not deleted
// by the fixture.
class UiLayoutTest : public testing::Test {
 protected:
  UiLayoutTest() {
    root = CreateUiObject(engine, "Canvas");
    canvas = root->AddComponent<Canvas>();
    scaler = root->AddComponent<CanvasScaler>();
  }
  ~UiLayoutTest() override {
    Screen::SetSize(1920, 1080);
    Screen::SetDpi(96);
  }
  RectTransform* Element(const char* name, SceneObject* parent, Vec2 anchorMin, Vec2 anchorMax,
                         Vec2 pivot, Vec2 pos, Vec2 sizeDelta) {
    // A null parent means the canvas itself, so such an element is laid out against the whole
    // screen.
    auto* rt = CreateUiObject(engine, name, parent ? parent : root)->GetComponent<RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->pivot = pivot;
    rt->anchoredPosition = pos;
    rt->sizeDelta = sizeDelta;
    return rt;
  }
  // Both anchors meet at the parent's centre, so the anchors span no width and sizeDelta is the
  // actual size.
  RectTransform* Box(const char* name, SceneObject* parent, Vec2 size) {
    return Element(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, size);
  }
  // A child's rectangle in its parent's local space, measured from the parent's top-left
  // corner with y down (how layout groups place children).
  Rect InParent(RectTransform* child) {
    canvas->UpdateLayout();
    const RectTransform* parent = child->parentRect();
    const Rect pr = parent->rect();
    const Rect r = child->rect();
    const Vec2 at = child->gameObject()->localPosition().xy();
    // Adding the child's position to its own rect gives its edges in the parent's pivot space;
    // subtracting from the parent's top flips y. For a 500x200 parent with a central pivot and a
    // 100x40 child at (-53, 5), left is -53 - 50 + 250 = 147 and top is 100 - (5 + 20) = 75.
    // Rotation and scale of the child are not taken into account.
    const float left = at.x + r.x - pr.x, top = (pr.y + pr.height) - (at.y + r.y + r.height);
    return {left, top, r.width, r.height};
  }

  Engine engine;
  SceneObject* root = nullptr;
  Canvas* canvas = nullptr;
  CanvasScaler* scaler = nullptr;
};

TEST_F(UiLayoutTest, AnchorsAndPivotsAtSeveralScreens) {
  // 1920x1080 reference, match 0.5: 16:9 at two sizes, 4:3 and 21:9.
  RectTransform* centred = Box("Centred", nullptr, {200, 100});
  RectTransform* corner =
      Element("TopRight", nullptr, {1, 1}, {1, 1}, {1, 1}, {-20, -20}, {100, 50});
  // With stretched anchors sizeDelta is added to the parent's size, so -40 leaves 20 units free on
  // each side.
  RectTransform* inset = Element("Inset", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {-40, -40});
  RectTransform* bar = Element("Bar", nullptr, {0, 0}, {1, 0}, {0.5f, 0}, {0, 10}, {-100, 80});
  // A child anchored to its parent's right edge, the parent pivoted at its bottom-left.
  RectTransform* panel = Element("Panel", nullptr, {0, 0}, {0, 0}, {0, 0}, {100, 200}, {400, 300});
  // The panel's right edge is at 100 + 400 = 500 and its middle at 200 + 150 = 350. The tab starts
  // 10 further right and is centred on that height, hence 510 and 330 below.
  RectTransform* tab =
      Element("Tab", panel->gameObject(), {1, 0.5f}, {1, 0.5f}, {0, 0.5f}, {10, 0}, {60, 40});
  struct Screen2 {
    int w, h;
  };
  for (const Screen2 sc :
       {Screen2{1920, 1080}, Screen2{960, 540}, Screen2{1440, 1080}, Screen2{2520, 1080}}) {
    Screen::SetSize(sc.w, sc.h);
    const float W = static_cast<float>(sc.w), H = static_cast<float>(sc.h);
    // Weight 0.5 gives the geometric mean of the two ratios: 1440x1080 scales by sqrt(0.75 * 1),
    // about 0.866.
    const float s = std::sqrt(W / 1920 * H / 1080);
    const std::string at = std::to_string(sc.w) + "x" + std::to_string(sc.h);
    canvas->UpdateLayout();
    EXPECT_NEAR(canvas->scaleFactor(), s, 1e-5f) << at;
    ExpectRect(canvas->GetComponent<RectTransform>()->GetScreenRect(), {0, 0, W, H}, at + " canvas",
               0.05f);
    ExpectRect(centred->GetScreenRect(), {W / 2 - 100 * s, H / 2 - 50 * s, 200 * s, 100 * s},
               at + " centred");
    ExpectRect(corner->GetScreenRect(), {W - 120 * s, H - 70 * s, 100 * s, 50 * s}, at + " corner");
    ExpectRect(inset->GetScreenRect(), {20 * s, 20 * s, W - 40 * s, H - 40 * s}, at + " inset",
               0.05f);
    ExpectRect(bar->GetScreenRect(), {50 * s, 10 * s, W - 100 * s, 80 * s}, at + " bar", 0.05f);
    ExpectRect(tab->GetScreenRect(), {510 * s, 330 * s, 60 * s, 40 * s}, at + " tab");
    EXPECT_TRUE(RectangleContainsScreenPoint(*tab, {540 * s, 350 * s})) << at;
    EXPECT_FALSE(RectangleContainsScreenPoint(*tab, {500 * s, 350 * s})) << at;
  }
}

TEST_F(UiLayoutTest, ScalerRules) {
  struct Case {
    ScaleMode mode;
    ScreenMatchMode match;
    float weight;
    Vec2 screen;
    float dpi;
    float want;
  };
  // Against the 1920x1080 reference, 960x1080 has ratios 0.5 and 1, so weight 0 takes the width's
  // and weight 1 the height's. For 3840x540 the ratios 2 and 0.5 cancel to 1. Expand takes the
  // smaller ratio and Shrink the larger.
  const Case cases[] = {
      {ScaleMode::ScaleWithScreenSize,
       ScreenMatchMode::MatchWidthOrHeight,
       0,
       {960, 1080},
       96,
       0.5f},
      {ScaleMode::ScaleWithScreenSize, ScreenMatchMode::MatchWidthOrHeight, 1, {960, 1080}, 96, 1},
      {ScaleMode::ScaleWithScreenSize,
       ScreenMatchMode::MatchWidthOrHeight,
       0.5f,
       {960, 1080},
       96,
       std::sqrt(0.5f)},
      {ScaleMode::ScaleWithScreenSize,
       ScreenMatchMode::MatchWidthOrHeight,
       0.5f,
       {3840, 540},
       96,
       1},
      {ScaleMode::ScaleWithScreenSize, ScreenMatchMode::Expand, 0, {3840, 1080}, 96, 1},
      {ScaleMode::ScaleWithScreenSize, ScreenMatchMode::Shrink, 0, {3840, 1080}, 96, 2},
      {ScaleMode::ConstantPixelSize, ScreenMatchMode::MatchWidthOrHeight, 0, {640, 480}, 96, 1.5f},
      {ScaleMode::ConstantPhysicalSize, ScreenMatchMode::MatchWidthOrHeight, 0, {640, 480}, 192, 2},
  };
  for (const Case& c : cases) {
    scaler->uiScaleMode = c.mode;
    scaler->screenMatchMode = c.match;
    scaler->matchWidthOrHeight = c.weight;
    // Set for each case, though only ConstantPixelSize expects 1.5; the other modes must ignore
    // it.
    scaler->scaleFactor = 1.5f;
    Screen::SetDpi(c.dpi);
    EXPECT_NEAR(canvas->ComputeScaleFactor(c.screen), c.want, 1e-5f)
        << static_cast<int>(c.mode) << " " << static_cast<int>(c.match) << " " << c.weight << " "
        << c.screen.x;
  }
  // Without a scaler (or with it disabled) a canvas unit is a pixel.
  scaler->SetEnabled(false);
  // The last case left the scaler in physical mode at 192 DPI, which would give 2, so a result of
  // 1 shows that the disabled scaler is skipped.
  EXPECT_FLOAT_EQ(canvas->ComputeScaleFactor({960, 1080}), 1);
}

TEST_F(UiLayoutTest, MovesThroughTheTransformAreAdopted) {
  Screen::SetSize(1920, 1080);
  RectTransform* e = Element("E", nullptr, {0, 0}, {0, 0}, {0.5f, 0.5f}, {100, 100}, {50, 50});
  canvas->UpdateLayout();
  // An overlay canvas's world space is screen pixels: at scale 1 the anchored position is the
  // pivot's screen point here.
  EXPECT_EQ(e->gameObject()->position().xy(), (Vec2{100, 100}));
  // This writes the transform, not the layout field. The next pass has to take the move into
  // anchoredPosition instead of putting the object back at (100, 100).
  e->gameObject()->SetPosition({300, 250, 0});
  canvas->UpdateLayout();
  EXPECT_EQ(e->anchoredPosition, (Vec2{300, 250}));
  // A tween of the anchored position moves the object.
  Tweens::MoveAnchored(e, {10, 20}, 0.5f);
  // The frames must cover the whole half second, as the check below wants the exact end point and
  // the later write to anchoredPosition must not compete with a running tween.
  for (int i = 0; i < 40; ++i) engine.Frame(kFixedStep);
  canvas->UpdateLayout();
  EXPECT_EQ(e->gameObject()->position().xy(), (Vec2{10, 20}));
  // The parent growing moves an element anchored to its far corner.
  e->anchorMin = e->anchorMax = {1, 1};
  e->anchoredPosition = {-25, -25};
  Screen::SetSize(1000, 500);
  // Keeps one unit per pixel at the new screen size, so the expected point is simply 1000 - 25 and
  // 500 - 25.
  scaler->uiScaleMode = ScaleMode::ConstantPixelSize;
  canvas->UpdateLayout();
  EXPECT_EQ(e->gameObject()->position().xy(), (Vec2{975, 475}));
}

TEST_F(UiLayoutTest, EdgeAndSizeHelpersAndRotatedHitTest) {
  Screen::SetSize(1920, 1080);
  scaler->uiScaleMode = ScaleMode::ConstantPixelSize;
  RectTransform* parent = Box("Parent", nullptr, {400, 200});
  RectTransform* e = Box("E", parent->gameObject(), {10, 10});
  e->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Top, 30, 50);
  e->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Right, 10, 80);
  canvas->UpdateLayout();
  // The parent's right edge is at 960 + 200 and its top at 540 + 100. The offsets add inset and
  // size: 10 + 80 from the right, 30 + 50 from the top.
  ExpectRect(e->GetScreenRect(), {960 + 200 - 90, 540 + 100 - 80, 80, 50}, "edge inset");
  e->anchorMin = {0, 0};
  e->anchorMax = {0.5f, 1};
  // The anchors span half of the parent's 400, so reaching 300 takes a sizeDelta of 100. Both
  // values are read without a layout pass.
  e->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 300);
  EXPECT_FLOAT_EQ(e->rect().width, 300);
  EXPECT_FLOAT_EQ(e->sizeDelta.x, 100);

  // Rotated 45 degrees and doubled: a point near the unrotated corner is outside.
  RectTransform* r = Box("Rotated", nullptr, {100, 100});
  r->gameObject()->SetLocalRotation(45);
  r->gameObject()->SetLocalScale({2, 2, 1});
  canvas->UpdateLayout();
  EXPECT_TRUE(r->ContainsScreenPoint({960, 540 + 135}));
  // The doubled square reaches 141.42 from its centre along the axes, so 135 straight up is
  // inside. At (90, 90) the offsets add up to 180, beyond that edge, though an unrotated square
  // would contain the point.
  EXPECT_FALSE(r->ContainsScreenPoint({960 + 90, 540 + 90}));
  Vec2 c[4];
  r->GetWorldCorners(c);
  // Corner 0 is the local bottom left, which the 45 degree turn brings straight below the centre.
  EXPECT_NEAR(c[0].x, 960, 0.01f);
  EXPECT_NEAR(c[0].y, 540 - 141.42f, 0.01f);
}

// The base constructor has already made the canvas and scaler, so the panel can be added here at
// one unit per pixel.
class LayoutGroupTest : public UiLayoutTest {
 protected:
  LayoutGroupTest() {
    Screen::SetSize(1920, 1080);
    scaler->uiScaleMode = ScaleMode::ConstantPixelSize;
    panel = Box("Panel", nullptr, {500, 200});
  }
  std::vector<RectTransform*> Children(std::vector<Vec2> sizes) {
    std::vector<RectTransform*> out;
    for (size_t i = 0; i < sizes.size(); ++i)
      out.push_back(Box(("C" + std::to_string(i)).c_str(), panel->gameObject(), sizes[i]));
    return out;
  }
  RectTransform* panel = nullptr;
};

TEST_F(LayoutGroupTest, HorizontalPlacesChildrenWithPaddingSpacingAndAlignment) {
  auto* g = panel->gameObject()->AddComponent<HorizontalLayoutGroup>();
  // The order is left, right, top, bottom, so the content's right edge is at 480 and its bottom at
  // 185.
  g->padding = {10, 20, 5, 15};
  g->spacing = 8;
  // Without forced expansion the spare 274 units stay free for the alignment to distribute.
  g->childForceExpandWidth = g->childForceExpandHeight = false;
  g->childAlignment = TextAnchor::MiddleCenter;
  auto cs = Children({{100, 40}, {50, 80}, {30, 30}});
  // Inner 470 x 180; the three take 196 wide: start at 10 + (470 - 196) / 2.
  const float x0 = 10 + (470 - 196) / 2.0f;
  ExpectRect(InParent(cs[0]), {x0, 5 + 70, 100, 40}, "first");
  ExpectRect(InParent(cs[1]), {x0 + 108, 5 + 50, 50, 80}, "second");
  ExpectRect(InParent(cs[2]), {x0 + 166, 5 + 75, 30, 30}, "third");
  // Reversed, lower-right, an inactive child and one that ignores layout left out.
  g->reverseArrangement = true;
  g->childAlignment = TextAnchor::LowerRight;
  cs[1]->gameObject()->SetActive(false);
  Box("Loose", panel->gameObject(), {10, 10})
      ->gameObject()
      ->AddComponent<LayoutElement>()
      ->ignoreLayout = true;
  // Only two children count: 30 + 8 + 100 = 138, ending at the right padding.
  ExpectRect(InParent(cs[2]), {480 - 138, 185 - 30, 30, 30}, "reversed first");
  ExpectRect(InParent(cs[0]), {480 - 100, 185 - 40, 100, 40}, "reversed last");
}

TEST_F(LayoutGroupTest, ControlledSizesShareSpaceByPreferenceAndFlexibility) {
  auto* g = panel->gameObject()->AddComponent<HorizontalLayoutGroup>();
  // The group now sets the sizes, so the 1x1 boxes below are only placeholders.
  g->childControlWidth = g->childControlHeight = true;
  g->childForceExpandWidth = false;
  g->childForceExpandHeight = true;
  g->spacing = 10;
  auto cs = Children({{1, 1}, {1, 1}, {1, 1}});
  auto* a = cs[0]->gameObject()->AddComponent<LayoutElement>();
  a->preferredWidth = 100;
  auto* b = cs[1]->gameObject()->AddComponent<LayoutElement>();
  b->preferredWidth = 100;
  b->flexibleWidth = 1;
  auto* c = cs[2]->gameObject()->AddComponent<LayoutElement>();
  c->minWidth = 50;
  c->preferredWidth = 150;
  c->flexibleWidth = 3;
  // 500 - 20 spacing - 350 preferred = 130 extra: a quarter to b, three quarters to c.
  ExpectRect(InParent(cs[0]), {0, 0, 100, 200}, "fixed");
  ExpectRect(InParent(cs[1]), {110, 0, 132.5f, 200}, "flexible 1");
  // 150 + 97.5 wide, starting at 110 + 132.5 + 10.
  ExpectRect(InParent(cs[2]), {252.5f, 0, 247.5f, 200}, "flexible 3");
  // Too little room: between min and preferred.
  panel->sizeDelta.x = 20 + 200;  // halfway from the minimum sum 50 to the preferred 350
  // Halfway between minimum and preferred gives 50 for the first, from 0 to 100, and 100 for the
  // third, from 50 to 150.
  EXPECT_NEAR(InParent(cs[0]).width, 50, 0.01f);
  EXPECT_NEAR(InParent(cs[2]).width, 100, 0.01f);
  // A vertical group wrapped by a fitter takes its children's preferred height.
  SceneObject* list =
      Element("List", nullptr, {0, 1}, {0, 1}, {0, 1}, {0, 0}, {300, 10})->gameObject();
  auto* v = list->AddComponent<VerticalLayoutGroup>();
  v->padding = {0, 0, 10, 10};
  v->spacing = 5;
  v->childControlHeight = true;
  v->childForceExpandHeight = false;
  list->AddComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
  for (float h : {40.0f, 60.0f, 80.0f})
    Box("Row", list, {300, 1})->gameObject()->AddComponent<LayoutElement>()->preferredHeight = h;
  canvas->UpdateLayout();
  // Padding of 20, rows of 180 and two gaps of 5 replace the initial height of 10.
  EXPECT_FLOAT_EQ(list->GetComponent<RectTransform>()->rect().height, 20 + 180 + 10);
  const auto& rows = list->children();
  EXPECT_NEAR(InParent(rows[2]->GetComponent<RectTransform>()).y, 10 + 40 + 5 + 60 + 5, 0.01f);
}

TEST_F(LayoutGroupTest, GridFillsCellsFromTheStartCorner) {
  auto* g = panel->gameObject()->AddComponent<GridLayoutGroup>();
  g->cellSize = {100, 50};
  g->spacing = {10, 5};
  g->padding = {5, 5, 5, 5};
  auto cs = Children({{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}});
  // Flexible: four columns fit in 490.
  ExpectRect(InParent(cs[3]), {5 + 330, 5, 100, 50}, "fourth");
  // A fifth column would need 540 units, so this child wraps to y = 5 + 50 + 5.
  ExpectRect(InParent(cs[4]), {5, 60, 100, 50}, "fifth, second row");
  g->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
  g->constraintCount = 2;
  g->startCorner = GridLayoutGroup::Corner::LowerRight;
  g->childAlignment = TextAnchor::UpperCenter;
  // Three rows of two, filled from the bottom right; centred across.
  const float x0 = 5 + (490 - 210) / 2.0f;
  ExpectRect(InParent(cs[0]), {x0 + 110, 5 + 110, 100, 50}, "first at the bottom right");
  // Filling runs right to left and bottom to top, so the odd child sits alone in the top row's
  // right column.
  ExpectRect(InParent(cs[4]), {x0 + 110, 5, 100, 50}, "fifth at the top");
  g->startAxis = GridLayoutGroup::StartAxis::Vertical;
  g->startCorner = GridLayoutGroup::Corner::UpperLeft;
  g->constraint = GridLayoutGroup::Constraint::FixedRowCount;
  // constraintCount is still 2, so five children make three columns, 320 wide. Centred, they start
  // at 5 + (490 - 320) / 2 = 90, and the second child goes below the first.
  ExpectRect(InParent(cs[1]), {90, 60, 100, 50}, "columns first");
  const LayoutSizes w = g->ComputeSizes(RectTransform::Axis::Horizontal);
  // Horizontal padding of 10 plus three columns with a gap after each, less the last gap: 330.
  EXPECT_FLOAT_EQ(w.preferred, 10 + 3 * 110 - 10);
}

}  // namespace
}  // namespace pr
