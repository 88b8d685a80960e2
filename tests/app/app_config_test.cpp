/*
 * Checks how the key = value configuration text becomes an AppConfig, and what is logged on the
 * way. The tests feed it either through the asset root, where Reset makes the next Get read the
 * file, or directly through LoadFromText. Both the configuration and the asset root are shared by
 * the whole process, so the fixture puts them back after each test.
 */
#include "app/app_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/data/resources.h"
#include "tests/log_capture.h"

namespace pr {
namespace {

class AppConfigTest : public ::testing::Test {
 protected:
  ~AppConfigTest() override {
    // Drops what the test loaded, so a later test does not see its values.
    AppConfig::Reset();
    Resources::SetAssetRoot(root_);
  }

 private:
  // Taken while the fixture is constructed, before a test body can change the root.
  std::string root_ = Resources::AssetRoot();
};

TEST_F(AppConfigTest, TheShippedFileGivesTheStoreIdentityAndPromotionsInOrder) {
  Resources::SetAssetRoot(PLAYROOM_ASSET_DIR);
  test::LogCapture log;
  // Without this, Get could return a configuration read earlier from another root.
  AppConfig::Reset();
  const AppConfig& c = AppConfig::Get();
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(c.packageId, "com.playroom.kids");
  EXPECT_EQ(PackageId(), "com.playroom.kids");
  EXPECT_EQ(c.privacyUrl, "https://playroom.example/privacy");
  EXPECT_EQ(c.storeWebPrefix, "https://play.google.com/store/apps/details?id=");
  // Stops the test on a wrong count, because the lines below index the list.
  ASSERT_EQ(c.promotions.size(), 2u);
  EXPECT_EQ(c.promotions[0].code, "colors");
  EXPECT_EQ(c.promotions[0].storeId, "com.playroom.colors");
  EXPECT_EQ(c.promotions[1].code, "numbers");
  ASSERT_TRUE(c.FindPromotion("numbers"));
  EXPECT_EQ(c.FindPromotion("numbers")->storeId, "com.playroom.numbers");
  EXPECT_EQ(c.FindPromotion("letters"), nullptr);
  EXPECT_EQ(&AppConfig::Get(), &c);  // read once
}

TEST_F(AppConfigTest, WhitespaceCommentsAndLineEndingsAreTolerated) {
  test::LogCapture log;
  // The sample mixes a byte order mark, both line endings, tabs and blanks. The store prefix ends
  // in '=', so a line must be split at its first '=' only.
  AppConfig::LoadFromText(
      "\xEF\xBB\xBF# top\r\n"
      "\n"
      "   \t\n"
      "  package_id\t=  com.a.b  \r\n"
      "  # indented comment = ignored\n"
      "store_web_prefix = https://x.example/app?id=\n"
      "privacy_url=https://x.example/p#top");  // no final newline; '#' inside a value
  const AppConfig& c = AppConfig::Get();
  // The streamed lines[0] is evaluated only when the check fails, that is, when there is at least
  // one line.
  EXPECT_TRUE(log.lines.empty()) << log.lines[0];
  EXPECT_EQ(c.packageId, "com.a.b");
  EXPECT_EQ(c.storeWebPrefix, "https://x.example/app?id=");
  EXPECT_EQ(c.privacyUrl, "https://x.example/p#top");
}

TEST_F(AppConfigTest, EachBadLineIsOneErrorNamingTheLineAndTheRestIsKept) {
  struct Case {
    const char* line;
    const char* message;
    bool error;  // else a warning
  };
  const Case cases[] = {
      {"package_id com.x", "expected \"key = value\"", true},
      {"= com.x", "missing key", true},
      {"privacy_url =", "missing value for \"privacy_url\"", true},
      {"promo. = com.x", "needs an app code", true},
      {"package_id = com.other", "\"package_id\" is set twice", true},
      {"promo.colors = com.other", "promotion \"colors\" is set twice", true},
      {"colour = blue", "unknown key \"colour\"", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.line);
    std::vector<std::pair<LogLevel, std::string>> heard;
    test::LogCapture quiet;
    // A sink of its own is needed because the level is checked too, not just the text.
    const LogSink previous = SetLogSink(
        [&](LogLevel level, std::string_view l) { heard.emplace_back(level, std::string(l)); });
    AppConfig::LoadFromText(std::string("package_id = com.a\npromo.colors = com.c\n") + k.line +
                            "\nprivacy_url = https://p.example\n");
    // Put back before the assertions: ASSERT_EQ may leave the function, and the sink refers to the
    // local vector.
    SetLogSink(previous);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].first, k.error ? LogLevel::Error : LogLevel::Warning);
    EXPECT_NE(heard[0].second.find("config.txt:3: "), std::string::npos) << heard[0].second;
    EXPECT_NE(heard[0].second.find(k.message), std::string::npos) << heard[0].second;
    const AppConfig& c = AppConfig::Get();
    // For the repeated keys this also shows that the first value wins: com.a stays, not com.other.
    EXPECT_EQ(c.packageId, "com.a");
    EXPECT_EQ(c.privacyUrl, "https://p.example");
    ASSERT_EQ(c.promotions.size(), 1u);
    EXPECT_EQ(c.promotions[0].storeId, "com.c");
  }
}

TEST_F(AppConfigTest, AMissingFileIsOneErrorNamingItAndLeavesEverythingEmpty) {
  // The test never creates this folder, so there is no config.txt to open.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "playroom-no-config";
  Resources::SetAssetRoot(dir.string());
  test::LogCapture log;
  AppConfig::Reset();
  const AppConfig& c = AppConfig::Get();
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_TRUE(log.Contains((dir / "config.txt").string()));
  EXPECT_TRUE(c.packageId.empty());
  EXPECT_TRUE(c.privacyUrl.empty());
  EXPECT_TRUE(c.promotions.empty());
}

}  // namespace
}  // namespace pr
