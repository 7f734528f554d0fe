#pragma once
// Reflection: each component (and record) type describes its fields and named operations once.
// That one description serves the scene loader, Instantiate, InvokeLater, SendNamedMessage,
// SceneEvent, tween callbacks, button bindings, the scenario runner and the state dump.
//
// Only the forward declaration of nlohmann::json is seen here, so the many files that include
// this header do not pay for the whole JSON library: the codecs below reach JSON values through
// the out-of-line helpers in detail::. Files that build or read JSON values include
// <nlohmann/json.hpp> themselves.

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <typeinfo>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/engine/object.h"

namespace campus {

using json = nlohmann::json;
class Component;
class Collider;
class TypeInfo;

/// An RGBA colour with components in [0, 1]. Written in files as "#RRGGBB[AA]" or [r, g, b, a].
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Color&) const = default;
};

/// One argument of a named operation: nothing, a boolean, a number, a text, an object or a list
/// of numbers (a vector [x, y] / [x, y, z] / [x, y, z, w], a rotation, a colour [r, g, b, a]).
struct Arg {
  std::variant<std::monostate, bool, long long, double, std::string, std::uint64_t, std::vector<double>> value;
  Arg() = default;
  Arg(bool b) : value(b) {}
  Arg(int i) : value(static_cast<long long>(i)) {}
  Arg(long long i) : value(i) {}
  Arg(float f) : value(static_cast<double>(f)) {}
  Arg(double f) : value(f) {}
  Arg(const char* s) : value(std::string(s)) {}
  Arg(std::string s) : value(std::move(s)) {}
  Arg(std::vector<double> numbers) : value(std::move(numbers)) {}
  Arg(const glm::vec2& v) : value(std::vector<double>{v.x, v.y}) {}
  Arg(const glm::vec3& v) : value(std::vector<double>{v.x, v.y, v.z}) {}
  Arg(const glm::vec4& v) : value(std::vector<double>{v.x, v.y, v.z, v.w}) {}
  Arg(const Color& c) : value(std::vector<double>{c.r, c.g, c.b, c.a}) {}
  static Arg FromObject(Object* o) {
    Arg a;
    a.value = o ? o->Id() : std::uint64_t{0};
    return a;
  }
  bool IsNone() const { return value.index() == 0; }
  Object* AsObject() const;
  std::string Describe() const;
  /// The argument as a scene file writes it (objects by their path).
  void ToJson(json& out) const;
};

/// Where a decoded value failed: a path inside the value ("[2].target") and the reason.
struct DecodeError {
  std::string path;
  std::string reason;
};

/// Resolves the references a field may hold: "/A/B" and "/A/B:Type" (absolute node paths from the
/// scene root) and assets "sound:", "sprite:", "material:", "mixer:", "anim:".
class RefResolver {
 public:
  virtual ~RefResolver() = default;
  /// The node or component at path (with ":Type" naming a component), or nullptr with a reason.
  virtual Object* ResolvePath(const std::string& path, std::string& reason) = 0;
  /// The asset named "kind:NAME", or nullptr with a reason.
  virtual Object* ResolveAsset(const std::string& ref, std::string& reason) = 0;
};

/// Maps an original object to its copy while a subtree is being instantiated.
using RemapFn = std::function<Object*(Object*)>;

/// Type-erased value coding for one field type.
class FieldCodec {
 public:
  virtual ~FieldCodec() = default;
  virtual std::string TypeName() const = 0;
  virtual bool FromJson(void* field, const json& j, RefResolver& refs, DecodeError& err) const = 0;
  /// Writes the field's value into `out`.
  virtual void Encode(const void* field, json& out) const = 0;
  virtual void Copy(void* dst, const void* src, const RemapFn& remap) const = 0;
  /// The field's value as JSON (callers include <nlohmann/json.hpp>).
  json ToJson(const void* field) const;
};

/// A reflected field: name, codec and how to reach it from the owning object.
/// For Object-derived owners the void* passed to `address` is an Object*.
struct FieldInfo {
  std::string name;
  const FieldCodec* codec = nullptr;
  void* (*address)(void* owner) = nullptr;
};

struct EnumNames;

/// What a named operation accepts.
enum class ArgKind { None, Bool, Int, Float, String, Object, Enum, Vector2, Vector3, Vector4, Quaternion, Color };

/// A reflected named operation taking no or one argument. A class-level (static) operation has
/// no object: `invoke` gets null for `self`, and scenes and scenarios name it `Type.op`.
struct OpInfo {
  std::string name;
  ArgKind argKind = ArgKind::None;
  bool isStatic = false;
  /// The enumeration's names (argKind Enum), for documentation.
  const EnumNames* enumNames = nullptr;
  /// Calls the operation; false with a reason when the argument does not fit.
  bool (*invoke)(Object* self, const Arg& arg, std::string& reason) = nullptr;
};

/// The one description of a reflected type.
class TypeInfo {
 public:
  std::string name;
  const TypeInfo* base = nullptr;
  std::function<std::unique_ptr<Component>()> factory;  // empty for abstract or non-component types
  std::vector<FieldInfo> fields;                         // own fields only
  std::vector<OpInfo> ops;                               // own operations only
  /// The C++ class described, and whether it (or a base) handles the trigger "stay" event: stays
  /// go only to nodes with a component that does.
  const std::type_info* cppType = nullptr;
  bool handlesTriggerStay = false;
  /// Components on nodes that are of this type or one derived from it (any engine, active or
  /// not): a search of the scenes for a type none is of ends at once.
  mutable std::size_t onNodes = 0;

  const FieldInfo* FindField(std::string_view n) const;
  const OpInfo* FindOp(std::string_view n) const;
  bool IsA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->base)
      if (t == &other) return true;
    return false;
  }
  /// Every field including inherited ones, base class fields first.
  std::vector<const FieldInfo*> AllFields() const;
  std::vector<const OpInfo*> AllOps() const;
};

/// Every component type, by name.
class TypeRegistry {
 public:
  static void Add(const TypeInfo* t);
  static const TypeInfo* Find(std::string_view name);
  static std::vector<const TypeInfo*> All();
};

/// Calls the named operation on an object; false with a reason if it has none or the argument
/// does not fit.
bool InvokeOp(Object* target, std::string_view op, const Arg& arg, std::string& reason);
/// Whether `arg` converts to what `op` takes (without calling it); false with the reason.
bool ArgFits(const OpInfo& op, const Arg& arg, std::string& reason);
/// Calls the class-level operation "Type.op"; false with a reason when there is no such type or
/// static operation, or the argument does not fit.
bool InvokeStaticOp(std::string_view typeDotOp, const Arg& arg, std::string& reason);

/// Reads an Arg from a scene-file or scenario value: null → none, "/path" → object.
bool ArgFromJson(const json& j, RefResolver& refs, Arg& out, std::string& reason);

// ---------------------------------------------------------------------------------------------
// Enumerations with names

/// Name/value pairs of a reflected enumeration.
struct EnumNames {
  std::vector<std::pair<std::string, long long>> entries;
  const std::string* NameOf(long long v) const;
  std::optional<long long> ValueOf(std::string_view name) const;
};

namespace detail {
EnumNames ParseEnumNames(std::string_view list);
}

/// Declares `enum class E { ... }` together with its name table (explicit "= N" values allowed).
#define CAMPUS_ENUM(E, ...)                                                            \
  enum class E { __VA_ARGS__ };                                                        \
  inline const ::campus::EnumNames& CampusEnumNames(E*) {                              \
    static const ::campus::EnumNames names = ::campus::detail::ParseEnumNames(#__VA_ARGS__); \
    return names;                                                                      \
  }

/// The same for an enumeration nested in a class or record.
#define CAMPUS_NESTED_ENUM(E, ...)                                                     \
  enum class E { __VA_ARGS__ };                                                        \
  friend const ::campus::EnumNames& CampusEnumNames(E*) {                              \
    static const ::campus::EnumNames names = ::campus::detail::ParseEnumNames(#__VA_ARGS__); \
    return names;                                                                      \
  }

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires { CampusEnumNames(static_cast<E*>(nullptr)); };

// ---------------------------------------------------------------------------------------------
// Records: plain structs with reflected fields, held by value inside components.

/// Field list of a record type.
struct RecordInfo {
  std::string name;
  std::vector<FieldInfo> fields;
};

template <class T>
concept Record = requires { T::StaticRecord(); };

template <class T>
class RecordBuilder;

/// Inside a record struct: `CAMPUS_RECORD(Name)` then, in a .cpp (or inline),
/// `CAMPUS_DEFINE_RECORD(Name) { CAMPUS_FIELD(a); ... }`.
#define CAMPUS_RECORD(T)                                 \
 public:                                                 \
  using Self = T;                                        \
  static const ::campus::RecordInfo& StaticRecord();     \
  static void Describe(::campus::RecordBuilder<T>& t);

#define CAMPUS_DEFINE_RECORD(T)                                            \
  const ::campus::RecordInfo& T::StaticRecord() {                          \
    static const ::campus::RecordInfo info = [] {                          \
      ::campus::RecordBuilder<T> b(#T);                                    \
      T::Describe(b);                                                      \
      return b.Take();                                                     \
    }();                                                                   \
    return info;                                                           \
  }                                                                        \
  void T::Describe([[maybe_unused]] ::campus::RecordBuilder<T>& t)

// ---------------------------------------------------------------------------------------------
// Codecs

template <class T, class = void>
struct Codec;  // specialised below per field type

template <class T>
const FieldCodec& CodecFor();

namespace detail {
template <class T>
struct MemberTraits;
template <class C, class M>
struct MemberTraits<M C::*> {
  using Class = C;
  using Member = M;
};

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
  using Target = T;
};

std::string RefToString(Object* o);
Object* ResolveRefJson(const json& j, RefResolver& refs, const TypeInfo* want, bool wantNode, DecodeError& err);

// The few JSON operations the codec templates need, kept out of line.
bool IsNull(const json& j);
void SetNull(json& out);
void SetInt(json& out, long long v);
void SetUnsigned(json& out, unsigned long long v);
void SetNumber(json& out, double v);
void SetText(json& out, const std::string& v);
/// Makes `out` an empty array.
void SetArray(json& out);
/// Appends a null element to the array `out` and returns it.
json& Append(json& out);
/// Null (size 0, `isNull`) or an array (its size); false with the reason otherwise.
bool ArrayOrNull(const json& j, std::size_t& size, bool& isNull, DecodeError& err);
const json& Element(const json& j, std::size_t i);

/// A whole number read from JSON, as the JSON value held it.
struct WholeNumber {
  enum class Kind { Signed, Unsigned, Float } kind = Kind::Signed;
  long long s = 0;
  unsigned long long u = 0;
  double d = 0;
};
/// Reads a whole number within [lo, hi]; a value outside is an error, never a wrap-around.
bool DecodeWhole(const json& j, long long lo, unsigned long long hi, WholeNumber& out, DecodeError& err);
bool DecodeNumber(const json& j, double& out, DecodeError& err);
bool DecodeEnumValue(const EnumNames& names, const json& j, long long& out, DecodeError& err);
std::string EnumKindName(const EnumNames& names);
/// "expected one of A B C, got shown": a value that names no member of an enumeration.
std::string EnumRefusal(const EnumNames& names, const std::string& shown);
void EncodeEnumValue(const EnumNames& names, long long v, json& out);
}  // namespace detail

/// A value as JSON, through its codec. `J` is json; callers include <nlohmann/json.hpp>.
template <class T, class J = json>
J EncodeValue(const T& v) {
  J out;
  Codec<T>::Encode(v, out);
  return out;
}

/// Implements FieldCodec for one C++ type with the static functions of Codec<T>.
template <class T>
class CodecImpl final : public FieldCodec {
 public:
  std::string TypeName() const override { return Codec<T>::Name(); }
  bool FromJson(void* field, const json& j, RefResolver& refs, DecodeError& err) const override {
    return Codec<T>::Decode(*static_cast<T*>(field), j, refs, err);
  }
  void Encode(const void* field, json& out) const override { Codec<T>::Encode(*static_cast<const T*>(field), out); }
  void Copy(void* dst, const void* src, const RemapFn& remap) const override {
    Codec<T>::Clone(*static_cast<T*>(dst), *static_cast<const T*>(src), remap);
  }
};

template <class T>
const FieldCodec& CodecFor() {
  static const CodecImpl<T> codec;
  return codec;
}

/// Plain copyable values copy by assignment.
template <class T>
struct PlainClone {
  static void Clone(T& dst, const T& src, const RemapFn&) { dst = src; }
};

template <>
struct Codec<bool> : PlainClone<bool> {
  static std::string Name() { return "bool"; }
  static bool Decode(bool& v, const json& j, RefResolver& refs, DecodeError& err);
  static void Encode(const bool& v, json& out);
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> : PlainClone<T> {
  static std::string Name() { return "int"; }
  static bool Decode(T& v, const json& j, RefResolver&, DecodeError& err) {
    detail::WholeNumber n;
    if (!detail::DecodeWhole(j, static_cast<long long>(std::numeric_limits<T>::lowest()),
                             static_cast<unsigned long long>(std::numeric_limits<T>::max()), n, err))
      return false;
    switch (n.kind) {
      case detail::WholeNumber::Kind::Unsigned: v = static_cast<T>(n.u); break;
      case detail::WholeNumber::Kind::Signed: v = static_cast<T>(n.s); break;
      case detail::WholeNumber::Kind::Float: v = static_cast<T>(n.d); break;
    }
    return true;
  }
  static void Encode(const T& v, json& out) {
    if constexpr (std::is_signed_v<T>) detail::SetInt(out, v);
    else detail::SetUnsigned(out, v);
  }
};

namespace detail {
/// A value as quoted in an error message: its JSON text, cut to a short excerpt ("…" and the
/// full length after the cut), so that a huge document never lands whole in one message.
std::string Excerpt(const json& j);
std::string Excerpt(std::string_view text);
std::string Excerpt(const std::string& text);
/// Whether a float holds the number as it is (finite and within its range); otherwise `reason`
/// names it. Converting a number beyond the range would give an infinity that spreads to NaN.
bool FitsFloat(double v, const std::string& shown, std::string& reason);
/// The same for a decoded field: `err` names the number.
bool FitsFloat(double v, DecodeError& err);
}  // namespace detail

template <class T>
struct Codec<T, std::enable_if_t<std::is_floating_point_v<T>>> : PlainClone<T> {
  static std::string Name() { return "float"; }
  static bool Decode(T& v, const json& j, RefResolver&, DecodeError& err) {
    double d;
    if (!detail::DecodeNumber(j, d, err)) return false;
    if constexpr (std::is_same_v<T, float>) {
      if (!detail::FitsFloat(d, err)) return false;
    }
    v = static_cast<T>(d);
    return true;
  }
  static void Encode(const T& v, json& out) { detail::SetNumber(out, static_cast<double>(v)); }
};

template <>
struct Codec<std::string> : PlainClone<std::string> {
  static std::string Name() { return "text"; }
  static bool Decode(std::string& v, const json& j, RefResolver& refs, DecodeError& err);
  static void Encode(const std::string& v, json& out);
};

template <class E>
struct Codec<E, std::enable_if_t<NamedEnum<E>>> : PlainClone<E> {
  /// "enum (A, B, C)": the values' names.
  static std::string Name() { return detail::EnumKindName(CampusEnumNames(static_cast<E*>(nullptr))); }
  static bool Decode(E& v, const json& j, RefResolver&, DecodeError& err) {
    long long n;
    if (!detail::DecodeEnumValue(CampusEnumNames(static_cast<E*>(nullptr)), j, n, err)) return false;
    v = static_cast<E>(n);
    return true;
  }
  static void Encode(const E& v, json& out) {
    detail::EncodeEnumValue(CampusEnumNames(static_cast<E*>(nullptr)), static_cast<long long>(v), out);
  }
};

namespace detail {
bool DecodeFloats(float* out, int n, const json& j, DecodeError& err);
}

template <>
struct Codec<glm::vec2> : PlainClone<glm::vec2> {
  static std::string Name() { return "vector2"; }
  static bool Decode(glm::vec2& v, const json& j, RefResolver& refs, DecodeError& err);
  static void Encode(const glm::vec2& v, json& out);
};
template <>
struct Codec<glm::vec3> : PlainClone<glm::vec3> {
  static std::string Name() { return "vector3"; }
  static bool Decode(glm::vec3& v, const json& j, RefResolver& refs, DecodeError& err);
  static void Encode(const glm::vec3& v, json& out);
};
template <>
struct Codec<glm::vec4> : PlainClone<glm::vec4> {
  static std::string Name() { return "vector4"; }
  static bool Decode(glm::vec4& v, const json& j, RefResolver& refs, DecodeError& err);
  static void Encode(const glm::vec4& v, json& out);
};
/// Rotations are written as Euler angles in degrees [x, y, z].
template <>
struct Codec<glm::quat> : PlainClone<glm::quat> {
  static std::string Name() { return "rotation"; }
  static bool Decode(glm::quat& v, const json& j, RefResolver& refs, DecodeError& err);
  static void Encode(const glm::quat& v, json& out);
};
template <>
struct Codec<Color> : PlainClone<Color> {
  static std::string Name() { return "color"; }
  static bool Decode(Color& v, const json& j, RefResolver& refs, DecodeError& err);
  static void Encode(const Color& v, json& out);
};

namespace detail {
void EncodeRef(Object* o, json& out);
}

template <class T>
struct Codec<Ref<T>> {
  /// "reference to TYPE", the type the reference must name (defined with Decode).
  static std::string Name();
  static bool Decode(Ref<T>& v, const json& j, RefResolver& refs, DecodeError& err);
  static void Encode(const Ref<T>& v, json& out) { detail::EncodeRef(v.Get(), out); }
  static void Clone(Ref<T>& dst, const Ref<T>& src, const RemapFn& remap) {
    Object* o = src.Get();
    dst = o ? Ref<T>(static_cast<T*>(remap(o))) : Ref<T>();
  }
};

template <class T>
struct Codec<std::vector<T>> {
  static std::string Name() { return "array of " + Codec<T>::Name(); }
  static bool Decode(std::vector<T>& v, const json& j, RefResolver& refs, DecodeError& err) {
    std::size_t size = 0;
    bool isNull = false;
    if (!detail::ArrayOrNull(j, size, isNull, err)) return false;
    if (isNull) {
      v.clear();
      return true;
    }
    std::vector<T> out(size);
    for (std::size_t i = 0; i < size; ++i) {
      if (!Codec<T>::Decode(out[i], detail::Element(j, i), refs, err)) {
        // Built by appending: GCC 12 at -O2 and above reports an impossible overlap in the
        // inlined copy of "[" + std::string (GCC bug 105329).
        std::string where = "[";
        where += std::to_string(i);
        where += ']';
        where += err.path;
        err.path = std::move(where);
        return false;
      }
    }
    v = std::move(out);
    return true;
  }
  static void Encode(const std::vector<T>& v, json& out) {
    detail::SetArray(out);
    for (const T& e : v) Codec<T>::Encode(e, detail::Append(out));
  }
  static void Clone(std::vector<T>& dst, const std::vector<T>& src, const RemapFn& remap) {
    dst.resize(src.size());
    for (std::size_t i = 0; i < src.size(); ++i) Codec<T>::Clone(dst[i], src[i], remap);
  }
};

/// A value that may be absent (`null` in files): a null text, array or record.
template <class T>
struct Codec<std::optional<T>> {
  static std::string Name() { return Codec<T>::Name() + " or null"; }
  static bool Decode(std::optional<T>& v, const json& j, RefResolver& refs, DecodeError& err) {
    if (detail::IsNull(j)) {
      v.reset();
      return true;
    }
    T inner{};
    if (!Codec<T>::Decode(inner, j, refs, err)) return false;
    v = std::move(inner);
    return true;
  }
  static void Encode(const std::optional<T>& v, json& out) {
    if (v) Codec<T>::Encode(*v, out);
    else detail::SetNull(out);
  }
  static void Clone(std::optional<T>& dst, const std::optional<T>& src, const RemapFn& remap) {
    if (!src) {
      dst.reset();
      return;
    }
    if (!dst) dst.emplace();
    Codec<T>::Clone(*dst, *src, remap);
  }
};

namespace detail {
bool DecodeRecord(const RecordInfo& info, void* rec, const json& j, RefResolver& refs, DecodeError& err);
void EncodeRecord(const RecordInfo& info, const void* rec, json& out);
void CloneRecord(const RecordInfo& info, void* dst, const void* src, const RemapFn& remap);
}  // namespace detail

template <class T>
struct Codec<T, std::enable_if_t<Record<T>>> {
  static std::string Name() { return T::StaticRecord().name; }
  static bool Decode(T& v, const json& j, RefResolver& refs, DecodeError& err) {
    return detail::DecodeRecord(T::StaticRecord(), &v, j, refs, err);
  }
  static void Encode(const T& v, json& out) { detail::EncodeRecord(T::StaticRecord(), &v, out); }
  static void Clone(T& dst, const T& src, const RemapFn& remap) {
    detail::CloneRecord(T::StaticRecord(), &dst, &src, remap);
  }
};

// ---------------------------------------------------------------------------------------------
// Argument conversion for named operations

namespace detail {
bool ArgToLong(const Arg& a, long long& out, std::string& reason);
bool ArgToDouble(const Arg& a, double& out, std::string& reason);
/// Whether the whole number fits the integral type P; otherwise `reason` names it and the range.
template <class P>
bool FitsWhole(long long v, const std::string& shown, std::string& reason) {
  if (std::in_range<P>(v)) return true;
  reason = shown + " is out of range for " + (sizeof(P) == sizeof(int) ? "an int" : "a whole number") + " (" +
           std::to_string(std::numeric_limits<P>::lowest()) + " to " + std::to_string(std::numeric_limits<P>::max()) + ")";
  return false;
}
bool ArgToBool(const Arg& a, bool& out, std::string& reason);
bool ArgToString(const Arg& a, std::string& out, std::string& reason);
bool ArgToVec2(const Arg& a, glm::vec2& out, std::string& reason);
bool ArgToVec3(const Arg& a, glm::vec3& out, std::string& reason);
bool ArgToVec4(const Arg& a, glm::vec4& out, std::string& reason);
bool ArgToQuat(const Arg& a, glm::quat& out, std::string& reason);
bool ArgToColor(const Arg& a, Color& out, std::string& reason);

template <class P>
struct ArgConv;

template <>
struct ArgConv<bool> {
  static constexpr ArgKind kind = ArgKind::Bool;
  static bool From(const Arg& a, bool& out, std::string& r) { return ArgToBool(a, out, r); }
};
template <class P>
  requires(std::is_integral_v<P> && !std::is_same_v<P, bool>)
struct ArgConv<P> {
  static constexpr ArgKind kind = ArgKind::Int;
  static bool From(const Arg& a, P& out, std::string& r) {
    long long v;
    if (!ArgToLong(a, v, r) || !FitsWhole<P>(v, a.Describe(), r)) return false;
    out = static_cast<P>(v);
    return true;
  }
};
template <class P>
  requires std::is_floating_point_v<P>
struct ArgConv<P> {
  static constexpr ArgKind kind = ArgKind::Float;
  static bool From(const Arg& a, P& out, std::string& r) {
    double v;
    if (!ArgToDouble(a, v, r)) return false;
    if constexpr (std::is_same_v<P, float>) {
      if (!FitsFloat(v, a.Describe(), r)) return false;
    }
    out = static_cast<P>(v);
    return true;
  }
};
template <>
struct ArgConv<std::string> {
  static constexpr ArgKind kind = ArgKind::String;
  static bool From(const Arg& a, std::string& out, std::string& r) { return ArgToString(a, out, r); }
};
template <>
struct ArgConv<glm::vec2> {
  static constexpr ArgKind kind = ArgKind::Vector2;
  static bool From(const Arg& a, glm::vec2& out, std::string& r) { return ArgToVec2(a, out, r); }
};
template <>
struct ArgConv<glm::vec3> {
  static constexpr ArgKind kind = ArgKind::Vector3;
  static bool From(const Arg& a, glm::vec3& out, std::string& r) { return ArgToVec3(a, out, r); }
};
template <>
struct ArgConv<glm::vec4> {
  static constexpr ArgKind kind = ArgKind::Vector4;
  static bool From(const Arg& a, glm::vec4& out, std::string& r) { return ArgToVec4(a, out, r); }
};
template <>
struct ArgConv<glm::quat> {
  static constexpr ArgKind kind = ArgKind::Quaternion;
  static bool From(const Arg& a, glm::quat& out, std::string& r) { return ArgToQuat(a, out, r); }
};
template <>
struct ArgConv<Color> {
  static constexpr ArgKind kind = ArgKind::Color;
  static bool From(const Arg& a, Color& out, std::string& r) { return ArgToColor(a, out, r); }
};
template <class E>
  requires NamedEnum<E>
struct ArgConv<E> {
  static constexpr ArgKind kind = ArgKind::Enum;
  static bool From(const Arg& a, E& out, std::string& r) {
    if (auto* s = std::get_if<std::string>(&a.value)) {
      if (auto v = CampusEnumNames(static_cast<E*>(nullptr)).ValueOf(*s)) {
        out = static_cast<E>(*v);
        return true;
      }
      r = EnumRefusal(CampusEnumNames(static_cast<E*>(nullptr)), a.Describe());
      return false;
    }
    long long v;
    if (!ArgToLong(a, v, r)) return false;
    if (!CampusEnumNames(static_cast<E*>(nullptr)).NameOf(v)) {
      r = EnumRefusal(CampusEnumNames(static_cast<E*>(nullptr)), a.Describe());
      return false;
    }
    out = static_cast<E>(v);
    return true;
  }
};
template <class T>
struct ArgConv<T*> {
  static constexpr ArgKind kind = ArgKind::Object;
  static bool From(const Arg& a, T*& out, std::string& r) {
    if (a.IsNone()) {
      out = nullptr;
      return true;
    }
    Object* o = a.AsObject();
    if (!o && std::holds_alternative<std::uint64_t>(a.value)) {
      out = nullptr;
      return true;
    }
    out = dynamic_cast<T*>(o);
    if (!out) r = "expected an object reference";
    return out != nullptr;
  }
};
template <class T>
struct ArgConv<Ref<T>> {
  static constexpr ArgKind kind = ArgKind::Object;
  static bool From(const Arg& a, Ref<T>& out, std::string& r) {
    T* p = nullptr;
    if (!ArgConv<T*>::From(a, p, r)) return false;
    out = Ref<T>(p);
    return true;
  }
};

template <class F>
struct FnTraits;
template <class R, class C>
struct FnTraits<R (C::*)()> {
  using Class = C;
  static constexpr int arity = 0;
};
template <class R, class C>
struct FnTraits<R (C::*)() const> {
  using Class = C;
  static constexpr int arity = 0;
};
template <class R, class C, class A>
struct FnTraits<R (C::*)(A)> {
  using Class = C;
  using Param = std::remove_cvref_t<A>;
  static constexpr int arity = 1;
};
template <class R, class C, class A>
struct FnTraits<R (C::*)(A) const> {
  using Class = C;
  using Param = std::remove_cvref_t<A>;
  static constexpr int arity = 1;
};
template <class R>
struct FnTraits<R (*)()> {
  static constexpr int arity = 0;
};
template <class R, class A>
struct FnTraits<R (*)(A)> {
  using Param = std::remove_cvref_t<A>;
  static constexpr int arity = 1;
};

template <class P>
const EnumNames* EnumNamesOf() {
  if constexpr (NamedEnum<P>) return &CampusEnumNames(static_cast<P*>(nullptr));
  else return nullptr;
}
}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Builders

template <class T, class Info>
class FieldListBuilder {
 public:
  /// Adds the data member M under `name`.
  template <auto M>
  void Field(const char* name) {
    using Member = typename detail::MemberTraits<decltype(M)>::Member;
    info_.fields.push_back(FieldInfo{name, &CodecFor<Member>(), &Address<M>});
  }

 protected:
  template <auto M>
  static void* Address(void* owner) {
    if constexpr (std::is_base_of_v<Object, T>) {
      return &(static_cast<T*>(static_cast<Object*>(owner))->*M);
    } else {
      return &(static_cast<T*>(owner)->*M);
    }
  }
  Info info_;
};

template <class T>
class RecordBuilder : public FieldListBuilder<T, RecordInfo> {
 public:
  explicit RecordBuilder(const char* name) { this->info_.name = name; }
  RecordInfo Take() { return std::move(this->info_); }
};

template <class T>
class TypeBuilder : public FieldListBuilder<T, TypeInfo> {
 public:
  explicit TypeBuilder(const char* name) { this->info_.name = name; }

  /// Adds the public member function F (no or one parameter) as a named operation.
  template <auto F>
  void Op(const char* name) {
    using Tr = detail::FnTraits<decltype(F)>;
    OpInfo op;
    op.name = name;
    if constexpr (Tr::arity == 0) {
      op.argKind = ArgKind::None;
    } else {
      op.argKind = detail::ArgConv<typename Tr::Param>::kind;
      op.enumNames = detail::EnumNamesOf<typename Tr::Param>();
    }
    op.invoke = &Invoke<F>;
    this->info_.ops.push_back(std::move(op));
  }

  /// Adds the public static member function F (no or one parameter) as a class-level operation.
  template <auto F>
  void StaticOp(const char* name) {
    using Tr = detail::FnTraits<decltype(F)>;
    OpInfo op;
    op.name = name;
    op.isStatic = true;
    if constexpr (Tr::arity == 0) {
      op.argKind = ArgKind::None;
    } else {
      op.argKind = detail::ArgConv<typename Tr::Param>::kind;
      op.enumNames = detail::EnumNamesOf<typename Tr::Param>();
    }
    op.invoke = &InvokeStatic<F>;
    this->info_.ops.push_back(std::move(op));
  }

  TypeInfo& Info() { return this->info_; }

 private:
  template <auto F>
  static bool Invoke(Object* self, const Arg& arg, std::string& reason) {
    using Tr = detail::FnTraits<decltype(F)>;
    auto* obj = static_cast<T*>(self);
    if constexpr (Tr::arity == 0) {
      (void)arg;
      (void)reason;
      (obj->*F)();
      return true;
    } else {
      typename Tr::Param p{};
      if (!detail::ArgConv<typename Tr::Param>::From(arg, p, reason)) return false;
      (obj->*F)(p);
      return true;
    }
  }
  template <auto F>
  static bool InvokeStatic(Object*, const Arg& arg, std::string& reason) {
    using Tr = detail::FnTraits<decltype(F)>;
    if constexpr (Tr::arity == 0) {
      (void)arg;
      (void)reason;
      F();
      return true;
    } else {
      typename Tr::Param p{};
      if (!detail::ArgConv<typename Tr::Param>::From(arg, p, reason)) return false;
      F(p);
      return true;
    }
  }
};

namespace detail {
template <class T>
TypeInfo* BuildType(const char* name) {
  TypeBuilder<T> b(name);
  using Super = typename T::Super;
  // Type checks go through `base` (IsA, then static_cast), so it must name the real base class.
  static_assert(std::is_base_of_v<Super, T>, "CAMPUS_TYPE names a base the class does not derive from");
  if constexpr (!std::is_same_v<Super, Object>) b.Info().base = &Super::StaticType();
  b.Info().cppType = &typeid(T);
  if constexpr (std::is_base_of_v<Component, T>) {
    // &T::TriggerStayed names the class that last overrode it; Component's own does nothing.
    b.Info().handlesTriggerStay = !std::is_same_v<decltype(&T::TriggerStayed), void (Component::*)(Collider&)>;
  }
  if constexpr (std::is_base_of_v<Component, T> && !std::is_abstract_v<T> &&
                std::is_default_constructible_v<T>) {
    b.Info().factory = [] { return std::unique_ptr<Component>(new T()); };
  }
  T::Describe(b);
  return new TypeInfo(std::move(b.Info()));
}

template <class T>
struct TypeRegistrar {
  TypeRegistrar() { TypeRegistry::Add(&T::StaticType()); }
};
}  // namespace detail

/// In a reflected class body: `CAMPUS_TYPE(Name, Base)`.
#define CAMPUS_TYPE(T, Base)                                             \
 public:                                                                 \
  using Self = T;                                                        \
  using Super = Base;                                                    \
  static const ::campus::TypeInfo& StaticType();                         \
  const ::campus::TypeInfo& GetType() const override { return StaticType(); } \
  static void Describe(::campus::TypeBuilder<T>& t);                     \
                                                                         \
 private:

/// In the class's .cpp: `CAMPUS_DEFINE_TYPE(Name) { CAMPUS_FIELD(x); CAMPUS_OP(f); }`.
#define CAMPUS_DEFINE_TYPE(T)                                                           \
  const ::campus::TypeInfo& T::StaticType() {                                           \
    static const ::campus::TypeInfo* info = ::campus::detail::BuildType<T>(#T);         \
    return *info;                                                                       \
  }                                                                                     \
  static const ::campus::detail::TypeRegistrar<T> campus_registrar_##T{};               \
  void T::Describe([[maybe_unused]] ::campus::TypeBuilder<T>& t)

/// Same, for a type inside a namespace or nested in a class: name the registrar yourself.
#define CAMPUS_DEFINE_TYPE_AS(T, ID)                                                    \
  const ::campus::TypeInfo& T::StaticType() {                                           \
    static const ::campus::TypeInfo* info = ::campus::detail::BuildType<T>(#ID);        \
    return *info;                                                                       \
  }                                                                                     \
  static const ::campus::detail::TypeRegistrar<T> campus_registrar_##ID{};              \
  void T::Describe([[maybe_unused]] ::campus::TypeBuilder<T>& t)

#define CAMPUS_FIELD(name) t.template Field<&Self::name>(#name)
#define CAMPUS_OP(name) t.template Op<&Self::name>(#name)
/// An overloaded operation: name the exact member function type.
#define CAMPUS_OP_AS(name, Sig) t.template Op<static_cast<Sig>(&Self::name)>(#name)
/// A class-level (static) operation, called as `Type.op` from scenes and scenarios.
#define CAMPUS_STATIC_OP(name) t.template StaticOp<&Self::name>(#name)
#define CAMPUS_STATIC_OP_AS(name, Sig) t.template StaticOp<static_cast<Sig>(&Self::name)>(#name)

}  // namespace campus
