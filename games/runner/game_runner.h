#pragma once
// The runner game: before the run the child dresses up a little monster; then the road and two
// background layers scroll left at different speeds, road pieces leapfrog ahead of the runner
// carrying an obstacle or a piece of food, and a progress bar fills. The jump button leaps over
// obstacles; touching one costs a life. When the bar is full a finish line comes along the road
// and passing it runs the celebration; losing the last life slows the run to a stop and brings
// the restart button on screen.
#include <vector>

#include "framework/game.h"
#include "platform/core/object.h"

namespace pr {

class Animator;
class Collider2D;
class RectTransform;
class Slider;
class SpriteRenderer;

class GameRunner : public Game {
 public:
  static constexpr float kChunkLength = 30;  // a road or background piece, world units

  // The running game (set at set-up), for the character.
  static inline GameRunner* instance = nullptr;

  Ref<SpriteRenderer> BrokenHeart;
  // Shown only while running.
  ObjectRef JumpButton;
  ObjectRef Sun;
  Ref<RectTransform> SunPosition;
  // Parent of the road pieces, moved as a whole.
  ObjectRef RoadChunksParent;
  // Pools of obstacles and food not on the road (kept inactive, so nothing in them is hit).
  ObjectRef Obstacles;
  ObjectRef Food;
  // The progress bar, 0 to 1.
  Ref<Slider> slider;
  // Inactive until placed on a road piece.
  ObjectRef Finish;
  float speed = 1;  // world units per second
  int lifes = 1;    // 0..5
  // The runner; carries the 2D trigger collider.
  ObjectRef player;
  // The row of heart icons, one child per life.
  Ref<RectTransform> Lifes;
  Ref<Animator> animator;
  // Filled at set-up from the children of RoadChunksParent; three are used in turn.
  std::vector<ObjectRef> RoadChunks;
  std::vector<ObjectRef> Back1Chunks;  // the near background layer's two pieces
  std::vector<ObjectRef> Back2Chunks;  // the far layer's
  int activeChunkID = 0;  // the road piece placed ahead most recently
  int freeChunks = 0;     // pieces still to pass after the bar is full before the finish
  bool complete = false;  // the finish has been passed

  // The dress-up controls, put away when the run starts.
  ObjectRef DressUp;
  // The character's parent: grown for the dress-up, back to scale 1 for the run.
  ObjectRef Stage;
  // Where the camera goes for the run, as a fraction of half the view's width to the right:
  // the runner then sees further ahead.
  float runCameraShift = 0.4f;
  // The last life has gone: nothing is hit any more and the run cannot finish.
  bool failed = false;

  void Start() override;
  void OnDestroy() override;
  void Update() override;

  void StartGame();
  void EatFood(SceneObject* food);
  void UpdateLifes(int delta);
  bool running() const { return state == State::Playing && !failed && !complete; }
  bool barFull() const;

 private:
  void PopulateRoadChunk();
  void GameFailed();
  Collider2D* PlayerCollider() const;

  float sceneSeconds_ = 0;  // since the set-up
};

}  // namespace pr
