#pragma once
// Asks the store to show its review card, once the child has played for a minute.
#include <memory>
#include <optional>

#include "app/singleton.h"
#include "platform/device/review.h"
#include "platform/timing/routine.h"

namespace pr {

class InAppReview : public Singleton<InAppReview> {
 public:
  // Real time since start before a request goes out.
  static constexpr double kMinSecondsPlayed = 60;

  // The store client, made in Start.
  std::unique_ptr<ReviewManager> _reviewManager;
  // The ticket of a flow being launched; none otherwise.
  std::optional<ReviewTicket> _playReviewInfo;

  void Start() override;

  // Does nothing (and logs nothing) in the first minute; then starts RequestReviewFlow.
  void RequestReview();
  // Gets a ticket from the store, launches the review card with it and waits for it to end.
  Routine RequestReviewFlow();
};

}  // namespace pr
