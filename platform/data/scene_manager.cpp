/*
 * Loads a scene in two halves: Read fetches and parses the file while touching only the operation,
 * and Activate, on the main thread, builds the scene, unloads the ones it replaces and makes it
 * active. Asynchronous loads begin in Start, wait in queue_ and are activated by EndOfFrame in the
 * order they were started. LoadScene runs the same two halves in one call and bypasses the queue.
 * The reader hands over through the atomic parsed_; until that is set, the main thread must leave
 * data_ and errors_ alone.
 */
#include "platform/data/scene_manager.h"

#include <filesystem>
#include <system_error>

#include "platform/base/log.h"
#include "platform/data/resources.h"
#include "platform/data/scene_data.h"

// Browsers without shared-memory threads parse on the main thread when the load starts.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define PR_SCENE_READER_THREAD 0
#else
#define PR_SCENE_READER_THREAD 1
#endif

namespace pr {
namespace {
SceneManager* g_current = nullptr;
// Reading and parsing fill the progress up to here; activation then jumps it to 1.
constexpr float kParsedProgress = 0.9f;
}  // namespace

SceneLoadOperation::~SceneLoadOperation() {
  // Destroying a joinable std::thread ends the program, and the reader still writes into this
  // object, so it has to finish before the members go.
  if (reader_.joinable()) reader_.join();
}

// previous_ remembers the manager that was current, so that one created for a while hands the role
// back when it is destroyed.
SceneManager::SceneManager(Engine& engine) : engine_(engine), previous_(g_current) {
  g_current = this;
  engine_.AddSystem(this);
  LoadBuildList();
}

SceneManager::~SceneManager() {
  engine_.RemoveSystem(this);
  // Callers may keep their operations longer than the manager lives, so the readers are joined
  // here rather than left to the operations' destructors. A load still queued at this point never
  // becomes done.
  for (auto& op : queue_)
    if (op->reader_.joinable()) op->reader_.join();
  if (g_current == this) g_current = previous_;
}

SceneManager* SceneManager::Current() { return g_current; }

bool SceneManager::LoadBuildList() {
  buildList_.clear();
  const std::string path = Resources::AssetPath("scenes/build.json");
  std::string text;
  if (!Resources::ReadText(path, text)) {
    LogError("build.json: cannot read " + path);
    return false;
  }
  std::vector<std::string> errors;
  Data root;
  if (ParseData(text, "build.json", root, errors)) {
    const Data* scenes = root.isObject() ? root.Find("scenes") : nullptr;
    if (!scenes || !scenes->isArray())
      errors.push_back("build.json: expected {\"scenes\": [names]}");
    else
      for (size_t i = 0; i < scenes->items().size(); ++i) {
        const Data& n = scenes->items()[i];
        if (n.isString() && Resources::IsValidName(n.string()))
          buildList_.push_back(n.string());
        else
          errors.push_back("build.json: scenes[" + std::to_string(i) + "]: expected a scene name");
      }
  }
  for (const std::string& e : errors) LogError(e);
  // One bad entry empties the whole list, because skipping it would shift the indices: ["splash",
  // 7, "menu"] would put "menu" at 1 instead of 2.
  if (!errors.empty()) buildList_.clear();
  return errors.empty();
}

// A name listed twice gives its first index. The -1 for an unlisted name is passed on by the loads
// by name, which go ahead with it.
int SceneManager::BuildIndexOf(std::string_view name) const {
  for (size_t i = 0; i < buildList_.size(); ++i)
    if (buildList_[i] == name) return static_cast<int>(i);
  return -1;
}

std::string SceneManager::SceneNameAt(int buildIndex) const {
  if (buildIndex < 0 || buildIndex >= sceneCount()) return {};
  return buildList_[buildIndex];
}

std::string SceneManager::activeSceneName() const {
  Scene* s = engine_.activeScene();
  return s ? s->name() : std::string();
}

std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(std::string_view name) {
  return Start(name, BuildIndexOf(name));
}

std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= sceneCount()) {
    // The caller gets an operation that is already done and failed, not null, so it can poll the
    // result like any other load.
    auto op = std::make_shared<SceneLoadOperation>();
    op->buildIndex_ = buildIndex;
    LogError("Scene load: no scene at build index " + std::to_string(buildIndex) +
             " (the build list has " + std::to_string(sceneCount()) + ")");
    Finish(*op, false);
    return op;
  }
  return Start(buildList_[buildIndex], buildIndex);
}

std::string SceneManager::ScenePath(std::string_view name) {
  return Resources::AssetPath("scenes/" + std::string(name) + ".json");
}

bool SceneManager::SceneExists(std::string_view name) {
  std::error_code ec;
  // The error_code overload turns a file system error into false instead of an exception. The name
  // is checked first, so an invalid one never reaches the disk.
  return Resources::IsValidName(name) && std::filesystem::is_regular_file(ScenePath(name), ec);
}

std::shared_ptr<SceneLoadOperation> SceneManager::Start(std::string_view name, int buildIndex) {
  auto op = std::make_shared<SceneLoadOperation>();
  op->name_ = std::string(name);
  op->buildIndex_ = buildIndex;
  op->path_ = ScenePath(op->name_);
  std::string probe;
  // This trial read makes an unknown scene fail within the call, before anything is queued. Its
  // text is dropped, and Read fetches the file again.
  if (!Resources::IsValidName(name) || !Resources::ReadText(op->path_, probe)) {
    LogError("Scene load: no scene named \"" + op->name_ + "\" (no file " + op->path_ + ")");
    Finish(*op, false);
    return op;
  }
#if PR_SCENE_READER_THREAD
  if (readOnMainThread_) {
    Read(*op);
  } else {
    // The queue keeps the operation alive until the reader has been joined.
    SceneLoadOperation* raw = op.get();
    try {
      op->reader_ = std::thread([raw] { Read(*raw); });
    } catch (const std::system_error&) {
      // The system refused another thread. Parsing here stalls the caller but still completes the
      // load.
      Read(*op);
    }
  }
#else
  Read(*op);
#endif
  // Even a load that is already parsed goes through the queue, which leaves the caller time to
  // clear allowSceneActivation before the frame ends.
  queue_.push_back(op);
  return op;
}

// Runs on the reader thread: touches only the operation, never the engine or the log.
void SceneManager::Read(SceneLoadOperation& op) {
  std::string text;
  if (!Resources::ReadText(op.path_, text)) {
    op.errors_.push_back("Scene load: cannot read " + op.path_);
  } else {
    op.progress_.store(0.05f, std::memory_order_relaxed);
    op.data_ = ParseScene(text, op.name_ + ".json", op.errors_, [&op](float f) {
      // f = 0.5 gives 0.05 + 0.85 * 0.5 = 0.475, and f = 1 gives 0.9.
      op.progress_.store(0.05f + (kParsedProgress - 0.05f) * f, std::memory_order_relaxed);
    });
    // The scene goes by the name it was requested under, whatever the parser put there.
    if (op.data_) op.data_->name = op.name_;
  }
  op.progress_.store(kParsedProgress, std::memory_order_relaxed);
  // Must stay the last write: the release pairs with the acquire in EndOfFrame and makes data_ and
  // errors_ visible there. A failed read sets it too, with data_ left null, or the queue would
  // wait forever.
  op.parsed_.store(true, std::memory_order_release);
}

void SceneManager::EndOfFrame(Engine&) {
  while (!queue_.empty()) {
    // This copy keeps the operation alive after pop_front, even if the caller has dropped its own.
    std::shared_ptr<SceneLoadOperation> op = queue_.front();
    // An unfinished front stops the whole queue, so a later load that parsed faster cannot
    // overtake it.
    if (!op->parsed_.load(std::memory_order_acquire)) return;
    if (op->reader_.joinable()) op->reader_.join();
    if (op->data_ && !op->allowSceneActivation) return;  // held: later loads wait behind it
    // Popped before activation, so a load started by a scene-loaded handler simply joins the back
    // of the queue.
    queue_.pop_front();
    if (!op->data_) {
      for (const std::string& e : op->errors_) LogError(e);
      Finish(*op, false);
      continue;
    }
    Activate(*op, true);
  }
}

bool SceneManager::LoadScene(std::string_view name) {
  const int index = BuildIndexOf(name);
  // Lives on the stack and never enters the queue. Loads already queued stay there and replace
  // this scene when their turn comes.
  SceneLoadOperation op;
  op.name_ = std::string(name);
  op.buildIndex_ = index;
  op.path_ = ScenePath(op.name_);
  if (!Resources::IsValidName(name)) {
    LogError("Scene load: no scene named \"" + op.name_ + "\"");
    return false;
  }
  Read(op);
  if (!op.data_) {
    for (const std::string& e : op.errors_) LogError(e);
    return false;
  }
  return Activate(op, false);
}

bool SceneManager::LoadScene(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= sceneCount()) {
    LogError("Scene load: no scene at build index " + std::to_string(buildIndex));
    return false;
  }
  return LoadScene(buildList_[buildIndex]);
}

bool SceneManager::Activate(SceneLoadOperation& op, bool atEndOfFrame) {
  // The new scene is created and built beside the old ones, so a failed build can be unloaded
  // again with the current scenes still in place.
  Scene* scene = engine_.CreateScene(op.name_, op.buildIndex_);
  std::vector<std::string> errors;
  const bool built = BuildScene(*op.data_, *scene, errors);
  op.data_.reset();
  if (!built) {
    for (const std::string& e : errors) LogError(e);
    engine_.UnloadScene(scene);
    Finish(op, false);
    return false;
  }
  // Single mode: every other loaded scene goes, except the one that survives loads.
  Scene* persistent = engine_.persistentScene();
  // Gathered first, so that unloading does not alter the engine's list while it is being walked.
  std::vector<Scene*> old;
  for (const auto& s : engine_.scenes())
    if (s.get() != scene && s.get() != persistent && s->isLoaded()) old.push_back(s.get());
  for (Scene* s : old) {
    for (const auto& r : s->roots()) engine_.Destroy(r.get());
    engine_.UnloadScene(s);
  }
  // At the end of a frame nothing walks the object lists, so the old objects can be
  // freed before the new scene wakes; elsewhere they go at the frame's flush.
  if (atEndOfFrame) engine_.FlushDestroyed();
  // Set before ActivateScene, so code that runs during activation already sees the load as done.
  Finish(op, true);
  engine_.ActivateScene(scene, true);
  return true;
}

void SceneManager::Finish(SceneLoadOperation& op, bool ok) {
  op.done_ = true;
  op.failed_ = !ok;
  // A failed load keeps the progress it had reached, such as 0 for an unknown scene or 0.9 for a
  // parse error, so wait on isDone() and not on progress reaching 1.
  if (ok) op.progress_.store(1.0f, std::memory_order_relaxed);
}

}  // namespace pr
