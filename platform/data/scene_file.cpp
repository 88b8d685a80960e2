// Scene and template files: JSON text -> Data tree -> checked scene data -> objects.
// The only place in the platform that sees the JSON library.
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <iterator>
#include <new>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>

#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "platform/data/reflect.h"
#include "platform/data/resources.h"
#include "platform/data/scene_data.h"

namespace pr {

// ---- Data ----

Data Data::Integer(int64_t n) {
  // The double overload is chosen on purpose, since an int parameter could not hold the full
  // range. Storage is a double, so integers beyond 2^53 in size may be rounded, although
  // isInteger() still reports true for them.
  Data d(static_cast<double>(n));
  d.integer_ = true;
  return d;
}

Data Data::Array(std::vector<Data> items) {
  Data d;
  d.type_ = Type::Array;
  // A default Data holds number_, a plain double with nothing to destroy, so the vector can be
  // constructed straight over it. Assigning to items_ instead would use a vector that was never
  // constructed.
  new (&d.items_) std::vector<Data>(std::move(items));
  return d;
}

Data Data::Object(std::vector<Member> members) {
  Data d;
  d.type_ = Type::Object;
  new (&d.members_) std::vector<Member>(std::move(members));
  return d;
}

// Ends the lifetime of the active member, which the compiler cannot do for a union, and falls back
// to Null. integer_ and bool_ may keep old values here; that is harmless because their readers
// test type_ first.
void Data::Reset() {
  switch (type_) {
    case Type::String: string_.~basic_string(); break;
    case Type::Array: items_.~vector(); break;
    case Type::Object: members_.~vector(); break;
    default: break;
  }
  type_ = Type::Null;
  number_ = 0;
}

// Expects this value to hold no live string or vector, since it constructs over the storage
// without destroying anything. `o` keeps its type with moved-from contents, so its own destructor
// still destroys the right member.
void Data::MoveFrom(Data&& o) noexcept {
  type_ = o.type_;
  integer_ = o.integer_;
  bool_ = o.bool_;
  switch (type_) {
    case Type::String: new (&string_) std::string(std::move(o.string_)); break;
    case Type::Array: new (&items_) std::vector<Data>(std::move(o.items_)); break;
    case Type::Object: new (&members_) std::vector<Member>(std::move(o.members_)); break;
    default: number_ = o.number_; break;
  }
}

// Has the same precondition as MoveFrom: no live string or vector in this value. type_ is set
// last, after the allocation that may throw, so it never names a member that was not constructed.
void Data::CopyFrom(const Data& o) {
  switch (o.type_) {
    case Type::String: new (&string_) std::string(o.string_); break;
    case Type::Array: new (&items_) std::vector<Data>(o.items_); break;
    case Type::Object: new (&members_) std::vector<Member>(o.members_); break;
    default: number_ = o.number_; break;
  }
  type_ = o.type_;
  integer_ = o.integer_;
  bool_ = o.bool_;
}

// number_(0) gives the union a trivial member first, which is the state that CopyFrom and MoveFrom
// need.
Data::Data(const Data& o) : number_(0) { CopyFrom(o); }
Data::Data(Data&& o) noexcept : number_(0) { MoveFrom(std::move(o)); }

Data& Data::operator=(const Data& o) {
  if (this != &o) {
    // The copy is finished before this value is touched. If it throws, the old contents remain,
    // and `o` may be an element of this very value.
    Data copy(o);
    *this = std::move(copy);
  }
  return *this;
}

Data& Data::operator=(Data&& o) noexcept {
  if (this != &o) {
    // `o` may live inside this value: take it out first.
    Data taken;
    // In `d = std::move(d.items()[0])`, for example, Reset() would destroy the vector that `o`
    // sits in. With the contents already moved to `taken`, Reset() can run and the result is then
    // moved back in.
    taken.MoveFrom(std::move(o));
    Reset();
    MoveFrom(std::move(taken));
  }
  return *this;
}

const std::string& Data::string() const {
  // The accessors return references, so a value of another kind needs an object that outlives the
  // call. One shared empty instance serves for all such reads.
  static const std::string kEmpty;
  return type_ == Type::String ? string_ : kEmpty;
}

const std::vector<Data>& Data::items() const {
  static const std::vector<Data> kEmpty;
  return type_ == Type::Array ? items_ : kEmpty;
}

const std::vector<Data::Member>& Data::members() const {
  static const std::vector<Member> kEmpty;
  return type_ == Type::Object ? members_ : kEmpty;
}

std::vector<Data>& Data::items() {
  // Destroys whatever the value held before. Callers that must report a wrong kind therefore test
  // isArray() first; otherwise a string would quietly turn into an empty list.
  if (type_ != Type::Array) *this = Array();
  return items_;
}

std::vector<Data::Member>& Data::members() {
  if (type_ != Type::Object) *this = Object();
  return members_;
}

const Data* Data::Find(std::string_view key) const {
  if (type_ != Type::Object) return nullptr;
  // Walks from the back so that a repeated key gives its last value: for {"a":1,"a":2} this
  // returns 2. The search is linear in the number of members.
  for (auto it = members_.rbegin(); it != members_.rend(); ++it)
    if (it->first == key) return &it->second;
  return nullptr;
}

Data* Data::Find(std::string_view key) {
  // Casting const away is sound here because this overload is only called on a non-const Data.
  return const_cast<Data*>(static_cast<const Data*>(this)->Find(key));
}

const char* Data::Describe() const {
  switch (type_) {
    case Type::Null: return "null";
    case Type::Bool: return "true/false";
    case Type::Number: return "a number";
    case Type::String: return "a string";
    case Type::Array: return "a list";
    case Type::Object: return "an object";
  }
  return "?";
}

// ---- JSON text -> Data ----

namespace {

using Json = nlohmann::json;

// Deeper nesting than any scene needs; it bounds every recursive walk of the tree.
constexpr size_t kMaxDepth = 160;

// Builds the tree from parser events. Elements of open containers are staged in shared
// buffers and moved into an exactly sized vector when the container closes, which keeps
// allocations to one per container.
class DataBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  // `root` receives the finished value only when the outermost value is complete; until then
  // everything lives in the staging buffers.
  explicit DataBuilder(Data& root) : root_(root) {}

  bool null() { return Put(Data()); }
  bool boolean(bool b) { return Put(Data(b)); }
  bool number_integer(number_integer_t v) { return Put(Data::Integer(v)); }
  bool number_unsigned(number_unsigned_t v) {
    // The parser reports non-negative integers here. Those up to INT64_MAX fit the cast and stay
    // integers; larger ones would not fit, so they are kept as plain doubles with isInteger()
    // false.
    if (v <= static_cast<number_unsigned_t>(INT64_MAX))
      return Put(Data::Integer(static_cast<int64_t>(v)));
    return Put(Data(static_cast<double>(v)));
  }
  bool number_float(number_float_t v, const string_t&) { return Put(Data(v)); }
  // The parser hands over its own string buffer by reference, so the text can be moved out rather
  // than copied.
  bool string(string_t& s) { return Put(Data(std::move(s))); }
  bool binary(binary_t&) { return false; }
  bool start_object(std::size_t) { return Open(false); }
  // Holds the key until its value arrives. Put uses it for a simple value, while Open saves it in
  // the new frame for a container.
  bool key(string_t& k) {
    key_ = std::move(k);
    return true;
  }
  bool end_object() { return Close(); }
  bool start_array(std::size_t) { return Open(true); }
  bool end_array() { return Close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
    std::string what = ex.what();
    // Drop the library's "[json.exception.parse_error.101] " tag.
    if (!what.empty() && what[0] == '[') {
      const size_t close = what.find("] ");
      if (close != std::string::npos) what.erase(0, close + 2);
    }
    message_ = std::move(what);
    // Returning false ends the parse, and ParseData then builds its error line from message().
    return false;
  }

  const std::string& message() const { return message_; }
  bool tooDeep() const { return tooDeep_; }

  // Where the parser stopped, as "objects[2].children[0]". Inside an object the key being
  // read is known; inside a list the position is not (between elements or in a new one):
  // the line and column tell.
  std::string Location() const {
    std::string loc;
    // Starts at 1 because the outermost container has no key or index. For a parent list, `count`
    // is the number of finished elements and so the index of the one still open: with two objects
    // done, the third reads "objects[2]".
    for (size_t i = 1; i < frames_.size(); ++i) {
      if (frames_[i - 1].isArray)
        loc += "[" + std::to_string(frames_[i - 1].count) + "]";
      else
        loc += "." + frames_[i].key;
    }
    if (!frames_.empty() && !frames_.back().isArray && !key_.empty()) loc += "." + key_;
    if (!loc.empty() && loc[0] == '.') loc.erase(0, 1);
    return loc;
  }

 private:
  struct Frame {
    bool isArray;
    std::string key;  // this container's key in its parent object
    size_t start;     // its first staged element
    size_t count;     // elements placed so far
  };

  // Places a finished value in the innermost open container, or in the root when none is open.
  // Close calls it too, so a nested container counts as one element of its parent.
  bool Put(Data&& d) {
    if (frames_.empty()) {
      root_ = std::move(d);
      return true;
    }
    Frame& f = frames_.back();
    ++f.count;
    if (f.isArray) {
      items_.push_back(std::move(d));
    } else {
      members_.emplace_back(std::move(key_), std::move(d));
      // A moved-from string has no guaranteed contents. Clearing it keeps Location() from naming a
      // key whose value is already complete.
      key_.clear();
    }
    return true;
  }
  bool Open(bool isArray) {
    // Up to 160 containers may be open at once, and the next one is refused. Returning false stops
    // the parser without a call to parse_error, so tooDeep_ is what tells ParseData which message
    // to give.
    if (frames_.size() >= kMaxDepth) {
      tooDeep_ = true;
      return false;
    }
    std::string key;
    if (!frames_.empty() && !frames_.back().isArray) key = std::move(key_);
    key_.clear();
    // `start` marks where this container's elements begin in the shared buffer. In [1,[2,3]] the
    // inner list opens with start 1, because the 1 of the outer list is already staged.
    frames_.push_back({isArray, std::move(key), isArray ? items_.size() : members_.size(), 0});
    return true;
  }
  // Cuts the container's elements off the end of the staging buffer and passes the result to the
  // parent. For [1,[2,3]] the inner close takes elements from index 1, leaves [1] staged, and Put
  // then appends the list [2,3]. This works because containers close in the reverse order of
  // opening, so the innermost one owns the tail.
  bool Close() {
    Frame f = std::move(frames_.back());
    // Must come before Put, which adds to the last frame; that has to be the parent by then.
    frames_.pop_back();
    Data d;
    if (f.isArray) {
      auto first = items_.begin() + static_cast<std::ptrdiff_t>(f.start);
      d = Data::Array(
          std::vector<Data>(std::make_move_iterator(first), std::make_move_iterator(items_.end())));
      items_.erase(first, items_.end());
    } else {
      auto first = members_.begin() + static_cast<std::ptrdiff_t>(f.start);
      d = Data::Object(std::vector<Data::Member>(std::make_move_iterator(first),
                                                 std::make_move_iterator(members_.end())));
      members_.erase(first, members_.end());
    }
    // Keys read inside the container have overwritten key_. Put needs the container's own key
    // again to store it in the parent object.
    key_ = std::move(f.key);
    return Put(std::move(d));
  }

  Data& root_;
  std::vector<Frame> frames_;
  std::vector<Data> items_;
  std::vector<Data::Member> members_;
  std::string key_;
  std::string message_;
  bool tooDeep_ = false;
};

}  // namespace

bool ParseData(std::string_view text, std::string_view file, Data& out,
               std::vector<std::string>& errors) {
  out = Data();
  DataBuilder builder(out);
  bool ok = false;
  try {
    // Returns false on a syntax error or when a builder callback refuses to go on; neither throws.
    // The catch above the error path below covers exceptions such as a failed allocation.
    ok = Json::sax_parse(text.begin(), text.end(), &builder);
  } catch (const std::exception& e) {
    AddError(errors, std::string(file) + ": " + e.what());
    out = Data();
    return false;
  }
  if (ok) return true;
  std::string line(file);
  const std::string loc = builder.Location();
  if (!loc.empty()) line += ": " + loc;
  line +=
      ": " + (builder.tooDeep() ? "nested more than " + std::to_string(kMaxDepth) + " levels deep"
                                : builder.message());
  AddError(errors, std::move(line));
  // The root can already be filled when an error shows up: in "[1] x" the list is stored before
  // the extra text is found. Clearing it means a failed parse leaves null in `out`.
  out = Data();
  return false;
}

// ---- Data -> scene data ----

namespace {

// Turns the Data tree of one file into ObjectData. After most errors it carries on with the next
// key or entry, so that one run reports many problems; failed_ stays set once raised, and the
// caller discards the result. The input is taken as mutable because checked field values are moved
// out of it.
class Parser {
 public:
  Parser(std::string_view file, std::vector<std::string>& errors) : file_(file), errors_(errors) {}

  bool failed() const { return failed_; }

  // `where` is the object's path in the file; `defaultName` names an entry without "name".
  void ReadObject(Data& in, ObjectData& out, const std::string& parentWhere, bool isTemplateRoot,
                  const std::string& defaultName, int depth) {
    if (!in.isObject()) {
      Fail(parentWhere, "", std::string("expected an object entry, got ") + in.Describe());
      return;
    }
    // "name" and "template" are looked up ahead of the other keys, wherever they stand in the
    // file, because the path used in later messages and the check on "overrides" depend on them.
    if (Data* n = in.Find("name")) {
      if (!n->isString()) {
        Fail(Join(parentWhere, defaultName), "name",
             std::string("expected a string, got ") + n->Describe());
        return;
      }
      out.name = n->string();
      out.hasName = true;
    }
    if (Data* t = in.Find("template")) {
      const std::string where = Join(parentWhere, out.hasName ? out.name : defaultName);
      if (!t->isString() || !Resources::IsValidName(t->string())) {
        Fail(where, "template", std::string("expected a template name, got ") + t->Describe());
        return;
      }
      // Loading happens while parsing, so a scene's templates are parsed and checked before
      // building begins. Problems inside the template file land in the same error list.
      out.instanceOf = Resources::LoadTemplate(t->string(), errors_);
      if (!out.instanceOf) {
        Fail(where, "template", "no template \"" + t->string() + "\"");
        return;
      }
    }
    // An unnamed instance takes the name of its template's root. hasName stays false, so
    // BuildObject leaves the name that the template gave.
    if (!out.hasName) out.name = out.instanceOf ? out.instanceOf->root.name : defaultName;
    // The root of a template gets an empty path, which makes the paths below it relative to the
    // root: a child "Icon" is reported as "Icon", not "Balloon/Icon".
    out.where = isTemplateRoot ? std::string() : Join(parentWhere, out.name);

    ReadContext ctx(file_, out.where, errors_);
    for (auto& [key, value] : in.members()) {
      if (key == "name" || key == "template") continue;
      ReadContext::Scope at(ctx, key);
      if (ReadTransformKey(key, value, ctx, out)) {
      } else if (ReadContents(key, value, ctx, out.where, depth, out.components, out.children)) {
      } else if (key == "overrides") {
        if (!out.instanceOf) {
          ctx.Error("only an instance of a template has overrides");
          continue;
        }
        if (!value.isArray()) {
          ctx.Error(std::string("expected a list, got ") + value.Describe());
          continue;
        }
        // Sized once before any entry is read, so the references passed down are not invalidated
        // by a reallocation.
        out.overrides.resize(value.items().size());
        for (size_t i = 0; i < value.items().size(); ++i) {
          ReadContext::Scope index(ctx, i);
          ReadOverride(value.items()[i], out.overrides[i], out.where, ctx, depth);
        }
      } else {
        ctx.Error("unknown key");
      }
    }
    if (ctx.errorCount() > 0) failed_ = true;
    // Counts entries that got this far, including nested children and those added by overrides.
    // Objects inside a referenced template are counted by that file's own parser, not here.
    ++objectCount_;
  }

  size_t objectCount() const { return objectCount_; }

 private:
  // "components" and "children": what an object entry, or an override, adds to its object.
  // False for any other key.
  bool ReadContents(const std::string& key, Data& value, ReadContext& ctx,
                    const std::string& where, int depth, std::vector<ComponentData>& components,
                    std::vector<ObjectData>& children) {
    // The return value says whether the key was recognised, not whether it was valid. A malformed
    // list still gives true, so the caller does not report "unknown key" on top.
    if (key != "components" && key != "children") return false;
    if (!value.isArray()) {
      ctx.Error(std::string("expected a list, got ") + value.Describe());
      return true;
    }
    if (key == "components") {
      components.resize(value.items().size());
      for (size_t i = 0; i < value.items().size(); ++i) {
        ReadContext::Scope index(ctx, i);
        ReadComponent(value.items()[i], components[i], ctx, where);
      }
      return true;
    }
    if (depth + 1 >= static_cast<int>(kMaxDepth)) {
      ctx.Error("objects nested too deeply");
      return true;
    }
    children.resize(value.items().size());
    for (size_t i = 0; i < value.items().size(); ++i)
      ReadObject(value.items()[i], children[i], where, false, "Object", depth + 1);
    return true;
  }

  static std::string Join(const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + "/" + name;
  }

  void Fail(const std::string& where, std::string_view field, std::string_view message) {
    // Serves errors found before the entry's own context exists. A short-lived context supplies
    // the path and field for the message, and failed_ has to be set by hand.
    ReadContext ctx(file_, where, errors_, nullptr, field);
    ctx.Error(message);
    failed_ = true;
  }

  // A number scales both axes; [x, y] leaves z at 1.
  static bool ReadScale(const Data& in, Vec3& out, ReadContext& ctx) {
    if (in.isNumber()) {
      float s = 1;
      if (!ReadValue(in, s, ctx)) return false;
      out = {s, s, 1};
      return true;
    }
    if (in.isArray() && in.items().size() == 2) {
      Vec2 v;
      if (!ReadValue(in, v, ctx)) return false;
      out = {v.x, v.y, 1};
      return true;
    }
    return ReadValue(in, out, ctx);
  }

  // The transform keys objects and overrides share; false for any other key.
  template <class T>
  static bool ReadTransformKey(const std::string& key, const Data& value, ReadContext& ctx, T& out) {
    if (key == "active") {
      bool b = true;
      if (ReadValue(value, b, ctx)) out.active = b;
    } else if (key == "position") {
      Vec3 p;
      if (ReadValue(value, p, ctx)) out.position = p;
    } else if (key == "rotation") {
      float r = 0;
      if (ReadValue(value, r, ctx)) out.rotation = r;
    } else if (key == "scale") {
      Vec3 sc;
      if (ReadScale(value, sc, ctx)) out.scale = sc;
    } else {
      return false;
    }
    return true;
  }

  // Reads "type", "enabled" and "fields" into `out` (overrides: type optional).
  void ReadComponentKeys(Data& in, ComponentData& out, ReadContext& ctx, const std::string& where,
                         bool typeOptional, const std::function<bool(std::string&, Data&)>& other) {
    if (!in.isObject()) {
      ctx.Error(std::string("expected an object, got ") + in.Describe());
      return;
    }
    // Resolved before the loop because "fields" may come before "type" in the file, and field
    // names can only be looked up once the type is known.
    Data* type = in.Find("type");
    if (type) {
      ReadContext::Scope at(ctx, "type");
      if (!type->isString()) {
        ctx.Error(std::string("expected a component type name, got ") + type->Describe());
        return;
      }
      out.type = Registry::Get().FindComponent(type->string());
      if (!out.type) {
        ctx.Error("unknown component type \"" + type->string() + "\"");
        return;
      }
    } else if (!typeOptional) {
      ReadContext::Scope at(ctx, "type");
      ctx.Error("missing");
      return;
    }
    for (auto& [key, value] : in.members()) {
      if (key == "type") continue;
      if (key == "enabled") {
        ReadContext::Scope at(ctx, key);
        bool b = true;
        if (ReadValue(value, b, ctx)) out.enabled = b;
      } else if (key == "fields") {
        if (!out.type) {
          ReadContext::Scope at(ctx, key);
          ctx.Error("fields need a component \"type\"");
        } else if (!value.isObject()) {
          ReadContext::Scope at(ctx, key);
          ctx.Error(std::string("expected an object of field values, got ") + value.Describe());
        } else {
          ReadFields(value, out, where);
        }
      } else if (!other || !other(key, value)) {
        ReadContext::Scope at(ctx, key);
        ctx.Error("unknown key");
      }
    }
  }

  void ReadComponent(Data& in, ComponentData& out, ReadContext& ctx, const std::string& where) {
    ReadComponentKeys(in, out, ctx, where, false, {});
    if (out.type && !out.type->creatable()) {
      ReadContext::Scope at(ctx, "type");
      ctx.Error(out.type->name() + " cannot be created from scene data (abstract)");
    }
  }

  // Field values are checked now (shapes, names, enum values, templates) and kept for
  // the build, where references are resolved.
  void ReadFields(Data& fields, ComponentData& out, const std::string& where) {
    // A separate context, so that messages read "Type.field". Its errors are not counted by the
    // caller's context, which is why failed_ is updated at the end of this method.
    ReadContext ctx(file_, where, errors_, nullptr, out.type->name());
    out.fields.reserve(fields.members().size());
    for (auto& [key, value] : fields.members()) {
      ReadContext::Scope at(ctx, key);
      const FieldInfo* f = out.type->FindField(key);
      if (!f) {
        ctx.Error("unknown field");
        continue;
      }
      // Only values that pass are kept. The value is moved, so it must not be read from the tree
      // afterwards.
      if (f->type->Check(value, ctx)) out.fields.push_back({f, std::move(value)});
    }
    if (ctx.errorCount() > 0) failed_ = true;
  }

  void ReadOverride(Data& in, OverrideData& out, const std::string& instanceWhere,
                    ReadContext& ctx, int depth) {
    if (!in.isObject()) {
      ctx.Error(std::string("expected an object, got ") + in.Describe());
      return;
    }
    // "path" is read first because out.where, used by the messages for all other keys, is built
    // from it. Without a path the override applies to the instance's root.
    if (const Data* p = in.Find("path")) {
      ReadContext::Scope at(ctx, "path");
      if (!ReadValue(*p, out.path, ctx)) return;
    }
    out.where = out.path.empty() ? instanceWhere : Join(instanceWhere, out.path);
    // An override entry mixes component keys with object keys. ReadComponentKeys handles "type",
    // "enabled" and "fields", and the callback takes the rest; the type is optional because an
    // override may change only the object.
    ReadComponentKeys(in, out.component, ctx, out.where, true, [&](std::string& key, Data& value) {
      ReadContext::Scope at(ctx, key);
      if (key == "path") return true;
      return ReadTransformKey(key, value, ctx, out) ||
             ReadContents(key, value, ctx, out.where, depth, out.components, out.children);
    });
    // Checked after the loop, when both keys have been seen. "enabled" belongs to a component, and
    // without a type there is none to apply it to; "active" is the key for the object.
    if (out.component.enabled && !out.component.type) {
      ReadContext::Scope at(ctx, "enabled");
      ctx.Error("needs a component \"type\"");
    }
  }

  std::string_view file_;
  std::vector<std::string>& errors_;
  bool failed_ = false;
  size_t objectCount_ = 0;
};

}  // namespace

std::unique_ptr<SceneData> ParseScene(std::string_view text, std::string_view file,
                                      std::vector<std::string>& errors,
                                      const std::function<void(float)>& progress) {
  const size_t errorsBefore = errors.size();
  Data root;
  if (!ParseData(text, file, root, errors)) return nullptr;
  if (progress) progress(0.5f);
  auto scene = std::make_unique<SceneData>();
  scene->file = std::string(file);
  Parser parser(file, errors);
  ReadContext ctx(file, "(scene)", errors);
  if (!root.isObject()) {
    ctx.Error(std::string("expected an object {\"objects\": [...]}, got ") + root.Describe());
    return nullptr;
  }
  for (auto& [key, value] : root.members()) {
    ReadContext::Scope at(ctx, key);
    if (key != "objects") {
      ctx.Error("unknown key");
      continue;
    }
    if (!value.isArray()) {
      ctx.Error(std::string("expected a list, got ") + value.Describe());
      continue;
    }
    const size_t n = value.items().size();
    scene->roots.resize(n);
    for (size_t i = 0; i < n; ++i) {
      parser.ReadObject(value.items()[i], scene->roots[i], "", false, "Object", 0);
      // Reports after each 64th root object and after the last. With 100 roots that is 0.5 + 0.5 *
      // 64 / 100 = 0.82 and then 1.0; the first half stands for the JSON step.
      if (progress && (i % 64 == 63 || i + 1 == n)) progress(0.5f + 0.5f * (i + 1) / n);
    }
  }
  // Errors are gathered in different contexts: the parser's, this function's, and those of
  // template loading. All three conditions are tested so that none slips through, and `errors` may
  // hold earlier entries from the caller.
  if (parser.failed() || ctx.errorCount() > 0 || errors.size() > errorsBefore) return nullptr;
  scene->objectCount = parser.objectCount();
  return scene;
}

std::unique_ptr<Template> ParseTemplate(std::string_view text, std::string_view name,
                                        std::string_view file, std::vector<std::string>& errors) {
  const size_t errorsBefore = errors.size();
  Data root;
  if (!ParseData(text, file, root, errors)) return nullptr;
  auto tmpl = std::make_unique<Template>();
  tmpl->name = std::string(name);
  tmpl->file = std::string(file);
  Parser parser(file, errors);
  parser.ReadObject(root, tmpl->root, "", true, tmpl->name, 0);
  if (parser.failed() || errors.size() > errorsBefore) return nullptr;
  return tmpl;
}

// ---- building objects ----

namespace {

// Path lookups from a scene's roots or from a template copy's root. Lookups walk name by
// name (first child of each name); after a few, an index of every path is built so that
// large files resolve in constant time per reference.
class Base final : public PathResolver {
 public:
  // A null root means paths start at the scene's root objects. For a template copy, paths start
  // below its root, and "" is the root itself.
  Base(Scene* scene, SceneObject* root) : scene_(scene), root_(root) {}
  void SetRoot(SceneObject* root) { root_ = root; }

  SceneObject* Find(std::string_view path) override {
    if (root_ && path.empty()) return root_;
    // The first eight lookups walk the tree, and the ninth builds the index. A lookup of the
    // copy's root by "" returns earlier and is not counted.
    if (++lookups_ > kIndexAfter) {
      if (!indexed_) BuildIndex();
      auto it = index_.find(std::string(path));
      return it == index_.end() ? nullptr : it->second;
    }
    return Walk(path);
  }

 private:
  static constexpr int kIndexAfter = 8;

  static SceneObject* Child(const std::vector<std::unique_ptr<SceneObject>>& list,
                            std::string_view name) {
    for (const auto& c : list)
      if (!c->destroyed() && c->name() == name) return c.get();
    return nullptr;
  }

  // For "Canvas/Panel" in a scene, the first step searches the scene's roots for "Canvas" and the
  // next searches its children for "Panel". Only the first step can have a null `cur`, since a
  // failed step returns at once.
  SceneObject* Walk(std::string_view path) const {
    SceneObject* cur = root_;
    for (;;) {
      const size_t slash = path.find('/');
      const std::string_view step = path.substr(0, slash);
      cur = cur ? Child(cur->children(), step) : Child(scene_->roots(), step);
      if (!cur || slash == std::string_view::npos) return cur;
      path.remove_prefix(slash + 1);
    }
  }

  void Add(SceneObject* o, const std::string& path) {
    // A later sibling of the same name is never reached by a walk: skip its subtree.
    if (!index_.emplace(path, o).second) return;
    for (const auto& c : o->children())
      if (!c->destroyed()) Add(c.get(), path + "/" + c->name());
  }

  // Runs once and is not refreshed, so it must not happen before the tree is complete. That holds
  // because lookups come from WriteAll, after all objects have been created. Root names are left
  // out for a template copy, as in Walk.
  void BuildIndex() {
    indexed_ = true;
    if (root_) {
      for (const auto& c : root_->children())
        if (!c->destroyed()) Add(c.get(), c->name());
    } else {
      for (const auto& r : scene_->roots())
        if (!r->destroyed()) Add(r.get(), r->name());
    }
  }

  Scene* scene_;
  SceneObject* root_;
  int lookups_ = 0;
  bool indexed_ = false;
  std::unordered_map<std::string, SceneObject*> index_;
};

// The limit of the parser applies to one file, but templates can contain instances of further
// templates, so the combined depth needs its own bound. Both a child level and a step into a
// template add one: an instance at depth 0 has its template's root at 1 and that root's children
// at 2.
constexpr int kMaxBuildDepth = 256;

// Works in two phases: BuildObject and its helpers create the objects and queue the field values,
// then WriteAll writes them. Run WriteAll only after all BuildObject or BuildTemplate calls. The
// parsed data must outlive the Builder, because the queue points into it.
class Builder {
 public:
  Builder(Scene& scene, std::vector<std::string>& errors) : scene_(scene), errors_(errors) {}

  bool failed() const { return failed_; }

  Base* SceneBase() { return &bases_.emplace_back(&scene_, nullptr); }

  SceneObject* BuildTemplate(const Template& t, SceneObject* parent, int depth) {
    // Each copy of a template gets its own resolver, so two instances of the same template find
    // their own objects. Its root is filled in after the tree is built, which is early enough
    // because queued writes use it only in WriteAll.
    Base* base = &bases_.emplace_back(&scene_, nullptr);
    SceneObject* root = BuildObject(t.root, parent, base, t.file, depth);
    base->SetRoot(root);
    return root;
  }

  // Creates the object, its template tree if it is an instance, its components and its
  // children. Values are only queued; WriteAll writes them once everything exists.
  SceneObject* BuildObject(const ObjectData& d, SceneObject* parent, Base* base,
                           const std::string& file, int depth) {
    if (depth > kMaxBuildDepth) {
      Fail(file, d.where, "", "templates nested too deeply");
      return nullptr;
    }
    SceneObject* o = nullptr;
    if (d.instanceOf) {
      o = BuildTemplate(*d.instanceOf, parent, depth + 1);
      if (!o) return nullptr;
      // Only a name written in the file replaces the template's; otherwise d.name merely repeats
      // the template root's name.
      if (d.hasName) o->SetName(d.name);
    } else {
      o = scene_.CreateObject(d.name, parent);
    }
    ApplyTransform(o, d.active, d.position, d.rotation, d.scale);
    // Overrides run before the instance's own components and children are added, so a path or type
    // cannot match something this same entry adds afterwards. They use the `base` of the file they
    // are written in, so references in them are paths in that file and not in the template.
    for (const OverrideData& ov : d.overrides)
      ApplyOverride(o, *d.instanceOf, ov, base, file, depth);
    AddContents(o, d.components, d.children, base, file, d.where, depth);
    return o;
  }

  // Field values in build order: a template's own values first, then what its instance
  // overrides, so the outermost file has the last word.
  bool WriteAll() {
    for (const Write& w : writes_) {
      Component* comp = ComponentTable().Get(w.component);
      // Components are queued by id, so one that no longer exists is skipped without an error.
      if (!comp) continue;
      const ComponentType* type = w.data->type;
      ReadContext ctx(*w.file, *w.where, errors_, w.base, type->name());
      void* self = type->Self(comp);
      for (const FieldValue& fv : w.data->fields) {
        // Names the field in any message. A failed write does not stop the loop, so the remaining
        // fields are still tried and reported.
        ReadContext::Scope at(ctx, fv.field->name);
        fv.field->Write(fv.value, self, ctx);
      }
      if (ctx.errorCount() > 0) failed_ = true;
    }
    return !failed_;
  }

 private:
  // `data`, `file` and `where` point into the parsed scene or template, and `base` into bases_.
  // None of them is owned.
  struct Write {
    ComponentId component;
    const ComponentData* data;
    Base* base;
    const std::string* file;
    const std::string* where;
  };

  void Fail(const std::string& file, const std::string& where, std::string_view field,
            std::string_view message) {
    ReadContext ctx(file, where, errors_, nullptr, field);
    ctx.Error(message);
    failed_ = true;
  }

  static void ApplyTransform(SceneObject* o, const std::optional<bool>& active,
                             const std::optional<Vec3>& position,
                             const std::optional<float>& rotation,
                             const std::optional<Vec3>& scale) {
    if (position) o->SetLocalPosition(*position);
    if (rotation) o->SetLocalRotation(*rotation);
    if (scale) o->SetLocalScale(*scale);
    if (active) o->SetActive(*active);
  }

  // Components and children written in the file, added to `o`; their values are queued.
  void AddContents(SceneObject* o, const std::vector<ComponentData>& components,
                   const std::vector<ObjectData>& children, Base* base, const std::string& file,
                   const std::string& where, int depth) {
    for (const ComponentData& c : components) {
      std::unique_ptr<Component> made = c.type->Create();
      if (!made) {
        Fail(file, where, c.type->name(), "cannot be created");
        continue;
      }
      Component* comp = o->AddComponent(std::move(made));
      if (c.enabled) comp->SetEnabled(*c.enabled);
      // The id exists once the component has been added to the object. Components without field
      // values need no queue entry.
      if (!c.fields.empty()) writes_.push_back({comp->id(), &c, base, &file, &where});
    }
    for (const ObjectData& child : children) BuildObject(child, o, base, file, depth + 1);
  }

  void ApplyOverride(SceneObject* instance, const Template& t, const OverrideData& ov, Base* base,
                     const std::string& file, int depth) {
    // Searched directly from the instance rather than through its resolver, whose index would
    // otherwise be built while objects are still being added.
    SceneObject* target = ov.path.empty() ? instance : instance->Find(ov.path);
    if (!target) {
      Fail(file, ov.where, "", "template \"" + t.name + "\" has no object at \"" + ov.path + "\"");
      return;
    }
    ApplyTransform(target, ov.active, ov.position, ov.rotation, ov.scale);
    // "type" picks a component the template gave the object, never one added below.
    if (const ComponentType* type = ov.component.type) {
      Component* comp = nullptr;
      // Takes the first live match in component order. IsInstance also decides for derived types,
      // so a base type can select a derived component.
      for (const auto& c : target->components())
        if (!c->destroyed() && type->IsInstance(*c)) {
          comp = c.get();
          break;
        }
      if (!comp) {
        Fail(file, ov.where, "", "no " + type->name() + " to override");
      } else {
        if (ov.component.enabled) comp->SetEnabled(*ov.component.enabled);
        if (!ov.component.fields.empty())
          writes_.push_back({comp->id(), &ov.component, base, &file, &ov.where});
      }
    }
    AddContents(target, ov.components, ov.children, base, file, ov.where, depth);
  }

  Scene& scene_;
  std::vector<std::string>& errors_;
  std::deque<Base> bases_;  // stable addresses: writes point at them
  std::vector<Write> writes_;
  bool failed_ = false;
};

}  // namespace

bool BuildScene(const SceneData& data, Scene& scene, std::vector<std::string>& errors) {
  Engine& engine = scene.engine();
  // Declared before the builder and open until the function returns, so it covers creation, the
  // writing of values and, on failure, the destruction of the roots.
  Engine::ConstructionScope scope(engine);
  Builder builder(scene, errors);
  Base* base = builder.SceneBase();
  std::vector<SceneObject*> roots;
  roots.reserve(data.roots.size());
  // A failed root does not end the loop; the others are still built so that their problems are
  // reported as well. Whatever was created is remembered in `roots` for the cleanup.
  for (const ObjectData& r : data.roots)
    if (SceneObject* o = builder.BuildObject(r, nullptr, base, data.file, 0)) roots.push_back(o);
  // Values are not written if building failed, since references to objects that were not created
  // would only add misleading errors.
  if (!builder.failed() && builder.WriteAll()) return true;
  for (SceneObject* o : roots) engine.Destroy(o);
  return false;
}

SceneObject* Instantiate(const Template& tmpl, SceneObject* parent,
                         std::vector<std::string>& errors) {
  // A parent determines both engine and scene. Without one, the current engine and its active
  // scene are used.
  Engine* engine = parent ? &parent->engine() : Engine::Current();
  if (!engine) {
    AddError(errors, tmpl.file + ": no engine to instantiate into");
    return nullptr;
  }
  if (parent && parent->destroyed()) {
    AddError(errors, tmpl.file + ": the parent is destroyed");
    return nullptr;
  }
  Scene* scene = parent ? parent->scene() : engine->activeScene();
  if (!scene) {
    scene = engine->CreateScene("Untitled");
    engine->ActivateScene(scene);
  }
  Engine::ConstructionScope scope(*engine);
  Builder builder(*scene, errors);
  SceneObject* root = builder.BuildTemplate(tmpl, parent, 0);
  if (root && !builder.failed() && builder.WriteAll()) return root;
  // The partly built tree hangs under this root, so destroying the root removes the children with
  // it. A null root means that no object was created.
  if (root) engine->Destroy(root);
  return nullptr;
}

SceneObject* Instantiate(const Template& tmpl, SceneObject* parent) {
  // Collects into a local list and logs each entry, so callers of this overload learn of a failure
  // only through nullptr.
  std::vector<std::string> errors;
  SceneObject* root = Instantiate(tmpl, parent, errors);
  for (const std::string& e : errors) LogError(e);
  return root;
}

}  // namespace pr
