#pragma once
// The game binary's command line.
#include <optional>
#include <string>
#include <vector>

namespace pr {

struct Options {
  struct Screenshot {
    double time = 0;
    std::string file;
  };
  bool help = false;
  bool headless = false;
  int width = 1280, height = 720;
  std::string dataDir;
  std::string logFile;
  // Per-frame times (update, draw, present, drawn or not), one line a frame.
  std::string frameStatsFile;
  // "auto", "software" or "accelerated"; empty: $PLAYROOM_RENDERER, else auto.
  std::string renderer;
  std::string scene;
  std::optional<double> seconds;
  std::vector<Screenshot> screenshots;
  std::string recordFile;
  std::string replayFile;
  std::optional<unsigned long long> seed;
  // Random pointer events to fire (0: none).
  unsigned long long monkey = 0;
  // Play the scene to its end like a child would, then exit (status 1 if that fails).
  bool autoplay = false;
};

// Parses argv; on a bad or unknown option returns nullopt and sets *error.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string* error);

const char* OptionsHelp();

}  // namespace pr
