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
  // A bot plays games to their end like a child would, then exits (status 1 if one fails).
  bool autoplay = false;
  // The games the bot plays, in order (empty: the tour of the menu, or the --scene game).
  std::vector<std::string> autoplayGames;
};

// Parses argv; on a bad or unknown option returns nullopt and sets *error.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string* error);

const char* OptionsHelp();

}  // namespace pr
