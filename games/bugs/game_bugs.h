#pragma once
// The bugs game: coloured insects run one at a time along curved paths. A tapped insect is
// squashed and gone for good, its splat stays on the ground; one that reaches the end of its
// path gets away and comes back in a later turn. When none is left the celebration runs.
//
// Each path is a child of PathsParent carrying a PathFollower whose end is bound to
// OnBugSaved; the running insect rides on it as its child. The state stays Animation
// throughout: there is no help hand.
#include <vector>

#include "framework/game.h"
#include "platform/base/event.h"
#include "platform/core/object.h"

namespace pr {

class Bug;
class PathFollower;

class GameBugs : public Game {
 public:
  // The running bugs game (set at set-up).
  static inline GameBugs* instance = nullptr;

  // The insects still to be squashed, shuffled at set-up.
  std::vector<ObjectRef> Bugs;
  // Its direct children are the paths.
  ObjectRef PathsParent;
  // Where the splats of squashed insects are kept.
  ObjectRef splashesParent;
  int currentBugID = 0;
  int currentPathID = 0;
  // The drawing order of the next kept splat: later splats lie on top.
  int splashSorting = 0;
  std::vector<ObjectRef> _paths;

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void OnDestroy() override;

  // The running insect reached the end of its path (bound in the scene data).
  void OnBugSaved();
  // The next insect in turn, on the next path in turn, from the path's start.
  void NextBug();

  // The insect running now and the path it rides, or nullptr.
  Bug* CurrentBug() const;
  PathFollower* CurrentPath() const;

 private:
  void OnSplashed();
  // Drops insects that are gone (destroyed from outside), keeping the turn on the same one.
  void Prune();

  Event<>::Subscription splashed_;
};

}  // namespace pr
