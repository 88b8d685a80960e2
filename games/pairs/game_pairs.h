#pragma once
// The sock pairs game: the child does the washing step by step (door, basket, start button,
// the wash), then the view travels to the window, where the washed socks hang on the lines in
// shuffled places and are matched two by two. Two groups of nine pairs; after the ninth pair
// of the second group the celebration runs. Every step is a tap on a scene object (Click).
#include <cstdint>
#include <vector>

#include "framework/game.h"
#include "platform/core/object.h"
#include "platform/timing/routine.h"
#include "platform/timing/tween.h"

namespace pr {

class GamePairs : public Game {
 public:
  enum class GameState : int32_t { Closed = 0, Opened = 1, Loaded = 2, Ready = 3, Working = 4,
                                   Finished = 5 };
  static constexpr int kPairs = 9;

  // The running sock pairs game (set at set-up).
  static inline GamePairs* instance = nullptr;

  GameState gameState = GameState::Closed;
  // Taps on the washer and on socks are accepted.
  bool isInteractable = true;
  // First child: the door (turns with a CardTurn); second: the control panel.
  ObjectRef washer;
  // The start button on the panel: pressed at local y 0.7, released at 0.743.
  ObjectRef button;
  // Carries a Click; its first child is the group of socks to load.
  ObjectRef basket;
  ObjectRef DryArea;
  ObjectRef IpadDryArea;
  ObjectRef NormalDryArea;
  ObjectRef water;
  // First child: two parts that gather when the view zooms; second: the pane that fades.
  ObjectRef Window;
  ObjectRef LaundryRoom;
  ObjectRef SocksRound_1;
  ObjectRef SocksRound_2;
  std::vector<ObjectRef> socksSites;
  ObjectRef activeSock;
  int completedSocks = 0;
  int maxOrder = 0;

  void Start() override;
  void OnDestroy() override;

  void WasherClick();
  void BasketClick();
  void SwitcherClick(ObjectRef switcher);
  void OpenWasher();
  void CloseWasher();
  void StartRound_1();
  void StartRound_2();
  void DryingAreaFitScreen();
  void WasherPunch();
  void WasherWorking();

  // A group is being hung or the window zoom runs; also true while socks still fly.
  bool hanging() const { return hanging_; }
  // The washer has been opened for the first stage.
  bool roundStarted() const { return roundStarted_; }
  // The basket's load has begun.
  bool loading() const { return loading_; }
  // The socks of the group on the lines that have not been matched yet.
  std::vector<SceneObject*> HangingSocks() const;
  // Matched and gone (never taken again).
  bool Matched(const SceneObject* sock) const;

 private:
  Routine SocksBasketAnimation();
  Routine WasherWorkAnimation();
  Routine MoveToWindowAnimation();
  Routine HangSocksAnimation(SceneObject* socksParent);
  Routine SockClick(SceneObject* sock);
  Routine SwitcherRotate(SceneObject* switcher);
  void OnSockPressed(SceneObject* sock);
  void SetCollider(SceneObject* o, bool enabled);

  // The basket's move and turn, kept to be played back.
  TweenRef basketMove_, basketTurn_;
  TweenRef waterMove_;
  TweenRef doorTurn_;
  TweenRef punch_;
  bool loading_ = false;
  bool roundStarted_ = false;
  bool hanging_ = false;
  std::vector<ObjectId> matched_;
  // Socks whose Click already carries the game's listener.
  std::vector<ObjectId> listening_;
};

}  // namespace pr
