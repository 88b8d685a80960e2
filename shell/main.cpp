/*
 * Passes the command line on and exits with RunApp's result.
 */
#include "shell/app_main.h"

int main(int argc, char** argv) { return pr::app::RunApp(argc, argv); }
