#pragma once
// Reads one MS-NRBF (.NET BinaryFormatter) stream into an object graph, safely: any input either
// yields a well-formed graph or an Error naming the byte offset and the reason.

#include <cstddef>
#include <cstdint>
#include <span>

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

}  // namespace campus::nrbf
