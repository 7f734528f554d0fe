#pragma once
// Reads one MS-NRBF (.NET BinaryFormatter) stream safely: any input either yields its content or
// an Error naming the byte offset and the reason. Either as an object graph (read), or as a
// sequence of events to a Visitor that builds its own result as the stream is parsed (parse).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/nrbf/result.h"
#include "platform/nrbf/value.h"

namespace campus::nrbf {

/// Bounds that keep a hostile stream from exhausting memory or the stack.
struct ReadLimits {
  /// The graph and the reader's tables may take at most memoryFactor × stream size +
  /// memorySlack bytes (counted from the sizes of what is allocated).
  std::size_t memoryFactor = 16;
  std::size_t memorySlack = 64 * 1024;
  /// Inline class values nested inside class values, and arrays reached through arrays, at
  /// most this many levels deep each.
  int maxNesting = 32;
};

/// Reads a stream whose root object is an array. Accepted records: the header (version 1.0),
/// BinaryLibrary (anywhere a record may start), between objects BinaryArray (single-dimension,
/// of primitives, strings or classes) and ClassWithMembersAndTypes or ClassWithId under a
/// positive object id (as .NET writes the elements of an array of a reference type), and as
/// values ClassWithMembersAndTypes, ClassWithId, BinaryObjectString, MemberReference and
/// ObjectNull; then MessageEnd and nothing after it.
///
/// References are resolved by object id, forward or backward, and must point at a text, an
/// array or a class record between objects that fits the slot's declared type (a reference to a
/// class record is read as a copy of it); an inline class record must be of the declared class. Anything else fails: another record type, a stream that ends early, a length or count
/// larger than the bytes that remain, an unknown id, an id defined twice, a reference cycle, or
/// a graph over the memory or nesting limits.
Result<ArrayRef> read(std::span<const std::uint8_t> bytes, const ReadLimits& limits = {});

// --- reading as the stream is parsed -----------------------------------------------------------

/// What a visitor may ask of the read in progress.
class ReadControl {
 public:
  /// Counts `bytes` of what the visitor holds against the memory limit; false, with the read's
  /// error set, when they go beyond it.
  virtual bool charge(std::size_t bytes) = 0;
  /// Stops the read with `reason` at `offset`; returns false.
  virtual bool fail(std::size_t offset, std::string reason) = 0;

 protected:
  ~ReadControl() = default;
};

/// The object a reference names, when it is linked.
struct Target {
  ObjectShape::Kind kind = ObjectShape::Kind::Text;
  std::size_t node = 0;      // Array, Class: its node number (see Visitor)
  std::uintptr_t text = 0;   // Text: the handle the visitor gave for it
  bool last = false;         // Array, Class: no later link names it
};

/// Receives what a stream holds, in stream order. Arrays and class records between objects are
/// the nodes of the stream, numbered from 0 in stream order; only the nodes the root reaches
/// are delivered (a value never reaches the others). Every value of a delivered node comes as
/// one call: primitive, null, text, reference, or a class value between beginClass and
/// endClass with its members in the order of its class.
///
/// parse() checks the whole stream (records, ids, references, cycles, limits) before the first
/// call, so a visitor sees only well-formed streams; it may still refuse one by failing through
/// its ReadControl. Every method returns false to stop the read, after that failure.
class Visitor {
 public:
  virtual ~Visitor() = default;

  /// First of all: how to charge and fail, and the root's node number (an array).
  virtual void start(ReadControl& control, std::size_t rootNode) = 0;
  /// An array between objects; `primitiveBytes` holds its elements when they are primitives
  /// (packed, little-endian), and then no value call follows before endArray.
  virtual bool beginArray(std::size_t node, const TypeRef& element, std::size_t length, std::size_t offset,
                          std::span<const std::uint8_t> primitiveBytes) = 0;
  virtual bool endArray() = 0;
  /// A class value inline (`node` is kInline) or a class record between objects.
  static constexpr std::size_t kInline = static_cast<std::size_t>(-1);
  virtual bool beginClass(const ClassDefRef& def, std::size_t offset, std::size_t node) = 0;
  virtual bool endClass() = 0;
  virtual bool primitive(const Primitive& value) = 0;
  virtual bool null() = 0;
  /// A text object. `live` is false for a text outside the delivered nodes, which comes only
  /// because a reference names it. When `handle` is not null, references name this text: the
  /// visitor sets it to what link() shall give for them.
  virtual bool text(std::string_view bytes, std::size_t offset, bool live, std::uintptr_t* handle) = 0;
  /// A reference; the visitor sets `slot` to what link() shall be given for it.
  virtual bool reference(std::uintptr_t& slot) = 0;
  /// After the last node: each reference of a delivered node with what it names, in an order
  /// where the references inside a node come before any reference to that node.
  virtual bool link(std::uintptr_t slot, const Target& target) = 0;
  /// Last of all.
  virtual bool finish() = 0;
};

/// Reads a stream whose root object is an array (the records and rules of read()) into
/// `visitor`. The stream is parsed twice: once to check it and learn its references, once to
/// deliver it; between them the reader holds one entry per node and per reference, and none
/// per text that no reference names.
Status parse(std::span<const std::uint8_t> bytes, Visitor& visitor, const ReadLimits& limits = {});

}  // namespace campus::nrbf
