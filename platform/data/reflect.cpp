/*
 * Turns scene data into typed C++ values, using type descriptions held in one Registry. Types are
 * added first; the first lookup runs Settle, which merges inherited fields and operations, checks
 * field types and closes the registry. Readers take a Data value and a ReadContext, which tracks
 * the field path and collects messages, and they return false on failure. An action entry is bound
 * to its operation and arguments when read, but its target is kept as ids that Action::Invoke
 * looks up again at each call.
 */
#include "platform/data/reflect.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <exception>
#include <mutex>
#include <unordered_map>

#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "platform/data/resources.h"

namespace pr {

// The switch has no default, so compilers that warn about unhandled enumerators point out a kind
// added without a name. Such a value would read as "?".
const char* FieldKindName(FieldKind kind) {
  switch (kind) {
    case FieldKind::Bool: return "bool";
    case FieldKind::Int: return "int";
    case FieldKind::Float: return "float";
    case FieldKind::Double: return "double";
    case FieldKind::String: return "string";
    case FieldKind::Vec2: return "Vec2";
    case FieldKind::Vec3: return "Vec3";
    case FieldKind::Color: return "Color";
    case FieldKind::Enum: return "enum";
    case FieldKind::ObjectRef: return "ObjectRef";
    case FieldKind::ComponentRef: return "Ref";
    case FieldKind::Template: return "Template";
    case FieldKind::List: return "list";
    case FieldKind::Record: return "record";
    case FieldKind::Action: return "Action";
    case FieldKind::Custom: return "custom";
  }
  return "?";
}

namespace {
constexpr size_t kMaxErrors = 40;
}  // namespace

// Stores at most 40 messages and skips repeats. With 40 stored, the next call adds the notice as
// entry 41, and from then on the first test drops everything. The cap also keeps the linear search
// for repeats short.
void AddError(std::vector<std::string>& errors, std::string message) {
  if (errors.size() > kMaxErrors) return;
  if (errors.size() == kMaxErrors) {
    errors.emplace_back("(further errors not shown)");
    return;
  }
  if (std::find(errors.begin(), errors.end(), message) == errors.end())
    errors.push_back(std::move(message));
}

// ---- ReadContext ----

ReadContext::ReadContext(std::string_view file, std::string_view where,
                         std::vector<std::string>& errors, PathResolver* resolver,
                         std::string_view fieldPath)
    : file_(file), where_(where), errors_(errors), resolver_(resolver), base_(fieldPath) {}

// Joins the base path and the open scopes: the name "items", index 2 and the name "clip" give
// "items[2].clip". The dot is left out when nothing precedes the name.
std::string ReadContext::FieldPath() const {
  std::string p(base_);
  // depth_ can be larger than the path_ array, so the loop stops at kMaxSegments and the "..."
  // below marks the cut.
  for (size_t i = 0; i < depth_ && i < kMaxSegments; ++i) {
    const Segment& s = path_[i];
    if (s.isIndex) {
      p += "[" + std::to_string(s.index) + "]";
    } else {
      if (!p.empty()) p += '.';
      p.append(s.name);
    }
  }
  if (depth_ > kMaxSegments) p += "...";
  return p;
}

// Builds "file: where: field: message" and returns false in every case, so a reader can fail with
// "return ctx.Error(...)". errorCount_ rises even when AddError drops the message as a repeat or
// over the cap.
bool ReadContext::Error(std::string_view message) {
  ++errorCount_;
  const std::string field = FieldPath();
  std::string line;
  line.reserve(file_.size() + where_.size() + field.size() + message.size() + 8);
  line.append(file_).append(": ").append(where_.empty() ? std::string_view("(root)") : where_);
  if (!field.empty()) line.append(": ").append(field);
  line.append(": ").append(message);
  AddError(errors_, std::move(line));
  return false;
}

// Without a resolver every path is unknown; the callers report the null result as a missing
// object.
SceneObject* ReadContext::FindObject(std::string_view path) {
  return resolver_ ? resolver_->Find(path) : nullptr;
}

// ---- Registry ----

struct Registry::State {
  // The vectors own the types and the maps only point at them. Each type sits behind a unique_ptr,
  // so those pointers stay valid when a vector grows.
  std::vector<std::unique_ptr<ComponentType>> components;
  std::vector<std::unique_ptr<RecordType>> records;
  std::vector<std::unique_ptr<EnumType>> enums;
  std::unordered_map<std::string, ComponentType*> componentsByName;
  std::unordered_map<std::type_index, ComponentType*> componentsByType;
  std::unordered_map<std::type_index, RecordType*> recordsByType;
  std::unordered_map<std::type_index, EnumType*> enumsByType;
  // Registration mistakes are gathered here instead of being thrown, and can be read through
  // problems().
  std::vector<std::string> problems;
  std::once_flag settled;
  // A once_flag cannot be asked whether it has run, so this separate flag tells Add that the
  // registry is closed.
  bool settledOnce = false;
};

Registry::Registry() : state_(std::make_unique<State>()) {}
Registry::~Registry() = default;

// Built on the first call, so registrations from static initialisers in other files find it ready
// whatever order those files run in.
Registry& Registry::Get() {
  static Registry registry;
  return registry;
}

// Takes ownership in every case: a refused type is freed on return and only the problem text
// remains.
void Registry::Add(std::unique_ptr<ComponentType> type) {
  State& s = *state_;
  // Settle runs once, so a type added after it would never receive its inherited fields or have
  // its field types checked.
  if (s.settledOnce) {
    s.problems.push_back("component type \"" + type->name() +
                         "\" is registered after the first lookup");
    return;
  }
  // Components are looked up both by name and by C++ type, so each of the two has to be unique.
  if (s.componentsByName.count(type->name()) || s.componentsByType.count(type->type())) {
    s.problems.push_back("component type \"" + type->name() + "\" is registered twice");
    return;
  }
  // The maps take the raw pointer before the move, because type is empty afterwards.
  s.componentsByName[type->name()] = type.get();
  s.componentsByType.emplace(type->type(), type.get());
  s.components.push_back(std::move(type));
}

void Registry::Add(std::unique_ptr<RecordType> type) {
  State& s = *state_;
  if (s.settledOnce) {
    s.problems.push_back("record type \"" + type->name() +
                         "\" is registered after the first lookup");
    return;
  }
  // Records are looked up by C++ type alone, so two record types may share a name.
  if (s.recordsByType.count(type->type())) {
    s.problems.push_back("record type \"" + type->name() + "\" is registered twice");
    return;
  }
  s.recordsByType.emplace(type->type(), type.get());
  s.records.push_back(std::move(type));
}

void Registry::Add(std::unique_ptr<EnumType> type) {
  State& s = *state_;
  if (s.settledOnce) {
    s.problems.push_back("enum \"" + type->name() + "\" is registered after the first lookup");
    return;
  }
  // As with records, only the C++ type has to be unique, not the name.
  if (s.enumsByType.count(type->type())) {
    s.problems.push_back("enum \"" + type->name() + "\" is registered twice");
    return;
  }
  s.enumsByType.emplace(type->type(), type.get());
  s.enums.push_back(std::move(type));
}

namespace {

// Reports a field whose record or enum type was never added. Lists are unwrapped down to their
// innermost element first, so a list of lists of a record is checked for that record. Other kinds
// need no registration here.
template <class Records, class Enums>
void CheckFieldType(const std::string& owner, const FieldInfo& f, const Records& records,
                    const Enums& enums, std::vector<std::string>& problems) {
  const ValueType* t = f.type;
  while (t && t->kind() == FieldKind::List) t = t->element();
  if (!t) return;
  if (t->kind() == FieldKind::Record && !records.count(t->type()))
    problems.push_back(owner + "." + f.name + ": record type " + t->name() + " is not registered");
  if (t->kind() == FieldKind::Enum && !enums.count(t->type()))
    problems.push_back(owner + "." + f.name + ": enum " + t->name() + " is not registered");
}

}  // namespace

// Completes the types on the first lookup. Concurrent callers wait in call_once until it is done,
// so a lookup never sees half-merged fields. It is const for the lookups' sake and changes only
// what state_ points to.
void Registry::Settle() const {
  std::call_once(state_->settled, [this] {
    State& s = *state_;
    // Inherited fields and operations are copied into each derived type (a field's address
    // reached through the base cast), bases first.
    std::function<void(RecordType*, bool, int)> settle = [&](RecordType* t, bool isComponent,
                                                             int depth) {
      // A type can be reached both from the loops below and as the base of another type. Marking
      // it before the recursion means it is merged once, and a circular base chain ends.
      if (t->settled_) return;
      t->settled_ = true;
      if (!t->base_) return;
      RecordType* base = nullptr;
      // Components and records live in separate maps, so a component's base has to be a registered
      // component and a record's base a registered record.
      if (isComponent) {
        auto it = s.componentsByType.find(*t->base_);
        if (it != s.componentsByType.end()) {
          base = it->second;
          static_cast<ComponentType*>(t)->baseType_ = it->second;
        }
      } else {
        auto it = s.recordsByType.find(*t->base_);
        if (it != s.recordsByType.end()) base = it->second;
      }
      // The type stays usable with only its own fields; the problem tells why the inherited ones
      // are absent.
      if (!base) {
        s.problems.push_back(t->name() + ": its base type is not registered");
        return;
      }
      if (depth > 64) {
        s.problems.push_back(t->name() + ": base chain too deep");
        return;
      }
      // The base is completed first, so its fields_ already hold everything from further up and
      // one level of copying is enough.
      settle(base, isComponent, depth + 1);
      std::vector<FieldInfo> fields;
      void* (*toBase)(void*) = t->toBase_;
      // A field declared again in the derived type hides the inherited one of the same name.
      for (const FieldInfo& f : base->fields_) {
        if (std::any_of(t->fields_.begin(), t->fields_.end(),
                        [&](const FieldInfo& own) { return own.name == f.name; }))
          continue;
        // Starts with no accessors. A field works either through a writer, with an optional
        // copier, or through an address, and only the kind that the base field has is wrapped
        // below.
        FieldInfo inherited{f.name, f.type, nullptr, nullptr, nullptr};
        if (f.write) {
          // The lambda captures its own copy of the base accessor and of toBase. Calls therefore
          // nest: for C derived from B derived from A, a pointer to C becomes one to B, then one
          // to A, before A's accessor sees it.
          auto write = f.write;
          inherited.write = [write, toBase](const Data& in, void* self, ReadContext& ctx) {
            return write(in, toBase(self), ctx);
          };
          if (f.copy) {
            auto copy = f.copy;
            inherited.copy = [copy, toBase](void* dst, const void* src, const CloneMap& map) {
              // toBase takes a plain void*, so const is cast away for the conversion only; copy
              // receives the source as const again.
              copy(toBase(dst), toBase(const_cast<void*>(src)), map);
            };
          }
        } else {
          auto inner = f.address;
          inherited.address = [inner, toBase](void* self) { return inner(toBase(self)); };
        }
        fields.push_back(std::move(inherited));
      }
      // Inherited fields come first and own fields follow: a base with a, b and a derived type
      // with b, c give a, b, c, where b is the derived one.
      for (FieldInfo& own : t->fields_) fields.push_back(std::move(own));
      t->fields_ = std::move(fields);
      // Operations are copied unwrapped, since a bound call takes a Component* and not a pointer
      // to the derived type. Base operations go after the type's own ones and are skipped when a
      // name is already present.
      for (const OpInfo& op : base->ops_)
        if (std::none_of(t->ops_.begin(), t->ops_.end(),
                         [&](const OpInfo& own) { return own.name == op.name; }))
          t->ops_.push_back(op);
    };
    for (auto& c : s.components) settle(c.get(), true, 0);
    for (auto& r : s.records) settle(r.get(), false, 0);
    // Runs after the merge, so inherited fields are checked too and are reported under each
    // derived type's name.
    for (auto& c : s.components)
      for (const FieldInfo& f : c->fields_)
        CheckFieldType(c->name(), f, s.recordsByType, s.enumsByType, s.problems);
    for (auto& r : s.records)
      for (const FieldInfo& f : r->fields_)
        CheckFieldType(r->name(), f, s.recordsByType, s.enumsByType, s.problems);
    // Set last; from here on Add refuses new types.
    s.settledOnce = true;
  });
}

// Any lookup closes the registry, so all types have to be added before the first one. An unknown
// name gives null.
const ComponentType* Registry::FindComponent(std::string_view name) const {
  Settle();
  auto it = state_->componentsByName.find(std::string(name));
  return it == state_->componentsByName.end() ? nullptr : it->second;
}

const ComponentType* Registry::FindComponent(std::type_index type) const {
  Settle();
  auto it = state_->componentsByType.find(type);
  return it == state_->componentsByType.end() ? nullptr : it->second;
}

// typeid on the reference yields the object's most derived class. A class that is not registered
// itself gives null, even if its base is registered.
const ComponentType* Registry::TypeOf(const Component& c) const {
  return FindComponent(std::type_index(typeid(c)));
}

const RecordType* Registry::FindRecord(std::type_index type) const {
  Settle();
  auto it = state_->recordsByType.find(type);
  return it == state_->recordsByType.end() ? nullptr : it->second;
}

const EnumType* Registry::FindEnum(std::type_index type) const {
  Settle();
  auto it = state_->enumsByType.find(type);
  return it == state_->enumsByType.end() ? nullptr : it->second;
}

// Lists the types in the order they were added; the registry keeps owning them.
std::vector<const ComponentType*> Registry::components() const {
  Settle();
  std::vector<const ComponentType*> out;
  for (auto& c : state_->components) out.push_back(c.get());
  return out;
}

// Settles first, so the list covers base and field type problems as well as refused registrations.
// The result is a copy.
std::vector<std::string> Registry::problems() const {
  Settle();
  return state_->problems;
}

// The returned pointer refers into fields_, so it is valid only while that vector is unchanged,
// which holds once the registry has settled.
const FieldInfo* RecordType::FindField(std::string_view name) const {
  for (const FieldInfo& f : fields_)
    if (f.name == name) return &f;
  return nullptr;
}

// Returns the first match; Settle keeps a base operation out when the type has one of the same
// name.
const OpInfo* ComponentType::FindOp(std::string_view name) const {
  for (const OpInfo& op : ops_)
    if (op.name == name) return &op;
  return nullptr;
}

// ---- codecs ----

namespace reflect_detail {

// Keeps what follows the last "::" and drops leading spaces: in "game::ui::Door" the cut is at 8,
// so 10 characters go and "Door" remains.
std::string UnqualifiedName(std::string_view written) {
  const size_t cut = written.rfind("::");
  if (cut != std::string_view::npos) written.remove_prefix(cut + 2);
  while (!written.empty() && written.front() == ' ') written.remove_prefix(1);
  return std::string(written);
}

bool ExpectArray(const Data& in, ReadContext& ctx) {
  if (in.isArray()) return true;
  return ctx.Error(std::string("expected a list, got ") + in.Describe());
}

// Accepts whole numbers from min to max and leaves out untouched on failure. NaN is refused by the
// fraction test, because it is not equal to its own floor; infinity passes that test and fails the
// next one.
bool ReadInteger(const Data& in, int64_t min, int64_t max, int64_t& out, ReadContext& ctx) {
  if (!in.isNumber()) return ctx.Error(std::string("expected an integer, got ") + in.Describe());
  const double v = in.number();
  if (v != std::floor(v)) return ctx.Error("expected an integer, got a fraction");
  // Converting a double outside the int64_t range is undefined, so this comes before the cast. The
  // lower bound, -2^63, is included, but 2^63 is not, as the largest int64_t is one less.
  if (!(v >= -9.2233720368547758e18 && v < 9.2233720368547758e18))
    return ctx.Error("integer out of range");
  const int64_t i = static_cast<int64_t>(v);
  // Narrower targets are limited here: with min 0 and max 255, the value 300 is an error and is
  // not cut down to 44.
  if (i < min || i > max) return ctx.Error("integer out of range");
  out = i;
  return true;
}

// Accepts a registered name or its number. A number that matches no registered value is refused,
// so out cannot end up holding a value unknown to the enum's description.
bool ReadEnum(const Data& in, std::type_index type, int64_t& out, ReadContext& ctx) {
  const EnumType* e = Registry::Get().FindEnum(type);
  if (!e) return ctx.Error("enum type is not registered");
  // Builds the list of choices only when an error message needs it.
  auto listNames = [e] {
    std::string names;
    for (const auto& [n, v] : e->values()) names += (names.empty() ? "" : ", ") + n;
    return names;
  };
  if (in.isString()) {
    for (const auto& [n, v] : e->values())
      if (n == in.string()) {
        out = v;
        return true;
      }
    return ctx.Error("unknown " + e->name() + " value \"" + in.string() +
                     "\" (one of: " + listNames() + ")");
  }
  if (in.isNumber()) {
    int64_t i = 0;
    // The full range is allowed because the comparison with the registered values does the real
    // check.
    if (!ReadInteger(in, INT64_MIN, INT64_MAX, i, ctx)) return false;
    for (const auto& [n, v] : e->values())
      if (v == i) {
        out = v;
        return true;
      }
    return ctx.Error("no " + e->name() + " value " + std::to_string(i) +
                     " (one of: " + listNames() + ")");
  }
  return ctx.Error("expected a " + e->name() + " name or number, got " + in.Describe());
}

// This and the two functions below give the registered name for use in messages, or the fallback
// when the type is not registered.
std::string EnumName(std::type_index type, const std::string& fallback) {
  const EnumType* e = Registry::Get().FindEnum(type);
  return e ? e->name() : fallback;
}

std::string ComponentName(std::type_index type, const std::string& fallback) {
  const ComponentType* c = Registry::Get().FindComponent(type);
  return c ? c->name() : fallback;
}

std::string RecordName(std::type_index type, const std::string& fallback) {
  const RecordType* r = Registry::Get().FindRecord(type);
  return r ? r->name() : fallback;
}

// Success does not always mean that an object was found: found stays null for a null value and
// also while checking, when paths are not resolved. Callers have to tell these two cases apart
// themselves.
bool ReadObjectPath(const Data& in, SceneObject*& found, ReadContext& ctx) {
  found = nullptr;
  if (in.isNull()) return true;
  if (!in.isString())
    return ctx.Error(std::string("expected an object path (a string) or null, got ") +
                     in.Describe());
  if (ctx.checking()) return true;
  found = ctx.FindObject(in.string());
  if (!found) return ctx.Error("no object at \"" + in.string() + "\"");
  return true;
}

// Expects in to be the string path that was already read.
bool ReportMissingComponent(const Data& in, const std::string& typeName, ReadContext& ctx) {
  return ctx.Error("no " + typeName + " on \"" + in.string() + "\"");
}

// Writes straight into out, field by field. A bad field does not stop the others, so one pass
// reports all of them, but the good fields are already written when the result is false. Fields
// absent from the data keep their values.
bool ReadRecord(const Data& in, std::type_index type, void* out, ReadContext& ctx) {
  const RecordType* r = Registry::Get().FindRecord(type);
  if (!r) return ctx.Error("record type is not registered");
  if (!in.isObject())
    return ctx.Error("expected an object of " + r->name() + " fields, got " + in.Describe());
  bool ok = true;
  for (const auto& [key, value] : in.members()) {
    // Adds the key to the error path until the end of this round.
    ReadContext::Scope at(ctx, key);
    const FieldInfo* f = r->FindField(key);
    if (!f) {
      ok = ctx.Error("unknown field");
      continue;
    }
    // Write stands before "&& ok" on purpose: the other way round, the first failure would skip
    // reading the remaining fields.
    ok = f->Write(value, out, ctx) && ok;
  }
  return ok;
}

// Copies nothing when the type is not registered.
void CopyRecordFields(std::type_index type, void* dst, const void* src, const CloneMap& map) {
  const RecordType* r = Registry::Get().FindRecord(type);
  if (!r) return;
  for (const FieldInfo& f : r->fields()) f.CopyBetween(dst, src, map);
}

// Redirects each entry to the object and component that map gives for its ids. The bound call can
// be shared as it is, because it receives its target at each Invoke and holds only the operation
// and its arguments. The description is copied too, so it still names the source's path.
Action CopyAction(const Action& src, const CloneMap& map) {
  Action out;
  for (const Action::Entry& e : src.entries()) {
    Action::Entry copy = e;
    copy.object = map.Object(e.object);
    copy.component = map.Component(e.component);
    out.Add(std::move(copy));
  }
  return out;
}

bool Checking(const ReadContext& ctx) { return ctx.checking(); }

bool IsNull(const Data& in) { return in.isNull(); }

bool ArraySize(const Data& in, size_t& size, ReadContext& ctx) {
  if (!ExpectArray(in, ctx)) return false;
  size = in.items().size();
  return true;
}

// The index has to be below the size that ArraySize reported; it is not checked again here.
bool ReadItem(const Data& in, size_t index, const ValueType& type, void* out, ReadContext& ctx) {
  ReadContext::Scope at(ctx, index);
  return type.Read(in.items()[index], out, ctx);
}

// out[i] has to point to storage of the type that types[i] reads. The count is compared first, so
// the loop can index args and out by types. Errors appear under paths such as "args[1]".
bool ReadArgs(const std::vector<Data>& args, const std::vector<const ValueType*>& types,
              void* const* out, ReadContext& ctx) {
  ReadContext::Scope at(ctx, "args");
  if (args.size() != types.size())
    return ctx.Error("takes " + std::to_string(types.size()) + " argument(s), got " +
                     std::to_string(args.size()));
  bool ok = true;
  for (size_t i = 0; i < types.size(); ++i) {
    ReadContext::Scope index(ctx, i);
    // Reads every argument even after a failure, so all bad ones are reported together.
    ok = types[i]->Read(args[i], out[i], ctx) && ok;
  }
  return ok;
}

// ---- registration steps ----

struct TypeAccess {
  // TypeAccess gives the registration functions below their way to the private lists of a type;
  // those functions only forward to it.
  static void AddField(RecordType& t, FieldInfo f) { t.fields_.push_back(std::move(f)); }
  // Valid only after AddField, since back() on an empty vector is undefined. The reference lasts
  // until the next field is added.
  static FieldInfo& LastField(RecordType& t) { return t.fields_.back(); }
  static void AddOp(RecordType& t, OpInfo op) { t.ops_.push_back(std::move(op)); }
  static void SetBase(RecordType& t, std::type_index base, void* (*toBase)(void*)) {
    // Only the base's type index is noted. Settle looks it up later, so a base may be registered
    // after the types derived from it.
    t.base_ = base;
    t.toBase_ = toBase;
  }
  static void AddValue(EnumType& t, std::string name, int64_t value) {
    t.values_.emplace_back(std::move(name), value);
  }
};

// Returns a bare owning pointer. The caller fills in fields and operations and then has to pass it
// to AddType, which hands it to the registry; otherwise it leaks.
RecordType* NewComponentType(std::string_view written, std::type_index type,
                             std::unique_ptr<Component> (*create)(),
                             bool (*isInstance)(const Component&), void* (*self)(Component*)) {
  auto* t = new ComponentType(UnqualifiedName(written), type);
  t->SetHooks(create, isInstance, self);
  return t;
}

RecordType* NewRecordType(std::string_view written, std::type_index type) {
  return new RecordType(UnqualifiedName(written), type);
}

EnumType* NewEnumType(std::string_view written, std::type_index type) {
  return new EnumType(UnqualifiedName(written), type);
}

// The dynamic type decides which Add is used, so a component passed as a RecordType still lands
// among the components. Ownership goes to the registry even when it refuses the type, so the
// pointer must not be used after this call.
void AddType(RecordType* type) {
  if (auto* component = dynamic_cast<ComponentType*>(type))
    Registry::Get().Add(std::unique_ptr<ComponentType>(component));
  else
    Registry::Get().Add(std::unique_ptr<RecordType>(type));
}

void AddType(EnumType* type) { Registry::Get().Add(std::unique_ptr<EnumType>(type)); }

void AddField(RecordType& type, FieldInfo field) { TypeAccess::AddField(type, std::move(field)); }
FieldInfo& LastField(RecordType& type) { return TypeAccess::LastField(type); }
void AddOp(RecordType& type, OpInfo op) { TypeAccess::AddOp(type, std::move(op)); }
void SetBase(RecordType& type, std::type_index base, void* (*toBase)(void*)) {
  TypeAccess::SetBase(type, base, toBase);
}
void AddEnumValue(EnumType& type, std::string name, int64_t value) {
  TypeAccess::AddValue(type, std::move(name), value);
}

}  // namespace reflect_detail

namespace {

// The negated test also catches NaN, for which every comparison is false. With FLT_MAX as the
// limit, 1e39 is refused here before anyone casts it to float.
bool ReadFinite(const Data& in, double limit, double& out, ReadContext& ctx) {
  if (!in.isNumber()) return ctx.Error(std::string("expected a number, got ") + in.Describe());
  const double v = in.number();
  if (!(std::fabs(v) <= limit)) return ctx.Error("number out of range");
  out = v;
  return true;
}

// out needs room for maxCount floats. Elements beyond the given ones keep what the caller put
// there, which is how a missing z becomes 0 and a missing alpha 1. A failure can leave the first
// elements written, so callers pass a scratch array.
bool ReadNumbers(const Data& in, size_t minCount, size_t maxCount, float* out, const char* expected,
                 ReadContext& ctx) {
  if (!in.isArray() || in.items().size() < minCount || in.items().size() > maxCount)
    return ctx.Error(std::string("expected ") + expected + ", got " + in.Describe());
  for (size_t i = 0; i < in.items().size(); ++i) {
    double v = 0;
    ReadContext::Scope at(ctx, i);
    if (!ReadFinite(in.items()[i], FLT_MAX, v, ctx)) return false;
    out[i] = static_cast<float>(v);
  }
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool FieldCodec<bool>::Read(const Data& in, bool& out, ReadContext& ctx) {
  if (!in.isBool()) return ctx.Error(std::string("expected true or false, got ") + in.Describe());
  out = in.boolean();
  return true;
}

bool FieldCodec<float>::Read(const Data& in, float& out, ReadContext& ctx) {
  double v = 0;
  if (!ReadFinite(in, FLT_MAX, v, ctx)) return false;
  out = static_cast<float>(v);
  return true;
}

bool FieldCodec<double>::Read(const Data& in, double& out, ReadContext& ctx) {
  return ReadFinite(in, DBL_MAX, out, ctx);
}

bool FieldCodec<std::string>::Read(const Data& in, std::string& out, ReadContext& ctx) {
  if (!in.isString()) return ctx.Error(std::string("expected a string, got ") + in.Describe());
  out = in.string();
  return true;
}

bool FieldCodec<Vec2>::Read(const Data& in, Vec2& out, ReadContext& ctx) {
  float v[2] = {0, 0};
  if (!ReadNumbers(in, 2, 2, v, "[x, y]", ctx)) return false;
  out = {v[0], v[1]};
  return true;
}

bool FieldCodec<Vec3>::Read(const Data& in, Vec3& out, ReadContext& ctx) {
  float v[3] = {0, 0, 0};
  if (!ReadNumbers(in, 2, 3, v, "[x, y] or [x, y, z]", ctx)) return false;
  out = {v[0], v[1], v[2]};
  return true;
}

// Accepts hex text or a list of three or four channels; out changes only when the whole colour is
// valid.
bool FieldCodec<Color>::Read(const Data& in, Color& out, ReadContext& ctx) {
  if (in.isString()) {
    const std::string& s = in.string();
    // Seven characters are "#" and three hex pairs, nine add a pair for alpha.
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
      float c[4] = {0, 0, 0, 1};
      bool ok = true;
      // i walks the pairs: the digits are at i + 1 and i + 2 and the channel is i / 2. In
      // "#ff8000", i = 2 reads "80", which is 128, and stores 128 / 255, about 0.502, as green.
      // Six digits leave alpha at 1.
      for (size_t i = 0; i + 1 < s.size(); i += 2) {
        const int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
        if (hi < 0 || lo < 0)
          ok = false;
        else
          c[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
      }
      if (ok) {
        out = {c[0], c[1], c[2], c[3]};
        return true;
      }
    }
    return ctx.Error("expected a colour \"#rrggbb\" or \"#rrggbbaa\", got \"" + s + "\"");
  }
  float c[4] = {0, 0, 0, 1};
  if (!ReadNumbers(in, 3, 4, c, "[r, g, b] or [r, g, b, a] (0..1)", ctx)) return false;
  // Checks all four channels; an alpha that was left out is 1 and passes.
  for (size_t i = 0; i < 4; ++i)
    if (!(c[i] >= 0 && c[i] <= 1)) {
      ReadContext::Scope at(ctx, i);
      return ctx.Error("colour channel outside 0..1");
    }
  out = {c[0], c[1], c[2], c[3]};
  return true;
}

bool FieldCodec<ObjectRef>::Read(const Data& in, ObjectRef& out, ReadContext& ctx) {
  SceneObject* o = nullptr;
  if (!reflect_detail::ReadObjectPath(in, o, ctx)) return false;
  // While checking, a path is accepted without being resolved. The old reference is then kept, and
  // only an explicit null clears it.
  if (o || in.isNull()) out = o;
  return true;
}

bool FieldCodec<const Template*>::Read(const Data& in, const Template*& out, ReadContext& ctx) {
  if (in.isNull()) {
    out = nullptr;
    return true;
  }
  if (!in.isString())
    return ctx.Error(std::string("expected a template name (a string), got ") + in.Describe());
  if (!Resources::IsValidName(in.string()))
    return ctx.Error("\"" + in.string() + "\" is not a template name");
  // Unlike object paths, templates are loaded even while checking, and the loader gets this
  // context's error list.
  const Template* t = Resources::LoadTemplate(in.string(), ctx.errors());
  if (!t) return ctx.Error("no template \"" + in.string() + "\"");
  out = t;
  return true;
}

// ---- actions ----

namespace {

// Operations on the target object itself, for entries of type "SceneObject" or whose
// operation no component of the target has.
struct ObjectOp {
  const char* name;
  // BindObjectOp compares the argument count with this before calling bind, so bind may index args
  // up to it.
  size_t arity;
  // Reads the arguments once and yields a call that takes the object later, so wrong arguments
  // show up when the data is read and not when the action fires.
  bool (*bind)(const std::vector<Data>& args, ReadContext& ctx,
               std::function<void(SceneObject*)>& out);
};

const ObjectOp kObjectOps[] = {
    {"SetActive", 1,
     [](const std::vector<Data>& args, ReadContext& ctx, std::function<void(SceneObject*)>& out) {
       bool active = false;
       ReadContext::Scope at(ctx, "args");
       ReadContext::Scope index(ctx, size_t{0});
       // args[0] exists because the arity of 1 has been checked. The flag is captured by value and
       // does not depend on args afterwards.
       if (!ReadValue(args[0], active, ctx)) return false;
       out = [active](SceneObject* o) { o->SetActive(active); };
       return true;
     }},
    {"Destroy", 0,
     [](const std::vector<Data>&, ReadContext&, std::function<void(SceneObject*)>& out) {
       out = [](SceneObject* o) { o->engine().Destroy(o); };
       return true;
     }},
};

const ObjectOp* FindObjectOp(std::string_view name) {
  for (const ObjectOp& op : kObjectOps)
    if (name == op.name) return &op;
  return nullptr;
}

// SetActive with an empty list, for example, fails here with "takes 1 argument(s), got 0".
bool BindObjectOp(const ObjectOp& op, const std::vector<Data>& args, ReadContext& ctx,
                  std::function<void(SceneObject*)>& out) {
  if (args.size() != op.arity) {
    ReadContext::Scope at(ctx, "args");
    return ctx.Error("takes " + std::to_string(op.arity) + " argument(s), got " +
                     std::to_string(args.size()));
  }
  return op.bind(args, ctx, out);
}

constexpr std::string_view kObjectTypeName = "SceneObject";

// Adds one entry to out, or nothing on failure. It sorts the keys, checks their kinds, settles the
// operation as far as "type" allows, and then either test-binds the arguments (checking) or finds
// the target and binds for real.
bool ReadActionEntry(const Data& in, Action& out, ReadContext& ctx) {
  if (!in.isObject())
    return ctx.Error(std::string("expected an action entry {\"target\", \"op\"}, got ") +
                     in.Describe());
  const Data *target = nullptr, *type = nullptr, *op = nullptr, *args = nullptr;
  bool ok = true;
  for (const auto& [key, value] : in.members()) {
    if (key == "target")
      target = &value;
    else if (key == "type")
      type = &value;
    else if (key == "op")
      op = &value;
    else if (key == "args")
      args = &value;
    else {
      ReadContext::Scope at(ctx, key);
      // An unknown key does not stop the entry at once, so errors in its other keys are still
      // reported; ok ends it further down.
      ok = ctx.Error("unknown key (an entry has target, type, op, args)");
    }
  }
  if (!target || !target->isString()) {
    ReadContext::Scope at(ctx, "target");
    return ctx.Error(target ? std::string("expected an object path (a string), got ") +
                                  target->Describe()
                            : std::string("missing"));
  }
  if (!op || !op->isString()) {
    ReadContext::Scope at(ctx, "op");
    return ctx.Error(op ? std::string("expected an operation name, got ") + op->Describe()
                        : std::string("missing"));
  }
  // Missing args count as an empty list; being static, it can safely outlive this call's reference
  // to it.
  static const std::vector<Data> kNoArgs;
  if (args && !args->isArray()) {
    ReadContext::Scope at(ctx, "args");
    return ctx.Error(std::string("expected a list, got ") + args->Describe());
  }
  const std::vector<Data>& argv = args ? args->items() : kNoArgs;
  const std::string& opName = op->string();
  const std::string& path = target->string();

  const ComponentType* ct = nullptr;
  bool onObject = false;
  if (type) {
    ReadContext::Scope at(ctx, "type");
    if (!type->isString())
      return ctx.Error(std::string("expected a type name, got ") + type->Describe());
    // "SceneObject" is no registered component but stands for the target object itself, so it
    // skips the registry.
    onObject = type->string() == kObjectTypeName;
    if (!onObject) {
      ct = Registry::Get().FindComponent(type->string());
      if (!ct) return ctx.Error("unknown component type \"" + type->string() + "\"");
    }
  }
  const OpInfo* opInfo = nullptr;
  const ObjectOp* objectOp = nullptr;
  // With a type given, the operation can be verified before the target is known, even while
  // checking.
  if (ct || onObject) {
    opInfo = ct ? ct->FindOp(opName) : nullptr;
    objectOp = onObject ? FindObjectOp(opName) : nullptr;
    if (!opInfo && !objectOp) {
      ReadContext::Scope at(ctx, "op");
      return ctx.Error((ct ? ct->name() : std::string(kObjectTypeName)) + " has no operation \"" +
                       opName + "\"");
    }
  }
  if (!ok) return false;

  // Binding into a scratch call tests the number and kinds of the arguments without needing a
  // target; out gets nothing.
  if (ctx.checking()) {
    if (opInfo) {
      OpCall scratch;
      return opInfo->bind(argv, ctx, scratch);
    }
    if (objectOp) {
      std::function<void(SceneObject*)> scratch;
      return BindObjectOp(*objectOp, argv, ctx, scratch);
    }
    // Without a type the operation depends on the target's components, so it can only be verified
    // when the scene objects exist.
    return true;
  }

  SceneObject* obj = nullptr;
  {
    ReadContext::Scope at(ctx, "target");
    obj = ctx.FindObject(path);
    if (!obj) return ctx.Error("no object at \"" + path + "\"");
  }
  Component* comp = nullptr;
  if (ct) {
    // With several matching components, the first live one in the order they were added is used.
    for (const auto& c : obj->components())
      if (!c->destroyed() && ct->IsInstance(*c)) {
        comp = c.get();
        break;
      }
    if (!comp) {
      ReadContext::Scope at(ctx, "target");
      return ctx.Error("no " + ct->name() + " on \"" + path + "\"");
    }
  } else if (!onObject) {
    // Without a type, the first live component whose registered type has the operation wins.
    // Object operations come second: a component with its own "Destroy" operation takes precedence
    // over destroying the object.
    for (const auto& c : obj->components()) {
      if (c->destroyed()) continue;
      const ComponentType* t = Registry::Get().TypeOf(*c);
      // The assignment is intended: opInfo keeps the match, or ends up null when no component has
      // the operation.
      if (t && (opInfo = t->FindOp(opName))) {
        comp = c.get();
        ct = t;
        break;
      }
    }
    if (!comp) objectOp = FindObjectOp(opName);
    if (!comp && !objectOp) {
      ReadContext::Scope at(ctx, "op");
      return ctx.Error("no component on \"" + path + "\" has an operation \"" + opName + "\"");
    }
  }

  Action::Entry entry;
  // Ids are stored, not pointers, so Invoke can notice that the target has been destroyed since.
  entry.object = obj->id();
  // Used in log messages, for example "Hud/Button: SceneObject.SetActive".
  entry.description = path + ": " + (ct ? ct->name() : std::string(kObjectTypeName)) + "." + opName;
  if (opInfo) {
    OpCall call;
    if (!opInfo->bind(argv, ctx, call)) return false;
    // A set component id makes Invoke require this component as well as the object; the object
    // branch leaves it unset.
    entry.component = comp->id();
    entry.call = [call = std::move(call)](SceneObject*, Component* c) { call(c); };
  } else {
    std::function<void(SceneObject*)> call;
    if (!BindObjectOp(*objectOp, argv, ctx, call)) return false;
    entry.call = [call = std::move(call)](SceneObject* o, Component*) { call(o); };
  }
  out.Add(std::move(entry));
  return true;
}

// Looks up paths from the roots of one scene and finds nothing when the scene is null. It does not
// own the scene, which has to outlive it.
class SceneRootResolver : public PathResolver {
 public:
  explicit SceneRootResolver(Scene* scene) : scene_(scene) {}
  SceneObject* Find(std::string_view path) override {
    return scene_ ? scene_->Find(path) : nullptr;
  }

 private:
  Scene* scene_;
};

}  // namespace

// Accepts one entry, a list of entries, or null for an empty action. It is all or nothing: entries
// gather in result, and a single bad one leaves out as it was, though the rest are still read for
// their errors.
bool FieldCodec<Action>::Read(const Data& in, Action& out, ReadContext& ctx) {
  Action result;
  bool ok = true;
  if (in.isArray()) {
    for (size_t i = 0; i < in.items().size(); ++i) {
      ReadContext::Scope at(ctx, i);
      ok = ReadActionEntry(in.items()[i], result, ctx) && ok;
    }
  } else if (in.isObject()) {
    ok = ReadActionEntry(in, result, ctx);
  } else if (!in.isNull()) {
    return ctx.Error(std::string("expected an action entry or a list of them, got ") +
                     in.Describe());
  }
  if (ok) out = std::move(result);
  return ok;
}

// The entry has no target to look up, so Invoke cannot tell when it is out of date: whatever fn
// refers to has to live as long as the listener. An empty fn is accepted and does nothing.
void Action::AddListener(std::function<void()> fn) {
  Entry e;
  e.needsTarget = false;
  e.description = "listener";
  e.call = [fn = std::move(fn)](SceneObject*, Component*) {
    if (fn) fn();
  };
  entries_.push_back(std::move(e));
}

// Binds an operation by name from code. It neither throws nor returns an error: an entry that
// cannot be bound is still added with its problem text, and Invoke logs that text each time in
// place of the call.
void Action::AddCall(Component* target, std::string_view op, const std::vector<Data>& args) {
  Entry e;
  const ComponentType* type = target ? Registry::Get().TypeOf(*target) : nullptr;
  e.description =
      (target && target->gameObject() ? target->gameObject()->Path() : std::string("?")) + ": " +
      (type ? type->name() : std::string("?")) + "." + std::string(op);
  const OpInfo* info = type ? type->FindOp(op) : nullptr;
  if (!target) {
    e.problem = "no target";
  } else if (!info) {
    e.problem = "unknown operation";
  } else {
    std::vector<std::string> errors;
    // Object paths among the arguments are resolved from the roots of the target's own scene.
    SceneRootResolver resolver(target->gameObject() ? target->gameObject()->scene() : nullptr);
    // Messages go to a local list, with "code" where the file name would stand; only the first one
    // is kept, as the entry's problem.
    ReadContext ctx("code", e.description, errors, &resolver);
    OpCall call;
    if (info->bind(args, ctx, call)) {
      e.object = target->gameObject() ? target->gameObject()->id() : ObjectId{};
      e.component = target->id();
      e.call = [call = std::move(call)](SceneObject*, Component* c) { call(c); };
    } else {
      e.problem = errors.empty() ? "arguments do not fit" : errors.front();
    }
  }
  entries_.push_back(std::move(e));
}

// Runs the entries in order. One that has a problem or a lost target is logged and skipped, and
// the rest still run.
void Action::Invoke() const {
  // A call may change this action (or destroy its owner): walk a copy.
  const std::vector<Entry> entries = entries_;
  for (const Entry& e : entries) {
    if (!e.problem.empty()) {
      LogWarning("Action " + e.description + ": " + e.problem);
      continue;
    }
    SceneObject* o = nullptr;
    Component* c = nullptr;
    if (e.needsTarget) {
      // Looked up just before each call, because an earlier entry may have destroyed the target of
      // a later one.
      o = ObjectTable().Get(e.object);
      c = e.component ? ComponentTable().Get(e.component) : nullptr;
      // A lost component skips the call even if its object is still there. Entries without a
      // component id are object operations and pass a null c.
      if (!o || (e.component && !c)) {
        LogWarning("Action " + e.description + ": the target is gone");
        continue;
      }
    }
    try {
      e.call(o, c);
    } catch (const std::exception& ex) {
      LogError("Action " + e.description + ": " + ex.what());
    }
  }
}

// ---- builtin value types ----

// A list of flags: std::vector<bool> has no element references to read into.
template <>
struct FieldCodec<std::vector<bool>> {
  using Element = bool;
  static constexpr FieldKind kind = FieldKind::List;
  static std::string Name() { return "list of bool"; }
  static bool Read(const Data& in, std::vector<bool>& out, ReadContext& ctx) {
    if (!reflect_detail::ExpectArray(in, ctx)) return false;
    std::vector<bool> values(in.items().size());
    bool ok = true;
    for (size_t i = 0; i < values.size(); ++i) {
      ReadContext::Scope at(ctx, i);
      bool b = false;
      // Reads into a plain bool and copies it over, going on after a failure so that each bad item
      // is reported.
      ok = FieldCodec<bool>::Read(in.items()[i], b, ctx) && ok;
      values[i] = b;
    }
    if (ok) out = std::move(values);
    return ok;
  }
};

namespace reflect_detail {

// Each T gets one shared instance, built on first use, so the returned pointer can be stored for
// the rest of the run.
template <class T>
const ValueType* BuiltinValueType() {
  static const CodecValueType<T> type;
  return &type;
}

// The template's body is in this .cpp, so other files can link only to the types instantiated
// here. long and long long are listed separately because they are distinct types even where their
// sizes match.
template const ValueType* BuiltinValueType<bool>();
template const ValueType* BuiltinValueType<char>();
template const ValueType* BuiltinValueType<signed char>();
template const ValueType* BuiltinValueType<unsigned char>();
template const ValueType* BuiltinValueType<short>();
template const ValueType* BuiltinValueType<unsigned short>();
template const ValueType* BuiltinValueType<int>();
template const ValueType* BuiltinValueType<unsigned>();
template const ValueType* BuiltinValueType<long>();
template const ValueType* BuiltinValueType<unsigned long>();
template const ValueType* BuiltinValueType<long long>();
template const ValueType* BuiltinValueType<unsigned long long>();
template const ValueType* BuiltinValueType<float>();
template const ValueType* BuiltinValueType<double>();
template const ValueType* BuiltinValueType<std::string>();
template const ValueType* BuiltinValueType<Vec2>();
template const ValueType* BuiltinValueType<Vec3>();
template const ValueType* BuiltinValueType<Color>();
template const ValueType* BuiltinValueType<ObjectRef>();
template const ValueType* BuiltinValueType<const Template*>();
template const ValueType* BuiltinValueType<Action>();
// Needs the vector<bool> codec above to be declared first, or the general one would be picked.
template const ValueType* BuiltinValueType<std::vector<bool>>();

}  // namespace reflect_detail

}  // namespace pr
