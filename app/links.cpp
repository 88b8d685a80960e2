#include "app/links.h"

#include "app/app_config.h"
#include "platform/device/device.h"
#include "platform/base/log.h"

namespace pr {
namespace {

// Whether the device has a store app that understands market:// links. The desktop and the
// browser build have none, so a store link opens the store's web page instead.
constexpr bool kDeviceHasStoreApp = false;

constexpr const char* kMarketPrefix = "market://details?id=";

bool IsHttps(const std::string& url) {
  if (url.rfind("https://", 0) != 0 || url.size() == 8) return false;
  // Nothing that could end the address early or smuggle in a second one.
  for (unsigned char ch : url)
    if (ch <= ' ' || ch == 0x7f) return false;
  return true;
}

bool Open(const std::string& url) {
  Log("[MyLog] OpenURL " + url);
  OpenURL(url);
  return true;
}

}  // namespace

std::string StoreLink(const std::string& storeId) { return kMarketPrefix + storeId; }

bool IsValidStoreId(const std::string& storeId) {
  if (storeId.empty()) return false;
  for (char ch : storeId) {
    const bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                    (ch >= '0' && ch <= '9') || ch == '.' || ch == '_';
    if (!ok) return false;
  }
  return true;
}

bool OpenStorePage(const std::string& storeId) {
  const AppConfig& config = AppConfig::Get();
  if (!IsValidStoreId(storeId)) {
    LogWarning("[MyLog] refused store link: \"" + storeId + "\" is not a store id");
    return false;
  }
  bool configured = storeId == config.packageId;
  for (const Promotion& p : config.promotions) configured = configured || p.storeId == storeId;
  if (!configured) {
    LogWarning("[MyLog] refused store link: \"" + storeId + "\" is not a configured app");
    return false;
  }
  if (kDeviceHasStoreApp) return Open(StoreLink(storeId));
  if (!IsHttps(config.storeWebPrefix)) {
    LogWarning("[MyLog] refused store link: the store's web address \"" +
               config.storeWebPrefix + "\" is not https://");
    return false;
  }
  return Open(config.storeWebPrefix + storeId);
}

bool OpenPrivacyPolicy() {
  const std::string& url = AppConfig::Get().privacyUrl;
  if (!IsHttps(url)) {
    LogWarning("[MyLog] refused privacy link: \"" + url + "\" is not an https:// address");
    return false;
  }
  return Open(url);
}

}  // namespace pr
