#pragma once
// The app's store identity and outside links, read once from <asset root>/config.txt:
//
//   # comment
//   package_id = com.playroom.kids
//   privacy_url = https://playroom.example/privacy
//   store_web_prefix = https://play.google.com/store/apps/details?id=
//   promo.colors = com.playroom.colors      (one line per promotion: app code = store id)
//
// Whitespace around keys and values is trimmed; a value may itself hold '=' and '#'. A
// missing file or a bad line is logged as an error naming the file and line, an unknown key
// as a warning; everything else that was read is kept. Values not read stay empty, which
// leaves the links that need them refused.
#include <string>
#include <string_view>
#include <vector>

namespace pr {

class AppConfig {
 public:
  struct Promotion {
    std::string code;     // the app's short name in the menu ("colors")
    std::string storeId;  // its store page id ("com.playroom.colors")
  };

  // The configuration, read from the asset root on first use.
  static const AppConfig& Get();
  // Replaces the configuration with `text` parsed as the file would be (tests).
  static void LoadFromText(std::string_view text);
  // Forgets the configuration; the next Get() reads the file again.
  static void Reset();

  std::string packageId;
  std::string privacyUrl;
  std::string storeWebPrefix;
  std::vector<Promotion> promotions;  // in file order

  // The promotion with this app code, or nullptr.
  const Promotion* FindPromotion(std::string_view code) const;

  // Parses `text`; messages name `fileName`.
  static AppConfig Parse(std::string_view text, const std::string& fileName);
};

using Promotion = AppConfig::Promotion;

// The app's own store id (AppConfig's package id).
std::string PackageId();

}  // namespace pr
