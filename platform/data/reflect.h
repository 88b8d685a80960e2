#pragma once
// The type registry: component types, plain records and enums that scene data can name,
// with their fields and bindable operations, as the loader and the cloner see them. Types
// register with platform/data/register.h; this header adds reading values (the contexts,
// the codecs) and looking types up.
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/core/object.h"
#include "platform/data/register.h"
#include "platform/data/scene_data.h"
#include "platform/base/type_name.h"

namespace pr {

const char* FieldKindName(FieldKind kind);

// Appends `message` unless it is already listed; stops adding after a few dozen lines so
// that hostile input cannot flood the log.
void AddError(std::vector<std::string>& errors, std::string message);

// Finds objects by path while values are written (paths are relative to a scene's roots
// or to a template copy's root).
class PathResolver {
 public:
  virtual ~PathResolver() = default;
  virtual SceneObject* Find(std::string_view path) = 0;
};

// Where a value is being read (for messages) and how references resolve. A context
// without a resolver only checks values (parse time): references are not looked up.
// The strings it is given must outlive it.
class ReadContext {
 public:
  ReadContext(std::string_view file, std::string_view where, std::vector<std::string>& errors,
              PathResolver* resolver = nullptr, std::string_view fieldPath = {});
  ReadContext(const ReadContext&) = delete;
  ReadContext& operator=(const ReadContext&) = delete;

  bool checking() const { return resolver_ == nullptr; }
  // Reports "file: where: field.path: message"; always returns false.
  bool Error(std::string_view message);
  int errorCount() const { return errorCount_; }
  std::vector<std::string>& errors() { return errors_; }
  // nullptr while checking or when nothing is at `path`.
  SceneObject* FindObject(std::string_view path);
  PathResolver* resolver() const { return resolver_; }
  // "Button.onClick[0].target".
  std::string FieldPath() const;
  std::string_view file() const { return file_; }
  std::string_view where() const { return where_; }

  // Extends the field path for the lifetime of the scope: ".name" or "[index]". Cheap:
  // the path is only spelled out when an error is reported.
  class Scope {
   public:
    Scope(ReadContext& ctx, std::string_view name) : ctx_(ctx) { ctx.Push({name, 0, false}); }
    Scope(ReadContext& ctx, size_t index) : ctx_(ctx) { ctx.Push({{}, index, true}); }
    ~Scope() { --ctx_.depth_; }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    ReadContext& ctx_;
  };

 private:
  struct Segment {
    std::string_view name;
    size_t index;
    bool isIndex;
  };
  std::string_view file_;
  std::string_view where_;
  std::vector<std::string>& errors_;
  PathResolver* resolver_;
  void Push(Segment s) {
    if (depth_ < kMaxSegments) path_[depth_] = s;
    ++depth_;
  }
  // Deeper paths are cut short in messages.
  static constexpr size_t kMaxSegments = 24;
  std::string_view base_;
  Segment path_[kMaxSegments];
  size_t depth_ = 0;
  int errorCount_ = 0;
};

// ---- value codecs ----

// How a C++ type is read from scene data. Specialise it (fully) for a new kind:
//
//   template <> struct FieldCodec<AnimationCurve> {
//     static constexpr FieldKind kind = FieldKind::Custom;
//     static std::string Name() { return "AnimationCurve"; }
//     static bool Read(const Data& in, AnimationCurve& out, ReadContext& ctx);
//   };
//
// in a header that the registering .cpp files include. Read reports problems through
// ctx.Error and may use ReadValue for nested values. A specialisation takes precedence over
// the enum and record forms (register.h); the kinds below are read by reflect.cpp.

// Helpers the codecs share (reflect.cpp).
namespace reflect_detail {
bool ReadInteger(const Data& in, int64_t min, int64_t max, int64_t& out, ReadContext& ctx);
Action CopyAction(const Action& src, const CloneMap& map);
bool ExpectArray(const Data& in, ReadContext& ctx);
}  // namespace reflect_detail

template <>
struct FieldCodec<bool> {
  static constexpr FieldKind kind = FieldKind::Bool;
  static std::string Name() { return "bool"; }
  static bool Read(const Data& in, bool& out, ReadContext& ctx);
};

template <class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) struct FieldCodec<T> {
  static constexpr FieldKind kind = FieldKind::Int;
  static std::string Name() { return "int"; }
  static bool Read(const Data& in, T& out, ReadContext& ctx) {
    constexpr int64_t kMax = std::numeric_limits<T>::max() > std::numeric_limits<int64_t>::max()
                                 ? std::numeric_limits<int64_t>::max()
                                 : static_cast<int64_t>(std::numeric_limits<T>::max());
    int64_t v = 0;
    if (!reflect_detail::ReadInteger(in, static_cast<int64_t>(std::numeric_limits<T>::min()), kMax,
                                     v, ctx))
      return false;
    out = static_cast<T>(v);
    return true;
  }
};

template <>
struct FieldCodec<float> {
  static constexpr FieldKind kind = FieldKind::Float;
  static std::string Name() { return "float"; }
  static bool Read(const Data& in, float& out, ReadContext& ctx);
};

template <>
struct FieldCodec<double> {
  static constexpr FieldKind kind = FieldKind::Double;
  static std::string Name() { return "double"; }
  static bool Read(const Data& in, double& out, ReadContext& ctx);
};

template <>
struct FieldCodec<std::string> {
  static constexpr FieldKind kind = FieldKind::String;
  static std::string Name() { return "string"; }
  static bool Read(const Data& in, std::string& out, ReadContext& ctx);
};

template <>
struct FieldCodec<Vec2> {
  static constexpr FieldKind kind = FieldKind::Vec2;
  static std::string Name() { return "Vec2"; }
  static bool Read(const Data& in, Vec2& out, ReadContext& ctx);
};

template <>
struct FieldCodec<Vec3> {
  static constexpr FieldKind kind = FieldKind::Vec3;
  static std::string Name() { return "Vec3"; }
  static bool Read(const Data& in, Vec3& out, ReadContext& ctx);
};

template <>
struct FieldCodec<Color> {
  static constexpr FieldKind kind = FieldKind::Color;
  static std::string Name() { return "Color"; }
  static bool Read(const Data& in, Color& out, ReadContext& ctx);
};

template <>
struct FieldCodec<ObjectRef> {
  static constexpr FieldKind kind = FieldKind::ObjectRef;
  static std::string Name() { return "ObjectRef"; }
  static bool Read(const Data& in, ObjectRef& out, ReadContext& ctx);
  static void Copy(ObjectRef& dst, const ObjectRef& src, const CloneMap& map) {
    dst = ObjectRef(map.Object(src.id()));
  }
};

template <>
struct FieldCodec<const Template*> {
  static constexpr FieldKind kind = FieldKind::Template;
  static std::string Name() { return "Template"; }
  static bool Read(const Data& in, const Template*& out, ReadContext& ctx);
};

template <>
struct FieldCodec<Action> {
  static constexpr FieldKind kind = FieldKind::Action;
  static std::string Name() { return "Action"; }
  static bool Read(const Data& in, Action& out, ReadContext& ctx);
  static void Copy(Action& dst, const Action& src, const CloneMap& map) {
    dst = reflect_detail::CopyAction(src, map);
  }
};

// ---- registered types ----

namespace reflect_detail {
struct TypeAccess;  // reflect.cpp: the registration steps of register.h
}  // namespace reflect_detail

class RecordType {
 public:
  RecordType(std::string name, std::type_index type) : name_(std::move(name)), type_(type) {}
  virtual ~RecordType() = default;
  const std::string& name() const { return name_; }
  std::type_index type() const { return type_; }
  // Own fields and inherited ones (a field of the type hides a base field of that name).
  const std::vector<FieldInfo>& fields() const { return fields_; }
  const FieldInfo* FindField(std::string_view name) const;

 protected:
  friend class Registry;
  friend struct reflect_detail::TypeAccess;
  std::string name_;
  std::type_index type_;
  std::vector<FieldInfo> fields_;
  std::vector<OpInfo> ops_;
  // The base named by Base<B>(), and how to turn a pointer to this type into one to it.
  std::optional<std::type_index> base_;
  void* (*toBase_)(void*) = nullptr;
  bool settled_ = false;
};

class ComponentType : public RecordType {
 public:
  using RecordType::RecordType;
  // A new component of this type (nullptr for abstract or non-default-constructible ones).
  std::unique_ptr<Component> Create() const { return create_ ? create_() : nullptr; }
  bool creatable() const { return create_ != nullptr; }
  // True when `c` is of this type or derives from it.
  bool IsInstance(const Component& c) const { return isInstance_(c); }
  // The pointer that field addresses and operations expect.
  void* Self(Component* c) const { return self_(c); }
  const std::vector<OpInfo>& ops() const { return ops_; }
  const OpInfo* FindOp(std::string_view name) const;
  const ComponentType* base() const { return baseType_; }

  // Set once by the registration.
  void SetHooks(std::unique_ptr<Component> (*create)(), bool (*isInstance)(const Component&),
                void* (*self)(Component*)) {
    create_ = create;
    isInstance_ = isInstance;
    self_ = self;
  }

 private:
  friend class Registry;
  std::unique_ptr<Component> (*create_)() = nullptr;
  bool (*isInstance_)(const Component&) = nullptr;
  void* (*self_)(Component*) = nullptr;
  const ComponentType* baseType_ = nullptr;
};

class EnumType {
 public:
  EnumType(std::string name, std::type_index type) : name_(std::move(name)), type_(type) {}
  const std::string& name() const { return name_; }
  std::type_index type() const { return type_; }
  const std::vector<std::pair<std::string, int64_t>>& values() const { return values_; }

 private:
  friend struct reflect_detail::TypeAccess;
  std::string name_;
  std::type_index type_;
  std::vector<std::pair<std::string, int64_t>> values_;
};

class Registry {
 public:
  static Registry& Get();

  const ComponentType* FindComponent(std::string_view name) const;
  const ComponentType* FindComponent(std::type_index type) const;
  // The registered type of `c` itself (nullptr when that exact type is not registered).
  const ComponentType* TypeOf(const Component& c) const;
  const RecordType* FindRecord(std::type_index type) const;
  const EnumType* FindEnum(std::type_index type) const;
  std::vector<const ComponentType*> components() const;
  // Registration problems: repeated names, bases or record types that were never
  // registered. Empty in a healthy build.
  std::vector<std::string> problems() const;

  // Used by the registration (register.h).
  void Add(std::unique_ptr<ComponentType> type);
  void Add(std::unique_ptr<RecordType> type);
  void Add(std::unique_ptr<EnumType> type);

 private:
  Registry();
  ~Registry();
  struct State;
  void Settle() const;
  std::unique_ptr<State> state_;
};

}  // namespace pr
