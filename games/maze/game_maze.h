#pragma once
// The maze game: the child slides a token through a maze on a tile grid and collects every
// piece of loot. Each maze opens with the camera close on the token, zooming out to the whole
// maze while the loot grows in; the last piece collected, the camera zooms back onto the
// token. The first visit ever plays the first six mazes in a row and celebrates after the
// sixth (preference "Landed_maze"); later visits open on the maze choice (view "main") and
// celebrate after each maze.
#include <string>
#include <vector>

#include "framework/game.h"
#include "platform/core/object.h"
#include "platform/timing/routine.h"

namespace pr {

class Camera;
class PlayerMaze;
class TileGrid;
class ViewSystem;

class GameMaze : public Game {
 public:
  static inline GameMaze* instance = nullptr;
  static constexpr const char* kLandedKey = "Landed_maze";
  static constexpr int kFirstVisitMazes = 6;
  static constexpr float kZoomSeconds = 3;

  struct MazeLevel {
    // The maze's root: child 0 is the start point with the loot below it; a TileGrid lies
    // somewhere below; the name's digits are its size class 1, 2 or 3.
    ObjectRef container;
    // Shown only while this maze is played.
    ObjectRef player;
  };

  Ref<ViewSystem> viewSystem;
  std::vector<MazeLevel> allLevels;
  ObjectRef currentLevel;
  std::vector<ObjectRef> currentLoot;
  Ref<PlayerMaze> player;
  float camSize = 0;
  int currentLevelId = 0;
  int lootLeft = 0;

  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;

  // From a maze back to the maze choice; from the choice out to the menu.
  void BackButtonClick() override;
  void GotoSelectMaze();
  void LevelButtonClick(int levelID);
  void CalculateCamSize(int levelSize);
  void LootPicked();
  void CompleteMaze();

  // The piece is loot of the maze being played and still lying there.
  bool IsCurrentLoot(const SceneObject* piece) const;
  // The view last asked for ("main" or "game"; empty before the first).
  const std::string& view() const { return view_; }
  // The token takes moves (the intro is over and the maze not yet cleared).
  bool playing() const;
  // The maze's world size per size class, for framing the camera.
  static Vec2 LevelExtent(int sizeClass);

 private:
  Routine AnimatedLevelStart(int levelID);
  Routine Outro();
  Routine Opening();
  // Stops the maze: its routines, the camera's moves, the loot's growth and pulses (each
  // piece back to its own scale), and the token's slide.
  void StopMaze();
  void ChangeView(const std::string& name);
  Camera* camera() const;

  ObjectRef _thisCamera;
  // Every piece of loot with the scale the scene gave it, so pulses never drift it.
  std::vector<std::pair<ObjectRef, Vec3>> lootScales_;
  RoutineId levelRoutine_;
  RoutineId outroRoutine_;
  std::string view_;
};

}  // namespace pr
