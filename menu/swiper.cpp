/*
 * Turns the touches of each frame into flags and bound actions. Update clears last frame's flags,
 * sends one finger to OneFinger and two to TwoFingers, then advances the timers, so a timer
 * started by a gesture already counts this frame's step. Swipes and taps share startPos and the
 * same distance limit: a move beyond it can fire a swipe, and a quick lift within it is a tap.
 */
#include "menu/swiper.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/base/log.h"
#include "platform/data/register.h"
#include "platform/device/screen.h"

namespace pr {
namespace {

constexpr float kCmPerInch = 2.54f;
constexpr float kDoubleTapWindow = 0.5f;
constexpr float kPinchThresholdPx = 5;

}  // namespace

// At 160 dpi a movement of 63 pixels is about 1 cm. When the density is unknown (0, or not a
// number) the result is 0, so no swipe reaches a positive minSwipeDistCm and a moved finger can
// still count as a tap.
float Swiper::DistanceCm(Vec2 p, Vec2 q) {
  const float dpi = Screen::dpi();
  if (!(dpi > 0)) return 0;
  const float dx = p.x - q.x, dy = p.y - q.y;
  return std::sqrt(dx * dx + dy * dy) / dpi * kCmPerInch;
}

void Swiper::Update() {
  swipeLeft = swipeRight = swipeUp = swipeDown = false;
  oneTouch = pinchIn = pinchOut = swiping = doubleTap = false;

  const int count = Input::touchCount();
  // A single finger left over from a pinch is ignored here; the mode ends only in a frame with no
  // touches at all.
  if (count == 1 && !twofingersMode)
    OneFinger();
  else if (count == 2)
    TwoFingers();
  if (twofingersMode && count == 0) twofingersMode = false;

  const float dt = engine().time().deltaTime;
  if (doubleTapTimer > 0) doubleTapTimer += dt;
  UpdateSwipeResetTimer(upResetTimer, hasSwipedUp, dt);
  UpdateSwipeResetTimer(downResetTimer, hasSwipedDown, dt);
  UpdateSwipeResetTimer(leftResetTimer, hasSwipedLeft, dt);
  UpdateSwipeResetTimer(rightResetTimer, hasSwipedRight, dt);
}

void Swiper::OneFinger() {
  const Touch touch = Input::GetTouch(0);
  const Time& time = engine().time();
  const float now = static_cast<float>(time.time);
  switch (touch.phase) {
    case TouchPhase::Began:
      startPos = touch.position;
      startTime = now;
      hasSwipedUp = hasSwipedDown = hasSwipedLeft = hasSwipedRight = false;
      upResetTimer = downResetTimer = leftResetTimer = rightResetTimer = 0;
      break;
    case TouchPhase::Moved: {
      const Vec2 d{touch.position.x - startPos.x, touch.position.y - startPos.y};
      const float dist = DistanceCm(touch.position, startPos);
      if (log) Log("Swipe distcm " + std::to_string(dist));
      if (dist > minSwipeDistCm) {
        swiping = true;
        const float ax = std::fabs(d.x), ay = std::fabs(d.y);
        bool fired = true;
        // The longer axis decides: (80, -30) is a swipe right, and an exact diagonal fires
        // nothing. While a direction is blocked startPos stays, so the distance keeps counting and
        // the swipe can fire on a later move once its timer has run out.
        if (d.x > 0 && ax > ay && !hasSwipedRight)
          Fire(swipeRight, SwipeRightActions, "swipeRight", hasSwipedRight, rightResetTimer);
        else if (d.x < 0 && ax > ay && !hasSwipedLeft)
          Fire(swipeLeft, SwipeLeftActions, "swipeLeft", hasSwipedLeft, leftResetTimer);
        else if (d.y > 0 && ax < ay && !hasSwipedUp)
          Fire(swipeUp, SwipeUpActions, "swipeUp", hasSwipedUp, upResetTimer);
        else if (d.y < 0 && ax < ay && !hasSwipedDown)
          Fire(swipeDown, SwipeDownActions, "swipeDown", hasSwipedDown, downResetTimer);
        else
          fired = false;
        // The next swipe of this touch is measured from here.
        if (fired) startPos = touch.position;
      }
      break;
    }
    case TouchPhase::Ended:
      // maxSwipeTime limits the tap; a swipe has no time limit.
      if (DistanceCm(touch.position, startPos) < minSwipeDistCm &&
          now - startTime < maxSwipeTime) {
        // Both taps are timed at their lift. The first has already been reported as oneTouch, and
        // the second reports doubleTap alone; with the timer back at 0 a third tap counts as a new
        // first one.
        if (doubleTapTimer > 0 && doubleTapTimer < kDoubleTapWindow) {
          doubleTap = true;
          doubleTapTimer = 0;
          LogGesture("doubleTap");
        } else {
          oneTouch = true;
          // Starts the double-tap clock; the frame's own step counts as its first.
          doubleTapTimer = time.deltaTime;
          LogGesture("oneTouch");
        }
      } else {
        // A long or far touch between two taps breaks the pair.
        doubleTapTimer = 0;
      }
      lastTouchPos = {touch.position.x, touch.position.y, 0};
      break;
    case TouchPhase::Stationary:
    case TouchPhase::Canceled:
      break;
  }
}

void Swiper::TwoFingers() {
  twofingersMode = true;
  const Touch a = Input::GetTouch(0);
  const Touch b = Input::GetTouch(1);
  // Last frame's positions, from which the change of the gap in this single frame is taken: 200
  // pixels before and 190 now give 10, a pinch in. Steps of 5 pixels or less are not added up, so
  // a very slow pinch reports nothing.
  const Vec2 aPrev{a.position.x - a.deltaPosition.x, a.position.y - a.deltaPosition.y};
  const Vec2 bPrev{b.position.x - b.deltaPosition.x, b.position.y - b.deltaPosition.y};
  const float prev = std::hypot(aPrev.x - bPrev.x, aPrev.y - bPrev.y);
  const float cur = std::hypot(a.position.x - b.position.x, a.position.y - b.position.y);
  const float change = prev - cur;
  if (change > kPinchThresholdPx) {
    pinchIn = true;
    LogGesture("pinchIn");
  } else if (change < -kPinchThresholdPx) {
    pinchOut = true;
    LogGesture("pinchOut");
  }
}

void Swiper::Fire(bool& flag, const Action& actions, const char* name, bool& hasSwiped,
                  float& timer) {
  flag = true;
  actions.Invoke();
  LogGesture(name);
  hasSwiped = true;
  // A delay of 0 or less leaves the timer stopped, so the direction stays blocked until the next
  // touch begins.
  timer = swipeResetDelay;
}

void Swiper::UpdateSwipeResetTimer(float& timer, bool& hasSwiped, float dt) {
  if (timer <= 0) return;
  timer -= dt;
  if (timer <= 0) hasSwiped = false;
}

void Swiper::LogGesture(const std::string& text) const {
  if (log) Log(text);
}

PR_REGISTER_COMPONENT(Swiper) {
  t.Field("startTime", &Swiper::startTime);
  t.Field("startPos", &Swiper::startPos);
  t.Field("lastTouchPos", &Swiper::lastTouchPos);
  t.Field("twofingersMode", &Swiper::twofingersMode);
  t.Field("swipeLeft", &Swiper::swipeLeft);
  t.Field("swipeRight", &Swiper::swipeRight);
  t.Field("swipeUp", &Swiper::swipeUp);
  t.Field("swipeDown", &Swiper::swipeDown);
  t.Field("oneTouch", &Swiper::oneTouch);
  t.Field("pinchIn", &Swiper::pinchIn);
  t.Field("pinchOut", &Swiper::pinchOut);
  t.Field("swiping", &Swiper::swiping);
  t.Field("doubleTap", &Swiper::doubleTap);
  t.Field("minSwipeDistCm", &Swiper::minSwipeDistCm);
  t.Field("maxSwipeTime", &Swiper::maxSwipeTime);
  t.Field("doubleTapTimer", &Swiper::doubleTapTimer);
  t.Field("log", &Swiper::log);
  t.Field("SwipeUpActions", &Swiper::SwipeUpActions);
  t.Field("SwipeDownActions", &Swiper::SwipeDownActions);
  t.Field("SwipeRightActions", &Swiper::SwipeRightActions);
  t.Field("SwipeLeftActions", &Swiper::SwipeLeftActions);
  t.Field("hasSwipedUp", &Swiper::hasSwipedUp);
  t.Field("hasSwipedDown", &Swiper::hasSwipedDown);
  t.Field("hasSwipedLeft", &Swiper::hasSwipedLeft);
  t.Field("hasSwipedRight", &Swiper::hasSwipedRight);
  t.Field("swipeResetDelay", &Swiper::swipeResetDelay);
  t.Field("upResetTimer", &Swiper::upResetTimer);
  t.Field("downResetTimer", &Swiper::downResetTimer);
  t.Field("leftResetTimer", &Swiper::leftResetTimer);
  t.Field("rightResetTimer", &Swiper::rightResetTimer);
}

}  // namespace pr
