#pragma once
// The hammer game: animals pop up from ten holes at random; a tap on one that is up brings
// the hammer down on it with a knock and a cry, shakes the field, makes the animal dizzy and
// counts the hit. When the game time is over no more animals come, the counter flies to its
// final spot and grows, and the celebration runs.
#include <vector>

#include "app/sound_controller.h"
#include "framework/game.h"
#include "platform/core/object.h"
#include "platform/timing/routine.h"
#include "platform/timing/tween.h"

namespace pr {

class Hole;
class Text;

class GameHammer : public Game {
 public:
  static constexpr int kDrawnHoles = 10;
  static constexpr float kHammerFade = 0.15f;
  static constexpr float kHammerSwing = 0.15f;
  static constexpr float kHammerStay = 1;
  static constexpr float kShakeTime = 0.5f;
  static constexpr float kShakeStrength = 0.2f;
  static constexpr float kCounterFlight = 1.5f;
  static constexpr float kCounterScale = 2.2f;
  // With no animal up for the help hand, it is asked for again this much later.
  static constexpr float kHelpRetry = 0.3f;

  // The running hammer game (set at set-up).
  static inline GameHammer* instance = nullptr;

  // The play field, shaken by a hit; it always settles back on where it rested at set-up.
  ObjectRef GameRect;
  // Its first child is the swinging head; a sprite among its children fades in and out.
  ObjectRef Hammer;
  std::vector<Color> EyesColors;
  Ref<Text> smashedCountTxt;
  // What flies at the end: the counter's badge with its label (the label's object if unset).
  ObjectRef smashedCountHolder;
  ObjectRef smashedCountFinishPos;
  int smashedCount = 0;
  float game_time = 4;
  float timer = 0;
  int lastID = 0;
  int rand = 0;
  bool hammerSound = false;
  std::vector<Ref<Hole>> newHoles;
  // Where the holes stand in play, one per hole.
  std::vector<ObjectRef> hPoses;
  std::vector<ClipPtr> ouches;

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // Shows an animal in a hole drawn at random and schedules itself again.
  void ShowAnyFreeAnimal();
  // Counts a hit and brings the hammer down at the point.
  void AnimalHit(Vec2 pos);
  Color GetRandomColor() const;
  // The help hand taps on an animal that is up; with none up it is asked again shortly.
  void ShowHelp() override;

  Vec3 gameRectRest() const { return rest_; }

 private:
  Routine StartGame();
  void ShakeField();
  void ShowCount();
  void TimeUp();

  Vec3 rest_{};
  bool restRecorded_ = false;
  TweenRef shake_;
  TweenRef swing_;
  TweenRef fade_;
  // The hole the help hand points at.
  Ref<Hole> helpHole_;
};

}  // namespace pr
