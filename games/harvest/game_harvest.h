#pragma once
// The harvest game. A bear walks through a scrolling landscape and stops; a tap on the bear
// makes it jump, the landing shakes the camera and the harvest falls from above under 2D
// physics. Three buckets slide up, each showing one kind of item; every item dragged to its
// own bucket hops into a free slot of it, any other release throws it up to fall back. A
// sorted level sends the buckets away and the bear on to the next stop; after the second stop
// the celebration runs.
//
// Items are kept in play: walls at the sides of the view and an invisible one before the bear
// stop them rolling away, a throw goes up inside the play area, and an item that still leaves
// it (pushed out by a pile, a very fast fall) is put back at the top.
#include <vector>

#include "framework/game.h"
#include "platform/base/math.h"
#include "platform/core/object.h"
#include "platform/timing/routine.h"

namespace pr {

class Animator;
class BoxCollider2D;
class Click;
class HarvestItem;

class GameHarvest : public Game {
 public:
  // The running harvest game (set at set-up); the items reach the game through it.
  static inline GameHarvest* instance = nullptr;

  // Items per bucket and level.
  int eachItemCount = 3;
  // Walking speed of the scenery; also sets the bear's animation speed (speed x 0.3).
  float speed = 4;
  // The scenery layers that scroll while the bear walks, each with its own speed factor.
  std::vector<MovingItem> movingItems;
  // One marker per stop, carried along by the scrolling scenery; index 0 is the first.
  std::vector<ObjectRef> stopPoints;
  // The bear's clips: triggers "Go", "Idle", "Jump".
  Ref<Animator> animator;
  // The tap target on the bear (its methods call TouchBear).
  Ref<Click> bearButton;
  // The area the items fall from (its collider only gives the size).
  Ref<BoxCollider2D> spawnCollider;
  // Item prototypes (inactive scene objects with a HarvestItem, a sprite, a dynamic body and
  // a polygon collider); three kinds per level, shuffled at set-up.
  std::vector<ObjectRef> items;
  // Horizontal positions of the buckets.
  std::vector<ObjectRef> bucketPoses;
  // The three buckets, children of one parent: child 1 shows the picture, the last child
  // holds the slots.
  std::vector<ObjectRef> buckets;
  // The static colliders at the left and right edges of the view (placed at set-up), and the
  // x beyond which items may not lie (before the bear).
  ObjectRef leftWall;
  ObjectRef rightWall;
  float playRight = 3.2f;
  // The world y of the ground's surface; items that fall below it are put back.
  float groundY = -2.2f;
  // World y of a throw's top.
  float throwHeight = 5;

  std::vector<ObjectRef> spawnedItems;
  std::vector<Vec3> spawnedPoses;
  int currentLevel = 1;
  int currentStopIndex = -1;
  bool moving = false;
  bool bearJumped = false;
  float hitTimer = 1;

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  Routine SetBuckets();
  void GoNextPoint();
  void StopBear();
  void TouchBear();
  void ActivateBearButton();
  Routine OnJumpFinished();
  void SpawnItem();
  Vec3 GetRandomPosInCollider() const;
  void SetBucketsVisible(bool isVisible, bool sceneLoad);
  void OnItemPlaced(Vec2 pos);
  Routine LevelComplete();
  void ClearBuckets();
  void PlayHarvestHit();

  // The last slot of `bucket` that holds nothing and is not promised to an item on its way,
  // or nullptr when all are taken.
  SceneObject* FreeSlot(SceneObject* bucket) const;
  // The items of this level that are still loose (not placed, not destroyed).
  std::vector<HarvestItem*> LooseItems() const;
  // Whether the buckets are up (slid in and not leaving).
  bool bucketsUp() const { return bucketsUp_; }
  // The horizontal range items are kept within, in world x.
  float PlayLeft() const;
  float PlayRight() const { return playRight; }
  // Puts a loose item that has left the play area back at the top of it.
  void KeepInPlay(HarvestItem& item);

 private:
  void SetBearButton(bool clickable);
  void PlaceWalls();

  bool bucketsUp_ = false;
  bool levelEnding_ = false;
  float wallAspect_ = 0;
};

}  // namespace pr
