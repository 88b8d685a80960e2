#pragma once
// The game binary's entry: parses the command line and runs the app.
namespace pr::app {
int RunApp(int argc, char** argv);
}  // namespace pr::app
