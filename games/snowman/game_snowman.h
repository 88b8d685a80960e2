#pragma once
// The snowman game. A small snowball shows up at the left of the view; rolled sideways over
// the snow it grows to full size, its spot on the snowman starts to pulse and the child drags
// it there. Three balls make the body. Then seven sets of decorations come one at a time: any
// one piece of a set goes onto the set's spot and the others shrink away. Eyes, feet and a
// smile pop up by themselves on the way; the last piece starts the celebration and the
// snowman dances.
#include <string>
#include <vector>

#include "framework/game.h"
#include "platform/core/object.h"
#include "platform/timing/routine.h"

namespace pr {

class Animator;
class Snowball;

class GameSnowman : public Game {
 public:
  // A decoration that appears by itself ("eyes", "left_foot", "right_foot", "smile").
  struct OtherItem {
    std::string name;
    ObjectRef item;
  };

  // The running snowman game (set at set-up).
  static inline GameSnowman* instance = nullptr;

  // The snowman's dance, with a trigger "dance"; switched on when the snowman is finished.
  Ref<Animator> a_controller;
  // The figure the balls and decorations are placed on.
  ObjectRef Snowman;
  // The snow hill under the snowman, moved down as the body grows.
  ObjectRef Hill;
  // The three body balls, bottom first.
  std::vector<Ref<Snowball>> snowBalls;
  // The seven decoration sets in playing order. Child 0 of a set is its panel; children 1 and
  // up are the alternatives, which share one place on the snowman; descendants named "fade"
  // fade out when a piece of the set is placed.
  std::vector<ObjectRef> DragSets;
  std::vector<OtherItem> OtherItems;
  // The current ball; -1 before the first.
  int ball_index = -1;

  void Start() override;
  void OnDestroy() override;

  void OnStartPlacing(SceneObject* transf) override;
  void OnPlaceComplete(SceneObject* transf) override;
  void ShowHelp() override;
  void EmitParticle(Vec3 pos) override;

  // The next ball grows in at the left of the view.
  void SpawnBall();
  // The set `completed` grows in; every other active set shrinks away.
  void NextDragSet();
  void EnableItem(const std::string& name);
  // The "fade" pictures of the set on offer fade out.
  void CheckFade();
  Routine SnowmanFinished();

  // The ball being rolled or placed now, or nullptr.
  Snowball* CurrentBall() const;
  // The alternatives of set `index` (its children from 1 on) that are DragPlace pieces.
  std::vector<DragPlace*> SetPieces(int index) const;

 private:
  // The piece of the current set that is snapping in, while it does: the others of its set
  // take no drag until the next set is offered.
  ObjectRef placing_;
};

}  // namespace pr
