#include "platform/nrbf/reader.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/nrbf/records.h"

namespace campus::nrbf {
namespace {

// Rough per-entry costs of the reader's own tables, charged against the memory limit.
constexpr std::size_t kMapEntryCost = 64;
constexpr std::size_t kSharedCost = 32;  // control block of a shared object

// Object id -> nonzero packed reference, open addressing with linear probing, at most 3/4 full.
class IdTable {
 public:
  // False when the id is already there.
  bool insert(std::int32_t id, std::uint32_t ref) {
    if ((count_ + 1) * 4 > slots_.size() * 3) grow();
    Slot& s = probe(id);
    if (s.ref != 0) return false;
    s = Slot{id, ref};
    ++count_;
    return true;
  }
  // The reference of `id`, or 0.
  std::uint32_t find(std::int32_t id) const {
    if (slots_.empty()) return 0;
    return const_cast<IdTable*>(this)->probe(id).ref;
  }

 private:
  struct Slot {
    std::int32_t id = 0;
    std::uint32_t ref = 0;
  };
  Slot& probe(std::int32_t id) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = static_cast<std::size_t>((static_cast<std::uint32_t>(id) * 0x9E3779B97F4A7C15ull) >> 17) & mask;
    while (slots_[i].ref != 0 && slots_[i].id != id) i = (i + 1) & mask;
    return slots_[i];
  }
  void grow() {
    std::vector<Slot> old(slots_.empty() ? 16 : slots_.size() * 2);
    old.swap(slots_);
    for (const Slot& s : old)
      if (s.ref != 0) probe(s.id) = s;
  }
  std::vector<Slot> slots_;
  std::size_t count_ = 0;
};

class StreamReader {
 public:
  StreamReader(std::span<const std::uint8_t> in, const ReadLimits& limits) : in_(in), limits_(limits) {
    const std::size_t max = std::numeric_limits<std::size_t>::max();
    budget_ = in.size() > (max - limits.memorySlack) / std::max<std::size_t>(limits.memoryFactor, 1)
                  ? max
                  : in.size() * limits.memoryFactor + limits.memorySlack;
  }

  Result<ArrayRef> run() {
    std::int32_t rootId = 0;
    if (!readHeader(rootId) || !readObjects() || !resolve()) return *error_;
    const auto root = findObject(rootId);
    if (!root) return Error{1, "the root object " + std::to_string(rootId) + " is not in the stream"};
    if (root->text) return Error{1, "the root object " + std::to_string(rootId) + " is a string, not an array"};
    if (root->isClass) {
      return Error{1, "the root object " + std::to_string(rootId) + " is a class record, not an array"};
    }
    return ArrayRef(arrays_[root->array]);
  }

 private:
  // A text, an array or a class record standing on its own, the objects a MemberReference can
  // name. Arrays and standalone class records are the nodes of the reference graph: arrays take
  // indices from 0, class records after every array (their index is known once all are read).
  struct Object {
    Text text;              // set for a text
    std::size_t array = 0;  // index into arrays_, or into classObjects_ for a class record
    bool isClass = false;
  };
  // A MemberReference waiting for the end of the stream, when every object is known.
  struct Fixup {
    Value* slot;
    const TypeRef* type;
    std::int32_t target;
    std::size_t offset;
    std::size_t from;  // the graph node whose record holds the reference (see Node)
  };
  // A graph node: an array, or a class record standing on its own.
  struct Node {
    bool isClass;
    std::size_t index;
  };

  // --- input ----------------------------------------------------------------------------------
  std::size_t remaining() const { return in_.size() - pos_; }

  bool fail(std::size_t offset, std::string reason) {
    error_ = Error{offset, std::move(reason)};
    return false;
  }

  bool need(std::size_t n) {
    if (remaining() >= n) return true;
    return fail(pos_, std::string("the stream ends inside ") + reading_ + " (" + std::to_string(n) +
                          " more bytes needed, " + std::to_string(remaining()) + " left)");
  }

  bool u8(std::uint8_t& v) {
    if (!need(1)) return false;
    v = in_[pos_++];
    return true;
  }

  bool i32(std::int32_t& v) {
    if (!need(4)) return false;
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= std::uint32_t{in_[pos_ + i]} << (8 * i);
    pos_ += 4;
    v = static_cast<std::int32_t>(u);
    return true;
  }

  // Length-prefixed string: a 7-bit variable-length byte count (at most 5 bytes, below 2^31),
  // then that many bytes.
  bool str(std::string& out) {
    const std::size_t at = pos_;
    std::uint32_t length = 0;
    for (int shift = 0;; shift += 7) {
      std::uint8_t b = 0;
      if (!u8(b)) return false;
      if (shift == 28 && b > 0x07) return fail(at, "a string length is not a valid 7-bit encoded count");
      length |= std::uint32_t{b & 0x7Fu} << shift;
      if ((b & 0x80) == 0) break;
    }
    if (length > remaining()) {
      return fail(at, "a string of " + std::to_string(length) + " bytes runs past the end of the stream (" +
                          std::to_string(remaining()) + " bytes left)");
    }
    if (!charge(sizeof(std::string) + length)) return false;
    out.assign(reinterpret_cast<const char*>(in_.data() + pos_), length);
    pos_ += length;
    return true;
  }

  bool charge(std::size_t bytes) {
    if (bytes <= budget_ - used_) {
      used_ += bytes;
      return true;
    }
    return fail(pos_, "the object graph would need more than " + std::to_string(budget_) + " bytes (" +
                          std::to_string(limits_.memoryFactor) + " times the stream size)");
  }

  // --- records --------------------------------------------------------------------------------
  bool readHeader(std::int32_t& rootId) {
    reading_ = "the SerializationHeader record";
    std::uint8_t code = 0;
    if (!u8(code)) return false;
    if (code != static_cast<std::uint8_t>(RecordType::SerializedStreamHeader)) {
      return fail(0, std::string("the stream starts with a ") + recordName(code) + " record (type " +
                         std::to_string(code) + "), not a SerializationHeader");
    }
    std::int32_t headerId = 0, major = 0, minor = 0;
    if (!i32(rootId) || !i32(headerId) || !i32(major) || !i32(minor)) return false;
    if (major != kMajorVersion || minor != kMinorVersion) {
      return fail(9, "format version " + std::to_string(major) + "." + std::to_string(minor) + " is not 1.0");
    }
    return true;
  }

  // The records between objects: libraries and arrays, up to the message end.
  bool readObjects() {
    for (;;) {
      const std::size_t at = pos_;
      if (remaining() == 0) return fail(at, "the stream ends before its MessageEnd record");
      const std::uint8_t code = in_[pos_++];
      switch (static_cast<RecordType>(code)) {
        case RecordType::BinaryLibrary:
          if (!readLibrary(at)) return false;
          break;
        case RecordType::BinaryArray:
          if (!readArray(at)) return false;
          break;
        case RecordType::ClassWithMembersAndTypes:
        case RecordType::ClassWithId:
          // .NET writes the elements of an array of a reference type as references to records
          // of their own that follow the array, each with a positive object id.
          if (!readStandaloneClass(static_cast<RecordType>(code), at)) return false;
          break;
        case RecordType::MessageEnd:
          if (remaining() != 0) {
            return fail(pos_, std::to_string(remaining()) + " bytes follow the MessageEnd record");
          }
          return true;
        default:
          return fail(at, std::string("a ") + recordName(code) + " record (type " + std::to_string(code) +
                              ") cannot stand between objects");
      }
    }
  }

  bool readLibrary(std::size_t at) {
    reading_ = "a BinaryLibrary record";
    std::int32_t id = 0;
    std::string name;
    if (!i32(id) || !str(name) || !charge(kMapEntryCost)) return false;
    if (!libraries_.emplace(id, std::move(name)).second) {
      return fail(at, "library id " + std::to_string(id) + " is defined twice");
    }
    return true;
  }

  bool library(std::int32_t id, std::size_t at, std::string& name) {
    auto it = libraries_.find(id);
    if (it == libraries_.end()) return fail(at, "library id " + std::to_string(id) + " is not defined before its use");
    name = it->second;
    return true;
  }

  // A type code and the additional information it carries.
  bool readType(std::uint8_t code, std::size_t codeAt, TypeRef& type) {
    switch (code) {
      case static_cast<std::uint8_t>(BinaryType::Primitive):
      case static_cast<std::uint8_t>(BinaryType::PrimitiveArray): {
        type.kind = static_cast<BinaryType>(code);
        const std::size_t at = pos_;
        std::uint8_t p = 0;
        if (!u8(p)) return false;
        if (!isSupportedPrimitive(p)) return fail(at, "primitive type code " + std::to_string(p) + " is not supported");
        type.primitive = static_cast<PrimitiveType>(p);
        return true;
      }
      case static_cast<std::uint8_t>(BinaryType::String):
      case static_cast<std::uint8_t>(BinaryType::StringArray): type.kind = static_cast<BinaryType>(code); return true;
      case static_cast<std::uint8_t>(BinaryType::Class): {
        type.kind = BinaryType::Class;
        if (!str(type.className)) return false;
        const std::size_t at = pos_;
        std::int32_t lib = 0;
        return i32(lib) && library(lib, at, type.library);
      }
      default: return fail(codeAt, "type code " + std::to_string(code) + " is not supported");
    }
  }

  // A text is named by the slot it was read into (slots never move once read, and a text's is
  // never written again), so that the table holds 8 bytes for it rather than another owner.
  bool defineObject(std::int32_t id, std::size_t at, Object object, const Value* textSlot = nullptr) {
    if (!charge(kMapEntryCost)) return false;
    const std::size_t index = textSlot ? texts_.size() : object.array;
    if (index >= kMaxObjects) return fail(at, "more than " + std::to_string(kMaxObjects) + " objects of one kind");
    const std::uint32_t ref = (static_cast<std::uint32_t>(index) << 2) |
                              (textSlot ? kTextRef : object.isClass ? kClassRef : kArrayRef);
    if (!objectIds_.insert(id, ref)) return fail(at, "object id " + std::to_string(id) + " is defined twice");
    if (textSlot) texts_.push_back(textSlot);
    return true;
  }

  std::optional<Object> findObject(std::int32_t id) const {
    const std::uint32_t ref = objectIds_.find(id);
    if (ref == 0) return std::nullopt;
    const std::size_t index = static_cast<std::size_t>(ref >> 2);
    switch (ref & 3) {
      case kTextRef: return Object{*texts_[index]->text(), 0, false};
      case kClassRef: return Object{nullptr, index, true};
      default: return Object{nullptr, index, false};
    }
  }

  bool readArray(std::size_t at) {
    reading_ = "a BinaryArray record";
    std::int32_t id = 0, rank = 0, length = 0;
    std::uint8_t kind = 0, code = 0;
    if (!i32(id) || !u8(kind)) return false;
    if (kind != kArraySingle) {
      return fail(pos_ - 1, "array kind " + std::to_string(kind) + " is not supported (only single, zero-based)");
    }
    if (!i32(rank)) return false;
    if (rank != 1) return fail(pos_ - 4, "array rank " + std::to_string(rank) + " is not supported (only 1)");
    const std::size_t lengthAt = pos_;
    if (!i32(length)) return false;
    if (length < 0) return fail(lengthAt, "array length " + std::to_string(length) + " is negative");
    const std::size_t codeAt = pos_;
    TypeRef element;
    if (!u8(code) || !readType(code, codeAt, element)) return false;
    if (element.kind == BinaryType::StringArray || element.kind == BinaryType::PrimitiveArray) {
      return fail(codeAt, "arrays of " + describe(element) + " are not supported");
    }

    const bool primitive = element.kind == BinaryType::Primitive;
    const std::size_t width = primitive ? primitiveSize(element.primitive) : 1;
    const auto count = static_cast<std::size_t>(length);
    if (count > remaining() / width) {
      return fail(lengthAt, "an array of " + std::to_string(count) + " elements cannot fit in the " +
                                std::to_string(remaining()) + " bytes that remain");
    }
    if (!charge(sizeof(ArrayValue) + kSharedCost + kMapEntryCost + sizeof(arrays_[0]) + sizeof(arrayIds_[0]) +
                (primitive ? count * width : count * sizeof(Value)))) {
      return false;
    }

    auto array = std::make_shared<ArrayValue>();
    array->element = std::move(element);
    array->offset = at;
    const std::size_t index = arrays_.size();
    if (!defineObject(id, at, Object{nullptr, index, false})) return false;
    arrays_.push_back(array);
    arrayIds_.push_back(id);

    if (primitive) {
      array->primitiveBytes.assign(in_.begin() + static_cast<std::ptrdiff_t>(pos_),
                                   in_.begin() + static_cast<std::ptrdiff_t>(pos_ + count * width));
      pos_ += count * width;
      return true;
    }
    current_ = Node{false, index};
    array->items.resize(count);
    for (Value& item : array->items) {
      if (!readSlot(item, array->element)) return false;
    }
    return true;
  }

  // The value of a member or element declared as `type`.
  bool readSlot(Value& slot, const TypeRef& type) {
    if (type.kind == BinaryType::Primitive) {
      reading_ = "a primitive value";
      const std::size_t width = primitiveSize(type.primitive);
      if (!need(width)) return false;
      Primitive p;
      p.type = type.primitive;
      for (std::size_t b = 0; b < width; ++b) p.bits |= std::uint64_t{in_[pos_ + b]} << (8 * b);
      pos_ += width;
      slot = p;
      return true;
    }
    for (;;) {
      const std::size_t at = pos_;
      if (remaining() == 0) return fail(at, "the stream ends where a value of " + describe(type) + " should start");
      const std::uint8_t code = in_[pos_++];
      switch (static_cast<RecordType>(code)) {
        case RecordType::BinaryLibrary:
          if (!readLibrary(at)) return false;
          continue;
        case RecordType::ObjectNull: slot = Null{}; return true;
        case RecordType::MemberReference: {
          reading_ = "a MemberReference record";
          std::int32_t target = 0;
          if (!i32(target) || !charge(sizeof(Fixup))) return false;
          fixups_.push_back(Fixup{&slot, &type, target, at, nodeKey(current_)});
          return true;
        }
        case RecordType::BinaryObjectString:
          if (type.kind != BinaryType::String) break;
          return readText(at, slot);
        case RecordType::ClassWithMembersAndTypes:
        case RecordType::ClassWithId:
          if (type.kind != BinaryType::Class) break;
          return readClass(static_cast<RecordType>(code), at, slot, type);
        default: break;
      }
      return fail(at, std::string("a ") + recordName(code) + " record (type " + std::to_string(code) +
                          ") cannot stand where a value of " + describe(type) + " is expected");
    }
  }

  bool readText(std::size_t at, Value& slot) {
    reading_ = "a BinaryObjectString record";
    std::int32_t id = 0;
    std::string bytes;
    if (!i32(id) || !str(bytes) || !charge(kSharedCost)) return false;
    slot = Text(std::make_shared<const std::string>(std::move(bytes)));
    return defineObject(id, at, Object{nullptr, 0, false}, &slot);
  }

  bool readClassDef(std::size_t at, std::int32_t& id, ClassDefRef& out) {
    reading_ = "a ClassWithMembersAndTypes record";
    auto def = std::make_shared<ClassDef>();
    std::int32_t count = 0;
    if (!i32(id) || !str(def->name)) return false;
    const std::size_t countAt = pos_;
    if (!i32(count)) return false;
    // Each member takes at least a one-byte name length and a type code.
    if (count < 0 || static_cast<std::size_t>(count) > remaining() / 2) {
      return fail(countAt, "a class of " + std::to_string(count) + " members cannot fit in the " +
                               std::to_string(remaining()) + " bytes that remain");
    }
    if (!charge(sizeof(ClassDef) + kSharedCost + kMapEntryCost + static_cast<std::size_t>(count) * sizeof(Member))) {
      return false;
    }
    def->members.resize(static_cast<std::size_t>(count));
    for (Member& m : def->members) {
      if (!str(m.name)) return false;
    }
    // All type codes come first, then the additional information of each in turn.
    const std::size_t codesAt = pos_;
    if (!need(def->members.size())) return false;
    pos_ += def->members.size();
    for (std::size_t j = 0; j < def->members.size(); ++j) {
      if (!readType(in_[codesAt + j], codesAt + j, def->members[j].type)) return false;
    }
    const std::size_t libAt = pos_;
    std::int32_t lib = 0;
    if (!i32(lib) || !library(lib, libAt, def->library)) return false;
    if (classes_.count(id) != 0) return fail(at, "class metadata id " + std::to_string(id) + " is defined twice");
    out = std::move(def);
    classes_.emplace(id, out);
    return true;
  }

  // A class record between objects: an object of its own, named by the references to it.
  bool readStandaloneClass(RecordType code, std::size_t at) {
    ClassDefRef def;
    std::int32_t id = 0;
    if (!readClassHeader(code, at, id, def)) return false;
    if (id <= 0) return fail(at, "a class record between objects has object id " + std::to_string(id));
    const std::size_t index = classObjects_.size();
    if (!charge(sizeof(ClassObject)) || !defineObject(id, at, Object{nullptr, index, true})) return false;
    classObjects_.push_back(ClassObject{Value{}, at, id});
    const Node outer = current_;
    current_ = Node{true, index};
    Value& slot = classObjects_.back().value;
    if (!readMembers(at, slot, def)) return false;
    current_ = outer;
    return true;
  }

  bool readClassHeader(RecordType code, std::size_t at, std::int32_t& id, ClassDefRef& def) {
    if (code == RecordType::ClassWithMembersAndTypes) {
      if (!readClassDef(at, id, def)) return false;
    } else {
      reading_ = "a ClassWithId record";
      std::int32_t metadata = 0;
      if (!i32(id)) return false;
      const std::size_t metadataAt = pos_;
      if (!i32(metadata)) return false;
      auto it = classes_.find(metadata);
      if (it == classes_.end()) {
        return fail(metadataAt, "class metadata id " + std::to_string(metadata) + " is not defined before its use");
      }
      def = it->second;
    }
    return true;
  }

  bool readClass(RecordType code, std::size_t at, Value& slot, const TypeRef& expected) {
    ClassDefRef def;
    std::int32_t id = 0;
    if (!readClassHeader(code, at, id, def)) return false;
    if (def->name != expected.className || def->library != expected.library) {
      return fail(at, "a record of class " + def->name + " stands where " + describe(expected) + " is expected");
    }
    return readMembers(at, slot, def);
  }

  bool readMembers(std::size_t at, Value& slot, const ClassDefRef& def) {
    if (depth_ >= limits_.maxNesting) {
      return fail(at, "class values nest deeper than " + std::to_string(limits_.maxNesting) + " levels");
    }
    // Every member value takes at least one byte.
    if (def->members.size() > remaining()) {
      return fail(at, "the " + std::to_string(def->members.size()) + " members of class " + def->name +
                          " cannot fit in the " + std::to_string(remaining()) + " bytes that remain");
    }
    if (!charge(def->members.size() * sizeof(Value))) return false;
    slot = ClassValue{def, std::vector<Value>(def->members.size())};
    auto& members = std::get<ClassValue>(slot.v).members;
    ++depth_;
    for (std::size_t j = 0; j < members.size(); ++j) {
      if (!readSlot(members[j], def->members[j].type)) return false;
    }
    --depth_;
    return true;
  }

  // --- references -----------------------------------------------------------------------------
  static constexpr std::size_t kClassNode = std::size_t{1} << (sizeof(std::size_t) * 8 - 1);
  static std::size_t nodeKey(Node n) { return n.isClass ? (n.index | kClassNode) : n.index; }
  // Graph nodes by number: the arrays first, then the standalone class records.
  std::size_t nodeOf(std::size_t key) const { return key & kClassNode ? arrays_.size() + (key & ~kClassNode) : key; }
  std::size_t nodeOf(const Object& o) const { return o.isClass ? arrays_.size() + o.array : o.array; }
  std::size_t nodeOffset(std::size_t node) const {
    return node < arrays_.size() ? arrays_[node]->offset : classObjects_[node - arrays_.size()].offset;
  }
  std::string nodeName(std::size_t node) const {
    return node < arrays_.size() ? "array " + std::to_string(arrayIds_[node])
                                 : "class record " + std::to_string(classObjects_[node - arrays_.size()].id);
  }

  // Checks every reference first and links the graph only once it is known to be acyclic, so
  // that a rejected stream never leaves a cycle of shared objects behind. A reference to a class
  // record is linked as a copy of it, after the references inside that record are linked.
  bool resolve() {
    std::vector<std::pair<std::size_t, std::size_t>> edges;  // node -> node it references
    const std::size_t nodes = arrays_.size() + classObjects_.size();
    if (!charge(fixups_.size() * (sizeof(edges[0]) + sizeof(std::size_t)) + nodes * 5 * sizeof(std::size_t))) {
      return false;
    }
    edges.reserve(fixups_.size());
    for (const Fixup& f : fixups_) {
      const auto target = findObject(f.target);
      if (!target) {
        return fail(f.offset, "a MemberReference names object id " + std::to_string(f.target) +
                                  ", which the stream does not define");
      }
      if (auto why = slotMismatch(*f.type, peek(*target))) {
        return fail(f.offset, "the MemberReference to object " + std::to_string(f.target) + " does not fit: " + *why);
      }
      if (!target->text) edges.emplace_back(nodeOf(f.from), nodeOf(*target));
    }
    std::vector<std::size_t> rank;  // each node's place in an order that has what it references first
    if (!acyclic(std::move(edges), rank)) return false;
    std::vector<std::size_t> order(fixups_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
      return rank[nodeOf(fixups_[x].from)] < rank[nodeOf(fixups_[y].from)];
    });
    for (std::size_t i : order) {
      const Fixup& f = fixups_[i];
      const Object o = *findObject(f.target);
      if (o.isClass && !charge(copyCost(classObjects_[o.array].value))) return false;
      *f.slot = peek(o);
    }
    return true;
  }

  // The value a reference to the object stands for (a class record's is its copy).
  Value peek(const Object& object) const {
    if (object.text) return Value(object.text);
    if (object.isClass) return classObjects_[object.array].value;
    return Value(ArrayRef(arrays_[object.array]));
  }

  // What copying a class value takes: its member lists, with the inline class values in them.
  static std::size_t copyCost(const Value& v) {
    const ClassValue* c = v.object();
    if (!c) return 0;
    std::size_t cost = c->members.size() * sizeof(Value);
    for (const Value& m : c->members) cost += copyCost(m);
    return cost;
  }

  // Depth-first search over the reference graph: a reference back into the current path is a
  // cycle. Chains of objects are held to the nesting limit too, since releasing or comparing a
  // graph recurses once per level. `rank` gets each node's place in the order the search
  // finishes them, which puts every node after the nodes it references.
  bool acyclic(std::vector<std::pair<std::size_t, std::size_t>> edges, std::vector<std::size_t>& rank) {
    const std::size_t n = arrays_.size() + classObjects_.size();
    // Every array or class record takes more than one byte, so this never fails; it states the
    // bound for GCC's allocation-size check.
    if (n > in_.size()) return fail(0, "more objects than bytes in the stream");
    std::sort(edges.begin(), edges.end());
    std::vector<std::size_t> first(n + 1, 0);
    for (const auto& e : edges) ++first[e.first + 1];
    for (std::size_t i = 0; i < n; ++i) first[i + 1] += first[i];

    rank.assign(n, 0);
    std::size_t finished = 0;
    constexpr std::uint32_t kUnseen = 0, kOnPath = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> height(n, kUnseen);          // levels of objects from here down, once done
    std::vector<std::pair<std::size_t, std::size_t>> path;  // node, next edge
    for (std::size_t start = 0; start < n; ++start) {
      if (height[start] != kUnseen) continue;
      height[start] = kOnPath;
      path.emplace_back(start, first[start]);
      while (!path.empty()) {
        auto& [node, next] = path.back();
        if (next == first[node + 1]) {
          std::uint32_t below = 0;
          for (std::size_t e = first[node]; e < first[node + 1]; ++e) below = std::max(below, height[edges[e].second]);
          height[node] = below + 1;
          rank[node] = finished++;
          if (height[node] > static_cast<std::uint32_t>(limits_.maxNesting)) {
            return fail(nodeOffset(node), "arrays nest deeper than " + std::to_string(limits_.maxNesting) +
                                              " levels below " + nodeName(node));
          }
          path.pop_back();
          continue;
        }
        const std::size_t to = edges[next++].second;
        if (height[to] == kOnPath) return fail(nodeOffset(to), nodeName(to) + " is part of a reference cycle");
        if (height[to] == kUnseen) {
          height[to] = kOnPath;
          path.emplace_back(to, first[to]);
        }
      }
    }
    return true;
  }

  std::span<const std::uint8_t> in_;
  ReadLimits limits_;
  std::size_t pos_ = 0;
  std::size_t budget_ = 0;
  std::size_t used_ = 0;
  const char* reading_ = "";
  int depth_ = 0;
  std::optional<Error> error_;

  std::unordered_map<std::int32_t, std::string> libraries_;
  std::unordered_map<std::int32_t, ClassDefRef> classes_;  // by the id of their defining record
  // Object ids -> what they name, packed: (index << 2) | kind. Texts are the most numerous
  // objects of a typical stream, so an entry takes 16 bytes instead of a hash map node.
  static constexpr std::uint32_t kTextRef = 1, kArrayRef = 2, kClassRef = 3;
  static constexpr std::size_t kMaxObjects = std::size_t{1} << 30;
  IdTable objectIds_;
  std::vector<const Value*> texts_;
  std::vector<std::shared_ptr<ArrayValue>> arrays_;
  std::vector<std::int32_t> arrayIds_;
  // Class records standing on their own, in stream order (a deque: the references into their
  // member lists stay valid as more are read).
  struct ClassObject {
    Value value;
    std::size_t offset;
    std::int32_t id;
  };
  std::deque<ClassObject> classObjects_;
  Node current_{false, 0};  // the array or class record being read
  std::vector<Fixup> fixups_;
};

}  // namespace

Result<ArrayRef> read(std::span<const std::uint8_t> bytes, const ReadLimits& limits) {
  return StreamReader(bytes, limits).run();
}

}  // namespace campus::nrbf
