#include "framework/card_turn.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/driver.h"
#include "platform/core/engine.h"

namespace pr {
namespace {

class CardTurnTest : public ::testing::Test {
 protected:
  CardTurnTest() {
    card = engine.CreateObject("card");
    card->SetLocalScale({2, 3, 1});
    turn = card->AddComponent<CardTurn>();
    run.RunFrames(1);
  }
  float ScaleX() const { return card->localScale().x; }

  Engine engine;
  FixedStepDriver run{engine};
  SceneObject* card = nullptr;
  CardTurn* turn = nullptr;
  int swaps = 0;
  int dones = 0;
};

// Half way the card is edge-on and its faces swap there, once; then it comes back to its own
// width, keeping its height, and the turn ends.
TEST_F(CardTurnTest, NarrowsToEdgeOnSwapsThenWidensBack) {
  float swappedAt = -1;
  turn->Turn([&] { swappedAt = ScaleX(); ++swaps; }, [&] { ++dones; });
  EXPECT_TRUE(turn->turning());
  run.RunSeconds(0.1);
  EXPECT_GT(ScaleX(), 0.1f);
  EXPECT_LT(ScaleX(), 1.99f);
  EXPECT_NEAR(ScaleX(), 2 * std::cos(turn->angle() * kDeg2Rad), 1e-4f);
  EXPECT_EQ(swaps, 0);
  run.RunSeconds(0.12);
  EXPECT_EQ(swaps, 1);
  EXPECT_NEAR(swappedAt, 0, 1e-3f);
  EXPECT_EQ(dones, 0);
  run.RunSeconds(0.2);
  EXPECT_EQ(swaps, 1);
  EXPECT_EQ(dones, 1);
  EXPECT_FALSE(turn->turning());
  EXPECT_FLOAT_EQ(ScaleX(), 2);
  EXPECT_FLOAT_EQ(card->localScale().y, 3);
}

// A turn started over a running one goes on from where the card stands; only the new turn's
// callbacks run. Stop stands the card face-on with none.
TEST_F(CardTurnTest, ANewTurnReplacesTheRunningOneAndStopSilencesIt) {
  turn->Turn([&] { ++swaps; }, [&] { ++dones; });
  run.RunSeconds(0.1);
  const float angle = turn->angle();
  int newSwaps = 0, newDones = 0;
  turn->Turn([&] { ++newSwaps; }, [&] { ++newDones; });
  run.RunFrames(1);
  EXPECT_GE(turn->angle(), angle);
  run.RunSeconds(0.5);
  EXPECT_EQ(swaps + dones, 0);
  EXPECT_EQ(newSwaps, 1);
  EXPECT_EQ(newDones, 1);
  EXPECT_FLOAT_EQ(ScaleX(), 2);

  turn->Turn([&] { ++swaps; }, [&] { ++dones; });
  run.RunSeconds(0.1);
  turn->Stop();
  run.RunSeconds(0.5);
  EXPECT_EQ(swaps + dones, 0);
  EXPECT_EQ(turn->angle(), 0);
  EXPECT_FLOAT_EQ(ScaleX(), 2);
}

TEST_F(CardTurnTest, NoCallbackRunsAfterTheCardIsDestroyed) {
  turn->Turn([&] { ++swaps; }, [&] { ++dones; });
  run.RunSeconds(0.1);
  engine.Destroy(card);
  run.RunSeconds(0.5);
  EXPECT_EQ(swaps + dones, 0);
}

}  // namespace
}  // namespace pr
