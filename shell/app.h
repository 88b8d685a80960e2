#pragma once
// The running game: the engine with its systems (scenes, drawing, input, interface events,
// sound), started on the first scene of the build or on the one the options name. The
// game binary drives it in real time in a window, or headless in fixed 1/60 s steps; tests
// and bots drive the same object frame by frame.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "shell/options.h"

namespace pr {

class Engine;
class SceneManager;
class RenderSystem;
class InputSystem;
class EventSystem;
class PhysicsSystem;
class InputRecorder;
class InputReplayer;
class Monkey;
class Autoplay;
class FrameStatsLog;
class TurnHint;

class App {
 public:
  App();
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Sets everything up and opens the first scene; false (with a message on stderr) when the
  // window or the first scene cannot be made.
  bool Init(const Options& options);
  // One frame: window events, then the engine's frame (fixed 1/60 s when headless), then
  // due screenshots. False once the app should stop.
  bool Frame();
  // Runs frames until quit or until the options' seconds have passed; the exit status.
  int Run();
  // Tells every live component the app quits (the settings are saved).
  void Shutdown();
  // Closes the recording and checks the log file; the exit status, 1 when either lost lines
  // (a full disk) or a screenshot could not be written.
  int FinishOutputs();

  Engine& engine() { return *engine_; }
  // The bot, when the options ask for one.
  Autoplay* autoplay() { return autoplay_.get(); }
  SceneManager& scenes() { return *scenes_; }
  RenderSystem& render() { return *render_; }
  InputSystem& input() { return *input_; }
  const Options& options() const { return options_; }

  // Where the assets are: $PLAYROOM_ASSET_DIR, else an "assets" folder beside the binary,
  // else the installed layout's <prefix>/share/playroom/assets beside <prefix>/bin, else the
  // source tree named by the build folder's playroom-assets.txt beside the binary. No path is
  // compiled in, so an installed tree can be moved.
  static std::string FindAssetRoot();
  // Where the synthesised clips are: $PLAYROOM_GENERATED_DIR, else the build folder's
  // "generated" beside the binary, else the user's cache, where an installed game makes them
  // from the recipes in the assets on its first start.
  static std::string FindGeneratedRoot(const std::string& assets, const std::string& dataDir);

 private:
  void PumpEvents();
  void TakeDueScreenshots();

  Options options_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<InputSystem> input_;
  std::unique_ptr<EventSystem> events_;
  std::unique_ptr<PhysicsSystem> physics_;
  std::unique_ptr<RenderSystem> render_;
  std::unique_ptr<SceneManager> scenes_;
  std::unique_ptr<InputRecorder> recorder_;
  std::unique_ptr<InputReplayer> replayer_;
  std::unique_ptr<Monkey> monkey_;
  std::unique_ptr<Autoplay> autoplay_;
  std::unique_ptr<FrameStatsLog> frameStats_;
  std::unique_ptr<TurnHint> turnHint_;  // windows and pages only: headless runs keep their size
  int status_ = 0;
  std::vector<bool> shotTaken_;
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
  bool shutDown_ = false;
  bool ownsSdl_ = false;
};

}  // namespace pr
