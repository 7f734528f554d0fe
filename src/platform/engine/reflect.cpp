/*
 * Moves values between JSON, loosely typed arguments and the fields and operations of engine
 * objects, which are looked up by name at run time. For a call, ArgFromJson builds an Arg, ArgFits
 * can test it against an operation without running it, and InvokeOp or InvokeStaticOp finds the
 * operation through the TypeInfo chain and runs it. Field data goes through codecs, which read and
 * write memory located by each FieldInfo; vector, rotation and colour arguments reuse those
 * codecs. Failures come back as false or null with a text in a reason or DecodeError, where long
 * values are shortened by Excerpt. Types must be registered before a lookup by name can find them.
 */
#include "platform/engine/reflect.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "platform/engine/assets.h"
#include "platform/engine/component.h"
#include "platform/engine/node.h"

namespace campus {

// --- Arg

Object* Arg::AsObject() const {
  // The id goes through the object table on each call, so an Arg that outlives its object yields
  // null here rather than a dangling pointer.
  if (auto* id = std::get_if<std::uint64_t>(&value)) return *id ? detail::ObjectTable::Get(*id) : nullptr;
  return nullptr;
}

std::string Arg::Describe() const {
  // The case numbers are positions in the variant behind value, so reordering its alternatives
  // means changing them here and in ToJson. The object id has no case of its own and lands in
  // default.
  switch (value.index()) {
    case 0: return "(none)";
    case 1: return std::get<bool>(value) ? "true" : "false";
    case 2: return std::to_string(std::get<long long>(value));
    // JSON formatting keeps a double short: 0.5 reads "0.5", where std::to_string would give
    // "0.500000".
    case 3: return json(std::get<double>(value)).dump();
    case 4: return detail::Excerpt(json(std::get<std::string>(value)));
    case 6: {
      json j;
      ToJson(j);
      return detail::Excerpt(j);
    }
    default: {
      Object* o = AsObject();
      return o ? detail::RefToString(o) : "null";
    }
  }
}

void Arg::ToJson(json& out) const {
  switch (value.index()) {
    case 0: out = nullptr; break;
    case 1: out = std::get<bool>(value); break;
    case 2: out = std::get<long long>(value); break;
    case 3: out = std::get<double>(value); break;
    case 4: out = std::get<std::string>(value); break;
    case 6: out = std::get<std::vector<double>>(value); break;
    // An object is written as its reference text, not its id; one that has been destroyed becomes
    // null.
    default: {
      Object* o = AsObject();
      out = o ? json(detail::RefToString(o)) : json(nullptr);
    }
  }
}

// --- TypeInfo and registry

const FieldInfo* TypeInfo::FindField(std::string_view n) const {
  // The search starts at the most derived type, so a field declared there hides a base field of
  // the same name.
  for (const TypeInfo* t = this; t; t = t->base)
    for (auto& f : t->fields)
      if (f.name == n) return &f;
  return nullptr;
}

const OpInfo* TypeInfo::FindOp(std::string_view n) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (auto& o : t->ops)
      if (o.name == n) return &o;
  return nullptr;
}

// Lists base fields before derived ones by collecting the chain upwards and walking it backwards.
// The pointers lead into each type's own fields container, so they hold only while that stays
// unchanged.
std::vector<const FieldInfo*> TypeInfo::AllFields() const {
  std::vector<const TypeInfo*> chain;
  for (const TypeInfo* t = this; t; t = t->base) chain.push_back(t);
  std::vector<const FieldInfo*> out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (auto& f : (*it)->fields) out.push_back(&f);
  return out;
}

// Runs from the derived type to its bases, the opposite order to AllFields. An operation
// redeclared in a derived type appears twice, with the one FindOp would pick first.
std::vector<const OpInfo*> TypeInfo::AllOps() const {
  std::vector<const OpInfo*> out;
  for (const TypeInfo* t = this; t; t = t->base)
    for (auto& o : t->ops) out.push_back(&o);
  return out;
}

namespace {
std::map<std::string, const TypeInfo*, std::less<>>& Types() {
  // A function-local static is built on first use, so a type registering itself during static
  // initialisation finds the map ready whatever the order of the source files. std::less<> lets
  // Find search by string_view without building a string.
  static std::map<std::string, const TypeInfo*, std::less<>> types;
  return types;
}
}  // namespace

// Stores the pointer itself, so the TypeInfo has to outlive the registry's use of it. A second
// type with the same name replaces the first.
void TypeRegistry::Add(const TypeInfo* t) { Types()[t->name] = t; }

const TypeInfo* TypeRegistry::Find(std::string_view name) {
  auto& m = Types();
  auto it = m.find(name);
  return it == m.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::All() {
  std::vector<const TypeInfo*> out;
  for (auto& [_, t] : Types()) out.push_back(t);
  return out;
}

// Resolves the operation on the object's dynamic type, bases included. ArgFits is not part of this
// path; once the operation is found, the result and the reason are those of its invoke.
bool InvokeOp(Object* target, std::string_view op, const Arg& arg, std::string& reason) {
  if (!target) {
    reason = "no target";
    return false;
  }
  const OpInfo* info = target->GetType().FindOp(op);
  if (!info) {
    reason = target->GetType().name + " has no operation " + detail::Excerpt(op);
    return false;
  }
  return info->invoke(target, arg, reason);
}

// Runs the conversion for the operation's argument kind into throwaway locals and keeps only the
// verdict and the reason, so a binding can be tested without calling anything.
bool ArgFits(const OpInfo& op, const Arg& arg, std::string& reason) {
  long long i;
  double d;
  bool b;
  std::string t;
  glm::vec2 v2;
  glm::vec3 v3;
  glm::vec4 v4;
  glm::quat q;
  Color c;
  switch (op.argKind) {
    case ArgKind::None:
      if (arg.IsNone()) return true;
      reason = op.name + " takes no argument";
      return false;
    case ArgKind::Bool: return detail::ArgToBool(arg, b, reason);
    case ArgKind::Int: return detail::ArgToLong(arg, i, reason);
    case ArgKind::Float: return detail::ArgToDouble(arg, d, reason);
    case ArgKind::String: return detail::ArgToString(arg, t, reason);
    case ArgKind::Object:
      // No argument counts as a null reference. An id is accepted without looking at the type of
      // its object or whether it still exists.
      if (arg.IsNone() || std::holds_alternative<std::uint64_t>(arg.value)) return true;
      reason = "expected an object reference, got " + arg.Describe();
      return false;
    case ArgKind::Enum:
      // A text must be one of the names and a number must equal one of the values. Without a name
      // table, any text or whole number passes.
      if (const auto* name = std::get_if<std::string>(&arg.value)) {
        if (!op.enumNames || op.enumNames->ValueOf(*name)) return true;
        reason = detail::EnumRefusal(*op.enumNames, arg.Describe());
        return false;
      }
      if (!detail::ArgToLong(arg, i, reason)) return false;
      if (!op.enumNames || op.enumNames->NameOf(i)) return true;
      reason = detail::EnumRefusal(*op.enumNames, arg.Describe());
      return false;
    case ArgKind::Vector2: return detail::ArgToVec2(arg, v2, reason);
    case ArgKind::Vector3: return detail::ArgToVec3(arg, v3, reason);
    case ArgKind::Vector4: return detail::ArgToVec4(arg, v4, reason);
    case ArgKind::Quaternion: return detail::ArgToQuat(arg, q, reason);
    case ArgKind::Color: return detail::ArgToColor(arg, c, reason);
  }
  return true;
}

bool InvokeStaticOp(std::string_view typeDotOp, const Arg& arg, std::string& reason) {
  const std::size_t dot = typeDotOp.find('.');
  // Both sides of the dot must be non-empty, so "Door", ".open" and "Door." are refused. The split
  // is at the first dot: "Door.open.now" asks type Door for "open.now".
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == typeDotOp.size()) {
    reason = "expected Type.op, got " + detail::Excerpt(typeDotOp);
    return false;
  }
  const std::string typeName(typeDotOp.substr(0, dot));
  const std::string opName(typeDotOp.substr(dot + 1));
  const TypeInfo* type = TypeRegistry::Find(typeName);
  if (!type) {
    reason = "no type " + detail::Excerpt(typeName);
    return false;
  }
  const OpInfo* info = type->FindOp(opName);
  // The operation is invoked with a null target below, so one that needs an instance must be
  // stopped here. FindOp climbs the bases, which makes a base's class-level operation reachable
  // through a derived type's name.
  if (!info || !info->isStatic) {
    reason = typeName + " has no class-level operation " + detail::Excerpt(opName);
    return false;
  }
  return info->invoke(nullptr, arg, reason);
}

// Picks the argument's type from the JSON value alone, without knowing the operation. On failure
// out keeps its old value, and reason comes from the resolver or from the last branch.
bool ArgFromJson(const json& j, RefResolver& refs, Arg& out, std::string& reason) {
  if (j.is_null()) {
    out = Arg();
  } else if (j.is_boolean()) {
    out = Arg(j.get<bool>());
  } else if (j.is_number_integer()) {
    // Integers are tested before numbers in general, because is_number is true for both: 2 stays
    // whole, while 2.0 becomes a double.
    out = Arg(j.get<long long>());
  } else if (j.is_number()) {
    out = Arg(j.get<double>());
  } else if (j.is_string()) {
    const std::string s = j.get<std::string>();
    if (!s.empty() && s[0] == '/') {
      Object* o = refs.ResolvePath(s, reason);
      if (!o) return false;
      out = Arg::FromObject(o);
    } else {
      // Only a known kind before the first colon makes a text an asset reference. "mixer:Main" is
      // resolved, while "note:hi" and "sounds:x" stay plain texts, since the whole prefix must
      // match.
      std::size_t colon = s.find(':');
      static const char* kinds[] = {"sound", "sprite", "material", "mixer", "anim"};
      bool isAsset = false;
      for (const char* k : kinds)
        if (colon != std::string::npos && s.compare(0, colon, k) == 0) isAsset = true;
      if (isAsset) {
        Object* o = refs.ResolveAsset(s, reason);
        if (!o) return false;
        out = Arg::FromObject(o);
      } else {
        out = Arg(s);
      }
    }
  } else if (j.is_array() && j.size() >= 2 && j.size() <= 4 &&
             std::all_of(j.begin(), j.end(), [](const json& x) { return x.is_number(); })) {
    // The length is kept as given; the ArgTo functions decide later whether two, three or four
    // numbers suit the operation.
    std::vector<double> numbers;
    for (const json& x : j) numbers.push_back(x.get<double>());
    out = Arg(std::move(numbers));
  } else {
    reason = "an argument is a number, true/false, a text, a reference or a list of 2 to 4 numbers, got " + detail::Excerpt(j);
    return false;
  }
  return true;
}

// --- enums

const std::string* EnumNames::NameOf(long long v) const {
  // When two names share a value, the first one listed wins, so it is also the one EncodeEnumValue
  // writes.
  for (auto& [n, val] : entries)
    if (val == v) return &n;
  return nullptr;
}

std::optional<long long> EnumNames::ValueOf(std::string_view name) const {
  for (auto& [n, val] : entries)
    if (n == name) return val;
  return std::nullopt;
}

// Numbers the names as C++ numbers enumerators: "A, B=5, C" gives A 0, B 5 and C 6.
EnumNames detail::ParseEnumNames(std::string_view list) {
  EnumNames out;
  long long next = 0;
  auto trim = [](std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
  };
  while (!list.empty()) {
    std::size_t comma = list.find(',');
    std::string_view item = trim(list.substr(0, comma));
    // Cutting off the item before looking at it keeps the loop moving even when the item is empty,
    // as after a trailing comma.
    list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
    if (item.empty()) continue;
    std::size_t eq = item.find('=');
    std::string_view name = trim(item.substr(0, eq));
    if (eq != std::string_view::npos) {
      std::string_view num = trim(item.substr(eq + 1));
      long long v = 0;
      std::from_chars(num.data(), num.data() + num.size(), v);
      // An explicit value also restarts the count, so the next name without one gets v + 1.
      next = v;
    }
    out.entries.emplace_back(std::string(name), next++);
  }
  return out;
}

// --- codecs

json FieldCodec::ToJson(const void* field) const {
  json out;
  Encode(field, out);
  return out;
}

bool detail::IsNull(const json& j) { return j.is_null(); }
void detail::SetNull(json& out) { out = nullptr; }
void detail::SetInt(json& out, long long v) { out = v; }
void detail::SetUnsigned(json& out, unsigned long long v) { out = v; }
void detail::SetNumber(json& out, double v) { out = v; }
void detail::SetText(json& out, const std::string& v) { out = v; }
void detail::SetArray(json& out) { out = json::array(); }
// Adds a null placeholder and returns it for the caller to fill. Fill it before the next Append,
// since growing the array may move its elements and invalidate the reference.
json& detail::Append(json& out) {
  out.push_back(nullptr);
  return out.back();
}
const json& detail::Element(const json& j, std::size_t i) { return j[i]; }

// Null succeeds with size 0, and isNull lets the caller tell it from an empty array.
bool detail::ArrayOrNull(const json& j, std::size_t& size, bool& isNull, DecodeError& err) {
  isNull = j.is_null();
  if (isNull) return size = 0, true;
  if (!j.is_array()) return err.reason = "expected an array, got " + detail::Excerpt(j), false;
  size = j.size();
  return true;
}

// Accepts integers and floats without a fraction, then checks them against the target type's
// limits. With limits -128 to 127, 3.0 passes, 3.5 is no whole number and 200 is out of range. On
// success kind says which one of u, s and d was set.
bool detail::DecodeWhole(const json& j, long long lo, unsigned long long hi, WholeNumber& out, DecodeError& err) {
  const double loD = static_cast<double>(lo);
  const double hiD = static_cast<double>(hi);
  bool whole = j.is_number_integer() || (j.is_number_float() && j.get<double>() == std::floor(j.get<double>()));
  if (!whole) {
    err.reason = "expected a whole number, got " + detail::Excerpt(j);
    return false;
  }
  bool fits = j.is_number_unsigned() ? static_cast<double>(j.get<unsigned long long>()) <= hiD
                                      : (j.get<double>() >= loD && j.get<double>() <= hiD);
  if (!fits) {
    err.reason = detail::Excerpt(j) + " is out of range (" + std::to_string(lo) + " to " + std::to_string(hi) + ")";
    return false;
  }
  // Unsigned is asked first because is_number_integer is true for unsigned values too; the other
  // order would read large ones as signed.
  if (j.is_number_unsigned()) {
    out.kind = WholeNumber::Kind::Unsigned;
    out.u = j.get<unsigned long long>();
  } else if (j.is_number_integer()) {
    out.kind = WholeNumber::Kind::Signed;
    out.s = j.get<long long>();
  } else {
    out.kind = WholeNumber::Kind::Float;
    out.d = j.get<double>();
  }
  return true;
}

bool detail::DecodeNumber(const json& j, double& out, DecodeError& err) {
  if (!j.is_number()) return err.reason = "expected a number, got " + detail::Excerpt(j), false;
  out = j.get<double>();
  return true;
}

std::string detail::EnumKindName(const EnumNames& names) {
  std::string out = "enum (";
  for (std::size_t i = 0; i < names.entries.size(); ++i) out += (i ? ", " : "") + names.entries[i].first;
  return out + ")";
}

// Takes a member's name or its integer value. A float such as 1.0 is refused even if 1 is a
// member, unlike in DecodeWhole.
bool detail::DecodeEnumValue(const EnumNames& names, const json& j, long long& out, DecodeError& err) {
  // A number must name a member too: any other leaves a value no code handles.
  if (j.is_number_integer() && names.NameOf(j.get<long long>())) {
    out = j.get<long long>();
    return true;
  }
  if (j.is_string()) {
    if (auto val = names.ValueOf(j.get<std::string>())) {
      out = *val;
      return true;
    }
  }
  err.reason = detail::EnumRefusal(names, detail::Excerpt(j));
  return false;
}

std::string detail::EnumRefusal(const EnumNames& names, const std::string& shown) {
  std::string reason = "expected one of";
  for (auto& [n, _] : names.entries) reason += " " + n;
  return reason + ", got " + shown;
}

void detail::EncodeEnumValue(const EnumNames& names, long long v, json& out) {
  // A value without a name is written as its plain number.
  if (const std::string* n = names.NameOf(v)) out = *n;
  else out = v;
}

void detail::EncodeRef(Object* o, json& out) {
  if (o) out = detail::RefToString(o);
  else out = nullptr;
}

bool Codec<bool>::Decode(bool& v, const json& j, RefResolver&, DecodeError& err) {
  // Stricter than ArgToBool: 0 and 1 are not accepted in a field.
  if (!j.is_boolean()) return err.reason = "expected true or false, got " + detail::Excerpt(j), false;
  v = j.get<bool>();
  return true;
}
void Codec<bool>::Encode(const bool& v, json& out) { out = v; }

bool Codec<std::string>::Decode(std::string& v, const json& j, RefResolver&, DecodeError& err) {
  // Null reads as an empty text, just as ArgToString treats a missing argument.
  if (j.is_null()) {
    v.clear();
    return true;
  }
  if (!j.is_string()) return err.reason = "expected a text, got " + detail::Excerpt(j), false;
  v = j.get<std::string>();
  return true;
}
void Codec<std::string>::Encode(const std::string& v, json& out) { out = v; }

bool Codec<glm::vec2>::Decode(glm::vec2& v, const json& j, RefResolver&, DecodeError& err) {
  return detail::DecodeFloats(&v.x, 2, j, err);
}
void Codec<glm::vec2>::Encode(const glm::vec2& v, json& out) { out = json::array({v.x, v.y}); }
bool Codec<glm::vec3>::Decode(glm::vec3& v, const json& j, RefResolver&, DecodeError& err) {
  return detail::DecodeFloats(&v.x, 3, j, err);
}
void Codec<glm::vec3>::Encode(const glm::vec3& v, json& out) { out = json::array({v.x, v.y, v.z}); }
bool Codec<glm::vec4>::Decode(glm::vec4& v, const json& j, RefResolver&, DecodeError& err) {
  return detail::DecodeFloats(&v.x, 4, j, err);
}
void Codec<glm::vec4>::Encode(const glm::vec4& v, json& out) { out = json::array({v.x, v.y, v.z, v.w}); }

// Fills n consecutive floats from out, which is why the vector codecs pass the address of x. The
// length must match exactly, and elements are stored one at a time, so those ahead of a bad one
// are already written when it fails.
bool detail::DecodeFloats(float* out, int n, const json& j, DecodeError& err) {
  if (!j.is_array() || static_cast<int>(j.size()) != n) {
    err.reason = "expected an array of " + std::to_string(n) + " numbers, got " + detail::Excerpt(j);
    return false;
  }
  for (int i = 0; i < n; ++i) {
    if (!j[i].is_number()) {
      err.reason = "expected an array of " + std::to_string(n) + " numbers, got " + detail::Excerpt(j);
      return false;
    }
    // The range is checked on the double, because converting a value outside float's range would
    // be undefined.
    if (!FitsFloat(j[i].get<double>(), detail::Excerpt(j[i]), err.reason)) return false;
    out[i] = static_cast<float>(j[i].get<double>());
  }
  return true;
}

// A rotation is stored as three Euler angles. They are read into a local first, so a bad array
// leaves v unchanged.
bool Codec<glm::quat>::Decode(glm::quat& v, const json& j, RefResolver&, DecodeError& err) {
  glm::vec3 e;
  if (!detail::DecodeFloats(&e.x, 3, j, err)) return false;
  v = QuatFromEuler(e);
  return true;
}

void Codec<glm::quat>::Encode(const glm::quat& v, json& out) {
  glm::vec3 e = EulerFromQuat(v);
  out = json::array({e.x, e.y, e.z});
}

bool Codec<Color>::Decode(Color& v, const json& j, RefResolver&, DecodeError& err) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
      // Alpha starts at 255, so "#FF8000" is opaque; nine characters supply a fourth pair that
      // replaces it.
      unsigned vals[4] = {0, 0, 0, 255};
      bool ok = true;
      for (std::size_t i = 0; i < (s.size() - 1) / 2; ++i) {
        auto r = std::from_chars(s.data() + 1 + i * 2, s.data() + 3 + i * 2, vals[i], 16);
        // Checking where parsing stopped catches a half-valid pair: in "1G" from_chars succeeds on
        // the "1" but ends one character early.
        ok = ok && r.ec == std::errc() && r.ptr == s.data() + 3 + i * 2;
      }
      if (ok) {
        v = {vals[0] / 255.f, vals[1] / 255.f, vals[2] / 255.f, vals[3] / 255.f};
        return true;
      }
    }
  } else if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    // Three numbers leave the alpha at 1. Unlike the text form these are not divided by 255, and
    // values above 1 are kept.
    float c[4] = {1, 1, 1, 1};
    bool ok = true;
    for (std::size_t i = 0; i < j.size(); ++i) {
      ok = ok && j[i].is_number() && detail::FitsFloat(j[i].get<double>(), detail::Excerpt(j[i]), err.reason);
      if (ok) c[i] = static_cast<float>(j[i].get<double>());
    }
    if (ok) {
      v = {c[0], c[1], c[2], c[3]};
      return true;
    }
  }
  // Replaces any range message FitsFloat left in err.reason with the list of accepted forms.
  err.reason = "expected a colour \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a], got " + detail::Excerpt(j);
  return false;
}

void Codec<Color>::Encode(const Color& v, json& out) {
  // Clamps before scaling so that each channel fits two hex digits: 0.5 becomes 127.5, rounds to
  // 128 and prints as 80, while 2.0 prints as FF.
  auto byte = [](float f) { return static_cast<unsigned>(std::lround(std::clamp(f, 0.f, 1.f) * 255.f)); };
  // Holds "#", eight hex digits and the terminating zero.
  char buf[10];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", byte(v.r), byte(v.g), byte(v.b), byte(v.a));
  out = std::string(buf);
}

// Writes the forms ResolveRefJson reads: a node as its path, a component as path:Type and an asset
// as kind:name. A component without a node gets "?" in place of the path.
std::string detail::RefToString(Object* o) {
  if (auto* n = dynamic_cast<SceneNode*>(o)) return n->Path();
  if (auto* c = dynamic_cast<Component*>(o)) return (c->node() ? c->node()->Path() : std::string("?")) + ":" + c->GetType().name;
  if (auto* a = dynamic_cast<Asset*>(o)) return a->Kind() + ":" + a->name;
  return "?";
}

// Turns a reference text into an object, with a leading "/" choosing between path and asset
// lookup. Null is refused like any other non-text, so a field that may be empty has to test for it
// before calling.
Object* detail::ResolveRefJson(const json& j, RefResolver& refs, const TypeInfo* want, bool wantNode,
                               DecodeError& err) {
  if (!j.is_string()) {
    err.reason = "expected a reference (\"/path\", \"/path:Type\" or \"kind:NAME\"), got " + detail::Excerpt(j);
    return nullptr;
  }
  std::string s = j.get<std::string>();
  std::string reason;
  Object* o = nullptr;
  if (!s.empty() && s[0] == '/') {
    o = refs.ResolvePath(s, reason);
    // "/path" naming a node where a component is wanted: the node's first component of that type.
    if (auto* n = dynamic_cast<SceneNode*>(o); n && !wantNode && want) {
      Object* found = nullptr;
      for (auto& c : n->components())
        if (c->GetType().IsA(*want)) {
          found = c.get();
          break;
        }
      if (!found) {
        err.reason = "no " + want->name + " on " + detail::Excerpt(s);
        return nullptr;
      }
      o = found;
    }
  } else {
    o = refs.ResolveAsset(s, reason);
  }
  if (!o) err.reason = reason;
  return o;
}

// Decodes each JSON member straight into the record's memory. Fields the JSON does not mention
// keep their current values, and an unknown name is an error, so a misspelt field does not pass
// unnoticed.
bool detail::DecodeRecord(const RecordInfo& info, void* rec, const json& j, RefResolver& refs, DecodeError& err) {
  if (!j.is_object()) {
    err.reason = "expected a " + info.name + " record (an object), got " + detail::Excerpt(j);
    return false;
  }
  for (auto it = j.begin(); it != j.end(); ++it) {
    const FieldInfo* f = nullptr;
    for (auto& fi : info.fields)
      if (fi.name == it.key()) f = &fi;
    if (!f) {
      err.path = "." + detail::Excerpt(it.key());
      err.reason = "unknown field of " + info.name;
      return false;
    }
    if (!f->codec->FromJson(f->address(rec), it.value(), refs, err)) {
      // Each level puts its own name in front as the error travels outwards: a failure at ".x"
      // inside field "pos" becomes ".pos.x".
      err.path = "." + it.key() + err.path;
      return false;
    }
  }
  return true;
}

void detail::EncodeRecord(const RecordInfo& info, const void* rec, json& out) {
  out = json::object();
  // The const_cast is needed because address takes a mutable pointer; Encode receives the result
  // as const again.
  for (auto& f : info.fields) f.codec->Encode(f.address(const_cast<void*>(rec)), out[f.name]);
}

void detail::CloneRecord(const RecordInfo& info, void* dst, const void* src, const RemapFn& remap) {
  // Copies through each field's codec rather than bytewise, so remap reaches every field's Copy.
  for (auto& f : info.fields) f.codec->Copy(f.address(dst), f.address(const_cast<void*>(src)), remap);
}

// --- argument conversion

std::string detail::Excerpt(std::string_view text) {
  constexpr std::size_t kShown = 80;
  if (text.size() <= kShown) return std::string(text);
  // Cut on a character boundary: never inside a UTF-8 sequence.
  std::size_t cut = kShown;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  // If a two-byte character occupies bytes 79 and 80, the loop above steps back to 79 and the
  // character is dropped whole.
  return std::string(text.substr(0, cut)) + "… (" + std::to_string(text.size()) + " characters)";
}

// Without this overload a std::string could convert to either string_view or json, and the call
// would be ambiguous.
std::string detail::Excerpt(const std::string& text) { return Excerpt(std::string_view(text)); }

std::string detail::Excerpt(const json& j) { return Excerpt(std::string_view(j.dump())); }

bool detail::FitsFloat(double v, const std::string& shown, std::string& reason) {
  // isfinite also turns away NaN and the infinities; 1e39 fails on the limit.
  if (std::isfinite(v) && std::fabs(v) <= std::numeric_limits<float>::max()) return true;
  reason = shown + " is out of range for a float (at most 3.40282e+38 either way)";
  return false;
}

bool detail::FitsFloat(double v, DecodeError& err) { return FitsFloat(v, json(v).dump(), err.reason); }

// A double is taken only without a fraction: 3.0 gives 3, 2.5 is refused as not whole and 1e19 as
// out of range. Booleans count as 1 and 0.
bool detail::ArgToLong(const Arg& a, long long& out, std::string& reason) {
  if (auto* i = std::get_if<long long>(&a.value)) return out = *i, true;
  if (auto* d = std::get_if<double>(&a.value)) {
    // Beyond ±2^63 the conversion itself would be undefined.
    if (*d == std::floor(*d) && std::fabs(*d) < 9.2e18) return out = static_cast<long long>(*d), true;
    if (*d == std::floor(*d)) {
      reason = a.Describe() + " is out of range for a whole number";
      return false;
    }
  }
  if (auto* b = std::get_if<bool>(&a.value)) return out = *b ? 1 : 0, true;
  reason = "expected a whole number, got " + a.Describe();
  return false;
}

// Booleans are refused here, although ArgToLong takes them.
bool detail::ArgToDouble(const Arg& a, double& out, std::string& reason) {
  if (auto* i = std::get_if<long long>(&a.value)) return out = static_cast<double>(*i), true;
  if (auto* d = std::get_if<double>(&a.value)) return out = *d, true;
  reason = "expected a number, got " + a.Describe();
  return false;
}

bool detail::ArgToBool(const Arg& a, bool& out, std::string& reason) {
  if (auto* b = std::get_if<bool>(&a.value)) return out = *b, true;
  // Any non-zero integer is true; a double is refused, even 1.0.
  if (auto* i = std::get_if<long long>(&a.value)) return out = *i != 0, true;
  reason = "expected true or false, got " + a.Describe();
  return false;
}

bool detail::ArgToString(const Arg& a, std::string& out, std::string& reason) {
  if (auto* s = std::get_if<std::string>(&a.value)) return out = *s, true;
  if (a.IsNone()) return out.clear(), true;
  reason = "expected a text, got " + a.Describe();
  return false;
}

// Vectors, rotations and colours read their argument as their fields read a scene file's value,
// so a binding accepts exactly what a field would.
namespace {
// Fills the resolver parameter that Decode requires. The vector, rotation and colour codecs do not
// use it, so these refusals matter only if ArgAsField is given a codec that resolves references.
class NoRefs final : public RefResolver {
 public:
  Object* ResolvePath(const std::string& path, std::string& reason) override {
    reason = "no reference expected, got " + detail::Excerpt(path);
    return nullptr;
  }
  Object* ResolveAsset(const std::string& ref, std::string& reason) override {
    reason = "no asset expected, got " + detail::Excerpt(ref);
    return nullptr;
  }
};

// Writes the argument as JSON and decodes it with the field codec for T. The codec's own error is
// dropped in favour of one that names what the operation expects.
template <class T>
bool ArgAsField(const Arg& a, T& out, const char* what, std::string& reason) {
  json j;
  a.ToJson(j);
  NoRefs refs;
  DecodeError err;
  if (Codec<T>::Decode(out, j, refs, err)) return true;
  reason = std::string("expected ") + what + ", got " + a.Describe();
  return false;
}

const std::vector<double>* Numbers(const Arg& a) { return std::get_if<std::vector<double>>(&a.value); }
}  // namespace

bool detail::ArgToVec2(const Arg& a, glm::vec2& out, std::string& reason) {
  return ArgAsField(a, out, "a vector [x, y]", reason);
}

bool detail::ArgToVec3(const Arg& a, glm::vec3& out, std::string& reason) {
  // A flat vector [x, y] stands for [x, y, 0].
  if (const auto* n = Numbers(a); n && n->size() == 2) {
    glm::vec2 v;
    if (!ArgAsField(a, v, "a vector [x, y, z] or [x, y]", reason)) return false;
    // The two numbers pass through the vec2 codec, so they get the same range check as a full
    // vector.
    out = glm::vec3(v, 0.f);
    return true;
  }
  return ArgAsField(a, out, "a vector [x, y, z] or [x, y]", reason);
}

bool detail::ArgToVec4(const Arg& a, glm::vec4& out, std::string& reason) {
  return ArgAsField(a, out, "a vector [x, y, z, w]", reason);
}

bool detail::ArgToQuat(const Arg& a, glm::quat& out, std::string& reason) {
  // Four numbers are the quaternion's own components; three are Euler angles in degrees, as a
  // scene file writes rotations.
  if (const auto* n = Numbers(a); n && n->size() == 4) {
    // The vec4 only carries the four numbers through the codec; they become a rotation below.
    glm::vec4 q;
    if (!ArgAsField(a, q, "a rotation [x, y, z] in degrees or a quaternion [x, y, z, w]", reason)) return false;
    // Normalising divides by the length, so a quaternion close to zero has to be refused first.
    if (glm::length(q) < 1e-6f) {
      reason = "a quaternion of length 0 is no rotation";
      return false;
    }
    // The constructor takes w first, while the list has it last. Any usable length is scaled to 1:
    // [0, 0, 0, 2] becomes the identity rotation.
    out = glm::normalize(glm::quat(q.w, q.x, q.y, q.z));
    return true;
  }
  return ArgAsField(a, out, "a rotation [x, y, z] in degrees or a quaternion [x, y, z, w]", reason);
}

bool detail::ArgToColor(const Arg& a, Color& out, std::string& reason) {
  // A text argument reaches the codec as a JSON string, so "#FF0000" works as well as [1, 0, 0]; a
  // list of two numbers is refused.
  return ArgAsField(a, out, "a colour [r, g, b, a] or \"#RRGGBBAA\"", reason);
}

}  // namespace campus
