#pragma once
// The logic game: what comes next. Each level shows a row of four question items with one
// question mark and a row of four answers below; the child drags the answer that belongs in
// the question mark's place onto it. 28 levels in the repeating kind order size, digit,
// colour, logic: the size levels (a picture growing or shrinking) and the colour levels (three
// shapes of one colour) are made when the game starts, the digit and logic levels come with
// the scene. After the last level the celebration runs.
//
// Everything lies on one interface canvas whose group `cg` switches input on and off. The slot
// effects (a glow in the question mark's place, sparkles when a level is solved) are world
// particles lifted in front of the board's canvas; the game keeps them on their slots.
#include <string>
#include <vector>

#include "framework/game.h"
#include "platform/base/math.h"
#include "platform/core/object.h"
#include "platform/timing/routine.h"
#include "platform/timing/tween.h"

namespace pr {

class CanvasGroup;
class DragUI;
class ParticleSystem;
class RectTransform;
class Text;

class GameLogic : public Game {
 public:
  // The running game, for its answers.
  static inline GameLogic* instance = nullptr;
  // The question item of a row carries this name.
  static constexpr const char* kQuestion = "question";
  // Alpha of the question mark's text while shown.
  static constexpr float kSignAlpha = 0.1f;
  // Levels played of each kind.
  static constexpr int kLevelsPerKind = 7;

  std::vector<ObjectRef> DebugLevels;
  std::vector<ObjectRef> Levels;
  std::vector<Ref<RectTransform>> q_slots;
  std::vector<Ref<RectTransform>> a_slots;
  // One world object per question slot, kept on it: child 0 the glow, child 1 the sparkles.
  std::vector<ObjectRef> slotEffects;
  std::vector<Color> digit_colors;
  Ref<RectTransform> AllShapes;
  ObjectRef incognito;
  ObjectRef canvasObject;
  ObjectRef answerObject;
  Ref<CanvasGroup> cg;
  // The board behind the rows; faded out with `cg` at the end.
  Ref<CanvasGroup> panel;
  ObjectRef DigitLevelParent;
  std::vector<std::string> SizeLevelSprites;
  ObjectRef SizeLevelParent;
  std::vector<Color> ColorLevels;
  ObjectRef ColorLevelParent;
  ObjectRef LogicLevelParent;
  // Size of a picture or shape in canvas units.
  float itemSize = 250;

  std::vector<ObjectRef> Shapes;
  std::vector<ObjectRef> Questions;
  std::vector<ObjectRef> Answers;
  Ref<Text> q_sign;
  Ref<ParticleSystem> q_glow;
  int level_id = 0;
  int q_id = 0;
  float ps_scale = 0;

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void LoadLevel(int id);
  // Celebrates the solved level and goes on (the right answer has landed).
  void LevelCompleteTween();
  void SetSlotsEffect(bool isEnabled);
  // The question mark's text to kSignAlpha (visible) or 0 over 0.25 s. A request for the
  // alpha a running fade is heading to changes nothing; the opposite one replaces it, so a
  // quick drop always brings the question mark back.
  void FadeQSign(bool isVisible);
  void GenerateSizeLevels();
  void GenerateColorLevels();

  // The child may pick up an answer now.
  bool takesInput() const;
  // The answer being dragged, if any.
  DragUI* dragged() const;
  // An answer asks to be dragged; false when input is off or another answer moves.
  bool BeginAnswerDrag(DragUI* answer);
  void EndAnswerDrag(DragUI* answer);
  // Canvas-space pixels to world units of the main camera (1 without a camera).
  static float WorldPerPixel();
  // The question item of the current level (nullptr before the first level).
  SceneObject* questionItem() const { return question_.get(); }
  // A level routine (loading or completing) is running.
  bool busy() const;

 private:
  Routine LoadLevelTween(SceneObject* level);
  Routine LevelCompleteRoutine();
  void BuildLevels();
  void PlaceSlotEffects();
  // A copy of a template under `parent`, active, at `anchored`.
  SceneObject* Make(const ObjectRef& original, SceneObject* parent, const std::string& name,
                    Vec2 anchored);
  // A picture (its Image filled and fitted) under `parent`.
  SceneObject* MakePicture(SceneObject* parent, const std::string& sprite, float scale, Vec2 at);
  Color DrawAnswerColour(const std::vector<Color>& used);

  ObjectRef question_;
  ObjectRef level_;
  Ref<DragUI> dragged_;
  TweenRef signFade_;
  float signTarget_ = kSignAlpha;
  RoutineId routine_;
  bool warnedColours_ = false;
};

}  // namespace pr
