#include "shell/app.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <vector>

#include "shell/autoplay.h"
#include "shell/clip_cache.h"
#include "shell/frame_stats.h"
#include "shell/monkey.h"
#include "shell/turn_hint.h"
#include "platform/audio/audio.h"
#include "platform/device/device.h"
#include "platform/core/driver.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/base/log.h"
#include "platform/input/pointer_events.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/data/resources.h"
#include "platform/data/scene_manager.h"
#include "platform/device/screen.h"
#include "platform/device/storage.h"
#include "platform/ui/events.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "platform/ui/text.h"
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace pr {

App::App() = default;

App::~App() {
  Shutdown();
  recorder_.reset();
  replayer_.reset();
  monkey_.reset();
  autoplay_.reset();
  turnHint_.reset();
  // Objects go first, while the systems they draw and listen through still exist; then the
  // systems leave the engine, then the engine goes.
  if (engine_) engine_->DestroyAllObjects();
  scenes_.reset();
  render_.reset();
  physics_.reset();
  events_.reset();
  if (engine_ && input_) engine_->RemoveSystem(input_.get());
  input_.reset();
  engine_.reset();
  if (ownsSdl_) SDL_Quit();
}

std::string App::FindAssetRoot() {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (const char* env = std::getenv("PLAYROOM_ASSET_DIR"); env && *env) return env;
  std::string base;
  if (char* b = SDL_GetBasePath()) {
    base = b;
    SDL_free(b);
  }
  std::vector<std::string> candidates;
  if (!base.empty()) {
    candidates.push_back(base + "assets");
    candidates.push_back(base + "../share/playroom/assets");
    // A build folder names the source tree it was configured from.
    std::ifstream named(base + "playroom-assets.txt");
    std::string line;
    if (named && std::getline(named, line) && !line.empty()) candidates.push_back(line);
  }
  for (const std::string& c : candidates)
    if (fs::is_directory(c + "/scenes", ec)) return fs::weakly_canonical(c, ec).string();
  return "assets";
}

std::string App::FindGeneratedRoot(const std::string& assets, const std::string& dataDir) {
#ifdef __EMSCRIPTEN__
  (void)dataDir;
  return assets + "/generated";  // packed with the page
#else
  namespace fs = std::filesystem;
  std::error_code ec;
  if (const char* env = std::getenv("PLAYROOM_GENERATED_DIR"); env && *env) return env;
  if (char* b = SDL_GetBasePath()) {
    const std::string beside = std::string(b) + "generated";
    SDL_free(b);
    if (fs::is_directory(beside + "/sounds", ec)) return beside;
  }
  const std::string cache = UserCacheDir(dataDir + "/cache");
  PrepareClipCache(assets + "/sounds", cache, PLAYROOM_VERSION);
  return cache;
#endif
}

bool App::Init(const Options& options) {
  options_ = options;
#if defined(__GLIBC__)
  // Rasters and their scratch buffers are large and short-lived: they go straight to the
  // system and back. (glibc otherwise raises this threshold once one is freed, after which
  // they come from the heap and its freed holes stay resident: 15 MiB at 1920x1080.)
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
  shotTaken_.assign(options_.screenshots.size(), false);
  if (SDL_Init(0) != 0) {
    std::fprintf(stderr, "playroom: SDL could not start: %s\n", SDL_GetError());
    return false;
  }
  ownsSdl_ = true;
  // A save cut short by a crash leaves its temporary file behind.
  RemoveStaleTempFiles(DataPath());

  const std::string assets = FindAssetRoot();
  Resources::SetAssetRoot(assets);
  Resources::SetGeneratedRoot(FindGeneratedRoot(assets, DataPath()));

#ifdef __EMSCRIPTEN__
  // The page packs the fonts under /fonts by their file names.
  SetFontResolver([](const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    return "/fonts/" + (name.empty() ? std::string(kDefaultFontName) : name) + ".ttf";
  });
#endif

  engine_ = std::make_unique<Engine>();
  input_ = std::make_unique<InputSystem>();
  engine_->AddSystem(input_.get());
  events_ = std::make_unique<EventSystem>(*engine_);
  // A press on an interface element does not also grab the world object behind it.
  if (PointerDispatcher* colliders = input_->dispatcher())
    colliders->SetInterfaceFilter([events = events_.get()](Vec2 p) {
      return events->IsPointerOverInterface(p);
    });
  physics_ = std::make_unique<PhysicsSystem>(*engine_);
  render_ = std::make_unique<RenderSystem>(*engine_);
  render_->SetArtRoot(assets + "/art");
  // The renderer: the option, else $PLAYROOM_RENDERER, else chosen for the machine.
  std::string rendererName = options_.renderer;
  if (const char* env = std::getenv("PLAYROOM_RENDERER"); rendererName.empty() && env && *env)
    rendererName = env;
  const std::optional<RendererChoice> choice =
      ParseRendererChoice(rendererName.empty() ? "auto" : rendererName);
  if (!choice) {
    std::fprintf(stderr, "playroom: unknown renderer '%s' (auto, software or accelerated)\n",
                 rendererName.c_str());
    return false;
  }
  const bool drawn = options_.headless
                         ? render_->InitHeadless(options_.width, options_.height)
                         : render_->InitWindow("Playroom", options_.width, options_.height, *choice);
  if (!drawn) {
    std::fprintf(stderr, "playroom: could not open the %s\n",
                 options_.headless ? "off-screen surface" : "window");
    return false;
  }
  // PLAYROOM_CHECK_DAMAGE=1 (headless): every frame drawn in parts is checked against the
  // whole frame, a difference logged as an error.
  if (const char* check = std::getenv("PLAYROOM_CHECK_DAMAGE"); check && *check == '1')
    render_->SetCheckDamage(true);
  // A headless run (tests, bots) never starts a browser or a store: links are only logged.
  if (options_.headless)
    SetUrlOpener([](const std::string& url) { Log("[Device] not opened while headless: " + url); });
  else
    SetUrlOpener({});
  if (!options_.headless) {
    int w = 0, h = 0;
    SDL_GetWindowSize(render_->window(), &w, &h);
    input_->SetWindowSize(w, h);
    Audio::OpenDevice();
  }
  Audio::Attach(*engine_);

  if (!options_.recordFile.empty()) {
    recorder_ = std::make_unique<InputRecorder>(*input_, options_.recordFile);
    if (!recorder_->ok()) {
      std::fprintf(stderr, "playroom: cannot record to %s (see the log)\n",
                   options_.recordFile.c_str());
      return false;
    }
  }
  if (!options_.replayFile.empty()) {
    replayer_ = std::make_unique<InputReplayer>(*input_, options_.replayFile);
    if (!replayer_->ok()) {
      std::fprintf(stderr, "playroom: cannot replay %s: %s\n", options_.replayFile.c_str(),
                   replayer_->error().c_str());
      return false;
    }
  }

  if (options_.monkey > 0) monkey_ = std::make_unique<Monkey>(options_.monkey);
  if (!options_.headless) turnHint_ = std::make_unique<TurnHint>(*engine_);
  if (!options_.frameStatsFile.empty()) {
    frameStats_ = std::make_unique<FrameStatsLog>(options_.frameStatsFile);
    if (!frameStats_->ok()) {
      std::fprintf(stderr, "playroom: cannot write the frame statistics to %s\n",
                   options_.frameStatsFile.c_str());
      return false;
    }
  }

  scenes_ = std::make_unique<SceneManager>(*engine_);
  // Fixed-step runs must not depend on how fast a reader thread is.
  // The browser build has no threads.
#ifdef __EMSCRIPTEN__
  scenes_->SetReadOnMainThread(true);
#else
  scenes_->SetReadOnMainThread(options_.headless);
#endif
  if (options_.autoplay) {
    // The games named, else: started on the splash or the menu, the bot tours every game;
    // started in a game, it plays that one.
    Autoplay::Setup setup;
    setup.games = options_.autoplayGames;
    // The splash (build index 0) and the menu (1) are not games; every other scene is,
    // whether the build list names it or it loads by name from its file.
    const int index = options_.scene.empty() ? 0 : scenes_->BuildIndexOf(options_.scene);
    const bool inAGame = index != 0 && index != 1;
    if (setup.games.empty() && inAGame) setup.games = {options_.scene};
    autoplay_ = std::make_unique<Autoplay>(*engine_, *input_, *scenes_, std::move(setup));
  }
  const bool opened = options_.scene.empty() ? scenes_->LoadScene(0) : scenes_->LoadScene(options_.scene);
  if (!opened) {
    std::fprintf(stderr, "playroom: cannot open the scene %s (see the log)\n",
                 options_.scene.empty() ? "at build index 0" : options_.scene.c_str());
    return false;
  }
  return true;
}

void App::PumpEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT) engine_->RequestQuit();
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
      int w = 0, h = 0;
      SDL_GetWindowSize(render_->window(), &w, &h);
      input_->SetWindowSize(w, h);
    }
    input_->Feed(e);
  }
}

void App::TakeDueScreenshots() {
  const double now = engine_->time().time;
  for (size_t i = 0; i < options_.screenshots.size(); ++i) {
    if (shotTaken_[i] || now + 1e-6 < options_.screenshots[i].time) continue;
    shotTaken_[i] = true;
    if (render_->SaveScreenshot(options_.screenshots[i].file)) {
      Log("Screenshot saved: " + options_.screenshots[i].file);
    } else {
      LogError("could not save the screenshot " + options_.screenshots[i].file);
      status_ = 1;
    }
  }
}

bool App::Frame() {
  if (monkey_) monkey_->Step(*input_, render_->width(), render_->height());
  if (autoplay_) autoplay_->Step();
  using Clock = RealTimeDriver::Clock;
  FrameStatsLog::Frame stats;
  Clock::time_point started = Clock::now();
  if (options_.headless) {
    engine_->Frame(kFixedStep);
  } else {
    // Real time: sleep to the frame rate, then step by the measured time.
    PumpEvents();
    const auto wait =
        RealTimeDriver::TimeToNextFrame(last_, Clock::now(), engine_->time().targetFrameRate);
    // The browser paces frames itself (animation frames); sleeping there would block it.
#ifndef __EMSCRIPTEN__
    if (wait > Clock::duration::zero()) std::this_thread::sleep_for(wait);
#else
    (void)wait;
#endif
    const Clock::time_point now = Clock::now();
    stats.waitMs = std::chrono::duration<double, std::milli>(now - started).count();
    started = now;
    if (turnHint_) turnHint_->Step(render_->width(), render_->height(), engine_->time().realTime);
    engine_->Frame(std::chrono::duration<float>(now - last_).count());
    last_ = now;
  }
  if (frameStats_) {
    const RenderSystem::FrameTimes& times = render_->lastFrame();
    const double total = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    stats.index = engine_->time().frameCount;
    stats.time = engine_->time().time;
    stats.drawMs = times.drawSeconds * 1000;
    stats.presentMs = times.presentSeconds * 1000;
    stats.updateMs = std::max(0.0, total - stats.drawMs - stats.presentMs);
    stats.drawn = times.drawn;
    const double screen = static_cast<double>(render_->width()) * render_->height();
    stats.drawnShare = screen > 0 ? static_cast<double>(times.drawnPixels) / screen : 0;
    frameStats_->Add(stats);
  }
  TakeDueScreenshots();
  // The bot limits each game's visit itself; --seconds cuts the whole run short.
  if (autoplay_ && autoplay_->done()) {
    for (const std::string& line : autoplay_->Table()) std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    status_ = autoplay_->succeeded() ? 0 : 1;
    return false;
  }
  const double limit = options_.seconds ? *options_.seconds : -1.0;
  if (limit >= 0 && engine_->time().time + 1e-6 >= limit) {
    if (autoplay_) {
      for (const std::string& line : autoplay_->Table()) std::printf("%s\n", line.c_str());
      std::fflush(stdout);
      std::fprintf(stderr, "autoplay: not finished after %.1f s: %s\n", limit,
                   autoplay_->where().c_str());
      status_ = 1;
    }
    return false;
  }
  if (monkey_ && monkey_->done()) return false;
  return !engine_->quitRequested();
}

#ifdef __EMSCRIPTEN__
// The browser owns the loop: one frame per animation frame. The page learns of the first
// frame and of the end through flags on Module (the test waits for them) and a log line.
int App::Run() {
  last_ = RealTimeDriver::Clock::now();
  emscripten_set_main_loop_arg(
      [](void* arg) {
        App& app = *static_cast<App*>(arg);
        static bool first = true;
        const bool more = app.Frame();
        if (first) {
          first = false;
          EM_ASM({ Module.playroomFirstFrame = performance.now(); });
          Log("web: first frame");
        }
        if (more) return;
        app.Shutdown();
        app.FinishOutputs();
        emscripten_cancel_main_loop();
        Log("web: the game ended with status " + std::to_string(app.status_));
        EM_ASM({ Module.playroomExit = $0; }, app.status_);
      },
      this, 0, 1);
  return status_;  // not reached: the loop above unwinds the caller
}
#else
int App::Run() {
  last_ = RealTimeDriver::Clock::now();
  while (Frame()) {
  }
  Shutdown();
  return FinishOutputs();
}
#endif

int App::FinishOutputs() {
  // What was asked to be written and was not is a failed run.
  if (recorder_ && !recorder_->Close()) {
    std::fprintf(stderr, "playroom: the recording %s is incomplete (see the log)\n",
                 options_.recordFile.c_str());
    status_ = 1;
  }
  if (LogFileFailed()) {
    std::fprintf(stderr, "playroom: the log file %s is incomplete\n", options_.logFile.c_str());
    status_ = 1;
  }
  return status_;
}

void App::Shutdown() {
  if (shutDown_ || !engine_) return;
  shutDown_ = true;
  engine_->NotifyApplicationQuit();
}

}  // namespace pr
