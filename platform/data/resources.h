#pragma once
// Assets by name under one root folder that the app sets at start (tests set their fixture
// folder): templates from <root>/templates/<Name>.json, scenes from <root>/scenes/.
//
//   Resources::SetAssetRoot(dir);
//   const Template* loader = Resources::LoadTemplate("Loader");  // nullptr: error logged
//
// Templates are parsed once and kept for the rest of the run, so a const Template* stays
// valid. Loading is safe from the background scene loader.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pr {

struct Template;

class Resources {
 public:
  static void SetAssetRoot(std::string path);
  static std::string AssetRoot();
  // <root>/<relative>.
  static std::string AssetPath(std::string_view relative);
  // Assets made at build time (the synthesised sounds): <generated root>/<relative>.
  static void SetGeneratedRoot(std::string path);
  static std::string GeneratedPath(std::string_view relative);

  // Size limits of the text assets (a larger file is unreadable).
  static constexpr size_t kMaxSceneBytes = size_t{32} << 20;
  static constexpr size_t kMaxTemplateBytes = size_t{8} << 20;

  // Whole file as text; false when it is missing, not a regular file or larger than
  // maxBytes, with the reason in *error when given.
  static bool ReadText(const std::string& path, std::string& out,
                       size_t maxBytes = kMaxSceneBytes, std::string* error = nullptr);

  // The template named `name` (cached), or nullptr with the reason logged.
  static const Template* LoadTemplate(std::string_view name);
  // The same, reporting into `errors` instead of the log (used by the scene loader).
  static const Template* LoadTemplate(std::string_view name, std::vector<std::string>& errors);

  // Names are plain relative names ("Balloon", "menu/Panel"): no "..", no leading "/".
  static bool IsValidName(std::string_view name);

  // Forgets every cached template. Only for tests: every Template pointer handed out
  // before becomes invalid.
  static void ClearCache();
};

}  // namespace pr
