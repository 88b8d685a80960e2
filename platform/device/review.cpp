/*
 * Routes review requests to the installed backend, or to a built-in one that answers
 * StoreNotAvailable. A completed operation holds its result at once but reports done only when the
 * engine's frame counter reaches doneFrame_, so callers poll isDone before they read the error or
 * the ticket.
 */
#include "platform/device/review.h"

#include "platform/core/engine.h"

namespace pr {
namespace {

// No engine (a tool, a unit test of the operation alone): everything is done at once.
uint64_t CurrentFrame() {
  const Engine* e = Engine::Current();
  return e ? e->time().frameCount : UINT64_MAX;
}

// This device has no store: every request ends, a frame later, without a ticket.
class NoStoreBackend : public ReviewBackend {
 public:
  ReviewOperationPtr RequestReviewInfo() override { return Unavailable(); }
  ReviewOperationPtr LaunchReviewFlow(const ReviewTicket&) override { return Unavailable(); }

 private:
  static ReviewOperationPtr Unavailable() {
    auto op = std::make_shared<ReviewOperation>();
    op->CompleteNextFrame(ReviewErrorCode::StoreNotAvailable);
    return op;
  }
};

ReviewBackend*& Installed() {
  static ReviewBackend* backend = nullptr;
  return backend;
}

ReviewBackend& Backend() {
  static NoStoreBackend device;
  // Looked up on each call, so a newly installed backend takes effect with the next request.
  ReviewBackend* b = Installed();
  return b ? *b : device;
}

}  // namespace

const char* ReviewErrorName(ReviewErrorCode code) {
  switch (code) {
    case ReviewErrorCode::NoError: return "NoError";
    case ReviewErrorCode::StoreNotAvailable: return "StoreNotAvailable";
    case ReviewErrorCode::NetworkError: return "NetworkError";
    case ReviewErrorCode::InternalError: return "InternalError";
    case ReviewErrorCode::InvalidRequest: return "InvalidRequest";
  }
  return "Unknown";
}

bool ReviewOperation::isDone() const { return completed_ && CurrentFrame() >= doneFrame_; }

void ReviewOperation::Complete(ReviewErrorCode error, ReviewTicket ticket) {
  completed_ = true;
  // Every frame count reaches zero, so the operation is done at once.
  doneFrame_ = 0;
  error_ = error;
  ticket_ = ticket;
}

void ReviewOperation::CompleteNextFrame(ReviewErrorCode error, ReviewTicket ticket) {
  Complete(error, ticket);
  const uint64_t now = CurrentFrame();
  // In frame 10 this gives 11, so isDone stays false until the next frame. Without an engine, now
  // is UINT64_MAX and adding one would wrap to 0; left as it is, it still meets the >= test in
  // isDone.
  doneFrame_ = now == UINT64_MAX ? now : now + 1;
}

void SetReviewBackend(ReviewBackend* backend) { Installed() = backend; }

ReviewOperationPtr ReviewManager::RequestReviewInfo() { return Backend().RequestReviewInfo(); }

ReviewOperationPtr ReviewManager::LaunchReviewFlow(const ReviewTicket& ticket) {
  return Backend().LaunchReviewFlow(ticket);
}

}  // namespace pr
