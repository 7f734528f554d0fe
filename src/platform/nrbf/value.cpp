/*
 * Holds the rules of the value model: how primitives are packed into bytes, when two graphs are
 * equal, and which values fit a declared type. The packed form rests on primitiveSize of the
 * array's element type, so that type must be set before elements are pushed, counted or read.
 * Equality recurses from values into class members and array items and back. Both forms of
 * slotMismatch share shapeFits for texts, arrays and classes, so a value and a reference to an
 * object follow the same rules.
 */
#include "platform/nrbf/value.h"

#include <algorithm>
#include <iterator>

namespace campus::nrbf {

bool isSupportedPrimitive(std::uint8_t code) {
  // Repeats the codes of PrimitiveType, so a type added there must be added here too. Check a raw
  // byte against this before casting it to the enum.
  constexpr std::uint8_t kSupported[] = {1, 2, 6, 7, 8, 9, 10, 11, 14, 15, 16};
  return std::find(std::begin(kSupported), std::end(kSupported), code) != std::end(kSupported);
}

std::size_t primitiveSize(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::Boolean:
    case PrimitiveType::Byte:
    case PrimitiveType::SByte: return 1;
    case PrimitiveType::Int16:
    case PrimitiveType::UInt16: return 2;
    case PrimitiveType::Int32:
    case PrimitiveType::UInt32:
    case PrimitiveType::Single: return 4;
    case PrimitiveType::Int64:
    case PrimitiveType::UInt64:
    case PrimitiveType::Double: return 8;
  }
  // Reached only by a value cast from a code outside the enum. ArrayValue::size divides by this
  // result, so such a type must not become an element type.
  return 0;
}

const char* primitiveName(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::Boolean: return "Boolean";
    case PrimitiveType::Byte: return "Byte";
    case PrimitiveType::Double: return "Double";
    case PrimitiveType::Int16: return "Int16";
    case PrimitiveType::Int32: return "Int32";
    case PrimitiveType::Int64: return "Int64";
    case PrimitiveType::SByte: return "SByte";
    case PrimitiveType::Single: return "Single";
    case PrimitiveType::UInt16: return "UInt16";
    case PrimitiveType::UInt32: return "UInt32";
    case PrimitiveType::UInt64: return "UInt64";
  }
  return "?";
}

TypeRef TypeRef::ofPrimitive(PrimitiveType type) {
  TypeRef t;
  t.kind = BinaryType::Primitive;
  t.primitive = type;
  return t;
}

// A default TypeRef already has the kind String.
TypeRef TypeRef::ofString() { return TypeRef{}; }

TypeRef TypeRef::ofClass(std::string className, std::string library) {
  TypeRef t;
  t.kind = BinaryType::Class;
  t.className = std::move(className);
  t.library = std::move(library);
  return t;
}

TypeRef TypeRef::ofStringArray() {
  TypeRef t;
  t.kind = BinaryType::StringArray;
  return t;
}

TypeRef TypeRef::ofPrimitiveArray(PrimitiveType type) {
  TypeRef t;
  t.kind = BinaryType::PrimitiveArray;
  t.primitive = type;
  return t;
}

bool operator==(const TypeRef& a, const TypeRef& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case BinaryType::Primitive:
    case BinaryType::PrimitiveArray: return a.primitive == b.primitive;
    // The library counts as well: classes of the same name from two libraries are different types.
    case BinaryType::Class: return a.className == b.className && a.library == b.library;
    case BinaryType::String:
    case BinaryType::StringArray: return true;
  }
  return false;
}

std::string describe(const TypeRef& type) {
  switch (type.kind) {
    case BinaryType::Primitive: return primitiveName(type.primitive);
    case BinaryType::String: return "string";
    case BinaryType::Class: return "class " + type.className;
    case BinaryType::StringArray: return "string[]";
    case BinaryType::PrimitiveArray: return std::string(primitiveName(type.primitive)) + "[]";
  }
  return "?";
}

Value::Value(Text t) {
  // A null pointer leaves v on its first alternative, Null, which lets later code dereference a
  // Text it finds here.
  if (t) v = std::move(t);
}

Value::Value(ArrayRef a) {
  if (a) v = std::move(a);
}

bool operator==(const ClassValue& a, const ClassValue& b) {
  // One shared definition settles the question without comparing members. Two null definitions
  // count as equal, one null against a real one does not.
  if (a.def != b.def && (!a.def || !b.def || *a.def != *b.def)) return false;
  return a.members == b.members;
}

bool operator==(const Value& a, const Value& b) {
  // Past this check both sides hold the same alternative, so each getter on b succeeds when the
  // one on a does. It also makes a Text and a BorrowedText with the same bytes unequal.
  if (a.v.index() != b.v.index()) return false;
  if (const Text* t = a.text()) return **t == **b.text();
  // The pointer comparison spares walking an array both sides share.
  if (const ArrayRef* r = a.array()) return *r == *b.array() || **r == **b.array();
  if (const Primitive* p = a.primitive()) return *p == *b.primitive();
  if (const ClassValue* c = a.object()) return *c == *b.object();
  if (const BorrowedText* t = a.borrowedText()) return t->bytes == b.borrowedText()->bytes;
  return true;  // both Null
}

std::size_t ArrayValue::size() const {
  if (element.kind == BinaryType::Primitive) {
    // Whole elements only: 12 bytes of Int32 give 3, and a partial element at the end would be
    // rounded away.
    return primitiveBytes.size() / primitiveSize(element.primitive);
  }
  return items.size();
}

Primitive ArrayValue::primitiveAt(std::size_t i) const {
  const std::size_t width = primitiveSize(element.primitive);
  Primitive p;
  p.type = element.primitive;
  for (std::size_t b = 0; b < width; ++b) {
    // Widened to 64 bits before the shift, which reaches 56 for 8-byte types. For Int16 bytes 34
    // 12 78 56 (hex), element 1 reads offsets 2 and 3 and gives 0x5678. The caller keeps i below
    // size().
    p.bits |= std::uint64_t{primitiveBytes[i * width + b]} << (8 * b);
  }
  return p;
}

void ArrayValue::pushPrimitive(Primitive value) {
  // The width comes from the array, not from the value, so a value of another type would be cut or
  // padded. An Int16 of -2 has bits 0xFFFE and appends FE, then FF.
  const std::size_t width = primitiveSize(element.primitive);
  for (std::size_t b = 0; b < width; ++b) {
    primitiveBytes.push_back(static_cast<std::uint8_t>(value.bits >> (8 * b)));
  }
}

bool operator==(const ArrayValue& a, const ArrayValue& b) {
  // Two empty arrays still differ when their element types do.
  return a.element == b.element && a.items == b.items && a.primitiveBytes == b.primitiveBytes;
}

namespace {

std::string describeShape(const ObjectShape& shape) {
  switch (shape.kind) {
    case ObjectShape::Kind::Text: return "a string";
    case ObjectShape::Kind::Array: return "an array of " + describe(*shape.element);
    case ObjectShape::Kind::Class: return "a class " + (shape.def ? shape.def->name : std::string("?"));
  }
  return "?";
}

bool shapeFits(const TypeRef& slot, const ObjectShape& shape) {
  switch (slot.kind) {
    // Primitives are stored in the slot itself, so no referenced object can fill one.
    case BinaryType::Primitive: return false;
    case BinaryType::String: return shape.kind == ObjectShape::Kind::Text;
    case BinaryType::StringArray:
      return shape.kind == ObjectShape::Kind::Array && shape.element->kind == BinaryType::String;
    case BinaryType::PrimitiveArray:
      return shape.kind == ObjectShape::Kind::Array && *shape.element == TypeRef::ofPrimitive(slot.primitive);
    case BinaryType::Class:
      if (shape.kind == ObjectShape::Kind::Class) {
        return shape.def && shape.def->name == slot.className && shape.def->library == slot.library;
      }
      if (shape.kind == ObjectShape::Kind::Array) {
        const TypeRef& e = *shape.element;
        // An array of class X fits a slot declared as class "X[]" from the same library; arrays of
        // strings or primitives do not fit a class slot.
        return e.kind == BinaryType::Class && e.className + "[]" == slot.className && e.library == slot.library;
      }
      return false;
  }
  return false;
}

}  // namespace

std::optional<std::string> slotMismatch(const TypeRef& slot, const ObjectShape& shape) {
  if (shapeFits(slot, shape)) return std::nullopt;
  return describeShape(shape) + " cannot stand where " + describe(slot) + " is declared";
}

std::optional<std::string> slotMismatch(const TypeRef& slot, const Value& value) {
  // The shape only borrows pointers into the value, which is enough because it is used up before
  // this call returns.
  ObjectShape shape;
  if (value.text() || value.borrowedText()) {
    shape.kind = ObjectShape::Kind::Text;
  } else if (const ArrayRef* a = value.array()) {
    shape = ObjectShape{ObjectShape::Kind::Array, &(*a)->element, nullptr};
  } else if (const ClassValue* c = value.object()) {
    shape = ObjectShape{ObjectShape::Kind::Class, nullptr, c->def.get()};
  } else {
    // Null and primitives have no shape, so they are decided here. Primitive types must match
    // exactly: an Int16 does not fit an Int32 slot.
    bool fits = false;
    if (const Primitive* p = value.primitive()) {
      fits = slot.kind == BinaryType::Primitive && p->type == slot.primitive;
    } else {  // null
      // Null fits every kind of slot except a primitive one.
      fits = slot.kind != BinaryType::Primitive;
    }
    if (fits) return std::nullopt;
    return (value.isNull() ? std::string("null") : std::string(primitiveName(value.primitive()->type))) +
           " cannot stand where " + describe(slot) + " is declared";
  }
  return slotMismatch(slot, shape);
}

}  // namespace campus::nrbf
