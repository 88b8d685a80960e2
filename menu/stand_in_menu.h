#pragma once
// A plain menu screen until the real menu exists: it makes sure the scene loader is there
// and opens a game by name.
#include <string>

#include "platform/object.h"

namespace pr {

class StandInMenu : public Component {
 public:
  void Start() override;
  void OpenGame(const std::string& sceneName);
};

}  // namespace pr
