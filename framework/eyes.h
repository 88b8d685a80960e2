#pragma once
// Living eyes for the app's characters. Eye drives one eye: its pupil glides toward a goal
// set by the look state (a target, the pointer, a side, the centre, or a stunned circling)
// and its lid can blink. SmartEyes sits on the character and drives every eye below it with
// one state, one blink rhythm and one colour; games only write the state, the target, the
// blinking flag and the colours.
//
// Eyes work as world sprites and as interface images alike: the pupil and the lid are plain
// objects moved in their parents' local coordinates.
#include <cstdint>
#include <vector>

#include "platform/base/math.h"
#include "platform/core/object.h"
#include "platform/timing/routine.h"
#include "platform/timing/tween.h"

namespace pr {

class Image;
class SpriteRenderer;

enum class EyeStates : int32_t {
  Centered = 0,
  FollowTarget = 1,
  FollowTouch = 2,
  LookTop = 3,
  LookBottom = 4,
  LookRight = 5,
  LookLeft = 6,
  Vertigo = 7,
};

class Eye : public Component {
 public:
  static constexpr float kBlinkHalf = 0.3f;  // lid down, then up again: 0.6 s a blink
  static constexpr float kVertigoSpeed = 300;  // degrees per second

  ObjectRef pupil;
  // Optional: the lid, whose local y = 0 is shut; open is wherever the scene puts it.
  ObjectRef eyelid;
  // Carries the lid's picture (an image or a sprite) for recolouring.
  ObjectRef lidGraphic;
  ObjectRef target;
  Ref<SpriteRenderer> colorSprite;
  Ref<Image> colorImage;
  float speed = 5;
  float radius = 0.4f;
  Vec3 pupil_startPos{};
  Vec3 eyelid_startPos{};
  Vec3 distanceToTarget{};
  Vec3 touchPos{};
  Vec3 pupil_calculatedPos{};
  // Index of the eye within its SmartEyes (0, 1, ...); `id` names the component's handle.
  int eyeId = 0;
  Vec3 rot_value{};
  Vec3 virtualPoint{};

  // Records the rest positions of pupil and lid.
  void OnEnable() override;
  // Pupil and lid back to rest, and any blink in progress stopped: a character shown again
  // opens its eyes fully.
  void OnDisable() override;

  // One frame of pupil movement in the given state, over the frame's time step.
  void See(EyeStates eyeState);
  void See(EyeStates eyeState, float dt);
  // Shuts and opens the lid once, if there is a lid and it shows; a blink in progress starts
  // over from the open lid, so blinks never add up to a half-shut rest.
  void Blink();
  // Stops a blink in progress and opens the lid.
  void StopBlink();
  bool blinkRunning() const { return blink_.IsActive(); }
  void SetColor(Color colour);
  void SetLidColor(Color colour);

  // Where the pointer is on screen this frame: the first finger down, else a mouse that is
  // present; nothing when neither is, or when the point lies off the screen.
  static bool PointerOnScreen(Vec2* screen);

 private:
  Vec3 Clamped(Vec3 d) const;
  // A world offset turned into the object's own frame (its world rotation undone).
  static Vec3 IntoFrame(const SceneObject& o, Vec3 worldOffset);

  TweenRef blink_;
  bool restRecorded_ = false;
};

class SmartEyes : public Component {
 public:
  std::vector<Ref<Eye>> eyesList;
  ObjectRef target;
  float eyeRadius = 0.04f;
  float pupilSpeed = 5;
  bool blinking = true;
  EyeStates EyeState = EyeStates::Centered;
  bool recolor = false;
  Color eyesColor = Color::White();
  Color lidsColor = Color::White();

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;

  void SetTarget(SceneObject* newTarget);
  void SetColor(Color colour);
  void SetLidColor(Color colour);
  void Blink();
  // Changes EyeState after `delay_time` seconds, for Centered and the four looks to a side;
  // a second call for the same state replaces the pending one. Other states are ignored.
  void InvokeEyes(float delay_time, EyeStates state);

  // The eyes below this object, collected on first need (a game may colour the eyes from its
  // own set-up step, before this component's).
  const std::vector<Ref<Eye>>& eyes();

 private:
  Routine RandomBlink();
  void CollectEyes();
  void EyesToCenter() { EyeState = EyeStates::Centered; }
  void EyesToTop() { EyeState = EyeStates::LookTop; }
  void EyesToRight() { EyeState = EyeStates::LookRight; }
  void EyesToBottom() { EyeState = EyeStates::LookBottom; }
  void EyesToLeft() { EyeState = EyeStates::LookLeft; }

  bool collected_ = false;
};

}  // namespace pr
