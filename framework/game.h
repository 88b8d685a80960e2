#pragma once
// The base of every mini-game controller: the game's state, the help hand that shows after the
// child has been idle for a while, the back and restart buttons, a particle burst for
// successes, the drag-and-place events forwarded to overridable handlers, and the completion
// sequence with the balloon celebration (VictorySystem).
//
// Game::Instance() finds the scene's controller whatever its subclass.
#include <cstdint>

#include "app/singleton.h"
#include "framework/drag.h"
#include "platform/base/math.h"
#include "platform/timing/routine.h"
#include "platform/data/scene_data.h"
#include "platform/timing/tween.h"

namespace pr {

class ParticleSystem;
class RectTransform;

class Game : public Singleton<Game> {
 public:
  enum class State : int32_t { Animation = 0, Playing = 1, Idle = 2, Complete = 3 };

  // An item that moves on its own, for games that scroll things past.
  struct MovingItem {
    ObjectRef item;
    float speed = 0;
  };

  bool debug_mode = false;
  Ref<ParticleSystem> emitParticle;
  State state = State::Animation;
  // Seconds since the child last acted, counted while Playing.
  float helpTimer = 0;
  // Carries the back button component; its canvas gives canvasSize.
  Ref<RectTransform> ButtonBack;
  // Carries a standard interface button.
  Ref<RectTransform> ButtonRestart;
  // What happens after the seventh balloon has been popped.
  Action AfterBallons;
  // The scene object named "HelpHand".
  ObjectRef hand;
  float timeToHelp = 6;
  // Stage progress, for the games' own use.
  int completed = 0;
  // The help hand's current looping animation (built by ShowHelp, killed by HideHelp).
  SequenceRef helpSequence;
  // The next drawing order handed to a pressed piece; only grows.
  int dragSortingOrder = 1;
  Vec2 canvasSize{};
  int ballonsPoped = 0;
  bool sceneLoaded = false;
  float sceneDelay = 0.75f;

  // Drag-and-place events of the scene's pieces (`transf` is the piece). Base: nothing.
  virtual void OnStartDrag(SceneObject* transf) {}
  virtual void OnStartPlacing(SceneObject* transf) {}
  virtual void OnCancelPlacing(SceneObject* transf) {}
  virtual void OnPlaceComplete(SceneObject* transf) {}

  void OnEnable() override;
  void OnDisable() override;
  // Subclasses call the base step at or near the beginning of theirs.
  void Start() override;
  // The idle timer; subclasses with per-frame logic call it.
  void Update() override;

  // Base: hides the help and returns to the menu.
  virtual void BackButtonClick();
  // Base: nothing. A game kills the previous helpSequence, places `hand` (scale 1), and stores
  // a new looping sequence in helpSequence.
  virtual void ShowHelp() {}
  // Moves emitParticle to the world point and emits 8 particles.
  virtual void EmitParticle(Vec3 pos);

  // The help hand shows a drag from `from` to `to` in world space, again and again: it
  // presses (shrinks a little), moves, lets go and goes back. For a game's ShowHelp.
  void ShowDragHelp(Vec3 from, Vec3 to);
  void HideHelp();
  void LoadMainMenu();
  void RestartGame();
  // Once: sets Complete and starts CompleteGame.
  void Complete();
  // The completion routine: celebration, restart button, fanfare, music out and back in.
  // Games that skip the state check start it themselves: StartRoutine(CompleteGame()).
  Routine CompleteGame();
  void ShowRestartButton();
  // A lost run (no celebration): the restart button comes on screen in the middle, so a lost
  // run always has a way out besides the back button. Safe to call more than once.
  void ShowRestartAfterLoss();
  void CenterRestartButton();
  void BalloonPoped();
  void RunAfterBalloons();

 private:
  void HookButtons();

  DragPlace::Event::Subscription startDrag_, placeComplete_, startPlacing_, cancelPlacing_;
  TweenRef restartTween_;
  bool buttonsHooked_ = false;
};

}  // namespace pr
