#pragma once
// The store's in-app review flow, as phones offer it: ask the store for a review ticket,
// then launch the review card with it. Both steps are asynchronous operations; poll isDone().
//
//   ReviewManager reviews;
//   auto info = reviews.RequestReviewInfo();   // ... later, info->isDone()
//   if (info->error() == ReviewErrorCode::NoError) reviews.LaunchReviewFlow(info->ticket());
//
// The desktop and the browser have no store: a request completes on the next frame with
// StoreNotAvailable. Tests install their own backend with SetReviewBackend.
#include <cstdint>
#include <memory>

namespace pr {

enum class ReviewErrorCode {
  NoError,
  StoreNotAvailable,  // no store on this device, or the app did not come from one
  NetworkError,
  InternalError,
  InvalidRequest,  // e.g. a launch with a ticket that is not (or no longer) valid
};

// "NoError", "StoreNotAvailable", ...; "Unknown" for a value outside the enum.
const char* ReviewErrorName(ReviewErrorCode code);

// The store's permission to show the review card once. Zero is no ticket.
struct ReviewTicket {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const ReviewTicket&) const = default;
};

class ReviewOperation {
 public:
  // True once the operation has completed and the frame it completes in has begun.
  bool isDone() const;
  // Meaningful once done.
  ReviewErrorCode error() const { return error_; }
  // The ticket a successful request returns; none otherwise.
  const ReviewTicket& ticket() const { return ticket_; }

  // For backends: completes now (done at once) or with the next engine frame.
  void Complete(ReviewErrorCode error, ReviewTicket ticket = {});
  void CompleteNextFrame(ReviewErrorCode error, ReviewTicket ticket = {});

 private:
  bool completed_ = false;
  uint64_t doneFrame_ = 0;
  ReviewErrorCode error_ = ReviewErrorCode::NoError;
  ReviewTicket ticket_;
};

using ReviewOperationPtr = std::shared_ptr<ReviewOperation>;

// Where the requests go: the store of the device, or a fake in tests.
class ReviewBackend {
 public:
  virtual ~ReviewBackend() = default;
  virtual ReviewOperationPtr RequestReviewInfo() = 0;
  virtual ReviewOperationPtr LaunchReviewFlow(const ReviewTicket& ticket) = 0;
};

// Replaces the backend (not owned; it must outlive its use). nullptr restores this device's.
void SetReviewBackend(ReviewBackend* backend);

// The client the app holds. Every call goes to the backend current at the time.
class ReviewManager {
 public:
  ReviewOperationPtr RequestReviewInfo();
  ReviewOperationPtr LaunchReviewFlow(const ReviewTicket& ticket);
};

}  // namespace pr
