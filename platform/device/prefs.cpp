/*
 * Keeps the integer preferences in one map shared by the whole process and mirrors it to a text
 * file. Calls that use the values go through Loaded, which takes the mutex and reads the file
 * first if the data folder has changed. A change is written back as the whole map while the lock
 * is still held, so the file and the map are updated in the same order.
 */
#include "platform/device/prefs.h"

#include <charconv>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/base/log.h"
#include "platform/device/storage.h"

namespace pr {
namespace {

struct PrefsState {
  std::mutex mutex;
  std::optional<std::string> loadedFrom;  // the file the values came from; none = not loaded
  std::map<std::string, int, std::less<>> values;
};

PrefsState& State() {
  static PrefsState state;
  return state;
}

bool ValidKey(std::string_view key) {
  if (!key.empty() && key.find_first_of("=\n\r") == std::string_view::npos) return true;
  LogWarning("prefs: invalid key \"" + std::string(key) +
             "\" (must be non-empty, without '=' or line breaks)");
  return false;
}

std::string_view Trim(std::string_view s) {
  const char* space = " \t\r";
  size_t begin = s.find_first_not_of(space);
  if (begin == std::string_view::npos) return {};
  return s.substr(begin, s.find_last_not_of(space) - begin + 1);
}

std::optional<int> ParseInt(std::string_view text) {
  // Trimming lets a line that ends in \r pass: " 7\r" gives 7. The end check rejects "12x", and a
  // number too large for int fails through ec.
  text = Trim(text);
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

void LoadFrom(PrefsState& s, const std::string& file) {
  s.values.clear();
  // Set before reading, so a missing or unreadable file counts as loaded and is not tried again on
  // every call. WriteOut needs the path as well.
  s.loadedFrom = file;
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return;  // a fresh start
  std::string error;
  // A few dozen "key=number" lines; a larger file is unreadable.
  constexpr size_t kMaxFileBytes = size_t{256} << 10;
  std::optional<std::string> text = ReadFileText(file, kMaxFileBytes, &error);
  if (!text) {
    LogWarning("prefs: " + error + "; starting with no preferences");
    return;
  }
  int broken = 0;
  std::string_view rest = *text;
  while (!rest.empty()) {
    size_t newline = rest.find('\n');
    std::string_view line = rest.substr(0, newline);
    rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
    if (Trim(line).empty()) continue;
    size_t eq = line.find('=');
    std::optional<int> value;
    // The first '=' splits the line, so "a=b=3" has the value "b=3" and counts as broken, as does
    // "=5" with its empty key.
    if (eq != std::string_view::npos && eq > 0) value = ParseInt(line.substr(eq + 1));
    if (!value) {
      ++broken;
      continue;
    }
    // A repeated key keeps its last value.
    s.values.insert_or_assign(std::string(line.substr(0, eq)), *value);
  }
  if (broken > 0) {
    LogWarning("prefs: ignored " + std::to_string(broken) + " unreadable line(s) in " + file);
  }
}

// Makes sure the values belong to the current data folder.
PrefsState& Loaded(std::unique_lock<std::mutex>& lock) {
  // The lock goes back to the caller, who must hold it for as long as it uses the returned
  // reference. The mutex is not recursive, so no Prefs method may be called meanwhile.
  PrefsState& s = State();
  lock = std::unique_lock<std::mutex>(s.mutex);
  std::string file = DataPath() + "/prefs.txt";
  if (s.loadedFrom != file) LoadFrom(s, file);
  return s;
}

// Needs the lock held and loadedFrom set. If writing fails, the new values stay in memory and the
// next write tries the whole map again.
void WriteOut(const PrefsState& s) {
  std::string text;
  for (const auto& [key, value] : s.values) {
    text += key;
    text += '=';
    text += std::to_string(value);
    text += '\n';
  }
  std::string error;
  if (!WriteFileAtomic(*s.loadedFrom, text, &error)) LogError("prefs: " + error);
}

}  // namespace

int Prefs::GetInt(std::string_view key, int def) {
  if (!ValidKey(key)) return def;
  std::unique_lock<std::mutex> lock;
  PrefsState& s = Loaded(lock);
  auto it = s.values.find(key);
  return it == s.values.end() ? def : it->second;
}

void Prefs::SetInt(std::string_view key, int value) {
  if (!ValidKey(key)) return;
  std::unique_lock<std::mutex> lock;
  PrefsState& s = Loaded(lock);
  auto it = s.values.find(key);
  if (it != s.values.end() && it->second == value) return;
  if (it == s.values.end()) {
    s.values.emplace(std::string(key), value);
  } else {
    it->second = value;
  }
  WriteOut(s);
}

bool Prefs::HasKey(std::string_view key) {
  if (!ValidKey(key)) return false;
  std::unique_lock<std::mutex> lock;
  PrefsState& s = Loaded(lock);
  return s.values.find(key) != s.values.end();
}

void Prefs::DeleteKey(std::string_view key) {
  if (!ValidKey(key)) return;
  std::unique_lock<std::mutex> lock;
  PrefsState& s = Loaded(lock);
  auto it = s.values.find(key);
  if (it == s.values.end()) return;
  s.values.erase(it);
  WriteOut(s);
}

void Prefs::DeleteAll() {
  std::unique_lock<std::mutex> lock;
  PrefsState& s = Loaded(lock);
  s.values.clear();
  WriteOut(s);
}

void Prefs::Save() {
  std::unique_lock<std::mutex> lock;
  PrefsState& s = Loaded(lock);
  WriteOut(s);
}

void Prefs::Reload() {
  // Goes to State directly, since Loaded could read the file just to have it dropped.
  PrefsState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.loadedFrom.reset();
  s.values.clear();
}

}  // namespace pr
