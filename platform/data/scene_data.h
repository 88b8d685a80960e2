#pragma once
// Scene data: the parsed form of scene and template files, bound actions, and the calls that
// parse and build them. The file format is described in docs/scene_format.md.
//
//   std::vector<std::string> errors;
//   auto scene = ParseScene(text, "menu.json", errors);     // any thread
//   BuildScene(*scene, *engine.CreateScene("menu"), errors); // main thread
//   SceneObject* balloon = Instantiate(*Resources::LoadTemplate("Balloon"), parent);
//
// Parsing checks everything that can be checked without objects (syntax, component types,
// field names, value shapes, template names, operations of typed action entries); building
// resolves references by path once every object of the file exists. Either step reports
// each problem as "file: object path: Type.field: what" and leaves nothing behind on failure.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/math.h"
#include "platform/core/object.h"

namespace pr {

class ComponentType;
struct FieldInfo;

// A JSON value as the loader keeps it: null, true/false, number, string, array or object
// (members in file order). Compact: only the active kind's storage exists.
class Data {
 public:
  enum class Type : uint8_t { Null, Bool, Number, String, Array, Object };
  using Member = std::pair<std::string, Data>;

  Data() : number_(0) {}
  Data(bool b) : type_(Type::Bool), bool_(b), number_(0) {}            // NOLINT
  Data(double n) : type_(Type::Number), number_(n) {}                  // NOLINT
  Data(int n) : type_(Type::Number), integer_(true), number_(n) {}     // NOLINT
  Data(std::string s) : type_(Type::String), string_(std::move(s)) {}  // NOLINT
  Data(const char* s) : Data(std::string(s)) {}                        // NOLINT
  static Data Integer(int64_t n);
  static Data Array(std::vector<Data> items = {});
  static Data Object(std::vector<Member> members = {});
  Data(const Data& o);
  Data(Data&& o) noexcept;
  Data& operator=(const Data& o);
  Data& operator=(Data&& o) noexcept;
  ~Data() { Reset(); }

  Type type() const { return type_; }
  bool isNull() const { return type_ == Type::Null; }
  bool isBool() const { return type_ == Type::Bool; }
  bool isNumber() const { return type_ == Type::Number; }
  bool isString() const { return type_ == Type::String; }
  bool isArray() const { return type_ == Type::Array; }
  bool isObject() const { return type_ == Type::Object; }
  // True for numbers written without a fraction or exponent.
  bool isInteger() const { return type_ == Type::Number && integer_; }

  // Values of another kind read as false, 0, "" or empty.
  bool boolean() const { return type_ == Type::Bool && bool_; }
  double number() const { return type_ == Type::Number ? number_ : 0; }
  const std::string& string() const;
  const std::vector<Data>& items() const;
  const std::vector<Member>& members() const;
  // Mutable access turns a value of another kind into an empty array or object.
  std::vector<Data>& items();
  std::vector<Member>& members();
  // The member named `key` (the last one, should a file repeat a key), or nullptr.
  const Data* Find(std::string_view key) const;
  Data* Find(std::string_view key);

  // "a number", "a string", ... for messages.
  const char* Describe() const;

 private:
  void Reset();
  void MoveFrom(Data&& o) noexcept;
  void CopyFrom(const Data& o);

  Type type_ = Type::Null;
  bool integer_ = false;
  bool bool_ = false;
  union {
    double number_;
    std::string string_;
    std::vector<Data> items_;
    std::vector<Member> members_;
  };
};

// ---- parsed scene and template files ----

struct FieldValue {
  const FieldInfo* field = nullptr;
  Data value;
};

struct ComponentData {
  const ComponentType* type = nullptr;
  std::optional<bool> enabled;
  std::vector<FieldValue> fields;
};

struct ObjectData;

// Changes an instance makes to an object of its template, found by `path` from the
// instance's root ("" is the root itself); the path may lead into templates nested in it.
struct OverrideData {
  std::string path;
  std::string where;  // the object's path in the file, for messages
  std::optional<bool> active;
  std::optional<Vec3> position;
  std::optional<float> rotation;
  std::optional<Vec3> scale;
  // Field values for the first component of `component.type` on the object (none: the
  // override only touches the object's own properties).
  ComponentData component;
  // Added to the object, after what the template gave it.
  std::vector<ComponentData> components;
  std::vector<ObjectData> children;
};

struct Template;

struct ObjectData {
  std::string name;
  bool hasName = false;
  std::optional<bool> active;
  std::optional<Vec3> position;
  std::optional<float> rotation;
  std::optional<Vec3> scale;
  // An instance of a template: its tree is built first, then the entries below apply.
  const Template* instanceOf = nullptr;
  std::vector<OverrideData> overrides;
  std::vector<ComponentData> components;  // added to the object
  std::vector<ObjectData> children;       // added under the object
  std::string where;                      // the object's path in the file, for messages
};

// A template: a tree of objects loaded once and instantiated many times. References in
// its values are paths from its root.
struct Template {
  std::string name;  // "Balloon"
  std::string file;  // "Balloon.json", for messages
  ObjectData root;
};

// A scene file: its root objects. References in its values are paths from a scene root.
struct SceneData {
  std::string name;
  std::string file;
  std::vector<ObjectData> roots;
  size_t objectCount = 0;  // objects written in the file (template contents not counted)
};

// ---- bound actions ----

// A list of calls bound from scene data (a button's onClick) or added by code. Each call
// from scene data holds its target by id and its arguments already converted, so Invoke
// only checks that the target still exists.
class Action {
 public:
  // Calls every entry in order. An entry whose target is gone, or whose operation is not
  // known, logs a warning and does nothing.
  void Invoke() const;

  // A plain callable (code-side listener).
  void AddListener(std::function<void()> fn);
  // Binds operation `op` of `target`'s registered type (or of its base types) with `args`
  // converted to the operation's parameter types; an unknown operation or unusable
  // arguments leave an entry that warns when invoked.
  void AddCall(Component* target, std::string_view op, const std::vector<Data>& args = {});
  void Clear() { entries_.clear(); }
  bool empty() const { return entries_.empty(); }
  size_t size() const { return entries_.size(); }

  struct Entry {
    ObjectId object;        // the target object
    ComponentId component;  // none for listeners and object operations
    bool needsTarget = true;
    std::string description;  // "Canvas/Panel: Panel.Show", for warnings
    std::string problem;      // non-empty: the entry only warns with this
    std::function<void(SceneObject*, Component*)> call;
  };
  void Add(Entry entry) { entries_.push_back(std::move(entry)); }
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

// ---- parsing and building ----

// Parses JSON text into a Data tree. On a syntax error appends "file: ..." to `errors`.
bool ParseData(std::string_view text, std::string_view file, Data& out,
               std::vector<std::string>& errors);

// `progress`, when given, is told the parsed fraction (0..1) now and then.
std::unique_ptr<SceneData> ParseScene(std::string_view text, std::string_view file,
                                      std::vector<std::string>& errors,
                                      const std::function<void(float)>& progress = {});
// Template files hold one object entry; its name defaults to the template's name.
std::unique_ptr<Template> ParseTemplate(std::string_view text, std::string_view name,
                                        std::string_view file, std::vector<std::string>& errors);

// Builds a parsed scene's objects into `scene`. Field values are written and references
// resolved after every object exists. On failure everything it built is destroyed.
bool BuildScene(const SceneData& data, Scene& scene, std::vector<std::string>& errors);

// A new copy of `tmpl` under `parent` (nullptr: a root of the active scene), built inside
// a construction scope so every creation-time step sees the whole copy. Returns its root,
// or nullptr (errors logged, nothing left behind).
SceneObject* Instantiate(const Template& tmpl, SceneObject* parent = nullptr);
SceneObject* Instantiate(const Template& tmpl, SceneObject* parent,
                         std::vector<std::string>& errors);

}  // namespace pr
