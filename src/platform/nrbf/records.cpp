/*
 * Gives log and error text for a raw record code; it takes the byte itself rather than a
 * RecordType, so a code can be named before anyone knows it is valid.
 */
#include "platform/nrbf/records.h"

namespace campus::nrbf {

const char* recordName(std::uint8_t code) {
  switch (code) {
    case 0: return "SerializationHeader";
    case 1: return "ClassWithId";
    case 2: return "SystemClassWithMembers";
    case 3: return "ClassWithMembers";
    case 4: return "SystemClassWithMembersAndTypes";
    case 5: return "ClassWithMembersAndTypes";
    case 6: return "BinaryObjectString";
    case 7: return "BinaryArray";
    case 8: return "MemberPrimitiveTyped";
    case 9: return "MemberReference";
    case 10: return "ObjectNull";
    case 11: return "MessageEnd";
    case 12: return "BinaryLibrary";
    case 13: return "ObjectNullMultiple256";
    case 14: return "ObjectNullMultiple";
    case 15: return "ArraySinglePrimitive";
    case 16: return "ArraySingleObject";
    case 17: return "ArraySingleString";
    case 21: return "MethodCall";
    case 22: return "MethodReturn";
    // Codes 18 to 20 and those above 22 end here, so callers get a printable string for whatever
    // byte they pass.
    default: return "unknown";
  }
}

}  // namespace campus::nrbf
