/*
 * Runs the store's review request as a routine with two waits, one for a ticket and one for the
 * launched card. RequestReview only checks the time played and starts the routine. Done and
 * ErrorOf treat a missing operation as finished with an error, so a wait cannot hang on it and the
 * flow leaves through its error branch.
 */
#include "app/in_app_review.h"

#include <string>

#include "platform/base/log.h"

namespace pr {
namespace {

// A backend that returned no operation failed inside. The waits capture plain pointers:
// the operations outlive them in the routine's frame.
bool Done(const ReviewOperation* op) { return !op || op->isDone(); }
ReviewErrorCode ErrorOf(const ReviewOperationPtr& op) {
  return op ? op->error() : ReviewErrorCode::InternalError;
}

}  // namespace

void InAppReview::Start() { _reviewManager = std::make_unique<ReviewManager>(); }

void InAppReview::RequestReview() {
  if (engine().time().realTime < kMinSecondsPlayed) return;
  Log("[MyLog] RequestStoreReview");
  StartRoutine(RequestReviewFlow());
}

Routine InAppReview::RequestReviewFlow() {
  Log("[MyLog] RequestReviewFlow");
  // True when a request comes before Start has made the manager.
  if (!_reviewManager) {
    Log("_reviewManager is NULL");
    co_return;
  }
  const ReviewOperationPtr request = _reviewManager->RequestReviewInfo();
  co_await WaitUntil([op = request.get()] { return Done(op); });
  if (ErrorOf(request) != ReviewErrorCode::NoError) {
    Log(std::string("[MyLog] Review Flow Error: ") + ReviewErrorName(ErrorOf(request)));
    co_return;
  }
  // Taken only after the request finished without error, as the launch below dereferences it.
  _playReviewInfo = request->ticket();
  const ReviewOperationPtr launch = _reviewManager->LaunchReviewFlow(*_playReviewInfo);
  co_await WaitUntil([op = launch.get()] { return Done(op); });
  // Cleared before the error check, so a failed launch leaves no ticket behind either.
  _playReviewInfo.reset();
  if (ErrorOf(launch) != ReviewErrorCode::NoError) {
    Log(std::string("[MyLog] Review Flow Error: ") + ReviewErrorName(ErrorOf(launch)));
    co_return;
  }
  co_await NextFrame();
}

}  // namespace pr

// ---- scene data ----
#include "platform/data/register.h"

namespace pr {

PR_REGISTER_COMPONENT(InAppReview) { t.Op("RequestReview", &InAppReview::RequestReview); }

}  // namespace pr
