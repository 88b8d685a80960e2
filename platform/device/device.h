#pragma once
// Device services that hand work to the system: opening a URL in the desktop's browser (or
// the store app, for a store link on a phone).
//
//   OpenURL("https://playroom.example/privacy");
//
// Tests and headless runs replace the handler, so that nothing outside starts.
#include <functional>
#include <string>

namespace pr {

using UrlOpener = std::function<void(const std::string& url)>;

// Hands `url` to the current handler: the system's (SDL_OpenURL), unless one was set.
// A failure of the system handler is logged.
void OpenURL(const std::string& url);

// Replaces the handler; an empty one restores the system's.
void SetUrlOpener(UrlOpener opener);

}  // namespace pr
