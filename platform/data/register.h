#pragma once
// Registering component types, records and enums for scene data: all that a component's
// .cpp needs. Each type registers in one place, in its own .cpp:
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
// specialisation (the extension point, see reflect.h; the .cpp that registers such a field
// includes the codec's header). Operations take 0..3 parameters of those kinds;
// SceneObject* and T* (a component) parameters are held by id until the call.
//
// Registration runs during static initialisation; lookups start after it (the first
// lookup settles inherited fields and operations). Reading and looking up types is in
// reflect.h, for the loader.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/base/math.h"
#include "platform/base/type_name.h"
#include "platform/core/object.h"

namespace pr {

class AnimationCurve;
class AudioClip;
class Data;
class Action;
struct Template;
class ReadContext;
class RecordType;
class EnumType;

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

// Maps the objects and components of an original subtree to their copies (others map to
// themselves), so that references inside a copied subtree point into the copy.
class CloneMap {
 public:
  virtual ~CloneMap() = default;
  virtual ObjectId Object(ObjectId original) const = 0;
  virtual ComponentId Component(ComponentId original) const = 0;
};

// How values of one C++ type are read from scene data and copied, one per type.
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

template <class T>
const ValueType* ValueTypeOf();

// Reads one value of any field type.
template <class T>
bool ReadValue(const Data& in, T& out, ReadContext& ctx) {
  return ValueTypeOf<T>()->Read(in, &out, ctx);
}

// Copies one value for a clone, references mapped through `map`.
template <class T>
void CopyValue(T& dst, const T& src, const CloneMap& map) {
  ValueTypeOf<T>()->Copy(&dst, &src, map);
}

// ---- value types ----

// The extension point: a full specialisation with `kind`, `Name()`, `Read(in, out, ctx)`
// and optionally `Copy(dst, src, map)` and `Element` (reflect.h shows one).
template <class T>
struct FieldCodec;

namespace reflect_detail {

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
  using Target = T;
};
template <class T>
struct IsList : std::false_type {};
template <class T>
struct IsList<std::vector<T>> : std::true_type {};

// The kinds read by reflect.cpp itself; ValueTypeOf gives them from there.
template <class T>
inline constexpr bool kBuiltin =
    std::is_same_v<T, bool> || std::is_same_v<T, char> || std::is_same_v<T, signed char> ||
    std::is_same_v<T, unsigned char> || std::is_same_v<T, short> ||
    std::is_same_v<T, unsigned short> || std::is_same_v<T, int> || std::is_same_v<T, unsigned> ||
    std::is_same_v<T, long> || std::is_same_v<T, unsigned long> || std::is_same_v<T, long long> ||
    std::is_same_v<T, unsigned long long> || std::is_same_v<T, float> ||
    std::is_same_v<T, double> || std::is_same_v<T, std::string> || std::is_same_v<T, Vec2> ||
    std::is_same_v<T, Vec3> || std::is_same_v<T, Color> || std::is_same_v<T, ObjectRef> ||
    std::is_same_v<T, const Template*> || std::is_same_v<T, Action> ||
    std::is_same_v<T, std::vector<bool>>;

// Defined and instantiated for every builtin kind in reflect.cpp.
template <class T>
const ValueType* BuiltinValueType();

// Shared non-template steps (reflect.cpp).
bool Checking(const ReadContext& ctx);
bool IsNull(const Data& in);
bool ReadEnum(const Data& in, std::type_index type, int64_t& out, ReadContext& ctx);
std::string EnumName(std::type_index type, const std::string& fallback);
// Reads a path; `found` is nullptr for null (a valid empty reference) and while checking.
bool ReadObjectPath(const Data& in, SceneObject*& found, ReadContext& ctx);
bool ReportMissingComponent(const Data& in, const std::string& typeName, ReadContext& ctx);
std::string ComponentName(std::type_index type, const std::string& fallback);
bool ReadRecord(const Data& in, std::type_index type, void* out, ReadContext& ctx);
void CopyRecordFields(std::type_index type, void* dst, const void* src, const CloneMap& map);
std::string RecordName(std::type_index type, const std::string& fallback);
// The number of items of an array, or an error (false) for anything else.
bool ArraySize(const Data& in, size_t& size, ReadContext& ctx);
// Reads item `index` of an array into `out`, an object of `type`.
bool ReadItem(const Data& in, size_t index, const ValueType& type, void* out, ReadContext& ctx);
// Reads an operation's arguments into `out` (objects of `types`), all of them even when
// one fails.
bool ReadArgs(const std::vector<Data>& args, const std::vector<const ValueType*>& types,
              void* const* out, ReadContext& ctx);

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
    T& d = *static_cast<T*>(dst);
    const T& s = *static_cast<const T*>(src);
    if constexpr (requires { FieldCodec<T>::Copy(d, s, map); })
      FieldCodec<T>::Copy(d, s, map);
    else if constexpr (std::is_copy_assignable_v<T>)
      d = s;
  }
};

// The common parts of the kinds below.
template <class T>
class PlainValueType : public ValueType {
 public:
  std::type_index type() const override { return typeid(T); }
  bool Check(const Data& in, ReadContext& ctx) const override {
    T scratch{};
    return Read(in, &scratch, ctx);
  }
};

template <class E>
class EnumValueType final : public PlainValueType<E> {
 public:
  FieldKind kind() const override { return FieldKind::Enum; }
  std::string name() const override { return EnumName(typeid(E), ShortTypeName<E>()); }
  bool Read(const Data& in, void* out, ReadContext& ctx) const override {
    int64_t v = 0;
    if (!ReadEnum(in, typeid(E), v, ctx)) return false;
    *static_cast<E*>(out) = static_cast<E>(v);
    return true;
  }
  void Copy(void* dst, const void* src, const CloneMap&) const override {
    *static_cast<E*>(dst) = *static_cast<const E*>(src);
  }
};

template <class T>
class RefValueType final : public PlainValueType<Ref<T>> {
 public:
  FieldKind kind() const override { return FieldKind::ComponentRef; }
  std::string name() const override { return "Ref<" + ComponentName(typeid(T), ShortTypeName<T>()) + ">"; }
  bool Read(const Data& in, void* out, ReadContext& ctx) const override {
    Ref<T>& ref = *static_cast<Ref<T>*>(out);
    SceneObject* o = nullptr;
    if (!ReadObjectPath(in, o, ctx)) return false;
    if (!o) {
      if (IsNull(in)) ref = nullptr;
      return true;
    }
    T* c = o->GetComponent<T>();
    if (!c) return ReportMissingComponent(in, ComponentName(typeid(T), ShortTypeName<T>()), ctx);
    ref = c;
    return true;
  }
  void Copy(void* dst, const void* src, const CloneMap& map) const override {
    Component* c = ComponentTable().Get(map.Component(static_cast<const Ref<T>*>(src)->id()));
    *static_cast<Ref<T>*>(dst) = c ? dynamic_cast<T*>(c) : nullptr;
  }
};

template <class T>
class ListValueType final : public PlainValueType<std::vector<T>> {
 public:
  FieldKind kind() const override { return FieldKind::List; }
  std::string name() const override { return "list of " + ValueTypeOf<T>()->name(); }
  const ValueType* element() const override { return ValueTypeOf<T>(); }
  bool Read(const Data& in, void* out, ReadContext& ctx) const override {
    size_t size = 0;
    if (!ArraySize(in, size, ctx)) return false;
    std::vector<T> values(size);
    const ValueType& item = *ValueTypeOf<T>();
    bool ok = true;
    for (size_t i = 0; i < size; ++i) ok = ReadItem(in, i, item, &values[i], ctx) && ok;
    if (ok) *static_cast<std::vector<T>*>(out) = std::move(values);
    return ok;
  }
  void Copy(void* dst, const void* src, const CloneMap& map) const override {
    auto& d = *static_cast<std::vector<T>*>(dst);
    const auto& s = *static_cast<const std::vector<T>*>(src);
    const ValueType& item = *ValueTypeOf<T>();
    d.resize(s.size());
    for (size_t i = 0; i < s.size(); ++i) item.Copy(&d[i], &s[i], map);
  }
};

// Plain structs registered with PR_REGISTER_RECORD.
template <class T>
class RecordValueType final : public PlainValueType<T> {
 public:
  FieldKind kind() const override { return FieldKind::Record; }
  std::string name() const override { return RecordName(typeid(T), ShortTypeName<T>()); }
  bool Read(const Data& in, void* out, ReadContext& ctx) const override {
    return ReadRecord(in, typeid(T), out, ctx);
  }
  void Copy(void* dst, const void* src, const CloneMap& map) const override {
    if constexpr (std::is_copy_assignable_v<T>) *static_cast<T*>(dst) = *static_cast<const T*>(src);
    CopyRecordFields(typeid(T), dst, src, map);
  }
};

}  // namespace reflect_detail

namespace reflect_detail {
// Field types whose codec is in platform/data/asset_fields.h. Registered without that header
// they would be taken for records here, and as the choice is made in an inline function, the
// linker may keep that wrong reading for every other file too (a web build then read no curve).
template <class T>
inline constexpr bool kAssetField = false;
template <>
inline constexpr bool kAssetField<AnimationCurve> = true;
template <>
inline constexpr bool kAssetField<std::shared_ptr<const AudioClip>> = true;
}  // namespace reflect_detail

template <class T>
const ValueType* ValueTypeOf() {
  using namespace reflect_detail;
  if constexpr (kBuiltin<T>) {
    return BuiltinValueType<T>();
  } else if constexpr (requires { FieldCodec<T>::kind; }) {
    static const CodecValueType<T> type;
    return &type;
  } else if constexpr (std::is_enum_v<T>) {
    static const EnumValueType<T> type;
    return &type;
  } else if constexpr (IsRef<T>::value) {
    static const RefValueType<typename IsRef<T>::Target> type;
    return &type;
  } else if constexpr (IsList<T>::value) {
    static const ListValueType<typename T::value_type> type;
    return &type;
  } else {
    static_assert(!kAssetField<T>,
                  "include platform/data/asset_fields.h in the .cpp that registers this field");
    static_assert(std::is_class_v<T> && std::is_default_constructible_v<T>,
                  "not a field type: see the list at the top of platform/data/register.h");
    static const RecordValueType<T> type;
    return &type;
  }
}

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

// ---- registration ----

namespace reflect_detail {
// "pr::Pooler::PoolObject" -> "PoolObject".
std::string UnqualifiedName(std::string_view written);

// A type being described; the registry takes it over with AddType.
RecordType* NewComponentType(std::string_view written, std::type_index type,
                             std::unique_ptr<Component> (*create)(),
                             bool (*isInstance)(const Component&), void* (*self)(Component*));
RecordType* NewRecordType(std::string_view written, std::type_index type);
EnumType* NewEnumType(std::string_view written, std::type_index type);
void AddType(RecordType* type);
void AddType(EnumType* type);
void AddField(RecordType& type, FieldInfo field);
FieldInfo& LastField(RecordType& type);
void AddOp(RecordType& type, OpInfo op);
void SetBase(RecordType& type, std::type_index base, void* (*toBase)(void*));
void AddEnumValue(EnumType& type, std::string name, int64_t value);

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
    reflect_detail::AddField(type_, {std::move(name), ValueTypeOf<M>(),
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
      if (!ValueTypeOf<Value>()->Read(in, &v, ctx)) return false;
      if (!reflect_detail::Checking(ctx)) (static_cast<C*>(static_cast<T*>(self))->*setter)(std::move(v));
      return true;
    };
    reflect_detail::AddField(type_, std::move(f));
    return *this;
  }

  // The same with a getter, so that copies of an object carry the value too.
  template <class G, class V, class C, class C2>
  TypeBuilder& Property(std::string name, G (C2::*getter)() const, void (C::*setter)(V)) {
    Property(std::move(name), setter);
    reflect_detail::LastField(type_).copy = [getter, setter](void* dst, const void* src, const CloneMap&) {
      const auto* from = static_cast<const C2*>(static_cast<const T*>(src));
      (static_cast<C*>(static_cast<T*>(dst))->*setter)((from->*getter)());
    };
    return *this;
  }

  // Inherits the fields and operations registered for B.
  template <class B>
  TypeBuilder& Base() {
    static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>, "not a base of this type");
    reflect_detail::SetBase(type_, typeid(B),
                            [](void* self) -> void* { return static_cast<B*>(static_cast<T*>(self)); });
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
    op.bind = [call, params = op.params](const std::vector<Data>& args, ReadContext& ctx, OpCall& out) {
      return Bind<C, A...>(call, params, args, ctx, out, std::index_sequence_for<A...>{});
    };
    reflect_detail::AddOp(type_, std::move(op));
    return *this;
  }

  template <class C, class... A, class F, size_t... I>
  static bool Bind(const F& call, const std::vector<const ValueType*>& params,
                   const std::vector<Data>& args, ReadContext& ctx, OpCall& out,
                   std::index_sequence<I...>) {
    [[maybe_unused]] std::tuple<typename reflect_detail::Param<A>::Stored...> values;
    void* const slots[] = {static_cast<void*>(&std::get<I>(values))..., nullptr};
    if (!reflect_detail::ReadArgs(args, params, slots, ctx)) return false;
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
    reflect_detail::AddEnumValue(type_, std::move(name), static_cast<int64_t>(value));
    return *this;
  }

 private:
  EnumType& type_;
};

template <class T>
bool RegisterComponent(std::string_view written, void (*describe)(TypeBuilder<T>&)) {
  static_assert(std::is_base_of_v<Component, T>, "PR_REGISTER_COMPONENT takes a component type");
  std::unique_ptr<Component> (*create)() = nullptr;
  if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
    create = []() -> std::unique_ptr<Component> { return std::make_unique<T>(); };
  RecordType* type = reflect_detail::NewComponentType(
      written, typeid(T), create, [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; },
      [](Component* c) -> void* { return static_cast<T*>(c); });
  TypeBuilder<T> builder(*type);
  describe(builder);
  reflect_detail::AddType(type);
  return true;
}

template <class T>
bool RegisterRecord(std::string_view written, void (*describe)(TypeBuilder<T>&)) {
  static_assert(std::is_class_v<T> && std::is_default_constructible_v<T>,
                "records are default-constructible structs");
  RecordType* type = reflect_detail::NewRecordType(written, typeid(T));
  TypeBuilder<T> builder(*type);
  describe(builder);
  reflect_detail::AddType(type);
  return true;
}

template <class E>
bool RegisterEnum(std::string_view written, void (*describe)(EnumBuilder<E>&)) {
  static_assert(std::is_enum_v<E>, "PR_REGISTER_ENUM takes an enum");
  EnumType* type = reflect_detail::NewEnumType(written, typeid(E));
  EnumBuilder<E> builder(*type);
  describe(builder);
  reflect_detail::AddType(type);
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
