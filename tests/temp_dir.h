#pragma once
// A fresh, empty data folder for one test; the app's data path points at it while it lives.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/device/storage.h"

namespace pr::test {

class TempDataDir {
 public:
  TempDataDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "playroom-test-XXXXXX").string();
    if (mkdtemp(pattern.data())) path = pattern;
    SetDataPathOverride(path);
  }
  ~TempDataDir() {
    SetDataPathOverride("");
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  TempDataDir(const TempDataDir&) = delete;
  TempDataDir& operator=(const TempDataDir&) = delete;

  std::string File(const std::string& name) const { return path + "/" + name; }

  std::string path;
};

}  // namespace pr::test
