// The shared pieces of the moving games: leapfrogging road pieces, the hearts row and an
// interface rectangle's centre in the world. (The restart button after a lost run is tested
// with the runner game.)
#include <gtest/gtest.h>

#include <vector>

#include "framework/leapfrog.h"
#include "framework/status_bar.h"
#include "platform/core/driver.h"
#include "platform/core/engine.h"
#include "platform/device/screen.h"
#include "platform/render/camera.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace pr {
namespace {

class MovingPiecesTest : public ::testing::Test {
 protected:
  MovingPiecesTest() { Screen::SetSize(1000, 500); }
  ~MovingPiecesTest() override { Screen::SetSize(1920, 1080); }

  // `count` pieces of width 10 side by side under one parent, the first at x = 0.
  std::vector<SceneObject*> Row(int count) {
    SceneObject* parent = engine.CreateObject("Row");
    std::vector<SceneObject*> pieces;
    for (int i = 0; i < count; ++i) {
      SceneObject* p = engine.CreateObject("Piece", parent);
      p->SetLocalPosition({10.0f * i, 2, 0});
      pieces.push_back(p);
    }
    return pieces;
  }

  Engine engine;
  FixedStepDriver run{engine};
};

TEST_F(MovingPiecesTest, LeapfrogMovesTheLeftmostPieceAheadOnceItsRightEdgeHasPassed) {
  std::vector<SceneObject*> pieces = Row(3);
  SceneObject* parent = pieces[0]->parent();
  // Right edge of the leftmost piece at 10, the line at 5: nothing moves.
  EXPECT_EQ(Leapfrog(pieces, 10, 5), nullptr);
  parent->SetLocalPosition({-5, 0, 0});  // the right edge is now exactly on the line
  EXPECT_EQ(Leapfrog(pieces, 10, 5), pieces[0]);
  EXPECT_FLOAT_EQ(pieces[0]->position().x, 25);  // ahead of the rightmost (15) by one width
  EXPECT_FLOAT_EQ(pieces[0]->position().y, 2);
  // At most one piece a call, even when two have passed.
  parent->SetLocalPosition({-40, 0, 0});
  EXPECT_EQ(Leapfrog(pieces, 10, 5), pieces[1]);
  EXPECT_FLOAT_EQ(pieces[1]->position().x, 0);
  EXPECT_EQ(Leapfrog(pieces, 10, 5), pieces[2]);
  EXPECT_FLOAT_EQ(pieces[2]->position().x, 10);
  EXPECT_EQ(Leapfrog(pieces, 10, 5), pieces[0]);
  EXPECT_FLOAT_EQ(pieces[0]->position().x, 20);
  EXPECT_EQ(Leapfrog(pieces, 10, 5), nullptr);  // the row covers the line again
}

TEST_F(MovingPiecesTest, LeapfrogSkipsMissingPiecesAndLeavesALonePieceAlone) {
  std::vector<SceneObject*> pieces = Row(1);
  pieces[0]->SetLocalPosition({-50, 0, 0});
  EXPECT_EQ(Leapfrog(pieces, 10, 0), nullptr);
  pieces.push_back(nullptr);
  EXPECT_EQ(Leapfrog(pieces, 10, 0), nullptr);
  std::vector<SceneObject*> none;
  EXPECT_EQ(Leapfrog(none, 10, 0), nullptr);
}

TEST_F(MovingPiecesTest, ShowLivesShowsOneHeartPerLifeAndNoneAtZero) {
  SceneObject* row = engine.CreateObject("Lives");
  for (int i = 0; i < 3; ++i) engine.CreateObject("Heart", row);
  const struct { int lives; int shown; } cases[] = {{3, 3}, {1, 1}, {0, 0}, {-2, 0}, {7, 3}};
  for (const auto& c : cases) {
    ShowLives(*row, c.lives);
    int shown = 0;
    for (size_t i = 0; i < row->childCount(); ++i) {
      const bool on = row->GetChild(i)->activeSelf();
      shown += on;
      EXPECT_EQ(on, static_cast<int>(i) < c.lives) << "lives " << c.lives << " heart " << i;
    }
    EXPECT_EQ(shown, c.shown);
  }
}

TEST_F(MovingPiecesTest, PopInLivesGrowsEachHeartToItsOwnScaleInTurn) {
  SceneObject* row = engine.CreateObject("Lives");
  SceneObject* a = engine.CreateObject("Heart", row);
  SceneObject* b = engine.CreateObject("Heart", row);
  a->SetLocalScale({0.5f, 0.5f, 1});
  PopInLives(*row, 0.5f, 0.5f);
  EXPECT_FLOAT_EQ(a->localScale().x, 0);
  run.RunSeconds(0.75);  // a is growing, b waits
  EXPECT_GT(a->localScale().x, 0);
  EXPECT_FLOAT_EQ(b->localScale().x, 0);
  // A second pop halfway through keeps each heart's own scale.
  PopInLives(*row, 0, 0);
  run.RunSeconds(1);
  EXPECT_FLOAT_EQ(a->localScale().x, 0.5f);
  EXPECT_FLOAT_EQ(b->localScale().x, 1);
  EXPECT_FLOAT_EQ(a->localScale().z, 1);
}

TEST_F(MovingPiecesTest, RectCentreInWorldIsWhereTheCameraShowsTheRectangle) {
  SceneObject* cam = engine.CreateObject("Camera");
  cam->SetLocalPosition({3, 1, -10});
  Camera* camera = cam->AddComponent<Camera>();  // 10 units high: 50 pixels a unit
  SceneObject* canvas = CreateUiObject(engine, "UI");
  canvas->AddComponent<Canvas>();
  SceneObject* box = CreateUiObject(engine, "Box", canvas);
  RectTransform* rect = box->GetComponent<RectTransform>();
  rect->anchorMin = rect->anchorMax = {1, 1};
  rect->pivot = {1, 1};
  rect->sizeDelta = {100, 50};  // its centre at screen (950, 475)
  run.RunFrames(1);
  const Vec3 at = RectCentreInWorld(*rect, *camera);
  EXPECT_NEAR(at.x, 3 + (950 - 500) / 50.0f, 1e-3f);
  EXPECT_NEAR(at.y, 1 + (475 - 250) / 50.0f, 1e-3f);
  EXPECT_FLOAT_EQ(at.z, 0);
}

}  // namespace
}  // namespace pr
