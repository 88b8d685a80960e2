/*
 * Passes a URL to one process-wide handler and falls back to SDL while that handler is empty.
 */
#include "platform/device/device.h"

#include <SDL.h>

#include <utility>

#include "platform/base/log.h"

namespace pr {
namespace {

// A function-local static is built on first use, so static initialisers elsewhere can already call
// it.
UrlOpener& Opener() {
  static UrlOpener opener;
  return opener;
}

void SystemOpenURL(const std::string& url) {
  if (SDL_OpenURL(url.c_str()) != 0)
    LogError("[Device] the system could not open " + url + ": " + SDL_GetError());
}

}  // namespace

void OpenURL(const std::string& url) {
  if (const UrlOpener& opener = Opener()) {
    opener(url);
  } else {
    SystemOpenURL(url);
  }
}

void SetUrlOpener(UrlOpener opener) { Opener() = std::move(opener); }

}  // namespace pr
