#pragma once
// What the benchmarks of whole screens share: a headless app at a chosen size, its log quiet
// and its settings in a scratch folder.
#include <filesystem>
#include <string>

#include "shell/app.h"
#include "platform/base/log.h"
#include "platform/device/storage.h"

namespace pr::bench {

inline Options Headless(const std::string& scene, int width = 1920, int height = 1080) {
  Options o;
  o.headless = true;
  o.width = width;
  o.height = height;
  o.scene = scene;
  return o;
}

inline void QuietDataDir() {
  SetLogQuiet(true);
  const auto dir = std::filesystem::temp_directory_path() / "playroom-bench-data";
  std::filesystem::create_directories(dir);
  SetDataPathOverride(dir.string());
}

}  // namespace pr::bench
