#pragma once
// Writes an object graph as one MS-NRBF (.NET BinaryFormatter) stream.

#include <cstdint>
#include <vector>

#include "platform/nrbf/result.h"
#include "platform/nrbf/value.h"

namespace campus::nrbf {

/// Writes the graph rooted at the array `root` the way BinaryFormatter does: the header (root
/// id 1, header id -1, version 1.0); each library record just before the first record that
/// needs it; the root array; then every referenced array once, breadth first, in the order of
/// first reference; then the message end. Class values are written inline, the first of each
/// class with its member types and later ones by metadata id. A text is written where its
/// object first occurs and referenced after that. One counter numbers libraries and objects in
/// writing order: inline class records take its negative, arrays and texts take it as it is.
///
/// Fails (without throwing) when a value does not fit its declared type, two different classes
/// share a name, or a length exceeds what the format can hold. The graph must be acyclic.
/// `expectedSize` is the room the output is given at first (a good guess spares the copies of a
/// growing buffer).
Result<std::vector<std::uint8_t>> write(const ArrayValue& root, std::size_t expectedSize = 4096);

}  // namespace campus::nrbf
