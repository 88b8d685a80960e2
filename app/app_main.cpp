/*
 * Prints a placeholder line and returns 0, ignoring its arguments.
 */
#include "app/app_main.h"

#include <cstdio>

namespace pr::app {

int RunApp(int, char**) {
  std::puts("Playroom: nothing to show yet (the window arrives with the presentation layer).");
  return 0;
}

}  // namespace pr::app
