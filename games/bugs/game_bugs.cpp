/*
 * Runs the insects' turns. Start hides them all, gathers the paths and shuffles, then NextBug
 * shows one insect and restarts a path under it. A turn ends in one of two ways: the splash event
 * takes the insect out of Bugs, or OnBugSaved hides it and leaves it in the list for a later
 * round. Either way NextBug normally follows, until a squash empties the list and Complete runs
 * instead. The bug and path indices carry the turn between these calls, and NextBug steps them
 * before use.
 */
#include "games/bugs/game_bugs.h"

#include <algorithm>

#include "app/extensions.h"
#include "games/bugs/bug.h"
#include "platform/base/log.h"
#include "platform/data/register.h"
#include "platform/render/sprite.h"
#include "platform/timing/path_follower.h"

namespace pr {

namespace {

Bug* BugOf(const ObjectRef& ref) {
  SceneObject* o = ref.get();
  return o ? o->GetComponent<Bug>() : nullptr;
}

}  // namespace

void GameBugs::OnEnable() {
  Game::OnEnable();
  // Bug::Splashed is shared by the insects and the handler holds a bare this, so OnDisable has to
  // drop the subscription.
  splashed_ = Bug::Splashed.Subscribe([this] { OnSplashed(); });
}

void GameBugs::OnDisable() {
  splashed_.Reset();
  Game::OnDisable();
}

void GameBugs::Start() {
  instance = this;
  Game::Start();
  for (const ObjectRef& ref : Bugs)
    if (SceneObject* o = ref.get()) o->SetActive(false);
  _paths.clear();
  if (SceneObject* parent = PathsParent.get())
    for (const auto& child : parent->children()) _paths.emplace_back(child.get());
  if (_paths.empty()) LogWarning("[bugs] no paths under PathsParent: the insects stand still");
  Extensions::Shuffle(Bugs);
  // With three insects and the index at 0, the step inside NextBug makes the first round run
  // entries 1, 2, 0.
  NextBug();
}

void GameBugs::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void GameBugs::Prune() {
  int before = 0;
  // Counted before the erase, while the old positions still hold: in [A, gone, C, D] with index 2
  // one entry is missing ahead, so the index becomes 1 and still means C.
  for (int i = 0; i < currentBugID && i < static_cast<int>(Bugs.size()); ++i)
    if (!Bugs[static_cast<size_t>(i)]) ++before;
  Bugs.erase(std::remove(Bugs.begin(), Bugs.end(), nullptr), Bugs.end());
  currentBugID = std::max(0, currentBugID - before);
}

Bug* GameBugs::CurrentBug() const {
  if (currentBugID < 0 || currentBugID >= static_cast<int>(Bugs.size())) return nullptr;
  return BugOf(Bugs[static_cast<size_t>(currentBugID)]);
}

PathFollower* GameBugs::CurrentPath() const {
  if (currentPathID < 0 || currentPathID >= static_cast<int>(_paths.size())) return nullptr;
  SceneObject* path = _paths[static_cast<size_t>(currentPathID)].get();
  return path ? path->GetComponent<PathFollower>() : nullptr;
}

void GameBugs::NextBug() {
  Prune();
  if (Bugs.empty()) return;
  // "At or past": after the last entry was squashed the index already stands past the end.
  currentBugID += 1;
  if (currentBugID >= static_cast<int>(Bugs.size())) currentBugID = 0;
  SceneObject* insect = Bugs[static_cast<size_t>(currentBugID)].get();
  // Not null here, since Prune has just removed the empty references.
  insect->SetActive(true);

  // Without paths the insect stays where it stands (a tap still squashes it).
  if (_paths.empty()) return;
  currentPathID += 1;
  if (currentPathID >= static_cast<int>(_paths.size())) currentPathID = 0;
  SceneObject* path = _paths[static_cast<size_t>(currentPathID)].get();
  if (!path) return;
  insect->SetParent(path, false);
  insect->SetLocalPosition({0, 0, 0});
  insect->SetLocalRotation(0);
  // Restart, not resume: the path may have been paused under a squashed insect.
  if (PathFollower* follower = path->GetComponent<PathFollower>()) follower->Restart();
}

void GameBugs::OnSplashed() {
  if (state == State::Complete) return;
  // The running insect is the one a child can press; should another one have been squashed,
  // it is found by its mark and the turn stays with the running one.
  int index = -1;
  Bug* current = CurrentBug();
  if (current && current->splashed) {
    index = currentBugID;
  } else {
    for (size_t i = 0; i < Bugs.size(); ++i)
      if (Bug* b = BugOf(Bugs[i]); b && b->splashed) {
        index = static_cast<int>(i);
        break;
      }
  }
  if (index < 0) return;
  Bug* squashed = BugOf(Bugs[static_cast<size_t>(index)]);

  if (SceneObject* splat = squashed->splashParent.get()) {
    splat->SetParent(splashesParent.get(), true);
    std::vector<SpriteRenderer*> shapes;
    splat->GetComponentsInChildren(shapes, true);
    for (SpriteRenderer* s : shapes) s->sortingOrder = splashSorting;
    splashSorting += 1;
  }
  Bugs.erase(Bugs.begin() + index);
  // Another insect than the running one was removed. If it stood earlier, the running one has slid
  // down a place and the index follows, for example from 2 to 1.
  if (index != currentBugID) {
    if (index < currentBugID) currentBugID -= 1;
    if (!Bugs.empty()) return;
  }
  // Must come before NextBug moves currentPathID on. A path left running would reach its end later
  // and call OnBugSaved, hiding whichever insect is running by then.
  if (PathFollower* path = CurrentPath()) path->Pause();
  if (Bugs.empty() || debug_mode)
    Complete();
  else
    NextBug();
}

void GameBugs::OnBugSaved() {
  if (state == State::Complete) return;
  Prune();
  Bug* current = CurrentBug();
  if (!current) return;
  current->BugSaved();
  // Hidden before NextBug, because with one insect left the index wraps to that same insect and
  // NextBug shows it again.
  current->gameObject()->SetActive(false);
  NextBug();
}

PR_REGISTER_COMPONENT(GameBugs) {
  t.Base<Game>();
  t.Field("Bugs", &GameBugs::Bugs);
  t.Field("PathsParent", &GameBugs::PathsParent);
  t.Field("splashesParent", &GameBugs::splashesParent);
  t.Field("splashSorting", &GameBugs::splashSorting);
  t.Op("OnBugSaved", &GameBugs::OnBugSaved);
  t.Op("NextBug", &GameBugs::NextBug);
}

}  // namespace pr
