#pragma once
// The integer preference store: small named flags kept between runs.
// Stored in DataPath() + "/prefs.txt" as "key=value" lines. Loaded on first use and again
// whenever DataPath() changes; every change is written through at once (atomically), so
// a crash loses nothing. A key must be non-empty and hold no '=' or line break; a bad
// key is a logged no-op (reads give the default).
#include <string_view>

namespace pr {

class Prefs {
 public:
  static int GetInt(std::string_view key, int def = 0);
  static void SetInt(std::string_view key, int value);
  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();
  // Writes the current values again (changes are already on disk; this is for callers
  // that want an explicit flush point).
  static void Save();
  // Drops what is in memory; the next call reads the file again.
  static void Reload();
};

}  // namespace pr
