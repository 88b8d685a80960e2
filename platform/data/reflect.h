#pragma once
// The type registry: component types, plain records and enums that scene data can name,
// with their fields and bindable operations. Each type registers in one place, in its own
// .cpp:
//
//   PR_REGISTER_COMPONENT(Pooler) {
//     t.Field("PoolObjects", &Pooler::PoolObjects);
//     t.Op("Pool", &Pooler::Pool);
//   }
//   PR_REGISTER_RECORD(Pooler::PoolObject) {
//     t.Field("name", &Pooler::PoolObject::name);
//     t.Field("prefab", &Pooler::PoolObject::prefab);
//     t.Field("pool", &Pooler::PoolObject::pool);
//   }
//   PR_REGISTER_ENUM(Mode) { t.Value("Loop", Mode::Loop); t.Value("Once", Mode::Once); }
//   PR_REGISTER_COMPONENT(FancyButton) { t.Base<Button>(); t.Field("wobble", &FancyButton::wobble);
//   }
//
// A field's kind follows from its member type: bool, integers, float, double, std::string,
// Vec2, Vec3, Color, registered enums, ObjectRef, Ref<T>, const Template*, Action,
// std::vector of any of these, registered records, and any type with a FieldCodec
// specialisation (the extension point, below). Operations take 0..3 parameters of those
// kinds; SceneObject* and T* (a component) parameters are held by id until the call.
//
// Registration runs during static initialisation; lookups start after it (the first
// lookup settles inherited fields and operations).
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/core/object.h"
#include "platform/data/scene_data.h"
#include "platform/base/type_name.h"

namespace pr {

enum class FieldKind {
  Bool,
  Int,
  Float,
  Double,
  String,
  Vec2,
  Vec3,
  Color,
  Enum,
  ObjectRef,
  ComponentRef,
  Template,
  List,
  Record,
  Action,
  Custom
};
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

// Maps the objects and components of an original subtree to their copies (others map to
// themselves), so that references inside a copied subtree point into the copy.
class CloneMap {
 public:
  virtual ~CloneMap() = default;
  virtual ObjectId Object(ObjectId original) const = 0;
  virtual ComponentId Component(ComponentId original) const = 0;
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
// ctx.Error and may use ReadValue for nested values. A full specialisation takes
// precedence over the record fallback that plain structs get.
template <class T>
struct FieldCodec;

template <class T>
bool ReadValue(const Data& in, T& out, ReadContext& ctx) {
  return FieldCodec<T>::Read(in, out, ctx);
}

// Type-erased view of a codec, one per C++ type.
class ValueType {
 public:
  virtual ~ValueType() = default;
  virtual FieldKind kind() const = 0;
  virtual std::string name() const = 0;
  virtual std::type_index type() const = 0;
  // The element type of a list, else nullptr.
  virtual const ValueType* element() const { return nullptr; }
  // Writes `in` into `*out`, an object of this type.
  virtual bool Read(const Data& in, void* out, ReadContext& ctx) const = 0;
  // Reads into a scratch value (parse-time checks).
  virtual bool Check(const Data& in, ReadContext& ctx) const = 0;
  // Copies a value of this type, references mapped through `map`.
  virtual void Copy(void* dst, const void* src, const CloneMap& map) const = 0;
};

// Copies one value for a clone: a codec's own Copy (references, lists, records), else plain
// assignment.
template <class T>
void CopyValue(T& dst, const T& src, const CloneMap& map) {
  if constexpr (requires { FieldCodec<T>::Copy(dst, src, map); })
    FieldCodec<T>::Copy(dst, src, map);
  else if constexpr (std::is_copy_assignable_v<T>)
    dst = src;
}

template <class T>
const ValueType* ValueTypeOf();

template <class T>
class CodecValueType final : public ValueType {
 public:
  FieldKind kind() const override { return FieldCodec<T>::kind; }
  std::string name() const override { return FieldCodec<T>::Name(); }
  std::type_index type() const override { return typeid(T); }
  const ValueType* element() const override {
    if constexpr (requires { typename FieldCodec<T>::Element; })
      return ValueTypeOf<typename FieldCodec<T>::Element>();
    else
      return nullptr;
  }
  bool Read(const Data& in, void* out, ReadContext& ctx) const override {
    return FieldCodec<T>::Read(in, *static_cast<T*>(out), ctx);
  }
  bool Check(const Data& in, ReadContext& ctx) const override {
    T scratch{};
    return FieldCodec<T>::Read(in, scratch, ctx);
  }
  void Copy(void* dst, const void* src, const CloneMap& map) const override {
    CopyValue(*static_cast<T*>(dst), *static_cast<const T*>(src), map);
  }
};

template <class T>
const ValueType* ValueTypeOf() {
  static const CodecValueType<T> type;
  return &type;
}

// Helpers the codec templates share (reflect.cpp).
namespace reflect_detail {
bool ReadInteger(const Data& in, int64_t min, int64_t max, int64_t& out, ReadContext& ctx);
bool ReadEnum(const Data& in, std::type_index type, int64_t& out, ReadContext& ctx);
std::string EnumName(std::type_index type, const std::string& fallback);
// Reads a path; `found` is nullptr for null (a valid empty reference) and while checking.
bool ReadObjectPath(const Data& in, SceneObject*& found, ReadContext& ctx);
bool ReportMissingComponent(const Data& in, const std::string& typeName, ReadContext& ctx);
std::string ComponentName(std::type_index type, const std::string& fallback);
bool ReadRecord(const Data& in, std::type_index type, void* out, ReadContext& ctx);
void CopyRecordFields(std::type_index type, void* dst, const void* src, const CloneMap& map);
Action CopyAction(const Action& src, const CloneMap& map);
std::string RecordName(std::type_index type, const std::string& fallback);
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

template <class E>
requires std::is_enum_v<E>
struct FieldCodec<E> {
  static constexpr FieldKind kind = FieldKind::Enum;
  static std::string Name() { return reflect_detail::EnumName(typeid(E), ShortTypeName<E>()); }
  static bool Read(const Data& in, E& out, ReadContext& ctx) {
    int64_t v = 0;
    if (!reflect_detail::ReadEnum(in, typeid(E), v, ctx)) return false;
    out = static_cast<E>(v);
    return true;
  }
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

template <class T>
struct FieldCodec<Ref<T>> {
  static constexpr FieldKind kind = FieldKind::ComponentRef;
  static std::string Name() { return "Ref<" + TypeName() + ">"; }
  static std::string TypeName() {
    return reflect_detail::ComponentName(typeid(T), ShortTypeName<T>());
  }
  static bool Read(const Data& in, Ref<T>& out, ReadContext& ctx) {
    SceneObject* o = nullptr;
    if (!reflect_detail::ReadObjectPath(in, o, ctx)) return false;
    if (!o) {
      if (in.isNull()) out = nullptr;
      return true;
    }
    T* c = o->GetComponent<T>();
    if (!c) return reflect_detail::ReportMissingComponent(in, TypeName(), ctx);
    out = c;
    return true;
  }
  static void Copy(Ref<T>& dst, const Ref<T>& src, const CloneMap& map) {
    Component* c = ComponentTable().Get(map.Component(src.id()));
    dst = c ? dynamic_cast<T*>(c) : nullptr;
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

template <class T>
struct FieldCodec<std::vector<T>> {
  using Element = T;
  static constexpr FieldKind kind = FieldKind::List;
  static std::string Name() { return "list of " + FieldCodec<T>::Name(); }
  static bool Read(const Data& in, std::vector<T>& out, ReadContext& ctx) {
    if (!reflect_detail::ExpectArray(in, ctx)) return false;
    std::vector<T> values(in.items().size());
    bool ok = true;
    for (size_t i = 0; i < values.size(); ++i) {
      ReadContext::Scope at(ctx, i);
      if constexpr (std::is_same_v<T, bool>) {
        bool b = false;
        ok = FieldCodec<bool>::Read(in.items()[i], b, ctx) && ok;
        values[i] = b;
      } else {
        ok = FieldCodec<T>::Read(in.items()[i], values[i], ctx) && ok;
      }
    }
    if (ok) out = std::move(values);
    return ok;
  }
  static void Copy(std::vector<T>& dst, const std::vector<T>& src, const CloneMap& map) {
    if constexpr (std::is_same_v<T, bool>) {
      dst = src;
    } else {
      dst.resize(src.size());
      for (size_t i = 0; i < src.size(); ++i) CopyValue(dst[i], src[i], map);
    }
  }
};

template <class T>
struct IsSpecialFieldType : std::false_type {};
template <class T>
struct IsSpecialFieldType<std::vector<T>> : std::true_type {};
template <class T>
struct IsSpecialFieldType<Ref<T>> : std::true_type {};

// Plain structs registered with PR_REGISTER_RECORD.
template <class T>
requires(std::is_class_v<T> && !IsSpecialFieldType<T>::value) struct FieldCodec<T> {
  static constexpr FieldKind kind = FieldKind::Record;
  static std::string Name() { return reflect_detail::RecordName(typeid(T), ShortTypeName<T>()); }
  static bool Read(const Data& in, T& out, ReadContext& ctx) {
    return reflect_detail::ReadRecord(in, typeid(T), &out, ctx);
  }
  static void Copy(T& dst, const T& src, const CloneMap& map) {
    if constexpr (std::is_copy_assignable_v<T>) dst = src;
    reflect_detail::CopyRecordFields(typeid(T), &dst, &src, map);
  }
};

// ---- registered types ----

struct FieldInfo {
  std::string name;
  const ValueType* type = nullptr;
  // The field inside an instance (a pointer to the registered type, see ComponentType::Self).
  std::function<void*(void*)> address;
  // Set instead of `address` for a property written through a setter.
  std::function<bool(const Data&, void*, ReadContext&)> write;
  // For a property with a getter: copies it from one instance to another.
  std::function<void(void* dst, const void* src, const CloneMap&)> copy;

  // Writes `in` into the field of `self` (a pointer to the registered type).
  bool Write(const Data& in, void* self, ReadContext& ctx) const {
    return write ? write(in, self, ctx) : type->Read(in, address(self), ctx);
  }
  // Copies the field from `src` to `dst` (pointers to the registered type); a setter-only
  // property is not copied.
  void CopyBetween(void* dst, const void* src, const CloneMap& map) const {
    if (copy) {
      copy(dst, src, map);
    } else if (address) {
      type->Copy(address(dst), address(const_cast<void*>(src)), map);
    }
  }
};

// Binds an operation's arguments: converted and checked now, held by the returned call.
using OpCall = std::function<void(Component*)>;
struct OpInfo {
  std::string name;
  std::vector<const ValueType*> params;
  std::function<bool(const std::vector<Data>& args, ReadContext& ctx, OpCall& out)> bind;
};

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
  template <class T>
  friend class TypeBuilder;
  friend class Registry;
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

  // Set once by the registration macros.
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
  template <class E>
  friend class EnumBuilder;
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

  // Used by the registration macros.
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

// ---- registration ----

namespace reflect_detail {
// "pr::Pooler::PoolObject" -> "PoolObject".
std::string UnqualifiedName(std::string_view written);

template <class P>
struct Param {
  using Stored = std::decay_t<P>;
  static const Stored& Get(const Stored& s) { return s; }
};
template <>
struct Param<SceneObject*> {
  using Stored = ObjectRef;
  static SceneObject* Get(const ObjectRef& r) { return r.get(); }
};
template <class T>
requires std::is_base_of_v<Component, T>
struct Param<T*> {
  using Stored = Ref<T>;
  static T* Get(const Ref<T>& r) { return r.get(); }
};
}  // namespace reflect_detail

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(RecordType& type) : type_(type) {}

  template <class M, class C>
  TypeBuilder& Field(std::string name, M C::*member) {
    static_assert(!std::is_function_v<M>, "Field takes a data member; use Op for functions");
    static_assert(std::is_base_of_v<C, T>, "the member belongs to another type");
    type_.fields_.push_back({std::move(name), ValueTypeOf<M>(),
                             [member](void* self) -> void* {
                               return &(static_cast<C*>(static_cast<T*>(self))->*member);
                             },
                             nullptr, nullptr});
    return *this;
  }

  // A value that scene data sets through a setter (the type keeps the value private).
  template <class V, class C>
  TypeBuilder& Property(std::string name, void (C::*setter)(V)) {
    static_assert(std::is_base_of_v<C, T>, "the setter belongs to another type");
    using Value = std::remove_cv_t<std::remove_reference_t<V>>;
    FieldInfo f{std::move(name), ValueTypeOf<Value>(), nullptr, nullptr, nullptr};
    f.write = [setter](const Data& in, void* self, ReadContext& ctx) {
      Value v{};
      if (!ReadValue(in, v, ctx)) return false;
      if (!ctx.checking()) (static_cast<C*>(static_cast<T*>(self))->*setter)(std::move(v));
      return true;
    };
    type_.fields_.push_back(std::move(f));
    return *this;
  }

  // The same with a getter, so that copies of an object carry the value too.
  template <class G, class V, class C, class C2>
  TypeBuilder& Property(std::string name, G (C2::*getter)() const, void (C::*setter)(V)) {
    Property(std::move(name), setter);
    type_.fields_.back().copy = [getter, setter](void* dst, const void* src, const CloneMap&) {
      const auto* from = static_cast<const C2*>(static_cast<const T*>(src));
      (static_cast<C*>(static_cast<T*>(dst))->*setter)((from->*getter)());
    };
    return *this;
  }

  // Inherits the fields and operations registered for B.
  template <class B>
  TypeBuilder& Base() {
    static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>, "not a base of this type");
    type_.base_ = std::type_index(typeid(B));
    type_.toBase_ = [](void* self) -> void* { return static_cast<B*>(static_cast<T*>(self)); };
    return *this;
  }

  template <class R, class C, class... A>
  TypeBuilder& Op(std::string name, R (C::*fn)(A...)) {
    return AddOp<C, A...>(std::move(name), [fn](C& self, A... args) { (self.*fn)(args...); });
  }
  template <class R, class C, class... A>
  TypeBuilder& Op(std::string name, R (C::*fn)(A...) const) {
    return AddOp<C, A...>(std::move(name), [fn](C& self, A... args) { (self.*fn)(args...); });
  }

 private:
  template <class C, class... A, class F>
  TypeBuilder& AddOp(std::string name, F call) {
    static_assert(std::is_base_of_v<Component, T>, "operations belong to component types");
    static_assert(std::is_base_of_v<C, T>, "the operation belongs to another type");
    static_assert(sizeof...(A) <= 3, "operations take at most three parameters");
    OpInfo op;
    op.name = std::move(name);
    op.params = {ValueTypeOf<typename reflect_detail::Param<A>::Stored>()...};
    op.bind = [call](const std::vector<Data>& args, ReadContext& ctx, OpCall& out) {
      return Bind<C, A...>(call, args, ctx, out, std::index_sequence_for<A...>{});
    };
    type_.ops_.push_back(std::move(op));
    return *this;
  }

  template <class C, class... A, class F, size_t... I>
  static bool Bind(const F& call, const std::vector<Data>& args, ReadContext& ctx, OpCall& out,
                   std::index_sequence<I...>) {
    if (args.size() != sizeof...(A)) {
      ReadContext::Scope at(ctx, "args");
      return ctx.Error("takes " + std::to_string(sizeof...(A)) + " argument(s), got " +
                       std::to_string(args.size()));
    }
    [[maybe_unused]] std::tuple<typename reflect_detail::Param<A>::Stored...> values;
    [[maybe_unused]] bool ok = true;
    (
        [&] {
          ReadContext::Scope at(ctx, "args");
          ReadContext::Scope index(ctx, I);
          ok = ReadValue(args[I], std::get<I>(values), ctx) && ok;
        }(),
        ...);
    if (!ok) return false;
    if constexpr (sizeof...(A) == 0) {
      out = [call](Component* c) { call(*static_cast<C*>(static_cast<T*>(c))); };
    } else {
      out = [call, values](Component* c) {
        call(*static_cast<C*>(static_cast<T*>(c)),
             reflect_detail::Param<A>::Get(std::get<I>(values))...);
      };
    }
    return true;
  }

  RecordType& type_;
};

template <class E>
class EnumBuilder {
 public:
  explicit EnumBuilder(EnumType& type) : type_(type) {}
  EnumBuilder& Value(std::string name, E value) {
    type_.values_.emplace_back(std::move(name), static_cast<int64_t>(value));
    return *this;
  }

 private:
  EnumType& type_;
};

template <class T>
bool RegisterComponent(std::string_view written, void (*describe)(TypeBuilder<T>&)) {
  static_assert(std::is_base_of_v<Component, T>, "PR_REGISTER_COMPONENT takes a component type");
  auto type = std::make_unique<ComponentType>(reflect_detail::UnqualifiedName(written), typeid(T));
  std::unique_ptr<Component> (*create)() = nullptr;
  if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
    create = []() -> std::unique_ptr<Component> { return std::make_unique<T>(); };
  type->SetHooks(
      create, [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; },
      [](Component* c) -> void* { return static_cast<T*>(c); });
  TypeBuilder<T> builder(*type);
  describe(builder);
  Registry::Get().Add(std::move(type));
  return true;
}

template <class T>
bool RegisterRecord(std::string_view written, void (*describe)(TypeBuilder<T>&)) {
  static_assert(std::is_class_v<T> && std::is_default_constructible_v<T>,
                "records are default-constructible structs");
  auto type = std::make_unique<RecordType>(reflect_detail::UnqualifiedName(written), typeid(T));
  TypeBuilder<T> builder(*type);
  describe(builder);
  Registry::Get().Add(std::move(type));
  return true;
}

template <class E>
bool RegisterEnum(std::string_view written, void (*describe)(EnumBuilder<E>&)) {
  static_assert(std::is_enum_v<E>, "PR_REGISTER_ENUM takes an enum");
  auto type = std::make_unique<EnumType>(reflect_detail::UnqualifiedName(written), typeid(E));
  EnumBuilder<E> builder(*type);
  describe(builder);
  Registry::Get().Add(std::move(type));
  return true;
}

}  // namespace pr

#define PR_REFLECT_CAT2(a, b) a##b
#define PR_REFLECT_CAT(a, b) PR_REFLECT_CAT2(a, b)
#define PR_REFLECT_DEFINE(REGISTER, BUILDER, T, NAME)                          \
  static void PR_REFLECT_CAT(prDescribe_, __LINE__)(::pr::BUILDER<T> & t);     \
  [[maybe_unused]] static const bool PR_REFLECT_CAT(prRegistered_, __LINE__) = \
      ::pr::REGISTER<T>(NAME, &PR_REFLECT_CAT(prDescribe_, __LINE__));         \
  static void PR_REFLECT_CAT(prDescribe_, __LINE__)([[maybe_unused]] ::pr::BUILDER<T> & t)

// The name in scene files is the type's unqualified name; the _AS forms choose another.
#define PR_REGISTER_COMPONENT(T) PR_REFLECT_DEFINE(RegisterComponent, TypeBuilder, T, #T)
#define PR_REGISTER_COMPONENT_AS(T, NAME) PR_REFLECT_DEFINE(RegisterComponent, TypeBuilder, T, NAME)
#define PR_REGISTER_RECORD(T) PR_REFLECT_DEFINE(RegisterRecord, TypeBuilder, T, #T)
#define PR_REGISTER_ENUM(T) PR_REFLECT_DEFINE(RegisterEnum, EnumBuilder, T, #T)
