#include "framework/bot.h"

#include <map>

namespace pr {

namespace {
std::map<std::string, Bot::Strategy>& Strategies() {
  static std::map<std::string, Bot::Strategy> strategies;
  return strategies;
}
}  // namespace

bool Bot::RegisterStrategy(const std::string& sceneName, Strategy strategy) {
  Strategies()[sceneName] = std::move(strategy);
  return true;
}

const Bot::Strategy* Bot::FindStrategy(const std::string& sceneName) {
  auto it = Strategies().find(sceneName);
  return it == Strategies().end() ? nullptr : &it->second;
}

}  // namespace pr
