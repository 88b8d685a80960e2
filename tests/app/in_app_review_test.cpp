/*
 * Follows the review request from the call to its end, with a fake store whose answers the tests
 * give by hand. InAppReview first asks for a ticket, then launches the flow with it, and each wait
 * goes on until a frame finds the operation complete. The tests therefore alternate between
 * completing an operation and running a frame, and look at the log, the held ticket and the number
 * of running routines.
 */
#include "app/in_app_review.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/engine.h"
#include "platform/device/review.h"
#include "platform/timing/routine.h"
#include "tests/log_capture.h"

namespace pr {
namespace {

// A store that answers when the test says so.
class FakeStore : public ReviewBackend {
 public:
  // The test keeps the same operation the caller waits on, so completing it later answers the
  // caller.
  ReviewOperationPtr RequestReviewInfo() override {
    request = std::make_shared<ReviewOperation>();
    return request;
  }
  ReviewOperationPtr LaunchReviewFlow(const ReviewTicket& ticket) override {
    launchedWith.push_back(ticket);
    launch = std::make_shared<ReviewOperation>();
    return launch;
  }
  ReviewOperationPtr request, launch;
  std::vector<ReviewTicket> launchedWith;
};

class InAppReviewTest : public ::testing::Test {
 protected:
  InAppReviewTest() {
    review = engine.CreateObject("Services")->AddComponent<InAppReview>();
    engine.Frame(kFixedStep);  // Start makes the client
  }
  // The fake stores are locals of the test bodies, so the backend must not keep pointing at one
  // for the next test.
  ~InAppReviewTest() override { SetReviewBackend(nullptr); }

  // Moves real time on to `seconds` since start in one step.
  void PlayUntil(double seconds) {
    // The step is the whole distance left, so one frame gets there.
    engine.Frame(static_cast<float>(seconds - engine.time().realTime));
  }
  size_t running() { return engine.routines().runningCount(); }

  test::LogCapture log;
  Engine engine;
  InAppReview* review = nullptr;
};

TEST_F(InAppReviewTest, InTheFirstMinuteARequestDoesNothing) {
  // One second short of the minute; the other tests use 61, just past it.
  PlayUntil(59);
  // Drops anything logged while getting here, so only the request's own lines count.
  log.lines.clear();
  review->RequestReview();
  engine.Frame(kFixedStep);
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(running(), 0u);
}

TEST_F(InAppReviewTest, WithoutAStoreTheFlowEndsWithStoreNotAvailable) {
  PlayUntil(61);
  log.lines.clear();
  review->RequestReview();
  // No frame has run since the call, so both lines are written inside RequestReview itself.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"[MyLog] RequestStoreReview",
                                                 "[MyLog] RequestReviewFlow"}));
  engine.Frame(kFixedStep);  // the request completes on the next frame
  EXPECT_EQ(log.Count("[MyLog] Review Flow Error: StoreNotAvailable"), 1);
  EXPECT_EQ(running(), 0u);
  EXPECT_FALSE(review->_playReviewInfo);
}

TEST_F(InAppReviewTest, AGrantedTicketLaunchesTheFlowAndIsClearedAfterIt) {
  FakeStore store;
  SetReviewBackend(&store);
  PlayUntil(61);
  review->RequestReview();
  ASSERT_TRUE(store.request);
  engine.Frame(kFixedStep);
  EXPECT_TRUE(store.launchedWith.empty());  // still waiting for the store

  store.request->Complete(ReviewErrorCode::NoError, ReviewTicket{42});
  engine.Frame(kFixedStep);
  ASSERT_EQ(store.launchedWith, (std::vector<ReviewTicket>{{42}}));
  EXPECT_EQ(review->_playReviewInfo, ReviewTicket{42});  // held while the card shows

  // The launch operation carries no ticket, just the result.
  store.launch->Complete(ReviewErrorCode::NoError);
  engine.Frame(kFixedStep);
  EXPECT_FALSE(review->_playReviewInfo);
  EXPECT_EQ(running(), 1u);  // one more frame, then it ends
  engine.Frame(kFixedStep);
  EXPECT_EQ(running(), 0u);
  EXPECT_FALSE(log.Contains("Review Flow Error"));
}

TEST_F(InAppReviewTest, ALaunchErrorIsLoggedByNameAndTheTicketIsDropped) {
  FakeStore store;
  SetReviewBackend(&store);
  PlayUntil(61);
  review->RequestReview();
  // Completed before any frame runs, so the next frame goes straight on to the launch.
  store.request->Complete(ReviewErrorCode::NoError, ReviewTicket{7});
  engine.Frame(kFixedStep);
  store.launch->Complete(ReviewErrorCode::NetworkError);
  engine.Frame(kFixedStep);
  EXPECT_EQ(log.Count("[MyLog] Review Flow Error: NetworkError"), 1);
  EXPECT_FALSE(review->_playReviewInfo);
  // An error ends the routine in the same frame, without the extra frame of the successful path.
  EXPECT_EQ(running(), 0u);
}

TEST_F(InAppReviewTest, WithoutAClientTheFlowStopsAtOnce) {
  // Removes the client that Start made in the fixture.
  review->_reviewManager.reset();
  PlayUntil(61);
  review->RequestReview();
  EXPECT_TRUE(log.Contains("_reviewManager is NULL"));
  // Checked without running a frame, so the routine must have ended within the call.
  EXPECT_EQ(running(), 0u);
}

}  // namespace
}  // namespace pr
