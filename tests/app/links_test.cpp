/*
 * Checks which addresses the app agrees to open. The fixture loads a small configuration and
 * installs an opener that records each address instead of launching it, so tests compare the
 * recorded list with the log. A store page needs a configured package, a well-formed id and an
 * https prefix; the privacy page needs an https address. Configuration and opener are
 * process-wide, so both are reset after each test.
 */
#include "app/links.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_config.h"
#include "platform/device/device.h"
#include "tests/log_capture.h"

namespace pr {
namespace {

constexpr const char* kConfig =
    "package_id = com.playroom.kids\n"
    "privacy_url = https://playroom.example/privacy\n"
    "store_web_prefix = https://store.example/apps?id=\n"
    "promo.colors = com.playroom.colors\n"
    "promo.odd = com.playroom.odd&x=1\n";  // configured, but no store id

class LinksTest : public ::testing::Test {
 protected:
  LinksTest() {
    AppConfig::LoadFromText(kConfig);
    SetUrlOpener([this](const std::string& url) { opened.push_back(url); });
  }
  ~LinksTest() override {
    // The opener captured `this`, so it must be replaced before `opened` is destroyed.
    SetUrlOpener({});
    AppConfig::Reset();
  }

  std::vector<std::string> opened;
  test::LogCapture log;
};

TEST_F(LinksTest, ConfiguredStorePagesOpenOnTheWebWithoutAStoreApp) {
  EXPECT_EQ(StoreLink("com.playroom.kids"), "market://details?id=com.playroom.kids");
  EXPECT_TRUE(OpenStorePage(PackageId()));
  EXPECT_TRUE(OpenStorePage("com.playroom.colors"));
  const std::string web = "https://store.example/apps?id=";
  EXPECT_EQ(opened,
            (std::vector<std::string>{web + "com.playroom.kids", web + "com.playroom.colors"}));
  // The searched text stops at the part both ids share, so it matches both lines.
  EXPECT_EQ(log.Count("[MyLog] OpenURL https://store.example/apps?id=com.playroom."), 2);
}

TEST_F(LinksTest, TheConfiguredPrivacyAddressOpens) {
  EXPECT_TRUE(OpenPrivacyPolicy());
  EXPECT_EQ(opened, (std::vector<std::string>{"https://playroom.example/privacy"}));
  EXPECT_TRUE(log.Contains("[MyLog] OpenURL https://playroom.example/privacy"));
}

TEST_F(LinksTest, AnythingElseIsRefusedWithALogLine) {
  const char* refused[] = {
      "com.elsewhere.app",         // well formed, not configured
      "com.playroom.odd&x=1",      // configured, but not a store id
      "com.playroom.kids/../x",    // a path
      "com.playroom.kids x",       // a space
      "",                          //
  };
  for (const char* id : refused) {
    SCOPED_TRACE(id);
    // Emptied for each id; otherwise the count of one would hold only in the first round.
    log.lines.clear();
    EXPECT_FALSE(OpenStorePage(id));
    EXPECT_EQ(log.Count("refused store link"), 1);
    EXPECT_FALSE(log.Contains("OpenURL"));
  }
  EXPECT_TRUE(opened.empty());
}

TEST_F(LinksTest, OnlyAnHttpsPrivacyAddressOrStorePrefixOpens) {
  const char* bad[] = {"http://playroom.example/privacy", "javascript:alert(1)", "https://",
                       "https://playroom.example/a b", "file:///etc/passwd"};
  for (const char* url : bad) {
    SCOPED_TRACE(url);
    // One bad address serves as both privacy page and store prefix, and com.a is configured, so
    // the address is the only ground for refusal. The two calls log one line each, hence 2.
    AppConfig::LoadFromText(std::string("privacy_url = ") + url +
                            "\npackage_id = com.a\nstore_web_prefix = " + url + "\n");
    log.lines.clear();
    EXPECT_FALSE(OpenPrivacyPolicy());
    EXPECT_FALSE(OpenStorePage("com.a"));
    EXPECT_EQ(log.Count("refused"), 2);
  }
  AppConfig::LoadFromText("");  // nothing configured: nothing opens
  EXPECT_FALSE(OpenPrivacyPolicy());
  EXPECT_FALSE(OpenStorePage(""));
  EXPECT_TRUE(opened.empty());
}

}  // namespace
}  // namespace pr
