/*
 * Runs the picture puzzle from the choice of picture to the celebration. view_ decides which taps
 * count: SetPictureIndex works on "main", SetSize and RunPuzzle on "sizes", and each moves or
 * checks it before anything is built. CreatePuzzle makes a place and a piece of the same name for
 * every cell, and that shared name is how CheckPuzzle later knows a piece is home. Pieces enter
 * through AppearTileAtRow, first from AppearRows and then from BoardUpdated as rows empty.
 * CheckPuzzle hands a solved board to CompleteStage, while BackButtonClick has to stop whichever
 * routines and tweens are still running.
 */
#include "games/puzzle/game_puzzle.h"

#include <algorithm>
#include <cmath>

#include "app/extensions.h"
#include "app/sound_controller.h"
#include "framework/back_button.h"
#include "framework/victory.h"
#include "framework/view_system.h"
#include "games/puzzle/tile.h"
#include "platform/base/random.h"
#include "platform/data/register.h"
#include "platform/data/resources.h"
#include "platform/data/scene_data.h"
#include "platform/device/screen.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/render/sorting.h"
#include "platform/render/sprite.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace pr {

namespace {

void PlaySound(const char* key) {
  if (SoundController* sound = SoundController::Instance()) sound->PlaySound(key);
}

// Depth is forced to 0 so that points taken from the panels land in the plane of the board and the
// pieces. Without a main camera the result is the origin.
Vec3 ScreenToWorld(Vec2 screen) {
  const Camera* cam = Camera::Main();
  if (!cam) return {};
  Vec3 w = cam->ScreenToWorldPoint({screen.x, screen.y, 0});
  w.z = 0;
  return w;
}

// The pieces' raster: as many pixels as the board has on screen, within sensible limits.
int PictureSide(float boardSize) {
  // With a screen 1080 high and an orthographic size of 5 there are 108 pixels to a unit, so a
  // board of 7.6 gives 820.8, rounded to 821. Without a usable camera 100 pixels to a unit are
  // assumed, giving 760.
  const Camera* cam = Camera::Main();
  const float height = static_cast<float>(std::max(1, Screen::height()));
  const float ppu = cam && cam->orthographicSize > 0 ? height / (2 * cam->orthographicSize) : 100;
  return std::clamp(static_cast<int>(std::lround(boardSize * ppu)), 64, 2048);
}

// The picture faded onto the places' light colour, opaque: the hint each place shows of the
// piece it wants (drawn as a plain copy, not blended over the board).
PicturePtr Hint(const Picture& picture, float strength) {
  constexpr uint32_t kBase[3] = {0xFF, 0xFB, 0xF0};
  // Strength becomes a weight of 0 to 256, so that full strength on an opaque pixel gives back the
  // picture's colour exactly. At 0.2 the weight is 51.
  const int k = static_cast<int>(std::lround(std::clamp(strength, 0.0f, 1.0f) * 256));
  std::vector<uint32_t> out(picture.pixels().size());
  for (size_t i = 0; i < out.size(); ++i) {
    const uint32_t p = picture.pixels()[i];
    const int a = static_cast<int>(p >> 24) * k / 255;  // the picture's own alpha weighs in
    uint32_t rgb = 0;
    for (int c = 0; c < 3; ++c) {
      const int shift = 16 - 8 * c;
      const int v = static_cast<int>((p >> shift) & 0xFF);
      const int b = static_cast<int>(kBase[c]);
      // The result lies between the base and the picture's value, so it fits its eight bits and
      // cannot spill into the next channel. Black over a base of 255 at weight 51 gives 255 - 50 =
      // 205.
      rgb |= static_cast<uint32_t>(b + (v - b) * a / 256) << shift;
    }
    out[i] = 0xFF000000u | rgb;
  }
  return std::make_shared<Picture>(picture.width(), picture.height(), std::move(out));
}

}  // namespace

void GamePuzzle::Start() {
  instance = this;
  Game::Start();
  // The counter is static and would otherwise carry on from the last game's highest order.
  sortingMax = 1;
  if (SceneObject* board = PuzzleBoard.get()) board->SetActive(false);
  if (RectTransform* start = StartButton.get()) start->gameObject()->SetActive(false);
  for (const ObjectRef& grid : sizeGrids)
    if (SceneObject* g = grid.get()) g->SetActive(false);
  StartRoutine(ShowMain());
}

Routine GamePuzzle::ShowMain() {
  co_await WaitSeconds(0.8f);
  if (view_.empty()) ChangeView("main");
}

// view_ changes at once, while the switcher is still busy. Taps are judged by view_, so a second
// tap on the view being left is already refused.
void GamePuzzle::ChangeView(const std::string& name) {
  view_ = name;
  if (ViewSystem* views = viewSystem.get()) views->ChangeViewTo(name);
}

Routine GamePuzzle::ReturnToChoice() {
  ViewSystem* views = viewSystem.get();
  if (!views) co_return;
  // Back during the switch from "main": the switcher ignores a change to the view it still
  // counts as current, so the change waits for that switch to end.
  co_await WaitUntil([views] { return views->currentView.name != "main"; });
  // A picture tapped during the wait has moved view_ on to "sizes"; changing to "main" then would
  // undo that choice.
  if (view_ == "main") views->ChangeViewTo("main");
}

void GamePuzzle::Update() {
  Game::Update();
  // A place under a piece at rest is hidden: nothing of it would show, and the software
  // renderer need not draw it.
  for (const Ref<Tile>& ref : Slots) {
    Tile* slot = ref.get();
    if (!slot) continue;
    SceneObject* o = slot->gameObject();
    bool covered = false;
    for (size_t i = 0; i < o->childCount() && !covered; ++i) {
      SceneObject* child = o->GetChild(i);
      // Covered means a tile lying within 0.001 of the place's centre at nearly full board scale.
      // A piece still travelling or growing leaves the place in sight.
      covered = child->GetComponent<Tile>() && child->localPosition().Length() < 1e-3f &&
                child->localScale().x >= tileScale - 1e-3f;
    }
    // Enabled equal to covered is exactly the case that needs flipping, so SetEnabled is called
    // only when the state changes.
    if (auto* look = o->GetComponent<SpriteRenderer>(); look && look->enabled() == covered)
      look->SetEnabled(!covered);
    if (auto* faint = o->GetComponent<PartSprite>(); faint && faint->enabled() == covered)
      faint->SetEnabled(!covered);
  }
}

void GamePuzzle::OnDestroy() {
  // Cleared only if it still points here, so a game that has since taken the pointer keeps it.
  if (instance == this) instance = nullptr;
}

void GamePuzzle::PlayPlaced() { PlaySound("placed"); }

void GamePuzzle::SetPictureIndex(int ind) {
  if (view_ != "main" || ind < 0 || ind >= static_cast<int>(Pictures.size())) return;
  PlayPlaced();
  sourceTexture = Pictures[ind];
  for (const Ref<Image>& button : sizeButtons)
    if (Image* image = button.get()) image->sprite = sourceTexture;
  ChangeView("sizes");
}

void GamePuzzle::SetSize(int size) {
  // Grids start at size 2, so three grids allow sizes up to 3 + 1 = 4. With no grids the limit is
  // 4 as well, which is why the index is checked again before a grid is shown.
  const int largest = sizeGrids.empty() ? 4 : static_cast<int>(sizeGrids.size()) + 1;
  if (view_ != "sizes" || size < 2 || size > largest) return;
  PlayPlaced();
  devides = size;
  for (const ObjectRef& grid : sizeGrids)
    if (SceneObject* g = grid.get()) g->SetActive(false);
  if (size - 2 < static_cast<int>(sizeGrids.size()))
    if (SceneObject* g = sizeGrids[size - 2].get()) g->SetActive(true);
  // The chosen size button stands out a little.
  for (size_t i = 0; i < sizeButtons.size(); ++i)
    if (Image* b = sizeButtons[i].get(); b && i < 3) {
      SceneObject* o = b->gameObject();
      // An earlier tween on the same button would go on pulling the scale towards its old target.
      Tweens::Kill(o);
      Tweens::Scale(o, static_cast<int>(i) == size - 2 ? 1.12f : 1.0f, 0.3f).SetEase(Ease::OutBack);
    }
  if (RectTransform* start = StartButton.get()) {
    SceneObject* o = start->gameObject();
    // The start button pops in only the first time; choosing another size leaves it standing.
    if (!o->activeSelf()) {
      o->SetActive(true);
      o->SetLocalScale({0, 0, 1});
      Tweens::Scale(o, 1, 0.4f).SetEase(Ease::OutBack);
    }
  }
}

void GamePuzzle::RunPuzzle() {
  // Without a picture or a size there is nothing to cut (a piece of 1 / 0 pixels); a puzzle
  // under way is not started again by a second tap.
  if (view_ != "sizes" || devides < 2 || sourceTexture.empty()) return;
  // Set before the pieces are made, since AppearTileAtRow and CheckPuzzle do nothing while it is
  // false.
  running_ = true;
  ChangeView("game");
  BackButton::NeedConfirm = true;
  if (SceneObject* board = PuzzleBoard.get()) board->SetActive(true);
  // The order matters here. A solved puzzle leaves the panel at full width, and CreatePuzzle
  // centres the board on that panel, so the anchor goes back first. The fit then sets boardSize,
  // from which CreatePuzzle works out the size of the pieces.
  SetBoardAnchor(0.75f);
  FitBoardToPicture();
  // A solved puzzle faded the tray out: the next one shows it again.
  trayTween_.Kill();
  if (RectTransform* panel = ItemsPanel.get())
    if (auto* group = panel->GetComponent<CanvasGroup>()) group->alpha = 1;
  CreatePuzzle();
  boardComplete = false;
  tilesOnBoard = 0;
  // CompleteStage hid the places' parent at the end of the last puzzle.
  if (SceneObject* board = Board.get()) board->SetActive(true);
  state = State::Playing;
  helpTimer = 0;
}

void GamePuzzle::SetBoardAnchor(float x) {
  // A widening still under way from a solved puzzle would overwrite the anchor set here.
  anchorTween_.Kill();
  if (RectTransform* panel = BoardUI.get()) panel->anchorMax = {x, 1};
}

void GamePuzzle::FitBoardToPicture() {
  // The faint picture keeps its aspect inside its rectangle: a square of the shorter side.
  Image* back = backImage.get();
  const Camera* cam = Camera::Main();
  if (!back || !cam || cam->orthographicSize <= 0 || Screen::height() <= 0) return;
  auto* rt = back->GetComponent<RectTransform>();
  if (!rt) return;
  const Rect r = rt->GetScreenRect();
  const float ppu = static_cast<float>(Screen::height()) / (2 * cam->orthographicSize);
  // A rectangle of 810 x 900 pixels at 108 pixels to a unit gives 810 / 108 = 7.5. A side of half
  // a unit or less is ignored and boardSize keeps its former value, as it does on the early
  // returns.
  const float side = std::min(r.width, r.height) / ppu;
  if (side > 0.5f) boardSize = side;
}

Vec3 GamePuzzle::BoardCentre() const {
  RectTransform* panel = BoardUI.get();
  if (!panel) return {};
  return ScreenToWorld(panel->GetScreenRect().center());
}

Vec3 GamePuzzle::RowPosition(int row) const {
  if (row < 0 || row >= static_cast<int>(TilesUIPositions.size())) return {};
  RectTransform* rt = TilesUIPositions[row].get();
  if (!rt) return {};
  return ScreenToWorld(rt->GetScreenRect().center());
}

void GamePuzzle::ClearPuzzle() {
  // The row routine stops first, so it cannot go on to bring in pieces of the next puzzle ahead of
  // time.
  StopRoutine(appear_);
  appear_ = {};
  for (const std::vector<Ref<Tile>>* list : {&Tiles, &Slots})
    for (const Ref<Tile>& ref : *list)
      if (Tile* t = ref.get()) {
        t->StopTweens();
        engine().Destroy(t->gameObject());
      }
  Tiles.clear();
  Slots.clear();
}

void GamePuzzle::CreatePuzzle() {
  ClearPuzzle();
  const int n = devides;
  const float p = PieceSize();
  // Pieces get smaller as n grows, and this scale makes up for it: 0.4, 0.6 and 0.8 for 2, 3 and
  // 4. In the tray a piece therefore measures a fifth of the board whatever the size, 1.52 for a
  // board of 7.6.
  minScale = static_cast<float>(n) * 0.8f * 0.25f;
  minDistance = p;
  SceneObject* board = Board.get();
  SceneObject* items = ItemsParent.get();
  const Template* tmpl = Resources::LoadTemplate(tilePrefab);
  if (!board || !items || !tmpl || n < 2) return;
  board->SetPosition(BoardCentre());

  // Both stay empty when the renderer is not ready or the picture does not load. The puzzle is
  // still built then, with framed pieces and places but no picture on them.
  std::vector<PicturePtr> parts;
  PicturePtr hint;
  if (RenderSystem* rs = RenderSystem::Current(); rs && rs->ready())
    if (PicturePtr whole = LoadPicture(rs->textures(), sourceTexture, PictureSide(boardSize))) {
      parts = CutPicture(*whole, n);
      hint = Hint(*whole, hintStrength);
    }

  // Distance from the board's centre to the centre of the outermost places. For n = 3 and a board
  // of 7.5, p is 2.5 and e is 3.75 - 1.25 = 2.5, so the columns stand at -2.5, 0 and 2.5, and the
  // rows run from 2.5 down to -2.5.
  const float e = p * static_cast<float>(n) * 0.5f - p * 0.5f;
  for (int r = 1; r <= n; ++r) {
    for (int c = 1; c <= n; ++c) {
      const std::string name = "Tile_" + std::to_string(c) + "_" + std::to_string(r);
      SceneObject* place = pr::Instantiate(*tmpl, board);
      if (!place) continue;
      place->SetName(name);
      place->SetLocalPosition({p * static_cast<float>(c - 1) - e, -p * static_cast<float>(r - 1) + e, 0});
      if (auto* look = place->GetComponent<SpriteRenderer>()) {
        look->size = {p, p};
        look->sortingOrder = -1;
      }
      if (hint) {
        auto* faint = place->AddComponent<PartSprite>();
        faint->picture = hint;
        faint->uv = PieceUv(*hint, n, c - 1, r - 1);
        faint->size = {p, p};
        faint->sortingOrder = -2;
      }

      SceneObject* piece = pr::Instantiate(*tmpl, items);
      if (!piece) continue;
      // The same name as the place: OwnSlot and CheckPuzzle match the two by it, so both must be
      // changed together.
      piece->SetName(name);
      piece->AddComponent<SortingGroup>();
      if (auto* frame = piece->GetComponent<SpriteRenderer>()) {
        frame->sprite = pieceFrame;
        frame->size = {p, p};
        frame->sortingOrder = 1;
      }
      auto* part = piece->AddComponent<PartSprite>();
      part->size = {p, p};
      // Parts are taken row by row from the top: row 2, column 3 of a 3 x 3 puzzle is part 5,
      // counting from 0.
      const size_t k = static_cast<size_t>((r - 1) * n + (c - 1));
      if (k < parts.size()) part->picture = parts[k];
      piece->AddComponent<BoxCollider2D>()->size = {p, p};
      Tile* tile = piece->GetComponent<Tile>();
      Tile* slot = place->GetComponent<Tile>();
      if (!tile || !slot) continue;
      tile->SetSortingOrder(1);
      Tiles.emplace_back(tile);
      Slots.emplace_back(slot);
    }
  }
  // Only the pieces are shuffled. Their order in the list is the order in which they come into the
  // tray.
  Extensions::Shuffle(Tiles);
  const int rows = std::max(1, static_cast<int>(TilesUIPositions.size()));
  for (size_t k = 0; k < Tiles.size(); ++k) {
    Tile* tile = Tiles[k].get();
    // A provisional row; AppearTileAtRow gives the piece its real one when it enters.
    tile->rowNum = static_cast<int>(k) % rows;
    SceneObject* o = tile->gameObject();
    const Vec3 row = RowPosition(tile->rowNum);
    o->SetPosition({row.x + 5, row.y, 0});  // out of view to the right
    o->SetLocalScale({minScale, minScale, 0});
  }
  appear_ = StartRoutine(AppearRows());
  if (Image* back = backImage.get()) {
    // The whole picture shows at first and fades away into the places' hints.
    backTween_.Kill();
    back->sprite = sourceTexture;
    back->color = Color::White();
    back->SetEnabled(true);
    // The fade lasts five seconds and the image may be gone by its end, so the callback checks the
    // reference.
    Ref<Image> ref(back);
    backTween_ = Tweens::Fade(back, 0.0f, 5).OnComplete([ref] {
      if (ref) ref->SetEnabled(false);
    });
  }
}

Routine GamePuzzle::AppearRows() {
  co_await WaitSeconds(1.2f);
  for (int row = 0; row < 4; ++row) {
    AppearTileAtRow(row);
    co_await WaitSeconds(0.1f);
  }
}

void GamePuzzle::AppearTileAtRow(int rowNum) {
  if (!running_) return;
  Tile* next = nullptr;
  // Takes the first piece in shuffled order that has not entered yet. Once all have, the row
  // simply stays empty.
  for (const Ref<Tile>& ref : Tiles)
    if (Tile* t = ref.get(); t && !t->visible) {
      next = t;
      break;
    }
  if (!next) return;
  PlaySound("swoosh");
  next->rowNum = rowNum;
  // Marked before the slide starts, so that the next row's call, a tenth of a second later, picks
  // another piece.
  next->visible = true;
  SceneObject* o = next->gameObject();
  const Vec3 row = RowPosition(rowNum);
  // The piece may have been parked at another row's height. Only its height changes here; it stays
  // out of view on the right until the slide.
  o->SetPosition({o->position().x, row.y, 0});
  Ref<Tile> self(next);
  Tweens::MoveX(o, row.x, 0.7f).SetEase(Ease::OutBack).OnComplete([self] {
    if (Tile* t = self.get()) {
      // Dragging is allowed only after the slide, otherwise the tween and the child's finger would
      // both move the piece.
      t->canDrag = true;
      t->UpdateStartValues();
    }
  });
}

void GamePuzzle::BoardUpdated(Tile* tile, bool newTile) {
  // Only a first arrival counts. Counting a piece again would spoil the comparison with the number
  // of places in CheckPuzzle and bring an extra piece into the row.
  if (!tile || !newTile) return;
  tilesOnBoard += 1;
  AppearTileAtRow(tile->rowNum);
}

SceneObject* GamePuzzle::OwnSlot(const Tile& piece) const {
  for (const Ref<Tile>& ref : Slots)
    if (Tile* slot = ref.get(); slot && slot->gameObject()->name() == piece.gameObject()->name())
      return slot->gameObject();
  return nullptr;
}

void GamePuzzle::CheckPuzzle() {
  // Names are compared only once the board is full, and boardComplete keeps the celebration from
  // starting twice.
  if (boardComplete || !running_ || tilesOnBoard != devides * devides) return;
  int right = 0;
  for (const Ref<Tile>& ref : Slots) {
    Tile* slot = ref.get();
    if (!slot || slot->gameObject()->childCount() == 0) continue;
    if (slot->gameObject()->GetChild(0)->name() == slot->gameObject()->name()) right += 1;
  }
  // Two pieces swapped on a 3 x 3 board give 7 right out of 9, so the puzzle just goes on.
  if (right != tilesOnBoard) return;
  for (const Ref<Tile>& ref : Tiles)
    if (Tile* t = ref.get()) t->canDrag = false;
  boardComplete = true;
  state = State::Complete;
  HideHelp();
  complete_ = StartRoutine(CompleteStage());
}

Routine GamePuzzle::CompleteStage() {
  Image* back = backImage.get();
  if (back) {
    backTween_.Kill();
    back->SetEnabled(true);
    backTween_ = Tweens::Fade(back, 1, 1);
  }
  // The whole picture needs this second to fade in over the pieces. Hiding the board sooner would
  // leave a gap, since the placed pieces are children of the places and vanish with them.
  co_await WaitSeconds(1);
  PlaySound("complete_game");
  if (SceneObject* board = Board.get()) board->SetActive(false);
  if (RectTransform* panel = BoardUI.get()) {
    anchorTween_.Kill();
    Ref<RectTransform> ref(panel);
    // Starts from wherever the anchor stands, normally 0.75, and widens the panel to the full
    // width in a second.
    anchorTween_ = Tweens::To<float>(
        [ref] { return ref ? ref->anchorMax.x : 1.0f; },
        [ref](float x) {
          if (ref) ref->anchorMax = {x, 1};
        },
        1.0f, 1);
  }
  if (RectTransform* panel = ItemsPanel.get())
    if (auto* group = panel->GetComponent<CanvasGroup>()) {
      Ref<CanvasGroup> ref(group);
      trayTween_.Kill();
      trayTween_ = Tweens::To<float>([ref] { return ref ? ref->alpha : 0.0f; },
                                     [ref](float a) {
                                       if (ref) ref->alpha = a;
                                     },
                                     0.0f, 1);
    }
  BackButton::NeedConfirm = false;
  if (VictorySystem* victory = VictorySystem::Instance()) victory->Run();
}

void GamePuzzle::BackButtonClick() {
  HideHelp();
  if (view_ == "game" || view_ == "sizes") {
    // The puzzle stops here: nothing of it (the pieces still sliding in, the wait before the
    // celebration) goes on over the picture choice.
    StopRoutine(complete_);
    complete_ = {};
    // From here on AppearTileAtRow, CheckPuzzle and ShowHelp do nothing, even if called late.
    running_ = false;
    state = State::Animation;
    ClearPuzzle();
    anchorTween_.Kill();
    trayTween_.Kill();
    // The picture may stop half faded; CreatePuzzle resets its colour and shows it again.
    backTween_.Kill();
    // Must come before ReturnToChoice starts, because that routine changes the view only if view_
    // is "main".
    view_ = "main";
    StartRoutine(ReturnToChoice());
    if (SceneObject* board = PuzzleBoard.get()) board->SetActive(false);
  } else {
    LoadMainMenu();
  }
  // Also reached when leaving for the menu, so a celebration does not run on in either case.
  if (VictorySystem* victory = VictorySystem::Instance()) victory->Stop();
}

void GamePuzzle::ShowHelp() {
  // The previous hint ends even when no new one can be shown.
  helpSequence.Kill();
  SceneObject* h = hand.get();
  if (!h || !running_ || boardComplete) return;
  // A piece waiting in the tray, shown the way to its own place.
  std::vector<Tile*> ready;
  // Pieces still sliding in, already on the board or held by the child are left out.
  for (const Ref<Tile>& ref : Tiles)
    if (Tile* t = ref.get(); t && t->visible && t->canDrag && !t->onBoard && !t->dragStarted)
      ready.push_back(t);
  if (ready.empty()) return;
  Tile* piece = ready[Random::Range(0, static_cast<int>(ready.size()))];
  SceneObject* target = OwnSlot(*piece);
  if (!target) return;
  const Vec3 a = piece->gameObject()->position();
  const Vec3 b = target->position();
  ShowDragHelp(a, b);
}

// The strings are the names by which fields and operations are found, so renaming one means
// changing whatever refers to it. Values made during play, such as devides, Tiles and Slots, are
// not registered.
PR_REGISTER_COMPONENT(GamePuzzle) {
  t.Base<Game>();
  t.Field("viewSystem", &GamePuzzle::viewSystem);
  t.Field("Pictures", &GamePuzzle::Pictures);
  t.Field("backImage", &GamePuzzle::backImage);
  t.Field("PuzzleBoard", &GamePuzzle::PuzzleBoard);
  t.Field("tilePrefab", &GamePuzzle::tilePrefab);
  t.Field("pieceFrame", &GamePuzzle::pieceFrame);
  t.Field("sizeGrids", &GamePuzzle::sizeGrids);
  t.Field("sizeButtons", &GamePuzzle::sizeButtons);
  t.Field("PictureButtons", &GamePuzzle::PictureButtons);
  t.Field("StartButton", &GamePuzzle::StartButton);
  t.Field("TilesUIPositions", &GamePuzzle::TilesUIPositions);
  t.Field("BoardUI", &GamePuzzle::BoardUI);
  t.Field("ItemsPanel", &GamePuzzle::ItemsPanel);
  t.Field("Board", &GamePuzzle::Board);
  t.Field("ItemsParent", &GamePuzzle::ItemsParent);
  t.Field("boardSize", &GamePuzzle::boardSize);
  t.Field("hintStrength", &GamePuzzle::hintStrength);
  t.Op("SetPictureIndex", &GamePuzzle::SetPictureIndex);
  t.Op("SetSize", &GamePuzzle::SetSize);
  t.Op("RunPuzzle", &GamePuzzle::RunPuzzle);
  t.Op("BackButtonClick", &GamePuzzle::BackButtonClick);
  t.Op("ShowHelp", &GamePuzzle::ShowHelp);
}

}  // namespace pr
