#pragma once
// The halves game: a row of left halves, loose right halves below in random order. Each right
// half dragged onto its own picture completes it; a finished set gives way to the next one from
// pictures not shown yet, and when too few remain the celebration runs.
#include <vector>

#include "framework/game.h"
#include "platform/core/object.h"
#include "platform/timing/routine.h"

namespace pr {

class HalfsItem;

class GameHalfs : public Game {
 public:
  // The running halves game (set at set-up).
  static inline GameHalfs* instance = nullptr;

  // Pictures not used yet; each one is removed when it is shown.
  std::vector<Ref<HalfsItem>> AllItems;
  // Where the left halves of a set stand (their world positions); the count is the set size.
  std::vector<ObjectRef> ItemPositions;
  // Where the loose right halves start; at most the set size.
  std::vector<ObjectRef> DragPositions;
  ObjectRef dragParent;
  // The loose right halves not matched yet.
  std::vector<Ref<HalfsItem>> dragItems;
  // The pictures of the current set.
  std::vector<Ref<HalfsItem>> visibleItems;
  int visibleCount = 0;
  int completedCount = 0;

  void Start() override;
  void OnDestroy() override;

  // Lays out the next set: after 0.6 s the previous set starts to shrink away (over 0.5 s);
  // `delay` seconds later the new pictures and their loose halves grow in and play begins.
  Routine PopulateItems(float delay);
  // Reported by a right half that completed its picture.
  void CompleteHalf(HalfsItem* item);
  void ShowHelp() override;
};

}  // namespace pr
