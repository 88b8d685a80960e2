/*
 * Turns "key = value" text into an AppConfig and keeps one parsed copy for the whole process. Get
 * fills that copy when it is empty, LoadFromText overwrites it and Reset empties it; Parse itself
 * touches no shared state, and a bad line only costs that line. Get hands out a reference into the
 * shared copy, so it must not be held across LoadFromText or Reset.
 */
#include "app/app_config.h"

#include <optional>

#include "platform/base/log.h"
#include "platform/data/resources.h"

namespace pr {
namespace {

constexpr const char* kFileName = "config.txt";
// A few ids and addresses: anything near this size is not our configuration.
constexpr size_t kMaxFileBytes = size_t{64} << 10;

// An empty optional means "not read yet", which is different from a configuration whose fields are
// all empty.
std::optional<AppConfig>& Loaded() {
  static std::optional<AppConfig> config;
  return config;
}

std::string_view Trim(std::string_view s) {
  const char* ws = " \t\r\n\v\f";
  const size_t b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  // The result is a view into the caller's text, not a copy. For " ab " b is 1 and the last kept
  // index is 2, so the length is 2 - 1 + 1 = 2.
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

}  // namespace

AppConfig AppConfig::Parse(std::string_view text, const std::string& fileName) {
  AppConfig c;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a BOM from an editor
  bool seenPackage = false, seenPrivacy = false, seenPrefix = false;
  int lineNo = 0;
  size_t pos = 0;
  // The last line sets pos to size + 1, which ends the loop. A text ending in a newline yields one
  // more, empty line, which is skipped.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = Trim(text.substr(pos, end - pos));
    pos = end + 1;
    ++lineNo;
    if (line.empty() || line[0] == '#') continue;

    const std::string where = "[Config] " + fileName + ":" + std::to_string(lineNo) + ": ";
    // Only the first '=' splits the line, so a web prefix that ends in "?id=" keeps its own.
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      LogError(where + "expected \"key = value\", got " + QuoteForLog(line));
      continue;
    }
    const std::string key(Trim(line.substr(0, eq)));
    const std::string value(Trim(line.substr(eq + 1)));
    if (key.empty()) {
      LogError(where + "missing key before '='");
      continue;
    }
    if (value.empty()) {
      LogError(where + "missing value for " + QuoteForLog(key));
      continue;
    }

    // Captures this line's key, value and message prefix by reference, so it is only good within
    // this pass of the loop.
    auto scalar = [&](std::string& field, bool& seen) {
      if (seen) {
        LogError(where + QuoteForLog(key) + " is set twice; the first value stays");
        return;
      }
      seen = true;
      field = value;
    };
    if (key == "package_id") {
      scalar(c.packageId, seenPackage);
    } else if (key == "privacy_url") {
      scalar(c.privacyUrl, seenPrivacy);
    } else if (key == "store_web_prefix") {
      scalar(c.storeWebPrefix, seenPrefix);
    } else if (key.rfind("promo.", 0) == 0) {
      // 6 is the length of "promo.", so "promo.colors" gives "colors".
      const std::string code = key.substr(6);
      if (code.empty()) {
        LogError(where + "a promotion needs an app code after \"promo.\"");
      } else if (c.FindPromotion(code)) {
        LogError(where + "promotion " + QuoteForLog(code) + " is set twice; the first value stays");
      } else {
        c.promotions.push_back({code, value});
      }
    } else {
      LogWarning(where + "unknown key " + QuoteForLog(key) + " ignored");
    }
  }
  return c;
}

const AppConfig& AppConfig::Get() {
  std::optional<AppConfig>& config = Loaded();
  if (!config) {
    const std::string path = Resources::AssetPath(kFileName);
    std::string text, why;
    if (Resources::ReadText(path, text, kMaxFileBytes, &why)) {
      config = Parse(text, path);
    } else {
      LogError("[Config] " + path + ": cannot be read (" + why +
               "); store and privacy links stay off");
      // Storing an empty configuration marks it as read, so a failed read is tried and logged once
      // instead of at every Get.
      config = AppConfig{};
    }
  }
  return *config;
}

void AppConfig::LoadFromText(std::string_view text) { Loaded() = Parse(text, kFileName); }

void AppConfig::Reset() { Loaded().reset(); }

// The pointer leads into promotions and is good only until that vector changes or its AppConfig
// goes away.
const Promotion* AppConfig::FindPromotion(std::string_view code) const {
  for (const Promotion& p : promotions)
    if (p.code == code) return &p;
  return nullptr;
}

std::string PackageId() { return AppConfig::Get().packageId; }

}  // namespace pr
