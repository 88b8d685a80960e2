/*
 * Turns template names into parsed templates, caching the results for the whole process, and
 * builds file paths under two configurable root folders. A load checks the name, makes a path from
 * the asset root, looks in the cache, then reads and parses the file without holding the lock. One
 * mutex guards both roots and the cache, while a per-thread list of paths being parsed stops
 * recursion. Returned templates belong to the cache and last until it is cleared.
 */
#include "platform/data/resources.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "platform/base/log.h"
#include "platform/data/reflect.h"
#include "platform/data/scene_data.h"
#include "platform/device/storage.h"

namespace pr {
namespace {

// A parse failure is kept too, so later loads repeat its errors without reading the file again.
struct Entry {
  std::unique_ptr<Template> tmpl;  // nullptr: the file failed to load
  std::vector<std::string> errors;
};

struct Store {
  std::mutex mutex;
  std::string root;
  // By file path, so that a change of root never serves another folder's template.
  std::unordered_map<std::string, Entry> templates;
};

Store& GetStore() {
  static Store store;
  return store;
}

// Templates being parsed on this thread, to catch a template that contains itself.
thread_local std::vector<std::string> t_loading;

}  // namespace

void Resources::SetAssetRoot(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  std::lock_guard<std::mutex> lock(GetStore().mutex);
  GetStore().root = std::move(path);
}

std::string Resources::AssetRoot() {
  std::lock_guard<std::mutex> lock(GetStore().mutex);
  return GetStore().root;
}

std::string Resources::AssetPath(std::string_view relative) {
  std::string root = AssetRoot();
  if (root.empty()) return std::string(relative);
  return root + "/" + std::string(relative);
}

namespace {
// Guarded by the store's mutex, which callers must already hold.
std::string& GeneratedRoot() {
  static std::string root;
  return root;
}
}  // namespace

void Resources::SetGeneratedRoot(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  std::lock_guard<std::mutex> lock(GetStore().mutex);
  GeneratedRoot() = std::move(path);
}

std::string Resources::GeneratedPath(std::string_view relative) {
  std::lock_guard<std::mutex> lock(GetStore().mutex);
  if (GeneratedRoot().empty()) return std::string(relative);
  return GeneratedRoot() + "/" + std::string(relative);
}

// On failure `out` keeps its old value.
bool Resources::ReadText(const std::string& path, std::string& out, size_t maxBytes,
                         std::string* error) {
  std::optional<std::string> text = ReadFileText(path, maxBytes, error);
  if (!text) return false;
  out = std::move(*text);
  return true;
}

bool Resources::IsValidName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.back() == '/' || name.size() > 200) return false;
  size_t start = 0;
  // Walks the steps between slashes: for "a//b" the second step starts and ends at 2, so it is
  // empty and the name is refused. The last step ends at size(), which puts `start` past the end
  // and stops the loop.
  while (start <= name.size()) {
    const size_t slash = std::min(name.find('/', start), name.size());
    const std::string_view step = name.substr(start, slash - start);
    if (step.empty() || step == "." || step == "..") return false;
    start = slash + 1;
  }
  // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and count as
  // control characters.
  for (char c : name)
    if (c == '\\' || c == '\0' || static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}

const Template* Resources::LoadTemplate(std::string_view name, std::vector<std::string>& errors) {
  const std::string nameText(name);
  if (!IsValidName(name)) {
    AddError(errors, QuoteForLog(nameText) + " is not a template name");
    return nullptr;
  }
  const std::string path = AssetPath("templates/" + nameText + ".json");
  Store& store = GetStore();
  {
    // Held only for the lookup: parsing can come back here for a nested template, and locking this
    // non-recursive mutex twice would deadlock.
    std::lock_guard<std::mutex> lock(store.mutex);
    auto it = store.templates.find(path);
    if (it != store.templates.end()) {
      for (const std::string& e : it->second.errors) AddError(errors, e);
      return it->second.tmpl.get();
    }
  }
  if (std::find(t_loading.begin(), t_loading.end(), path) != t_loading.end()) {
    // Not cached: the outer load reports its own failure.
    AddError(errors, nameText + ".json: the template contains itself");
    return nullptr;
  }

  std::string text;
  std::string why;
  if (!ReadText(path, text, kMaxTemplateBytes, &why)) {
    // Not cached: a name that no file has costs a failed open, not memory.
    AddError(errors, "template \"" + nameText + "\": " + why);
    return nullptr;
  }
  Entry entry;
  const std::string file = nameText + ".json";
  {
    // The destructor removes the path even if parsing throws; nested loads end in reverse order,
    // so the last element is this one.
    struct Loading {
      explicit Loading(const std::string& p) { t_loading.push_back(p); }
      ~Loading() { t_loading.pop_back(); }
    } loading(path);
    entry.tmpl = ParseTemplate(text, nameText, file, entry.errors);
  }
  // Guarantees that a cached failure has a message to repeat.
  if (!entry.tmpl && entry.errors.empty()) entry.errors.push_back(file + ": failed to load");
  // Two threads may have read the same file at once: the first entry stays.
  std::lock_guard<std::mutex> lock(store.mutex);
  // If another thread was first, this parse is dropped and both callers get the same pointer.
  // Rehashing doesn't move the template, as the entry holds it by unique_ptr.
  auto [it, inserted] = store.templates.emplace(path, std::move(entry));
  for (const std::string& e : it->second.errors) AddError(errors, e);
  return it->second.tmpl.get();
}

const Template* Resources::LoadTemplate(std::string_view name) {
  std::vector<std::string> errors;
  const Template* t = LoadTemplate(name, errors);
  for (const std::string& e : errors) LogError(e);
  return t;
}

// Destroys the templates, so no pointer from LoadTemplate may be used afterwards.
void Resources::ClearCache() {
  std::lock_guard<std::mutex> lock(GetStore().mutex);
  GetStore().templates.clear();
}

}  // namespace pr
