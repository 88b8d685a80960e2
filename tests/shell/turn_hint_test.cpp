#include "shell/turn_hint.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"

namespace pr {
namespace {

// Upright, the game stops and a picture covers it; wide again, it goes on where it was.
TEST(TurnHint, ANarrowScreenPausesUnderThePictureUntilItIsWideAgain) {
  Engine engine;
  TurnHint hint(engine);
  struct Case {
    int w, h;
    bool narrow;
  };
  const Case cases[] = {{1920, 1080, false}, {1024, 768, false}, {2560, 1080, false},
                        {390, 844, true},    {1000, 768, true},  {1024, 768, false}};
  engine.time().timeScale = 0.5f;  // a game's own slow motion comes back as it was
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    const double before = engine.time().time;
    hint.Step(c.w, c.h, engine.time().realTime);
    engine.Frame(1.0f / 60);
    EXPECT_EQ(hint.showing(), c.narrow);
    EXPECT_EQ(engine.time().time > before, !c.narrow);  // game time stands still
    EXPECT_FLOAT_EQ(engine.time().timeScale, c.narrow ? 0.0f : 0.5f);
    SceneObject* root = nullptr;
    for (const auto& o : engine.persistentScene()->roots())
      if (o->name() == "TurnHint") root = o.get();
    if (c.narrow) {
      ASSERT_NE(root, nullptr);
      EXPECT_TRUE(root->activeSelf());
      // Above every other canvas, and its dim layer takes the presses.
      EXPECT_GT(root->GetComponent<Canvas>()->sortingOrder, 1000);
      EXPECT_TRUE(root->GetChild(0)->GetComponent<Image>()->raycastTarget);
    } else if (root) {
      EXPECT_FALSE(root->activeSelf());
    }
  }
  // A time scale set while the picture shows is the one that comes back.
  hint.Step(390, 844, 0);
  engine.time().timeScale = 1;
  hint.Step(390, 844, 0.1);
  EXPECT_FLOAT_EQ(engine.time().timeScale, 0);
  hint.Step(844, 390, 0.2);
  EXPECT_FLOAT_EQ(engine.time().timeScale, 1);
}

}  // namespace
}  // namespace pr
