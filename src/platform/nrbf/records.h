#pragma once
// Record type codes of the MS-NRBF stream format, shared by the reader and the writer.

#include <cstdint>

namespace campus::nrbf {

enum class RecordType : std::uint8_t {
  SerializedStreamHeader = 0,
  ClassWithId = 1,
  SystemClassWithMembers = 2,
  ClassWithMembers = 3,
  SystemClassWithMembersAndTypes = 4,
  ClassWithMembersAndTypes = 5,
  BinaryObjectString = 6,
  BinaryArray = 7,
  MemberPrimitiveTyped = 8,
  MemberReference = 9,
  ObjectNull = 10,
  MessageEnd = 11,
  BinaryLibrary = 12,
  ObjectNullMultiple256 = 13,
  ObjectNullMultiple = 14,
  ArraySinglePrimitive = 15,
  ArraySingleObject = 16,
  ArraySingleString = 17,
  MethodCall = 21,
  MethodReturn = 22,
};

/// Name of a record type code, or "unknown" for a code the format does not define.
const char* recordName(std::uint8_t code);

/// BinaryArrayTypeEnum: only the plain single-dimension kind is supported.
inline constexpr std::uint8_t kArraySingle = 0;

/// Stream format version written in the header and required when reading.
inline constexpr std::int32_t kMajorVersion = 1;
inline constexpr std::int32_t kMinorVersion = 0;

}  // namespace campus::nrbf
