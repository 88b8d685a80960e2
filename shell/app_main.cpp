/*
 * Parses the command line, applies the log file, data folder and random seed, then runs the app
 * and returns its exit status; bad options give 2, a failed start 1.
 */
#include "shell/app_main.h"

#include <cstdio>
#include <string>
#include <vector>

#include "shell/app.h"
#include "shell/options.h"
#include "platform/base/log.h"
#include "platform/base/random.h"
#include "platform/device/storage.h"

namespace pr::app {

int RunApp(int argc, char** argv) {
  // With argc 0 there is no program name to skip, and the list stays empty.
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::string error;
  const std::optional<Options> options = ParseOptions(args, &error);
  if (!options) {
    std::fprintf(stderr, "playroom: %s\n%s", error.c_str(), OptionsHelp());
    return 2;
  }
  if (options->help) {
    std::fputs(OptionsHelp(), stdout);
    return 0;
  }
  if (!options->logFile.empty() && !SetLogFile(options->logFile))
    std::fprintf(stderr, "playroom: cannot write the log file %s\n", options->logFile.c_str());
  // Comes before Init, which already looks in the data folder for leftover temporary files.
  if (!options->dataDir.empty()) SetDataPathOverride(options->dataDir);
  if (options->seed) Random::Seed(*options->seed);

#ifdef __EMSCRIPTEN__
  // The browser's main loop outlives this call (its stack unwinds): the app lives on the heap.
  App& app = *new App;
#else
  App app;
#endif
  if (!app.Init(*options)) return 1;
  return app.Run();
}

}  // namespace pr::app
