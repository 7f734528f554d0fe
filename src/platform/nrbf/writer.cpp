#include "platform/nrbf/writer.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/nrbf/fit_cache.h"
#include "platform/nrbf/records.h"

namespace campus::nrbf {
namespace {

constexpr std::size_t kMaxLength = std::numeric_limits<std::int32_t>::max();

// Object identity -> its (positive, nonzero) id: open addressing with linear probing, at most
// 3/4 full. A story writes one entry per text, so an entry takes 16 bytes and no allocation.
class IdentityTable {
 public:
  void insert(const void* key, std::int32_t id) {
    if ((count_ + 1) * 4 > slots_.size() * 3) grow();
    probe(key) = Slot{key, id};
    ++count_;
  }
  // The id of `key`, or 0.
  std::int32_t find(const void* key) const {
    if (slots_.empty()) return 0;
    return const_cast<IdentityTable*>(this)->probe(key).id;
  }

 private:
  struct Slot {
    const void* key = nullptr;
    std::int32_t id = 0;
  };
  Slot& probe(const void* key) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(key) >> 3) * 0x9E3779B97F4A7C15ull >> 20) & mask;
    while (slots_[i].key != nullptr && slots_[i].key != key) i = (i + 1) & mask;
    return slots_[i];
  }
  void grow() {
    std::vector<Slot> old(slots_.empty() ? 64 : slots_.size() * 2);
    old.swap(slots_);
    for (const Slot& s : old)
      if (s.key != nullptr) probe(s.key) = s;
  }
  std::vector<Slot> slots_;
  std::size_t count_ = 0;
};

class StreamWriter {
 public:
  explicit StreamWriter(std::size_t expectedSize) { out_.resize(std::max<std::size_t>(expectedSize, 64)); }

  Result<std::vector<std::uint8_t>> run(const ArrayValue& root) {
    putRecord(RecordType::SerializedStreamHeader);
    putI32(1);
    putI32(-1);
    putI32(kMajorVersion);
    putI32(kMinorVersion);

    std::int32_t rootId = 0;
    if (!nextId(rootId)) return *error_;
    ids_.insert(&root, rootId);
    if (!writeArray(root, rootId)) return *error_;
    while (!queue_.empty()) {
      const ArrayValue* array = queue_.front();
      queue_.pop_front();
      if (!writeArray(*array, ids_.find(array))) return *error_;
    }
    putRecord(RecordType::MessageEnd);
    out_.resize(size_);
    return std::move(out_);
  }

 private:
  // --- output ---------------------------------------------------------------------------------
  // The output is written through a cursor into room made ahead (size_ bytes of out_ are
  // written), which spares a capacity check and a size update per byte.
  std::uint8_t* room(std::size_t n) {
    if (out_.size() - size_ < n) out_.resize(std::max(out_.size() * 2, size_ + n));
    std::uint8_t* at = out_.data() + size_;
    size_ += n;
    return at;
  }
  void putU8(std::uint8_t b) { *room(1) = b; }
  void putRecord(RecordType type) { putU8(static_cast<std::uint8_t>(type)); }
  void putI32(std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    std::uint8_t* at = room(4);
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(u >> (8 * i));
  }
  void putRaw(const std::uint8_t* data, std::size_t n) {
    if (n != 0) std::memcpy(room(n), data, n);
  }
  void putPrimitive(const Primitive& p) {
    for (std::size_t i = 0; i < primitiveSize(p.type); ++i) {
      putU8(static_cast<std::uint8_t>(p.bits >> (8 * i)));
    }
  }
  // Length-prefixed string: the byte count as a 7-bit variable-length integer, then the bytes.
  bool putString(std::string_view s) {
    if (s.size() > kMaxLength) return fail("a string of " + std::to_string(s.size()) + " bytes is too long");
    auto n = static_cast<std::uint32_t>(s.size());
    while (n >= 0x80) {
      putU8(static_cast<std::uint8_t>(n | 0x80));
      n >>= 7;
    }
    putU8(static_cast<std::uint8_t>(n));
    putRaw(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    return true;
  }

  // The error names where in the graph it arose: array id, element, member path.
  bool fail(std::string reason) {
    std::string where;
    if (arrayId_ != 0) {
      where = "array " + std::to_string(arrayId_);
      if (element_) where += " element " + std::to_string(*element_);
      for (const std::string* m : memberPath_) where += " member " + *m;
      where += ": ";
    }
    error_ = Error{size_, where + reason};
    return false;
  }

  // The metadata id of a class written before, by its definition object; the classes named
  // most recently are found without a look-up (the records of two or three classes alternate).
  std::optional<std::int32_t> knownClass(const ClassDefRef& def) {
    for (const RecentClass& r : recent_)
      if (r.def == def.get()) return r.metadataId;
    auto it = classesByDef_.find(def.get());
    if (it == classesByDef_.end()) return std::nullopt;
    recent_[recentNext_] = RecentClass{def.get(), it->second};
    recentNext_ = (recentNext_ + 1) % std::size(recent_);
    return it->second;
  }

  bool nextId(std::int32_t& id) {
    if (counter_ == std::numeric_limits<std::int32_t>::max()) return fail("too many objects for 32-bit ids");
    id = counter_++;
    return true;
  }

  // --- libraries and types --------------------------------------------------------------------
  bool libraryId(const std::string& name, std::int32_t& id) {
    if (auto it = libraries_.find(name); it != libraries_.end()) {
      id = it->second;
      return true;
    }
    if (!nextId(id)) return false;
    libraries_.emplace(name, id);
    putRecord(RecordType::BinaryLibrary);
    putI32(id);
    return putString(name);
  }

  // Library records every type of a record needs must precede that record.
  bool ensureLibrary(const TypeRef& type) {
    std::int32_t unused = 0;
    return type.kind != BinaryType::Class || libraryId(type.library, unused);
  }

  // The additional type information that follows the type codes.
  bool putTypeInfo(const TypeRef& type) {
    switch (type.kind) {
      case BinaryType::Primitive:
      case BinaryType::PrimitiveArray: putU8(static_cast<std::uint8_t>(type.primitive)); return true;
      case BinaryType::Class:
        if (!putString(type.className)) return false;
        putI32(libraries_.at(type.library));
        return true;
      case BinaryType::String:
      case BinaryType::StringArray: return true;
    }
    return true;
  }

  // --- objects --------------------------------------------------------------------------------
  bool writeArray(const ArrayValue& array, std::int32_t id) {
    arrayId_ = id;
    element_.reset();
    const TypeRef& element = array.element;
    if (element.kind != BinaryType::Primitive && element.kind != BinaryType::String &&
        element.kind != BinaryType::Class) {
      return fail("arrays of " + describe(element) + " are not supported");
    }
    const bool primitive = element.kind == BinaryType::Primitive;
    if (primitive ? (!array.items.empty() || array.primitiveBytes.size() % primitiveSize(element.primitive) != 0)
                  : !array.primitiveBytes.empty()) {
      return fail("elements are not stored as its element type " + describe(element) + " requires");
    }
    if (array.size() > kMaxLength) return fail("too many elements");
    if (!ensureLibrary(element)) return false;

    putRecord(RecordType::BinaryArray);
    putI32(id);
    putU8(kArraySingle);
    putI32(1);  // rank
    putI32(static_cast<std::int32_t>(array.size()));
    putU8(static_cast<std::uint8_t>(element.kind));
    if (!putTypeInfo(element)) return false;

    if (primitive) {
      putRaw(array.primitiveBytes.data(), array.primitiveBytes.size());
      return true;
    }
    for (std::size_t i = 0; i < array.items.size(); ++i) {
      element_ = i;
      if (!writeSlot(element, array.items[i])) return false;
    }
    return true;
  }

  bool writeSlot(const TypeRef& slot, const Value& value) {
    // A class value is checked against a declared type once for its class (the graph, and so
    // every type and class in it, stays put while it is written).
    const ClassValue* object = value.object();
    if (!object || !fits_.known(object->def.get(), &slot)) {
      if (auto why = slotMismatch(slot, value)) return fail(*why);
      if (object) fits_.add(object->def.get(), &slot);
    }
    if (const Primitive* p = value.primitive()) {
      putPrimitive(*p);
      return true;
    }
    if (value.isNull()) {
      putRecord(RecordType::ObjectNull);
      return true;
    }
    if (const Text* text = value.text()) {
      if (!*text) return fail("a null text pointer is not a value; use Null");
      return writeText(text->get(), **text);
    }
    if (const BorrowedText* text = value.borrowedText()) {
      if (!text->identity) return fail("a borrowed text without an identity is not a value; use Null");
      return writeText(text->identity, text->bytes);
    }
    if (const ArrayRef* array = value.array()) {
      if (!*array) return fail("a null array pointer is not a value; use Null");
      if (const std::int32_t known = ids_.find(array->get())) return putReference(known);
      std::int32_t id = 0;
      if (!nextId(id)) return false;
      ids_.insert(array->get(), id);
      queue_.push_back(array->get());
      return putReference(id);
    }
    return writeClass(*value.object());
  }

  // A text object where it first occurs, a reference to it after that.
  bool writeText(const void* identity, std::string_view bytes) {
    if (const std::int32_t known = ids_.find(identity)) return putReference(known);
    std::int32_t id = 0;
    if (!nextId(id)) return false;
    ids_.insert(identity, id);
    putRecord(RecordType::BinaryObjectString);
    putI32(id);
    return putString(bytes);
  }

  bool putReference(std::int32_t id) {
    putRecord(RecordType::MemberReference);
    putI32(id);
    return true;
  }

  bool writeClass(const ClassValue& value) {
    if (!value.def) return fail("a class value without a class");
    const ClassDef& def = *value.def;
    if (value.members.size() != def.members.size()) {
      return fail("class " + def.name + " has " + std::to_string(def.members.size()) + " members but the value has " +
                  std::to_string(value.members.size()));
    }
    if (def.members.size() > kMaxLength) return fail("class " + def.name + " has too many members");

    std::int32_t id = 0;
    if (!nextId(id)) return false;
    id = -id;
    // Classes are found by their definition object; only a definition not seen before is looked
    // up by name, to tell a second description of a known class from a clash of names. A class
    // known before has had its libraries written with its first record.
    std::optional<std::int32_t> metadataId = knownClass(value.def);
    if (!metadataId) {
      auto known = classes_.find(std::make_pair(def.library, def.name));
      if (known != classes_.end()) {
        if (*known->second.def != def) return fail("two different classes are named " + def.name);
        metadataId = known->second.metadataId;
        classesByDef_.emplace(value.def.get(), *metadataId);
        defsSeen_.push_back(value.def);  // keeps the address from being reused by another
      }
    }
    if (metadataId) {
      putRecord(RecordType::ClassWithId);
      putI32(id);
      putI32(*metadataId);
    } else {
      std::int32_t library = 0;
      if (!libraryId(def.library, library)) return false;
      for (const Member& m : def.members) {
        if (!ensureLibrary(m.type)) return false;
      }
      classes_.emplace(std::make_pair(def.library, def.name), KnownClass{value.def, id});
      classesByDef_.emplace(value.def.get(), id);
      putRecord(RecordType::ClassWithMembersAndTypes);
      putI32(id);
      if (!putString(def.name)) return false;
      putI32(static_cast<std::int32_t>(def.members.size()));
      for (const Member& m : def.members) {
        if (!putString(m.name)) return false;
      }
      for (const Member& m : def.members) putU8(static_cast<std::uint8_t>(m.type.kind));
      for (const Member& m : def.members) {
        if (!putTypeInfo(m.type)) return false;
      }
      putI32(library);
    }

    for (std::size_t j = 0; j < def.members.size(); ++j) {
      memberPath_.push_back(&def.members[j].name);
      if (!writeSlot(def.members[j].type, value.members[j])) return false;
      memberPath_.pop_back();
    }
    return true;
  }

  struct KnownClass {
    ClassDefRef def;
    std::int32_t metadataId;
  };

  std::vector<std::uint8_t> out_;
  std::size_t size_ = 0;
  std::int32_t counter_ = 1;
  std::unordered_map<std::string, std::int32_t> libraries_;
  std::map<std::pair<std::string, std::string>, KnownClass> classes_;
  std::unordered_map<const ClassDef*, std::int32_t> classesByDef_;  // metadata id by definition
  std::vector<ClassDefRef> defsSeen_;
  struct RecentClass {
    const ClassDef* def = nullptr;
    std::int32_t metadataId = 0;
  };
  RecentClass recent_[4];
  std::size_t recentNext_ = 0;
  IdentityTable ids_;  // arrays and texts by identity
  detail::FitCache fits_;
  std::deque<const ArrayValue*> queue_;                // referenced, not yet written
  std::int32_t arrayId_ = 0;
  std::optional<std::size_t> element_;
  std::vector<const std::string*> memberPath_;
  std::optional<Error> error_;
};

}  // namespace

Result<std::vector<std::uint8_t>> write(const ArrayValue& root, std::size_t expectedSize) {
  return StreamWriter{expectedSize}.run(root);
}

}  // namespace campus::nrbf
