#pragma once
// The picture puzzle. Three views: "main" (choose a picture), "sizes" (choose 2 x 2, 3 x 3 or
// 4 x 4 pieces) and "game". The picture is cut at run time into N x N square pieces; the
// board shows N x N empty places, the pieces wait in a tray of four rows beside it and slide
// in one per row; a piece dragged onto the board snaps to the nearest place, and board pieces
// swap when one is dropped on the other. When every place holds its own piece the faint
// picture behind the board fades in, the board and the tray give way to the whole picture and
// the balloons rise. Back returns to the picture choice; another puzzle can follow.
#include <string>
#include <vector>

#include "framework/game.h"
#include "platform/core/object.h"
#include "platform/render/picture_cut.h"
#include "platform/timing/routine.h"

namespace pr {

class Image;
class RectTransform;
class Tile;
class ViewSystem;

class GamePuzzle : public Game {
 public:
  // The running puzzle game (set at set-up), for its tiles.
  static inline GamePuzzle* instance = nullptr;
  // Highest drawing order given to a piece so far.
  static inline int sortingMax = 1;
  // Scale of a piece while held or on the board.
  static constexpr float tileScale = 0.995f;

  Ref<ViewSystem> viewSystem;
  // The pictures to choose from (square art files).
  std::vector<std::string> Pictures;
  // The chosen picture; empty before one is chosen.
  std::string sourceTexture;
  // The whole picture over the board: shown as a puzzle starts, fading away into the places'
  // hints, and in full once the puzzle is solved.
  Ref<Image> backImage;
  // Pieces per side; 0 until a size is chosen.
  int devides = 0;
  // The world parent of the board and the pieces; hidden except while a puzzle runs.
  ObjectRef PuzzleBoard;
  // The template of a place (a piece is a place's copy given its part of the picture).
  std::string tilePrefab = "PuzzleTile";
  // The frame drawn over each piece.
  std::string pieceFrame;
  // One grid overlay per size (index = size - 2).
  std::vector<ObjectRef> sizeGrids;
  // The size buttons (2 x 2 first); each shows the chosen picture.
  std::vector<Ref<Image>> sizeButtons;
  // The picture buttons of "main", in the order of Pictures.
  std::vector<Ref<RectTransform>> PictureButtons;
  // The control that starts the puzzle; shown once a size is chosen.
  Ref<RectTransform> StartButton;
  // The tray rows (four); a piece waits at its row's place.
  std::vector<Ref<RectTransform>> TilesUIPositions;
  // The board's panel (left three quarters while playing, the whole width when solved).
  Ref<RectTransform> BoardUI;
  // The tray's panel; carries a canvas group.
  Ref<RectTransform> ItemsPanel;
  // World parent of the places.
  ObjectRef Board;
  // Parent of the pieces while in the tray or dragged.
  ObjectRef ItemsParent;
  // The board's side in world units; set from the faint picture's size on screen when a
  // puzzle starts.
  float boardSize = 7.6f;

  // How strongly each empty place shows the piece it wants (0: not at all, 1: fully).
  float hintStrength = 0.2f;

  // The current puzzle: pieces in shuffled order, places in creation order.
  std::vector<Ref<Tile>> Tiles;
  std::vector<Ref<Tile>> Slots;
  float minScale = 0;
  float minDistance = 0;
  int tilesOnBoard = 0;
  bool boardComplete = false;

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void SetPictureIndex(int ind);
  void SetSize(int size);
  // Builds and starts the puzzle (nothing without a picture and a size, or while one runs).
  void RunPuzzle();
  // In "game" or "sizes": back to "main". On "main": back to the menu.
  void BackButtonClick() override;
  // Counts a piece that has just reached the board for the first time and refills its row.
  void BoardUpdated(Tile* tile, bool newTile);
  // Ends the puzzle when every place holds its own piece.
  void CheckPuzzle();
  void ShowHelp() override;
  // The sound of a piece or a choice landing.
  void PlayPlaced();

  // The world point of tray row `row` (the origin when there is no such row).
  Vec3 RowPosition(int row) const;
  // The side of one piece in world units.
  float PieceSize() const { return devides > 0 ? boardSize / static_cast<float>(devides) : 0; }
  // The place named like `piece` (its own place), or nullptr.
  SceneObject* OwnSlot(const Tile& piece) const;
  // True while a puzzle is being played or celebrated (the "game" view).
  bool puzzleRunning() const { return running_; }
  // The view last asked for ("main", "sizes", "game"); empty before the first.
  const std::string& view() const { return view_; }

 private:
  void CreatePuzzle();
  // Every piece and place of the current puzzle destroyed.
  void ClearPuzzle();
  void AppearTileAtRow(int rowNum);
  Routine AppearRows();
  Routine CompleteStage();
  Routine ShowMain();
  Routine ReturnToChoice();
  // Asks the switcher for a view and remembers it (the switcher names a view only once it
  // has popped in).
  void ChangeView(const std::string& name);
  // The board's world centre: the middle of the board panel's left three quarters.
  Vec3 BoardCentre() const;
  void SetBoardAnchor(float x);
  // boardSize from the faint picture's size on screen, so the pieces cover it exactly.
  void FitBoardToPicture();

  RoutineId appear_;
  RoutineId complete_;
  TweenRef anchorTween_;
  TweenRef trayTween_;
  TweenRef backTween_;
  bool running_ = false;
  // The view last asked for; empty before the first.
  std::string view_;
};

}  // namespace pr
