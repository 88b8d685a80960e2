#pragma once
// Gestures from raw touches, once per frame: swipes in four directions, taps and double taps
// of one finger, pinches of two. The gesture flags hold for the one frame they happen in.
//
// Directions follow Input's screen pixels, whose y grows upward: a swipe "up" is the finger
// moving towards the top of the screen (its y growing), "right" its x growing.
//
// A swipe fires once the finger has gone minSwipeDistCm (physical distance, from the screen's
// density) from where it went down or last fired; the same direction then waits
// swipeResetDelay seconds before it may fire again during the same touch. A tap is a touch
// that lifts within maxSwipeTime and within minSwipeDistCm of where it started; a second tap
// within half a second of the first is a double tap. Two fingers switch to pinch mode until
// every finger has lifted, so lifting one of them is never a tap.
#include <string>

#include "app/singleton.h"
#include "platform/base/math.h"
#include "platform/data/scene_data.h"

namespace pr {

class Swiper : public Singleton<Swiper> {
 public:
  float startTime = 0;
  Vec2 startPos{};     // screen pixels, where the touch went down or last fired a swipe
  Vec3 lastTouchPos{};  // where the last one-finger touch lifted
  bool twofingersMode = false;

  // This frame's gestures.
  bool swipeLeft = false;
  bool swipeRight = false;
  bool swipeUp = false;
  bool swipeDown = false;
  bool oneTouch = false;
  bool pinchIn = false;   // two fingers closing
  bool pinchOut = false;  // two fingers spreading
  bool swiping = false;
  bool doubleTap = false;

  float minSwipeDistCm = 1;
  float maxSwipeTime = 0.5f;
  float doubleTapTimer = 0;  // seconds since the last tap; 0 when none is pending
  bool log = false;

  Action SwipeUpActions;
  Action SwipeDownActions;
  Action SwipeRightActions;
  Action SwipeLeftActions;

  // Per direction: fired during this touch and not yet free to fire again.
  bool hasSwipedUp = false;
  bool hasSwipedDown = false;
  bool hasSwipedLeft = false;
  bool hasSwipedRight = false;
  float swipeResetDelay = 0.3f;
  float upResetTimer = 0;
  float downResetTimer = 0;
  float leftResetTimer = 0;
  float rightResetTimer = 0;

  void Update() override;

  // Physical distance between two screen points, centimetres.
  static float DistanceCm(Vec2 p, Vec2 q);

 private:
  void OneFinger();
  void TwoFingers();
  // Fires one swipe direction: its flag, actions and reset timer.
  void Fire(bool& flag, const Action& actions, const char* name, bool& hasSwiped, float& timer);
  void UpdateSwipeResetTimer(float& timer, bool& hasSwiped, float dt);
  void LogGesture(const std::string& text) const;
};

}  // namespace pr
