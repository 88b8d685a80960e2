#pragma once
// The memory game: three levels of 4, 6 and 12 cards on an interface canvas. The child turns
// two cards; equal pictures stay open and sparkle, unequal ones turn back. All pairs of a level
// found, the cards shrink away and the next level starts; after the third the celebration
// runs. The first visit ever starts level 1 at once (preference "Landed_memo"); later visits
// open on the level choice (view "main").
#include <string>
#include <vector>

#include "framework/game.h"
#include "games/memo/memo_card.h"
#include "platform/base/event.h"
#include "platform/core/object.h"
#include "platform/timing/routine.h"

namespace pr {

class Image;
class ViewSystem;

class GameMemo : public Game {
 public:
  // The running memory game (set at set-up).
  static inline GameMemo* instance = nullptr;
  static constexpr const char* kLandedKey = "Landed_memo";
  static constexpr int kLevels = 3;

  Ref<ViewSystem> viewSystem;
  // The card pictures, at least 11 with distinct names; shuffled when the scene starts.
  std::vector<Ref<Image>> Images;
  // All 22 cards: 0-3 level 1, 4-9 level 2, 10-21 level 3.
  std::vector<Ref<MemoCard>> AllCards;
  std::vector<Ref<MemoCard>> LevelCards;
  // One layout per level (index = level - 1); only the current level's shows.
  std::vector<ObjectRef> LevelsParents;
  Ref<MemoCard> card_1;
  Ref<MemoCard> card_2;
  int currentLevel = 0;
  int correctPairsCount = 0;

  // The first card of each level in AllCards, its card count and its first picture.
  struct LevelInfo {
    int firstCard;
    int cards;
    int firstPicture;
  };
  // Level 1, 2, and any other number as 3.
  static LevelInfo Level(int level);

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void OnDestroy() override;

  // The level buttons' call: shows "game" and lays the level out. A level already being
  // played or laid out gives way to it.
  void StartLevel(int level_num);
  void OnCardOpened(MemoCard* card);
  void SetCardsActive(bool isActive);
  // On a level: back to the level choice; on the level choice: back to the menu.
  void BackButtonClick() override;

  // A level routine or a pair check is running.
  bool busy() const;
  // The view last asked for ("main" or "game"; empty before the first).
  const std::string& view() const { return view_; }

 private:
  Routine StartLevelAnimated(int levelNum);
  Routine CheckCards();
  // Stops the level and pair-check routines and forgets the turned cards.
  void StopLevel();
  // Switches the view and remembers which one was asked for: the switcher names its view only
  // once the pop-in has ended, and a back tap before that must not leave for the menu.
  void ChangeView(const std::string& name);

  MemoCard::CardAction::Subscription opened_;
  RoutineId levelRoutine_;
  RoutineId checkRoutine_;
  std::string view_;
};

}  // namespace pr
