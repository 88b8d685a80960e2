// playroom_synth: renders sound recipes to WAV clips at build time.
//   playroom_synth RECIPE.txt OUT.wav          render one clip
//   playroom_synth --report RECIPE.txt...      print each clip's level and band summary
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "tools/synth/analysis.h"
#include "tools/synth/recipe.h"
#include "tools/synth/render.h"
#include "tools/synth/wav.h"

int main(int argc, char** argv) {
  using namespace pr::synth;
  if (argc >= 3 && std::strcmp(argv[1], "--report") == 0) {
    int failures = 0;
    for (int i = 2; i < argc; ++i) {
      try {
        Recipe recipe = LoadRecipe(argv[i]);
        std::fputs(Report(recipe.name, Render(recipe), 12).c_str(), stdout);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        ++failures;
      }
    }
    return failures ? 1 : 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s RECIPE.txt OUT.wav | --report RECIPE.txt...\n", argv[0]);
    return 2;
  }
  try {
    Recipe recipe = LoadRecipe(argv[1]);
    if (!WriteWav(argv[2], Render(recipe))) {
      std::fprintf(stderr, "%s: cannot write %s\n", recipe.name.c_str(), argv[2]);
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
