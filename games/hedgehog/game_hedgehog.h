#pragma once
// The hedgehog game. A hedgehog walks through a scrolling landscape, its eyes on the next
// stop. At each of four stops three pictures lie on the ground below a sign with their
// silhouettes; the hedgehog sits down and watches the child's finger while the child drags
// each picture onto its silhouette. All three in place: it walks on; after the last stop the
// celebration. The camera zooms out for the walk and in at a stop.
//
// Pieces are plain DragPlace pieces placed at the release. Which pieces lie at which stop
// changes every game; their silhouettes are hung on the stop's sign in a shuffled order.
#include <vector>

#include "framework/game.h"
#include "platform/core/object.h"
#include "platform/timing/tween.h"

namespace pr {

class Animator;
class Camera;
class SmartEyes;
class SpriteRenderer;

class GameHedgehog : public Game {
 public:
  // The running hedgehog game (set at set-up).
  static inline GameHedgehog* instance = nullptr;

  static constexpr int kPiecesPerStop = 3;
  // Local x of a stop's pieces, and of the sign's silhouette slots.
  static constexpr float kSlotSpacing = 1.5f;
  static constexpr float kWalkZoom = 4;
  static constexpr float kStopZoom = 3;

  Ref<Camera> cam;
  Ref<SmartEyes> eyes;
  // Triggers "Walk" and "Sit".
  Ref<Animator> animator;
  // Scenery layers scrolled while walking; each moves by its own speed times `speed`.
  std::vector<MovingItem> movingItems;
  // The stops, carried by the scrolling ground.
  std::vector<ObjectRef> stopPoints;
  // Three pieces per stop, shuffled at set-up; each piece's place is its silhouette.
  std::vector<Ref<DragPlace>> DragItems;
  // Height above a stop at which its silhouettes hang (on its sign).
  float spotHeight = 2.6f;
  int currentStopIndex = -1;
  bool moving = false;
  // Walking speed factor; the walk animation plays at speed x 0.7.
  float speed = 3;

  void Start() override;
  void OnDestroy() override;
  void Update() override;
  void OnPlaceComplete(SceneObject* transf) override;
  void ShowHelp() override;

  // Shuffles the pieces over the stops, lays them out (not draggable yet) and hangs their
  // silhouettes, hidden, on the stops' signs.
  void PlaceDragItems();
  // Walks on to the next stop.
  void GoNextPoint();
  // Sits at the current stop: its silhouettes fade in and its pieces can be dragged.
  void Stop();

  // The pieces of the current stop (fewer when the scene holds fewer).
  std::vector<DragPlace*> StopPieces() const;
  // The camera is zooming (out for a walk, in at a stop).
  bool zooming() const { return zoom_.IsActive(); }
  bool lastStop() const { return currentStopIndex + 1 >= static_cast<int>(stopPoints.size()); }

 private:
  SpriteRenderer* PlaceSprite(const DragPlace& piece) const;
  void ZoomTo(float halfHeight, float duration);
  void Play(const char* key);

  TweenRef zoom_;
  // The scene's opacity of each piece's silhouette (by DragItems order after the shuffle).
  std::vector<float> spotAlpha_;
};

}  // namespace pr
