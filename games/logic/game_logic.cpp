/*
 * Runs a puzzle game in which the child fills the gap in a row by dragging one of several answers
 * onto the question mark. Start builds the level list, partly generated from templates and partly
 * taken from the scene, and loads the first level. Each level then passes through two routines: an
 * entrance that brings in the rows and opens input, and a completion that clears them and loads
 * the next level or ends the game. Both run in routine_, so busy() covers either one. The canvas
 * group's blocksRaycasts is the input switch, shared with DragUI, which turns it back on when an
 * answer is home again. In a level's answer row the first child is the right one, until the
 * entrance names it "correct" and shuffles.
 */
#include "games/logic/game_logic.h"

#include <algorithm>
#include <string>

#include "app/extensions.h"
#include "app/helper.h"
#include "app/sound_controller.h"
#include "games/logic/drag_ui.h"
#include "platform/base/log.h"
#include "platform/base/random.h"
#include "platform/core/clone.h"
#include "platform/core/engine.h"
#include "platform/data/register.h"
#include "platform/render/camera.h"
#include "platform/render/particles.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace pr {

namespace {

// Children in sibling order, without those already marked for destruction.
std::vector<SceneObject*> LiveChildren(const SceneObject* parent) {
  std::vector<SceneObject*> out;
  if (!parent) return out;
  for (SceneObject* child : Helper::ChildsIn(*parent))
    if (!child->destroyed()) out.push_back(child);
  return out;
}

// Empties a generated parent at once: the old children leave the list now and go at the flush.
void DestroyChildren(Engine& engine, SceneObject* parent) {
  for (SceneObject* child : LiveChildren(parent)) {
    child->SetParent(nullptr, false);
    child->SetActive(false);
    engine.Destroy(child);
  }
}

// The centre of an interface element in its canvas's world space (screen pixels).
Vec3 CentreOf(RectTransform* rect, float z) {
  // Without a rectangle the result is the screen's origin, with the z the caller asked for.
  if (!rect) return {0, 0, z};
  const Vec2 c = rect->GetScreenRect().center();
  return {c.x, c.y, z};
}

// Moves an element onto a slot. Its rectangle is synced first: an element never synced yet
// (made or shown this frame) would otherwise take its anchors' place at its first sync.
void PlaceOn(SceneObject* item, RectTransform* slot) {
  if (!item || !slot) return;
  if (RectTransform* rect = item->GetComponent<RectTransform>()) rect->SyncChain();
  item->SetPosition(CentreOf(slot, item->position().z));
}

Text* TextIn(SceneObject* o) { return o ? o->GetComponentInChildren<Text>(true) : nullptr; }

// Canvas units to the pixels of the canvas an object is on.
float CanvasScale(const SceneObject* o) {
  const Canvas* canvas = o ? Canvas::RootCanvasOf(o) : nullptr;
  return canvas ? canvas->scaleFactor() : 1.0f;
}

// Even positions tilt one way and odd ones the other, by 10 to 29 degrees, so neighbours in a row
// never lean the same way.
float TiltAngle(int i) {
  const float r = static_cast<float>(Random::Range(10, 30));
  return i % 2 == 0 ? r : -r;
}

}  // namespace

float GameLogic::WorldPerPixel() {
  const Camera* camera = Camera::Main();
  if (!camera) return 1;
  const Vec3 a = camera->ScreenToWorldPoint({0, 0, 0});
  const Vec3 b = camera->ScreenToWorldPoint({0, 100, 0});
  return (b.y - a.y) / 100.0f;
}

void GameLogic::Start() {
  Game::Start();
  instance = this;
  BuildLevels();
  // BuildLevels hides the levels it collects from the parents, but returns early in debug mode, so
  // the debug levels are hidden here.
  for (const ObjectRef& level : Levels)
    if (SceneObject* l = level.get()) l->SetActive(false);
  SetSlotsEffect(false);
  PlaceSlotEffects();
  LoadLevel(0);
}

// The pointer is cleared only if it still names this game; one that has since taken its place
// stays registered.
void GameLogic::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void GameLogic::Update() {
  Game::Update();
  // Repeated every frame because the slots are laid out in screen pixels and the effects live in
  // the world: a change of window or camera would otherwise part them.
  PlaceSlotEffects();
}

void GameLogic::BuildLevels() {
  Levels.clear();
  if (debug_mode) {
    Levels = DebugLevels;
    return;
  }
  // Generation must come before the lists are taken below, as the new levels are read back as
  // children of their parents.
  GenerateSizeLevels();
  GenerateColorLevels();
  SceneObject* parents[] = {SizeLevelParent.get(), DigitLevelParent.get(),
                            ColorLevelParent.get(), LogicLevelParent.get()};
  const char* kinds[] = {"size", "digit", "colour", "logic"};
  std::vector<SceneObject*> lists[4];
  for (int k = 0; k < 4; ++k) {
    if (parents[k]) Helper::ShuffleChildsOrderIn(*parents[k]);
    lists[k] = LiveChildren(parents[k]);
    // A level shows only while it is played; those left out never do.
    for (SceneObject* level : lists[k]) level->SetActive(false);
    if (static_cast<int>(lists[k].size()) < kLevelsPerKind)
      LogWarning("[MyLog] logic: " + std::to_string(lists[k].size()) + " " + kinds[k] +
                 " levels, " + std::to_string(kLevelsPerKind) + " expected; the game is shorter");
  }
  // Takes one level of each kind per round: size, digit, colour, logic, then size again. A kind
  // that has run out is skipped, so with a single logic level the second round is just size,
  // digit, colour.
  for (int i = 0; i < kLevelsPerKind; ++i)
    for (int k = 0; k < 4; ++k)
      if (i < static_cast<int>(lists[k].size())) Levels.push_back(lists[k][i]);
}

// Clones the template, or creates an empty object when the template is not set, so a level keeps
// its structure either way. The copy is switched on explicitly, whatever the template's state. The
// name matters: the entrance finds the question item by it.
SceneObject* GameLogic::Make(const ObjectRef& original, SceneObject* parent,
                             const std::string& name, Vec2 anchored) {
  const SceneObject* source = original.get();
  SceneObject* copy = source ? Clone(*source, parent) : engine().CreateObject(name, parent);
  if (!copy) return nullptr;
  copy->SetName(name);
  copy->SetActive(true);
  RectTransform* rect = EnsureRectTransform(copy);
  rect->anchoredPosition = anchored;
  return copy;
}

SceneObject* GameLogic::MakePicture(SceneObject* parent, const std::string& sprite, float scale,
                                    Vec2 at) {
  SceneObject* item = Make(canvasObject, parent, sprite, at);
  if (!item) return nullptr;
  Image* image = item->GetComponent<Image>();
  if (!image) image = item->AddComponent<Image>();
  image->sprite = sprite;
  image->preserveAspect = true;
  // The picture takes no hits itself, so it cannot catch the pointer in place of the answer that
  // holds it.
  image->raycastTarget = false;
  EnsureRectTransform(item)->sizeDelta = {itemSize, itemSize};
  item->SetLocalScale({scale, scale, 1});
  return item;
}

void GameLogic::GenerateSizeLevels() {
  SceneObject* parent = SizeLevelParent.get();
  if (!parent) return;
  DestroyChildren(engine(), parent);
  std::vector<int> positions = {0, 1, 2, 3};
  Extensions::Shuffle(positions);
  bool growing = true;
  int c = 0;
  for (const std::string& sprite : SizeLevelSprites) {
    SceneObject* level = Make(canvasObject, parent, sprite, {0, -1000.0f * c});
    SceneObject* q = Make(canvasObject, level, "Q", {0, 0});
    SceneObject* a = Make(canvasObject, level, "A", {0, -500});
    if (!level || !q || !a) return;
    // The shuffled positions are used in turn, so the first four levels have their gaps in four
    // different places; the fifth repeats the first.
    const int m = positions[c % 4];
    auto scaleAt = [growing](int i) { return growing ? 0.4f + 0.2f * i : 1.0f - 0.2f * i; };
    for (int i = 0; i < 4; ++i) {
      if (i == m)
        Make(incognito, q, kQuestion, {300.0f * i, 0});
      else
        MakePicture(q, sprite, scaleAt(i), {300.0f * i, 0});
    }
    SceneObject* right = nullptr;
    for (int i = 0; i < 4; ++i) {
      SceneObject* holder = Make(answerObject, a, "answer" + std::to_string(i), {300.0f * i, 0});
      MakePicture(holder, sprite, scaleAt(i), {0, 0});
      if (i == m) right = holder;
    }
    // The entrance takes the first child of the answer row as the right one, so the holder that
    // fits the gap has to be moved there.
    if (right) right->SetAsFirstSibling();
    growing = !growing;
    ++c;
  }
}

// With a list of red, blue, green and yellow and a row that already has red and blue, green and
// yellow are equally likely. When nothing unused is left, a colour of the list is repeated, or
// white is given if the list is empty; the warning for this comes once.
Color GameLogic::DrawAnswerColour(const std::vector<Color>& used) {
  // Uniform over the entries that differ from every colour of the row so far: the same draw
  // as drawing again until one differs, without the loop.
  std::vector<Color> fresh;
  for (const Color& c : ColorLevels)
    if (std::find(used.begin(), used.end(), c) == used.end()) fresh.push_back(c);
  if (fresh.empty()) {
    if (!warnedColours_)
      LogWarning("[MyLog] logic: ColorLevels has fewer than 4 distinct colours; answers of a "
                 "colour level share colours");
    warnedColours_ = true;
    if (ColorLevels.empty()) return Color::White();
    return ColorLevels[Random::Range(0, static_cast<int>(ColorLevels.size()))];
  }
  return fresh[Random::Range(0, static_cast<int>(fresh.size()))];
}

// Makes one level per entry of ColorLevels: three shapes in that colour and the question mark,
// with four answers of which the first has the colour. Shape is no clue, as the shapes simply
// follow one another.
void GameLogic::GenerateColorLevels() {
  SceneObject* parent = ColorLevelParent.get();
  if (!parent) return;
  DestroyChildren(engine(), parent);
  Shapes.clear();
  if (RectTransform* all = AllShapes.get())
    for (SceneObject* s : LiveChildren(all->gameObject())) Shapes.push_back(s);
  Extensions::Shuffle(Shapes);
  if (Shapes.empty()) {
    LogWarning("[MyLog] logic: no shapes for the colour levels");
    return;
  }
  {
    std::vector<Color> distinct;
    for (const Color& c : ColorLevels)
      if (std::find(distinct.begin(), distinct.end(), c) == distinct.end()) distinct.push_back(c);
    if (distinct.size() < 4) {
      LogWarning("[MyLog] logic: ColorLevels has " + std::to_string(distinct.size()) +
                 " distinct colours, 4 needed for four different answers");
      // Already reported here, so DrawAnswerColour does not warn again for each answer.
      warnedColours_ = true;
    }
  }
  // Runs on through all the levels and wraps around the shuffled shapes. A level uses eight steps:
  // with five shapes, the first level's row gets shapes 0, 1, 2, step 3 goes to the question mark,
  // and the answers get 4, 0, 1, 2; the next level starts at 3.
  size_t n = 0;
  auto shape = [&]() -> const ObjectRef& { return Shapes[n++ % Shapes.size()]; };
  // The shapes are interface images: their tint is the colour (TweakShape reads it at its
  // start as its rest colour).
  auto tint = [](SceneObject* o, Color c) {
    if (Image* image = o ? o->GetComponent<Image>() : nullptr) image->color = c;
  };
  int b = 0;
  for (const Color& colour : ColorLevels) {
    SceneObject* level =
        Make(canvasObject, parent, "colour" + std::to_string(b), {0, -1000.0f * b});
    SceneObject* q = Make(canvasObject, level, "Q", {0, 0});
    SceneObject* a = Make(canvasObject, level, "A", {0, -500});
    if (!level || !q || !a) return;
    for (int x = 0; x < 4; ++x) {
      if (x == 3) {
        Make(incognito, q, kQuestion, {900, 0});
        ++n;
        continue;
      }
      const ObjectRef& source = shape();
      SceneObject* item = Make(source, q, source ? source->name() : "shape", {300.0f * x, 0});
      if (!item) continue;
      // The shapes may carry the drag component the answers need; in the question row it has to
      // go, or the row itself could be dragged.
      if (DragUI* drag = item->GetComponent<DragUI>()) engine().Destroy(drag);
      if (Image* image = item->GetComponent<Image>()) image->raycastTarget = false;
      tint(item, colour);
    }
    std::vector<Color> used;
    for (int i = 0; i < 4; ++i) {
      const ObjectRef& source = shape();
      SceneObject* item = Make(source, a, source ? source->name() : "shape", {300.0f * i, 0});
      // The right answer comes first and enters the used list first, so the drawn colours avoid it
      // as long as the list has others left.
      const Color c = i == 0 ? colour : DrawAnswerColour(used);
      used.push_back(c);
      tint(item, c);
    }
    ++b;
  }
}

// An index out of range or a level that is gone changes nothing. Otherwise the running routine is
// stopped first, so two entrances never work on the same rows.
void GameLogic::LoadLevel(int id) {
  if (id < 0 || id >= static_cast<int>(Levels.size())) return;
  SceneObject* level = Levels[id].get();
  if (!level) return;
  level_id = id;
  StopRoutine(routine_);
  routine_ = StartRoutine(LoadLevelTween(level));
}

// True during an entrance and during a completion. DragUI asks this before it turns input back on,
// so an answer that gets home late cannot open a level that is still changing.
bool GameLogic::busy() const { return engine().routines().IsRunning(routine_); }

Routine GameLogic::LoadLevelTween(SceneObject* levelObject) {
  // Held by reference across the wait below, since the object may be destroyed meanwhile.
  ObjectRef level(levelObject);
  if (CanvasGroup* group = cg.get()) group->blocksRaycasts = false;
  if (!sceneLoaded) {
    co_await WaitSeconds(sceneDelay);
    sceneLoaded = true;
  }
  SceneObject* l = level.get();
  // Child 0 is the question row and child 1 the answer row; without both there is nothing to play.
  if (!l || l->childCount() < 2) {
    LogWarning("[MyLog] logic: level " + std::to_string(level_id) +
               " has no question and answer rows");
    co_return;
  }
  level_ = l;
  l->SetActive(true);
  Questions.clear();
  Answers.clear();
  for (SceneObject* o : LiveChildren(l->GetChild(0))) Questions.push_back(o);
  for (SceneObject* o : LiveChildren(l->GetChild(1))) Answers.push_back(o);

  DragUI* first = Answers.empty() ? nullptr : Answers[0]->GetComponent<DragUI>();
  if (first && first->isDigit && !digit_colors.empty()) {
    std::vector<Color> colours = digit_colors;
    Extensions::Shuffle(colours);
    // The counter runs on from questions to answers, so three digits and four answers get seven
    // different colours if there are that many. The question mark keeps its own colour and uses
    // none up.
    size_t k = 0;
    for (const ObjectRef& item : Questions)
      if (Text* t = TextIn(item.get()); t && t->text != "?") t->color = colours[k++ % colours.size()];
    for (const ObjectRef& item : Answers)
      if (Text* t = TextIn(item.get())) t->color = colours[k++ % colours.size()];
  }

  // Clears what the last level left behind, so a level without a question item does not point at
  // the old one.
  SetSlotsEffect(false);
  question_ = nullptr;
  q_sign = nullptr;
  q_glow = nullptr;
  for (size_t i = 0; i < Questions.size(); ++i) {
    SceneObject* item = Questions[i].get();
    if (!item) continue;
    const float delay = 0.1f * static_cast<float>(i);
    if (i < q_slots.size()) PlaceOn(item, q_slots[i].get());
    // The item's own scale is kept as the target: in a size level it is the puzzle, and growing
    // every item to 1 would make them all alike.
    const Vec3 own = item->localScale();
    item->SetLocalScale({0, 0, 1});
    Tweens::Scale(item, own, 1).SetDelay(delay).SetEase(Ease::OutBack);
    Tweens::RotateLocal(item, 360, 1, RotateMode::Relative).SetDelay(delay).SetEase(Ease::OutBack);
    if (item->name() == kQuestion) {
      // The index is kept for the completion, where the right answer hops in time with this slot.
      q_id = static_cast<int>(i);
      question_ = item;
      q_sign = TextIn(item);
      if (Text* sign = q_sign.get()) sign->color.a = kSignAlpha;
      // A fade still running from the last level would pull the sign away from the opacity just
      // set.
      signFade_.Kill();
      signTarget_ = kSignAlpha;
      if (i < slotEffects.size())
        if (SceneObject* holder = slotEffects[i].get()) {
          holder->SetActive(true);
          // A holder's first child is the glow that loops while the question is open; its second
          // is played by SetSlotsEffect at completion.
          if (SceneObject* glow = holder->GetChild(0)) {
            glow->SetActive(true);
            q_glow = glow->GetComponent<ParticleSystem>();
            if (ParticleSystem* ps = q_glow.get()) {
              ps->looping = true;
              ps->Play();
            }
          }
        }
    }
  }
  if (!question_)
    LogWarning("[MyLog] logic: level " + std::to_string(level_id) + " has no question item");
  co_await WaitSeconds(1);

  // Must come before the shuffle, while the right answer is still first. DragUI::Drop recognises
  // it by this name.
  if (!Answers.empty())
    if (SceneObject* right = Answers[0].get()) right->SetName("correct");
  Extensions::Shuffle(Answers);
  // Positions on the canvas are pixels, so the distance is scaled: at a canvas scale of 0.5 the
  // answers rise by 500 pixels.
  const float rise = 1000.0f * CanvasScale(cg ? cg->gameObject() : nullptr);
  for (size_t i = 0; i < Answers.size(); ++i) {
    SceneObject* item = Answers[i].get();
    if (!item) continue;
    const float delay = 0.1f * static_cast<float>(i);
    if (i < a_slots.size()) PlaceOn(item, a_slots[i].get());
    if (DragUI* drag = item->GetComponent<DragUI>()) drag->questionPlace = question_;
    item->SetLocalRotation(TiltAngle(static_cast<int>(i)));
    Tweens::RotateLocal(item, 0, 0.5f).SetDelay(delay).SetEase(Ease::OutBack);
    // Read after PlaceOn, so it is the slot's centre; the answer is then put below it and rises
    // back to it.
    const Vec3 home = item->position();
    item->SetPosition({home.x, home.y - rise, home.z});
    Tweens::MoveY(item, home.y, 0.5f).SetDelay(delay).SetEase(Ease::OutBack);
  }
  if (SoundController* sound = SoundController::Instance()) sound->PlaySound("swooshes", 1.4f);
  // The fourth answer starts after 0.3 s and rises for 0.5 s, so 0.8 s sees a row of four settled.
  // Input has to wait for that: a drag kills the answer's tweens and takes its current position as
  // home.
  co_await WaitSeconds(0.8f);
  if (CanvasGroup* group = cg.get()) group->blocksRaycasts = true;
}

// Called when the right answer's settling tween ends. A call during an entrance or a completion is
// ignored, so one level cannot complete twice.
void GameLogic::LevelCompleteTween() {
  if (busy() || !isActiveAndEnabled()) return;
  routine_ = StartRoutine(LevelCompleteRoutine());
}

Routine GameLogic::LevelCompleteRoutine() {
  if (CanvasGroup* group = cg.get()) group->blocksRaycasts = false;
  if (SoundController* sound = SoundController::Instance()) {
    sound->PlaySound("clamps");
    sound->PlaySound("complete");
  }
  SetSlotsEffect(true);
  // Comes after SetSlotsEffect, which switches the glow's object on but plays only the second
  // child. Without looping, the glow plays through once and ends.
  if (ParticleSystem* glow = q_glow.get()) {
    glow->looping = false;
    glow->Play();
  }
  SceneObject* right = nullptr;
  for (const ObjectRef& a : Answers)
    if (a && a->name() == "correct") right = a.get();
  const float scale = CanvasScale(cg ? cg->gameObject() : nullptr);
  for (size_t i = 0; i < Questions.size(); ++i)
    if (SceneObject* item = Questions[i].get())
      Tweens::PunchPosition(item, {0, 35 * scale, 0}, 0.7f, 1, 1)
          .SetDelay(0.1f * static_cast<float>(i));
  // The right answer now lies on the question's slot, so it takes that slot's delay: with the
  // question at index 2 both hop after 0.2 s.
  if (right)
    Tweens::PunchPosition(right, {0, 35 * scale, 0}, 0.7f, 1, 1)
        .SetDelay(0.1f * static_cast<float>(q_id));
  co_await WaitSeconds(1);

  // The wrong answers drop out below. The fourth is gone after 0.8 s, within the 1.2 s of the two
  // waits that precede hiding the level.
  for (size_t i = 0; i < Answers.size(); ++i) {
    SceneObject* item = Answers[i].get();
    if (!item || item == right) continue;
    const float delay = 0.1f * static_cast<float>(i);
    Tweens::MoveY(item, item->position().y - 1000 * scale, 0.5f).SetDelay(delay).SetEase(Ease::InBack);
    Tweens::RotateLocal(item, TiltAngle(static_cast<int>(i)), 0.5f)
        .SetDelay(delay)
        .SetEase(Ease::InBack);
  }
  co_await WaitSeconds(0.2f);

  // A copy, so that adding the right answer leaves Questions as it is; the filled row then shrinks
  // away as one.
  std::vector<ObjectRef> going = Questions;
  if (right) going.push_back(right);
  for (const ObjectRef& ref : going)
    if (SceneObject* item = ref.get()) {
      Tweens::Scale(item, 0, 1).SetEase(Ease::InBack);
      Tweens::RotateLocal(item, 360, 1, RotateMode::Relative).SetEase(Ease::InBack);
    }
  co_await WaitSeconds(1);

  if (SceneObject* done = level_.get()) done->SetActive(false);
  if (level_id + 1 < static_cast<int>(Levels.size())) {
    // LoadLevel stops routine_, which is this very routine, so nothing may follow the call but the
    // return.
    LoadLevel(level_id + 1);
    co_return;
  }
  // After the last level the canvas and the panel fade out. The tweens hold references and check
  // them at each step, as a group may go before its fade is over.
  for (Ref<CanvasGroup> group : {cg, panel})
    if (group)
      Tweens::To<float>([group] { return group ? group->alpha : 0.0f; },
                        [group](float v) {
                          if (CanvasGroup* live = group.get()) live->alpha = v;
                        },
                        0, 1)
          .SetTarget(this);
  SetSlotsEffect(false);
  Complete();
}

// Switches both effects of every slot. Only the second child is started here; the looping glow is
// started by the entrance, and just for the question's slot.
void GameLogic::SetSlotsEffect(bool isEnabled) {
  for (const ObjectRef& ref : slotEffects) {
    SceneObject* holder = ref.get();
    if (!holder) continue;
    holder->SetActive(isEnabled);
    for (size_t c = 0; c < 2; ++c)
      if (SceneObject* effect = holder->GetChild(c)) {
        effect->SetActive(isEnabled);
        if (isEnabled && c == 1)
          if (ParticleSystem* ps = effect->GetComponent<ParticleSystem>()) ps->Play();
      }
  }
}

// Puts each visible holder on its slot's centre, keeping its depth, and scales its two effects to
// the slot's height. At 0.0125 units per pixel a slot of 200 pixels is 2.5 units high and gives
// scale 1; one of 100 pixels gives 0.5. Hidden holders are skipped and catch up at the first
// update after they are shown.
void GameLogic::PlaceSlotEffects() {
  const Camera* camera = Camera::Main();
  if (!camera) return;
  const float perPixel = WorldPerPixel();
  for (size_t i = 0; i < slotEffects.size() && i < q_slots.size(); ++i) {
    SceneObject* holder = slotEffects[i].get();
    RectTransform* slot = q_slots[i].get();
    if (!holder || !slot || !holder->activeSelf()) continue;
    const Rect r = slot->GetScreenRect();
    const Vec3 at = camera->ScreenToWorldPoint({r.center().x, r.center().y, 0});
    holder->SetPosition({at.x, at.y, holder->position().z});
    // The effects are made for a slot 2.5 world units high.
    ps_scale = r.height * perPixel / 2.5f;
    for (size_t c = 0; c < 2; ++c)
      if (SceneObject* effect = holder->GetChild(c)) effect->SetLocalScale({ps_scale, ps_scale, 1});
  }
}

// A repeated request in the same direction lets the running fade finish instead of restarting it;
// the opposite request replaces it and goes on from the opacity reached. Without a question sign
// nothing happens.
void GameLogic::FadeQSign(bool isVisible) {
  Text* sign = q_sign.get();
  if (!sign) return;
  const float target = isVisible ? kSignAlpha : 0.0f;
  if (signFade_.IsActive()) {
    if (signTarget_ == target) return;
    signFade_.Kill();
  } else if (sign->color.a == target) {
    signTarget_ = target;
    return;
  }
  signTarget_ = target;
  signFade_ = Tweens::Fade(sign, target, 0.25f);
}

bool GameLogic::takesInput() const {
  const CanvasGroup* group = cg.get();
  return group && group->blocksRaycasts && !dragged_ && state != State::Complete;
}

DragUI* GameLogic::dragged() const { return dragged_.get(); }

// Claims the single drag: the answer is recorded and the canvas group stops taking hits in the
// same call, so a second finger is refused. A refusal changes nothing, and DragUI then leaves the
// answer where it is.
bool GameLogic::BeginAnswerDrag(DragUI* answer) {
  if (!answer || !takesInput()) return false;
  dragged_ = answer;
  if (CanvasGroup* group = cg.get()) group->blocksRaycasts = false;
  FadeQSign(false);
  return true;
}

// Only the answer that holds the drag can release it. Input stays off here, because the answer
// still has to fly home or settle; OnItemBack or the next level's entrance turns it on.
void GameLogic::EndAnswerDrag(DragUI* answer) {
  if (dragged_.get() == answer) dragged_ = nullptr;
}

// Members are bound to strings here, so renaming one in the code should leave its string alone, or
// whatever uses the registered name no longer finds it.
PR_REGISTER_COMPONENT(GameLogic) {
  t.Base<Game>();
  t.Field("DebugLevels", &GameLogic::DebugLevels);
  t.Field("q_slots", &GameLogic::q_slots);
  t.Field("a_slots", &GameLogic::a_slots);
  t.Field("slotEffects", &GameLogic::slotEffects);
  t.Field("digit_colors", &GameLogic::digit_colors);
  t.Field("AllShapes", &GameLogic::AllShapes);
  t.Field("incognito", &GameLogic::incognito);
  t.Field("canvasObject", &GameLogic::canvasObject);
  t.Field("answerObject", &GameLogic::answerObject);
  t.Field("cg", &GameLogic::cg);
  t.Field("panel", &GameLogic::panel);
  t.Field("DigitLevelParent", &GameLogic::DigitLevelParent);
  t.Field("SizeLevelSprites", &GameLogic::SizeLevelSprites);
  t.Field("SizeLevelParent", &GameLogic::SizeLevelParent);
  t.Field("ColorLevels", &GameLogic::ColorLevels);
  t.Field("ColorLevelParent", &GameLogic::ColorLevelParent);
  t.Field("LogicLevelParent", &GameLogic::LogicLevelParent);
  t.Field("itemSize", &GameLogic::itemSize);
  t.Op("LoadLevel", &GameLogic::LoadLevel);
  t.Op("LevelCompleteTween", &GameLogic::LevelCompleteTween);
  t.Op("SetSlotsEffect", &GameLogic::SetSlotsEffect);
  t.Op("FadeQSign", &GameLogic::FadeQSign);
}

}  // namespace pr
