/*
 * Passes a scene name on to the loader, which Start already asks for before any game is opened.
 */
#include "menu/stand_in_menu.h"

#include "app/loader.h"
#include "platform/reflect.h"

namespace pr {

void StandInMenu::Start() { Loader::Ensure(); }

void StandInMenu::OpenGame(const std::string& sceneName) {
  if (Loader* loader = Loader::Ensure()) loader->StartLoadScene(sceneName);
}

PR_REGISTER_COMPONENT(StandInMenu) { t.Op("OpenGame", &StandInMenu::OpenGame); }

}  // namespace pr
