#pragma once
// Assets by name under one root folder that the app sets at start (tests set their fixture
// folder): templates from <root>/templates/<Name>.json, scenes from <root>/scenes/.
//
//   Resources::SetAssetRoot(dir);
//   const Template* loader = Resources::LoadTemplate("Loader");  // nullptr: error logged
//
// Templates are parsed once and kept for the rest of the run, so a const Template* stays
// valid. Loading is safe from the background scene loader.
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

  // Whole file as text; false when it cannot be read.
  static bool ReadText(const std::string& path, std::string& out);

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
