// Every asset loader opens only regular files of a bounded size: a folder, a FIFO, a device
// or a huge sparse file where an asset should be is a missing asset with one line naming it,
// never a crash (a folder as art crashed inside SDL), a hang (a FIFO blocked the open) or an
// endless read (a device).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/app_config.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/data/resources.h"
#include "platform/data/scene_manager.h"
#include "platform/render/texture.h"
#include "tests/hostile_files.h"
#include "tests/log_capture.h"
#include "tests/temp_dir.h"

namespace pr {
namespace {

class AssetFilesTest : public ::testing::Test {
 protected:
  AssetFilesTest() : previousRoot_(Resources::AssetRoot()) {
    Resources::SetAssetRoot(dir.path);
    Resources::ClearCache();
    AppConfig::Reset();
    Audio::ClearClipCache();
  }
  ~AssetFilesTest() override {
    Resources::SetAssetRoot(previousRoot_);
    Resources::ClearCache();
    AppConfig::Reset();
    Audio::ClearClipCache();
  }
  void Write(const std::string& relative, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(dir.File(relative)).parent_path());
    std::ofstream(dir.File(relative), std::ios::binary) << text;
  }

  test::TempDataDir dir;
  std::string previousRoot_;
};

TEST_F(AssetFilesTest, EveryLoaderTakesOnlyRegularFilesWithinItsLimit) {
  struct Loader {
    const char* what;
    std::string relative;  // where the asset is put
    std::function<bool()> load;  // true when it loaded
    const char* named;     // what the log line must name
  };
  Write("scenes/build.json", "{\"scenes\": [\"bad\"]}");
  const std::vector<Loader> loaders = {
      {"art", "art/bad.svg",
       [&] {
         TextureCache cache(nullptr);
         Vec2 size;
         return cache.ArtSize(dir.File("art/bad.svg"), size) ||
                cache.Art(dir.File("art/bad.svg"), 10) != nullptr;
       },
       "art/bad.svg"},
      {"sound", "sounds/bad.wav",
       [&] { return !Audio::LoadClip(dir.File("sounds/bad.wav"))->empty(); }, "bad.wav"},
      {"template", "templates/Bad.json",
       [&] { return Resources::LoadTemplate("Bad") != nullptr; }, "templates/Bad.json"},
      {"scene", "scenes/bad.json",
       [&] {
         Engine engine;
         SceneManager scenes(engine);
         scenes.SetReadOnMainThread(true);
         return scenes.LoadScene("bad");
       },
       "scenes/bad.json"},
      {"configuration", "config.txt",
       [&] { return !AppConfig::Get().packageId.empty(); }, "config.txt"},
  };
  for (const Loader& l : loaders) {
    for (test::Hostile kind : test::kAllHostile) {
      SCOPED_TRACE(std::string(l.what) + " " + test::Name(kind));
      std::filesystem::remove_all(dir.File(l.relative));
      ASSERT_TRUE(test::MakeHostile(kind, dir.File(l.relative)));
      Resources::ClearCache();
      AppConfig::Reset();
      Audio::ClearClipCache();
      test::LogCapture log;
      EXPECT_FALSE(l.load());
      ASSERT_GE(log.lines.size(), 1u);
      EXPECT_TRUE(log.Contains(l.named)) << log.lines[0];
      const bool reasoned = log.Contains("is a directory") || log.Contains("not a regular file") ||
                            log.Contains("more than the");
      // The scene manager says only that there is no such scene.
      if (std::string(l.what) != "scene") EXPECT_TRUE(reasoned) << log.lines[0];
    }
  }
}

// Each kind has a limit fitting what it holds; just over it, the file is unreadable.
TEST_F(AssetFilesTest, LimitsFitWhatEachFileHolds) {
  struct Case {
    std::string relative;
    off_t size;
    std::function<bool()> load;
  };
  const std::vector<Case> cases = {
      {"config.txt", (off_t{64} << 10) + 1, [] { return !AppConfig::Get().packageId.empty(); }},
      {"templates/Big.json", off_t(Resources::kMaxTemplateBytes) + 1,
       [] { return Resources::LoadTemplate("Big") != nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relative);
    ASSERT_TRUE(test::MakeHostile(test::Hostile::Huge, dir.File(c.relative), c.size));
    test::LogCapture log;
    EXPECT_FALSE(c.load());
    EXPECT_TRUE(log.Contains(std::to_string(c.size) + " bytes, more than the")) << log.lines[0];
  }
}

}  // namespace
}  // namespace pr
