#include "platform/nrbf/reader.h"

#include <algorithm>
#include <deque>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/nrbf/fit_cache.h"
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
  std::size_t bytes() const { return slots_.size() * sizeof(Slot); }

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

// Parses a stream twice. The first pass (no visitor) checks every record, defines every object
// id and notes every reference; at its end the references are checked and ordered, and the
// nodes the root reaches are marked. The second pass delivers those nodes to the visitor, then
// the links. Both passes run the same parsing code, so the second meets no error of its own.
class StreamReader final : public ReadControl {
 public:
  StreamReader(std::span<const std::uint8_t> in, const ReadLimits& limits) : in_(in), limits_(limits) {
    const std::size_t max = std::numeric_limits<std::size_t>::max();
    budget_ = in.size() > (max - limits.memorySlack) / std::max<std::size_t>(limits.memoryFactor, 1)
                  ? max
                  : in.size() * limits.memoryFactor + limits.memorySlack;
  }

  Status run(Visitor& visitor) {
    std::int32_t rootId = 0;
    if (!readHeader(rootId) || !readObjects() || !resolve() || !plan(rootId)) return *error_;
    // The second pass: the tables of the first that it no longer needs go.
    objectIds_ = IdTable{};
    libraries_.clear();
    classes_.clear();
    std::fill(std::begin(recent_), std::end(recent_), RecentClass{});
    fits_ = detail::FitCache{};
    used_ = 0;
    if (!charge(liveNodes_.size() / 8 + fixups_.size() * sizeof(Fixup) +
                textIds_.size() * (sizeof(textIds_[0]) + sizeof(textHandles_[0])))) {
      return *error_;
    }
    visitor_ = &visitor;
    pos_ = 0;
    nodeCount_ = 0;
    depth_ = 0;
    visitor.start(*this, rootNode_);
    if (!readHeader(rootId) || !readObjects() || !link() || !visitor.finish()) {
      if (!error_) error_ = Error{pos_, "the stream was refused without a reason"};
      return *error_;
    }
    return {};
  }

  bool charge(std::size_t bytes) override {
    if (bytes <= budget_ - used_) {
      used_ += bytes;
      return true;
    }
    return fail(pos_, "the object graph would need more than " + std::to_string(budget_) + " bytes (" +
                          std::to_string(limits_.memoryFactor) + " times the stream size)");
  }

  bool fail(std::size_t offset, std::string reason) override {
    error_ = Error{offset, std::move(reason)};
    return false;
  }

 private:
  // An array or a class record standing on its own: what a reference may name besides a text.
  struct NodeInfo {
    std::size_t offset;
    std::int32_t id;
    bool isClass;
    TypeRef element;   // array
    ClassDefRef def;   // class record
    bool live = false;         // reached from the root
    std::size_t rank = 0;      // place in an order that has what a node references before it
  };
  // A MemberReference. The first pass fills in what it names; the second, the visitor's slot.
  struct Fixup {
    const TypeRef* type;  // declared type of the slot (first pass only)
    std::int32_t target;
    std::size_t offset;
    std::size_t from;  // the node whose record holds the reference
    ObjectShape::Kind kind = ObjectShape::Kind::Text;
    std::size_t object = 0;  // the node named, or the text's place in textIds_
    std::uintptr_t slot = 0;
  };

  bool firstPass() const { return visitor_ == nullptr; }
  bool delivering() const { return visitor_ != nullptr && live_; }

  // --- input ----------------------------------------------------------------------------------
  std::size_t remaining() const { return in_.size() - pos_; }

  bool need(std::size_t n) {
    if (remaining() >= n) [[likely]]
      return true;
    return endsEarly(n);
  }

  [[gnu::noinline]] bool endsEarly(std::size_t n) {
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
  // then that many bytes, left where they are.
  bool strView(std::string_view& out) {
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
    out = std::string_view(reinterpret_cast<const char*>(in_.data() + pos_), length);
    pos_ += length;
    return true;
  }

  bool str(std::string& out) {
    std::string_view view;
    if (!strView(view) || !charge(sizeof(std::string) + view.size())) return false;
    out.assign(view);
    return true;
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

  // First pass: `id` names a text (node is ignored) or the node.
  bool defineObject(std::int32_t id, std::size_t at, ObjectShape::Kind kind, std::size_t node) {
    if (!charge(kMapEntryCost)) return false;
    if (node >= kMaxObjects) return fail(at, "more than " + std::to_string(kMaxObjects) + " objects of one kind");
    const std::uint32_t ref = (static_cast<std::uint32_t>(node) << 2) | (static_cast<std::uint32_t>(kind) + 1);
    if (!objectIds_.insert(id, ref)) return fail(at, "object id " + std::to_string(id) + " is defined twice");
    return true;
  }

  // What `id` names in the first pass: its kind and node.
  std::optional<std::pair<ObjectShape::Kind, std::size_t>> findObject(std::int32_t id) const {
    const std::uint32_t ref = objectIds_.find(id);
    if (ref == 0) return std::nullopt;
    return std::make_pair(static_cast<ObjectShape::Kind>((ref & 3) - 1), static_cast<std::size_t>(ref >> 2));
  }

  // A node begins: the first pass notes it, the second delivers it when the root reaches it.
  bool beginNode(std::int32_t id, std::size_t at, bool isClass, const TypeRef& element, const ClassDefRef& def) {
    const std::size_t node = nodeCount_++;
    current_ = node;
    if (!firstPass()) {
      live_ = liveNodes_[node];
      return true;
    }
    if (!charge(sizeof(NodeInfo)) ||
        !defineObject(id, at, isClass ? ObjectShape::Kind::Class : ObjectShape::Kind::Array, node)) {
      return false;
    }
    nodes_.push_back(NodeInfo{at, id, isClass, element, def});
    return true;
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
    const std::size_t node = nodeCount_;
    if (!beginNode(id, at, false, element, nullptr)) return false;
    fits_ = detail::FitCache{};
    // The first pass keeps the slot type of each reference until its end: the node's copy.
    const TypeRef& type = firstPass() ? nodes_[node].element : element;
    const std::span<const std::uint8_t> bytes =
        primitive ? in_.subspan(pos_, count * width) : std::span<const std::uint8_t>{};
    if (delivering() && !visitor_->beginArray(node, type, count, at, bytes)) return false;
    if (primitive) {
      pos_ += count * width;
    } else {
      for (std::size_t i = 0; i < count; ++i) {
        if (!readSlot(type)) return false;
      }
    }
    return !delivering() || visitor_->endArray();
  }

  // The value of a member or element declared as `type`.
  bool readSlot(const TypeRef& type) {
    if (type.kind == BinaryType::Primitive) {
      reading_ = "a primitive value";
      const std::size_t width = primitiveSize(type.primitive);
      if (!need(width)) return false;
      Primitive p;
      p.type = type.primitive;
      for (std::size_t b = 0; b < width; ++b) p.bits |= std::uint64_t{in_[pos_ + b]} << (8 * b);
      pos_ += width;
      return !delivering() || visitor_->primitive(p);
    }
    for (;;) {
      const std::size_t at = pos_;
      if (remaining() == 0) return fail(at, "the stream ends where a value of " + describe(type) + " should start");
      const std::uint8_t code = in_[pos_++];
      switch (static_cast<RecordType>(code)) {
        case RecordType::BinaryLibrary:
          if (!readLibrary(at)) return false;
          continue;
        case RecordType::ObjectNull: return !delivering() || visitor_->null();
        case RecordType::MemberReference: return readReference(at, type);
        case RecordType::BinaryObjectString:
          if (type.kind != BinaryType::String) break;
          return readText(at);
        case RecordType::ClassWithMembersAndTypes:
        case RecordType::ClassWithId:
          if (type.kind != BinaryType::Class) break;
          return readClass(static_cast<RecordType>(code), at, type);
        default: break;
      }
      return fail(at, std::string("a ") + recordName(code) + " record (type " + std::to_string(code) +
                          ") cannot stand where a value of " + describe(type) + " is expected");
    }
  }

  bool readReference(std::size_t at, const TypeRef& type) {
    reading_ = "a MemberReference record";
    std::int32_t target = 0;
    if (!i32(target)) return false;
    if (firstPass()) {
      if (!charge(sizeof(Fixup))) return false;
      fixups_.push_back(Fixup{&type, target, at, current_});
      return true;
    }
    Fixup& f = fixups_[refCount_++];
    return !delivering() || visitor_->reference(f.slot);
  }

  bool readText(std::size_t at) {
    reading_ = "a BinaryObjectString record";
    std::int32_t id = 0;
    std::string_view bytes;
    if (!i32(id) || !strView(bytes)) return false;
    if (firstPass()) return defineObject(id, at, ObjectShape::Kind::Text, 0);
    // Texts that references name are found by id; the others are not looked up again.
    std::uintptr_t* handle = nullptr;
    if (!textIds_.empty()) {
      auto it = std::lower_bound(textIds_.begin(), textIds_.end(), id);
      if (it != textIds_.end() && *it == id) handle = &textHandles_[static_cast<std::size_t>(it - textIds_.begin())];
    }
    if (!live_ && !handle) return true;
    return visitor_->text(bytes, at, live_, handle);
  }

  bool readClassDef(std::size_t at, std::int32_t& id, const ClassDefRef*& out) {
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
    out = &classes_.emplace(id, std::move(def)).first->second;
    remember(id, out);
    return true;
  }

  // The classes most recently named by metadata id: records of two or three classes usually
  // alternate, so most are found here without a look-up.
  void remember(std::int32_t id, const ClassDefRef* def) {
    recent_[recentNext_] = RecentClass{id, def};
    recentNext_ = (recentNext_ + 1) % std::size(recent_);
  }

  // A class record between objects: an object of its own, named by the references to it.
  bool readStandaloneClass(RecordType code, std::size_t at) {
    const ClassDefRef* def = nullptr;
    std::int32_t id = 0;
    if (!readClassHeader(code, at, id, def)) return false;
    if (id <= 0) return fail(at, "a class record between objects has object id " + std::to_string(id));
    const std::size_t node = nodeCount_;
    if (!beginNode(id, at, true, TypeRef{}, *def)) return false;
    return readMembers(at, *def, node);
  }

  bool readClassHeader(RecordType code, std::size_t at, std::int32_t& id, const ClassDefRef*& def) {
    if (code == RecordType::ClassWithMembersAndTypes) {
      if (!readClassDef(at, id, def)) return false;
    } else {
      reading_ = "a ClassWithId record";
      std::int32_t metadata = 0;
      if (!i32(id)) return false;
      const std::size_t metadataAt = pos_;
      if (!i32(metadata)) return false;
      for (const RecentClass& r : recent_) {
        if (r.def && r.id == metadata) {
          def = r.def;
          return true;
        }
      }
      auto it = classes_.find(metadata);
      if (it == classes_.end()) {
        return fail(metadataAt, "class metadata id " + std::to_string(metadata) + " is not defined before its use");
      }
      def = &it->second;
      remember(metadata, def);
    }
    return true;
  }

  bool readClass(RecordType code, std::size_t at, const TypeRef& expected) {
    const ClassDefRef* def = nullptr;
    std::int32_t id = 0;
    if (!readClassHeader(code, at, id, def)) return false;
    const ClassDef& d = **def;
    if (!fits_.known(&d, &expected)) {
      if (d.name != expected.className || d.library != expected.library) {
        return fail(at, "a record of class " + d.name + " stands where " + describe(expected) + " is expected");
      }
      fits_.add(&d, &expected);
    }
    return readMembers(at, *def, Visitor::kInline);
  }

  bool readMembers(std::size_t at, const ClassDefRef& def, std::size_t node) {
    if (depth_ >= limits_.maxNesting) {
      return fail(at, "class values nest deeper than " + std::to_string(limits_.maxNesting) + " levels");
    }
    // Every member value takes at least one byte.
    if (def->members.size() > remaining()) {
      return fail(at, "the " + std::to_string(def->members.size()) + " members of class " + def->name +
                          " cannot fit in the " + std::to_string(remaining()) + " bytes that remain");
    }
    if (delivering() && !visitor_->beginClass(def, at, node)) return false;
    ++depth_;
    for (const Member& m : def->members) {
      if (!readSlot(m.type)) return false;
    }
    --depth_;
    return !delivering() || visitor_->endClass();
  }

  // --- references -----------------------------------------------------------------------------
  std::string nodeName(std::size_t node) const {
    return (nodes_[node].isClass ? "class record " : "array ") + std::to_string(nodes_[node].id);
  }

  // End of the first pass: every reference must name an object of the stream that fits its
  // slot, and the references between nodes must not form a cycle.
  bool resolve() {
    std::vector<std::pair<std::size_t, std::size_t>> edges;  // node -> node it references
    const std::size_t nodes = nodes_.size();
    if (!charge(fixups_.size() * (sizeof(edges[0]) + sizeof(std::size_t)) + nodes * 5 * sizeof(std::size_t))) {
      return false;
    }
    edges.reserve(fixups_.size());
    for (Fixup& f : fixups_) {
      const auto target = findObject(f.target);
      if (!target) {
        return fail(f.offset, "a MemberReference names object id " + std::to_string(f.target) +
                                  ", which the stream does not define");
      }
      f.kind = target->first;
      f.object = target->second;
      ObjectShape shape{f.kind, nullptr, nullptr};
      if (f.kind == ObjectShape::Kind::Array) shape.element = &nodes_[f.object].element;
      if (f.kind == ObjectShape::Kind::Class) shape.def = nodes_[f.object].def.get();
      if (auto why = slotMismatch(*f.type, shape)) {
        return fail(f.offset, "the MemberReference to object " + std::to_string(f.target) + " does not fit: " + *why);
      }
      if (f.kind != ObjectShape::Kind::Text) edges.emplace_back(f.from, f.object);
    }
    return acyclic(std::move(edges));
  }

  // Depth-first search over the reference graph: a reference back into the current path is a
  // cycle. Chains of objects are held to the nesting limit too, since releasing or comparing a
  // graph recurses once per level. Each node's rank is its place in the order the search
  // finishes them, which puts every node after the nodes it references.
  bool acyclic(std::vector<std::pair<std::size_t, std::size_t>> edges) {
    const std::size_t n = nodes_.size();
    // Every array or class record takes more than one byte, so this never fails; it states the
    // bound for GCC's allocation-size check.
    if (n > in_.size()) return fail(0, "more objects than bytes in the stream");
    std::sort(edges.begin(), edges.end());
    std::vector<std::size_t> first(n + 1, 0);
    for (const auto& e : edges) ++first[e.first + 1];
    for (std::size_t i = 0; i < n; ++i) first[i + 1] += first[i];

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
          nodes_[node].rank = finished++;
          if (height[node] > static_cast<std::uint32_t>(limits_.maxNesting)) {
            return fail(nodes_[node].offset, "arrays nest deeper than " + std::to_string(limits_.maxNesting) +
                                                 " levels below " + nodeName(node));
          }
          path.pop_back();
          continue;
        }
        const std::size_t to = edges[next++].second;
        if (height[to] == kOnPath) return fail(nodes_[to].offset, nodeName(to) + " is part of a reference cycle");
        if (height[to] == kUnseen) {
          height[to] = kOnPath;
          path.emplace_back(to, first[to]);
        }
      }
    }
    return true;
  }

  // The root must be an array. Marks the nodes it reaches, notes the texts that references
  // name, and puts the links of reached nodes in the order of their nodes' ranks.
  bool plan(std::int32_t rootId) {
    const auto root = findObject(rootId);
    if (!root) return fail(1, "the root object " + std::to_string(rootId) + " is not in the stream");
    if (root->first == ObjectShape::Kind::Text) {
      return fail(1, "the root object " + std::to_string(rootId) + " is a string, not an array");
    }
    if (root->first == ObjectShape::Kind::Class) {
      return fail(1, "the root object " + std::to_string(rootId) + " is a class record, not an array");
    }
    rootNode_ = root->second;

    std::vector<std::vector<std::size_t>> out(nodes_.size());  // node -> fixups it holds
    for (std::size_t i = 0; i < fixups_.size(); ++i) out[fixups_[i].from].push_back(i);
    std::vector<std::size_t> stack{rootNode_};
    nodes_[rootNode_].live = true;
    while (!stack.empty()) {
      const std::size_t node = stack.back();
      stack.pop_back();
      for (std::size_t i : out[node]) {
        const Fixup& f = fixups_[i];
        if (f.kind != ObjectShape::Kind::Text && !nodes_[f.object].live) {
          nodes_[f.object].live = true;
          stack.push_back(f.object);
        }
      }
    }

    for (const Fixup& f : fixups_) {
      if (f.kind == ObjectShape::Kind::Text && nodes_[f.from].live) textIds_.push_back(f.target);
    }
    std::sort(textIds_.begin(), textIds_.end());
    textIds_.erase(std::unique(textIds_.begin(), textIds_.end()), textIds_.end());
    textHandles_.assign(textIds_.size(), 0);
    for (Fixup& f : fixups_) {
      f.type = nullptr;  // the class definitions it points into go with the first pass
      if (f.kind == ObjectShape::Kind::Text && nodes_[f.from].live) {
        f.object = static_cast<std::size_t>(std::lower_bound(textIds_.begin(), textIds_.end(), f.target) -
                                            textIds_.begin());
      }
    }
    for (std::size_t i = 0; i < fixups_.size(); ++i) {
      if (nodes_[fixups_[i].from].live) linkOrder_.push_back(i);
    }
    std::stable_sort(linkOrder_.begin(), linkOrder_.end(), [&](std::size_t x, std::size_t y) {
      return nodes_[fixups_[x].from].rank < nodes_[fixups_[y].from].rank;
    });
    // The second pass needs to know of a node only whether it is delivered.
    liveNodes_.resize(nodes_.size());
    for (std::size_t i = 0; i < nodes_.size(); ++i) liveNodes_[i] = nodes_[i].live;
    std::deque<NodeInfo>().swap(nodes_);
    return true;
  }

  // End of the second pass: every reference of a delivered node, what it names last.
  bool link() {
    std::vector<bool> named(liveNodes_.size(), false);
    std::vector<bool> last(linkOrder_.size(), false);
    for (std::size_t k = linkOrder_.size(); k-- > 0;) {
      const Fixup& f = fixups_[linkOrder_[k]];
      if (f.kind != ObjectShape::Kind::Text && !named[f.object]) last[k] = named[f.object] = true;
    }
    for (std::size_t k = 0; k < linkOrder_.size(); ++k) {
      const Fixup& f = fixups_[linkOrder_[k]];
      Target target{f.kind, f.object, 0, last[k]};
      if (f.kind == ObjectShape::Kind::Text) {
        target.node = 0;
        target.text = textHandles_[f.object];
      }
      if (!visitor_->link(f.slot, target)) return false;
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

  Visitor* visitor_ = nullptr;  // null in the first pass
  bool live_ = false;           // second pass: the current node is delivered
  std::size_t nodeCount_ = 0;   // nodes begun in this pass
  std::size_t refCount_ = 0;    // references read in the second pass
  std::size_t current_ = 0;     // the node being read
  std::size_t rootNode_ = 0;

  std::unordered_map<std::int32_t, std::string> libraries_;
  std::unordered_map<std::int32_t, ClassDefRef> classes_;  // by the id of their defining record
  struct RecentClass {
    std::int32_t id = 0;
    const ClassDefRef* def = nullptr;
  };
  RecentClass recent_[4];
  std::size_t recentNext_ = 0;
  // Classes found to be what a declared type names, so that the names are compared once. A
  // declared type is known by its address, which is stable but for an array's element type in
  // the second pass: the cache is emptied at every array.
  detail::FitCache fits_;
  // Object ids -> what they name, packed: (node << 2) | (kind + 1). Texts are the most numerous
  // objects of a typical stream, so an entry takes 8 bytes.
  static constexpr std::size_t kMaxObjects = std::size_t{1} << 30;
  IdTable objectIds_;
  // Nodes in stream order (a deque: the slot types of references point into their elements).
  std::deque<NodeInfo> nodes_;  // first pass only
  std::vector<bool> liveNodes_;  // second pass: whether each node is delivered
  std::vector<Fixup> fixups_;
  std::vector<std::size_t> linkOrder_;      // fixups of reached nodes, in linking order
  std::vector<std::int32_t> textIds_;       // ids of the texts that references name, sorted
  std::vector<std::uintptr_t> textHandles_;  // the visitor's handle of each
};

// Builds the object graph of read().
class GraphBuilder final : public Visitor {
 public:
  ArrayRef root() const { return root_; }

  void start(ReadControl& control, std::size_t rootNode) override {
    control_ = &control;
    rootNode_ = rootNode;
  }

  bool beginArray(std::size_t node, const TypeRef& element, std::size_t length, std::size_t offset,
                  std::span<const std::uint8_t> primitiveBytes) override {
    const bool primitive = element.kind == BinaryType::Primitive;
    if (!control_->charge(sizeof(ArrayValue) + kSharedCost + (primitive ? primitiveBytes.size() : length * sizeof(Value)))) {
      return false;
    }
    auto array = std::make_shared<ArrayValue>();
    array->element = element;
    array->offset = offset;
    if (primitive) {
      array->primitiveBytes.assign(primitiveBytes.begin(), primitiveBytes.end());
    } else {
      array->items.resize(length);
    }
    frames_.push_back(Frame{array->items.data()});
    nodeOf(node).array = array;
    if (node == rootNode_) root_ = array;
    return true;
  }

  bool endArray() override {
    frames_.pop_back();
    return true;
  }

  bool beginClass(const ClassDefRef& def, std::size_t, std::size_t node) override {
    if (!control_->charge(def->members.size() * sizeof(Value))) return false;
    Value& slot = node == kInline ? next() : nodeOf(node).object;
    slot = ClassValue{def, std::vector<Value>(def->members.size())};
    frames_.push_back(Frame{std::get<ClassValue>(slot.v).members.data()});
    return true;
  }

  bool endClass() override {
    frames_.pop_back();
    return true;
  }

  bool primitive(const Primitive& value) override {
    next() = value;
    return true;
  }

  bool null() override {
    next() = Null{};
    return true;
  }

  // A text is named by the slot it was read into (slots never move once read, and a text's is
  // never written again); one outside the graph by a slot of its own.
  bool text(std::string_view bytes, std::size_t, bool live, std::uintptr_t* handle) override {
    if (!control_->charge(sizeof(std::string) + bytes.size() + kSharedCost)) return false;
    Value& slot = live ? next() : detachedTexts_.emplace_back();
    slot = Text(std::make_shared<const std::string>(bytes));
    if (handle) *handle = reinterpret_cast<std::uintptr_t>(&slot);
    return true;
  }

  bool reference(std::uintptr_t& slot) override {
    slot = reinterpret_cast<std::uintptr_t>(&next());
    return true;
  }

  // A reference to a class record is linked as a copy of it.
  bool link(std::uintptr_t slot, const Target& target) override {
    Value& to = *reinterpret_cast<Value*>(slot);
    switch (target.kind) {
      case ObjectShape::Kind::Text: to = *reinterpret_cast<const Value*>(target.text); return true;
      case ObjectShape::Kind::Array: to = ArrayRef(nodes_[target.node].array); return true;
      case ObjectShape::Kind::Class: {
        const Value& record = nodes_[target.node].object;
        if (!control_->charge(copyCost(record))) return false;
        to = record;
        return true;
      }
    }
    return false;
  }

  bool finish() override { return true; }

 private:
  struct Frame {
    Value* next;
  };
  struct NodeOut {
    std::shared_ptr<ArrayValue> array;
    Value object;  // a class record
  };

  Value& next() { return *frames_.back().next++; }

  NodeOut& nodeOf(std::size_t node) {
    if (nodes_.size() <= node) nodes_.resize(node + 1);
    return nodes_[node];
  }

  // What copying a class value takes: its member lists, with the inline class values in them.
  static std::size_t copyCost(const Value& v) {
    const ClassValue* c = v.object();
    if (!c) return 0;
    std::size_t cost = c->members.size() * sizeof(Value);
    for (const Value& m : c->members) cost += copyCost(m);
    return cost;
  }

  ReadControl* control_ = nullptr;
  std::size_t rootNode_ = 0;
  ArrayRef root_;
  std::vector<Frame> frames_;
  std::deque<NodeOut> nodes_;  // by node number; references into it stay valid as it grows
  std::deque<Value> detachedTexts_;
};

}  // namespace

Status parse(std::span<const std::uint8_t> bytes, Visitor& visitor, const ReadLimits& limits) {
  return StreamReader(bytes, limits).run(visitor);
}

Result<ArrayRef> read(std::span<const std::uint8_t> bytes, const ReadLimits& limits) {
  GraphBuilder graph;
  if (Status status = parse(bytes, graph, limits); !status) return status.error();
  return graph.root();
}

}  // namespace campus::nrbf
