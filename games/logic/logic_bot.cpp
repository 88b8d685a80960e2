// How the autoplay bot plays the logic game: once the answers are in, it drags the right one
// onto the question mark, and now and then a wrong one first (it wobbles back) or one dropped
// short (it flies back), as a child would.
#include <vector>

#include "framework/bot.h"
#include "games/logic/drag_ui.h"
#include "games/logic/game_logic.h"
#include "platform/base/random.h"
#include "platform/timing/tween.h"
#include "platform/ui/rect_transform.h"

namespace pr {

namespace {

class LogicBot : public BotStrategy {
 public:
  // 28 levels of about five seconds each, some wrong tries and the balloons.
  double TimeLimit() const override { return 320; }

  void Act(Bot& bot) override {
    GameLogic* game = GameLogic::instance;
    if (!game || !game->takesInput()) return;
    SceneObject* question = game->questionItem();
    RectTransform* target = question ? question->GetComponent<RectTransform>() : nullptr;
    if (!target) return;
    std::vector<SceneObject*> wrong;
    SceneObject* right = nullptr;
    for (const ObjectRef& ref : game->Answers) {
      SceneObject* a = ref.get();
      if (!a || !a->activeInHierarchy() || Tweens::IsTweening(a)) return;  // still settling
      if (a->name() == "correct")
        right = a;
      else
        wrong.push_back(a);
    }
    if (!right) return;
    SceneObject* pick = right;
    const int roll = Random::Range(0, 8);
    if (roll == 0 && !wrong.empty()) pick = wrong[Random::Range(0, static_cast<int>(wrong.size()))];
    RectTransform* from = pick->GetComponent<RectTransform>();
    if (!from) return;
    const Vec2 start = Bot::RectCentre(*from);
    Vec2 end = Bot::RectCentre(*target);
    if (roll == 1) end = {(start.x + end.x) * 0.5f, (start.y + end.y) * 0.5f};  // let go too soon
    bot.Drag(start, end, 20);
    bot.Wait(15);
  }
};

const bool registered = BotStrategy::Register("logic", [] { return std::make_unique<LogicBot>(); });

}  // namespace

}  // namespace pr
