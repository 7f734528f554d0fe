#pragma once
// The object graph an MS-NRBF (.NET BinaryFormatter) stream carries, as far as this library
// speaks it: arrays (the only objects that stand on their own), inline class values, texts and
// primitive values. The reader produces it and the writer consumes it.
//
// Identity matters: a text or array held by two slots through the same pointer is one object in
// the stream (written once, then referenced); two equal texts in different objects are two.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace campus::nrbf {

/// Primitive types, with their codes in the stream. Decimal, Char, TimeSpan and DateTime are not
/// supported.
enum class PrimitiveType : std::uint8_t {
  Boolean = 1,
  Byte = 2,
  Double = 6,
  Int16 = 7,
  Int32 = 8,
  Int64 = 9,
  SByte = 10,
  Single = 11,
  UInt16 = 14,
  UInt32 = 15,
  UInt64 = 16,
};

/// Whether a code read from a stream names a supported PrimitiveType.
bool isSupportedPrimitive(std::uint8_t code);
/// Bytes one value of the type takes in the stream.
std::size_t primitiveSize(PrimitiveType type);
const char* primitiveName(PrimitiveType type);

/// One primitive value: its type and its little-endian bits (zero-extended to 64).
struct Primitive {
  PrimitiveType type = PrimitiveType::Int32;
  std::uint64_t bits = 0;

  /// The primitive for a C++ value (bool, the fixed-width integers, float, double).
  template <class T>
  static Primitive of(T value);
  /// The value as T when the type is T's; nothing otherwise.
  template <class T>
  std::optional<T> as() const;

  friend bool operator==(const Primitive&, const Primitive&) = default;
};

/// The kinds of member and element type this library reads and writes.
enum class BinaryType : std::uint8_t {
  Primitive = 0,
  String = 1,
  Class = 4,
  StringArray = 6,
  PrimitiveArray = 7,
};

/// The declared type of a member or of an array's elements.
struct TypeRef {
  BinaryType kind = BinaryType::String;
  PrimitiveType primitive = PrimitiveType::Int32;  // Primitive, PrimitiveArray
  std::string className;                           // Class; an array of class X is named "X[]"
  std::string library;                             // Class: display name of the defining library

  static TypeRef ofPrimitive(PrimitiveType type);
  static TypeRef ofString();
  static TypeRef ofClass(std::string className, std::string library);
  static TypeRef ofStringArray();
  static TypeRef ofPrimitiveArray(PrimitiveType type);

  /// Compares only what the kind uses.
  friend bool operator==(const TypeRef& a, const TypeRef& b);
};

/// One member of a class: its name and declared type.
struct Member {
  std::string name;
  TypeRef type;
  friend bool operator==(const Member&, const Member&) = default;
};

/// A class as the stream describes it: name, library and members in order.
struct ClassDef {
  std::string name;
  std::string library;
  std::vector<Member> members;
  friend bool operator==(const ClassDef&, const ClassDef&) = default;
};
using ClassDefRef = std::shared_ptr<const ClassDef>;

struct Value;
struct ArrayValue;
/// A text object; null stands for an absent text.
using Text = std::shared_ptr<const std::string>;
/// An array object; null stands for an absent array.
using ArrayRef = std::shared_ptr<const ArrayValue>;

/// A text object held outside the graph, for writing: `identity` tells text objects apart as a
/// Text's pointer does (one identity is one object in the stream, written once), `bytes` is its
/// content and must outlive the write. The reader never produces one.
struct BorrowedText {
  const void* identity = nullptr;
  std::string_view bytes;
};

/// ObjectNull: an absent text, array or class value.
struct Null {
  friend bool operator==(Null, Null) { return true; }
};

/// A class value written inline where it is used (a value type): its class and member values
/// in the order of the class's members.
struct ClassValue {
  ClassDefRef def;
  std::vector<Value> members;

  /// Compares class content and member values, not identity.
  friend bool operator==(const ClassValue& a, const ClassValue& b);
};

/// What a member or array element holds. A null Text or ArrayRef becomes Null.
struct Value {
  std::variant<Null, Primitive, Text, ArrayRef, ClassValue, BorrowedText> v;

  Value() = default;
  Value(Null n) : v(n) {}
  Value(Primitive p) : v(p) {}
  Value(Text t);
  Value(ArrayRef a);
  Value(ClassValue c) : v(std::move(c)) {}
  Value(BorrowedText t) : v(t) {}

  bool isNull() const { return std::holds_alternative<Null>(v); }
  const Primitive* primitive() const { return std::get_if<Primitive>(&v); }
  const Text* text() const { return std::get_if<Text>(&v); }
  const ArrayRef* array() const { return std::get_if<ArrayRef>(&v); }
  const ClassValue* object() const { return std::get_if<ClassValue>(&v); }
  const BorrowedText* borrowedText() const { return std::get_if<BorrowedText>(&v); }

  /// Compares content (texts by their bytes, arrays element by element), not identity.
  friend bool operator==(const Value& a, const Value& b);
};

/// A single-dimension, zero-based array. Primitive elements are kept packed as their stream
/// bytes; text and class elements as Values.
struct ArrayValue {
  TypeRef element;
  std::vector<Value> items;                  // element kind String or Class
  std::vector<std::uint8_t> primitiveBytes;  // element kind Primitive, little-endian, packed
  std::size_t offset = 0;                    // where its record starts, when read from a stream

  std::size_t size() const;
  /// Element i of a primitive array.
  Primitive primitiveAt(std::size_t i) const;
  /// Appends to a primitive array; the value must be of the element type.
  void pushPrimitive(Primitive value);

  /// Compares element type and elements, not identity or offset.
  friend bool operator==(const ArrayValue& a, const ArrayValue& b);
};

/// Why `value` cannot stand in a slot declared as `slot`; nullopt when it can.
std::optional<std::string> slotMismatch(const TypeRef& slot, const Value& value);

/// What a reference names, as far as telling whether it fits a slot needs: a text, an array
/// with its element type, or a class record with its class.
struct ObjectShape {
  enum class Kind : std::uint8_t { Text, Array, Class };
  Kind kind = Kind::Text;
  const TypeRef* element = nullptr;  // Array
  const ClassDef* def = nullptr;     // Class
};

/// Why the object `shape` describes cannot stand in a slot declared as `slot`; nullopt when it
/// can.
std::optional<std::string> slotMismatch(const TypeRef& slot, const ObjectShape& shape);

/// Readable name of a declared type, for error reasons ("Int32", "string", "class X").
std::string describe(const TypeRef& type);

// ---------------------------------------------------------------------------------------------

namespace detail {
// clang-format off
template <class T>
constexpr PrimitiveType primitiveTypeOf() {
  if constexpr (std::is_same_v<T, bool>) return PrimitiveType::Boolean;
  else if constexpr (std::is_same_v<T, std::uint8_t>) return PrimitiveType::Byte;
  else if constexpr (std::is_same_v<T, std::int8_t>) return PrimitiveType::SByte;
  else if constexpr (std::is_same_v<T, std::int16_t>) return PrimitiveType::Int16;
  else if constexpr (std::is_same_v<T, std::uint16_t>) return PrimitiveType::UInt16;
  else if constexpr (std::is_same_v<T, std::int32_t>) return PrimitiveType::Int32;
  else if constexpr (std::is_same_v<T, std::uint32_t>) return PrimitiveType::UInt32;
  else if constexpr (std::is_same_v<T, std::int64_t>) return PrimitiveType::Int64;
  else if constexpr (std::is_same_v<T, std::uint64_t>) return PrimitiveType::UInt64;
  else if constexpr (std::is_same_v<T, float>) return PrimitiveType::Single;
  else if constexpr (std::is_same_v<T, double>) return PrimitiveType::Double;
  else static_assert(sizeof(T) == 0, "not a stream primitive type");
}
// clang-format on
}  // namespace detail

template <class T>
Primitive Primitive::of(T value) {
  Primitive p;
  p.type = detail::primitiveTypeOf<T>();
  if constexpr (std::is_same_v<T, bool>) {
    p.bits = value ? 1 : 0;
  } else if constexpr (std::is_same_v<T, float>) {
    p.bits = std::bit_cast<std::uint32_t>(value);
  } else if constexpr (std::is_same_v<T, double>) {
    p.bits = std::bit_cast<std::uint64_t>(value);
  } else {
    p.bits = static_cast<std::make_unsigned_t<T>>(value);
  }
  return p;
}

template <class T>
std::optional<T> Primitive::as() const {
  if (type != detail::primitiveTypeOf<T>()) return std::nullopt;
  if constexpr (std::is_same_v<T, bool>) {
    return bits != 0;
  } else if constexpr (std::is_same_v<T, float>) {
    return std::bit_cast<float>(static_cast<std::uint32_t>(bits));
  } else if constexpr (std::is_same_v<T, double>) {
    return std::bit_cast<double>(bits);
  } else {
    return static_cast<T>(static_cast<std::make_unsigned_t<T>>(bits));
  }
}

}  // namespace campus::nrbf
