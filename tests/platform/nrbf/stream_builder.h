#pragma once
// Assembles MS-NRBF byte streams record by record, for tests that need exact or damaged input.

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace campus::nrbf::testing {

class StreamBuilder {
 public:
  std::vector<std::uint8_t> bytes;

  std::size_t size() const { return bytes.size(); }

  StreamBuilder& u8(std::uint8_t b) {
    bytes.push_back(b);
    return *this;
  }
  StreamBuilder& raw(std::initializer_list<std::uint8_t> list) {
    bytes.insert(bytes.end(), list);
    return *this;
  }
  StreamBuilder& i32(std::int32_t v) {
    for (int i = 0; i < 4; ++i) u8(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
    return *this;
  }
  // Length-prefixed string with a 7-bit variable-length byte count.
  StreamBuilder& str(std::string_view s) {
    auto n = static_cast<std::uint32_t>(s.size());
    while (n >= 0x80) {
      u8(static_cast<std::uint8_t>(n | 0x80));
      n >>= 7;
    }
    u8(static_cast<std::uint8_t>(n));
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }

  StreamBuilder& header(std::int32_t rootId = 1) { return u8(0).i32(rootId).i32(-1).i32(1).i32(0); }
  StreamBuilder& library(std::int32_t id, std::string_view name) { return u8(12).i32(id).str(name); }
  StreamBuilder& end() { return u8(11); }
  StreamBuilder& null() { return u8(10); }
  StreamBuilder& ref(std::int32_t id) { return u8(9).i32(id); }
  StreamBuilder& text(std::int32_t id, std::string_view s) { return u8(6).i32(id).str(s); }
  StreamBuilder& classWithId(std::int32_t id, std::int32_t metadataId) { return u8(1).i32(id).i32(metadataId); }
  // BinaryArray, single and zero-based, of class elements.
  StreamBuilder& classArray(std::int32_t id, std::int32_t length, std::string_view className, std::int32_t library) {
    return u8(7).i32(id).u8(0).i32(1).i32(length).u8(4).str(className).i32(library);
  }
  // BinaryArray of strings.
  StreamBuilder& stringArray(std::int32_t id, std::int32_t length) {
    return u8(7).i32(id).u8(0).i32(1).i32(length).u8(1);
  }
  // BinaryArray of a primitive type (by its type code).
  StreamBuilder& primitiveArray(std::int32_t id, std::int32_t length, std::uint8_t primitive) {
    return u8(7).i32(id).u8(0).i32(1).i32(length).u8(0).u8(primitive);
  }
  // Start of a ClassWithMembersAndTypes record: id, name, member names. Type codes, their
  // additional information and the library id follow through the other calls.
  StreamBuilder& classStart(std::int32_t id, std::string_view name, std::initializer_list<std::string_view> members) {
    u8(5).i32(id).str(name).i32(static_cast<std::int32_t>(members.size()));
    for (std::string_view m : members) str(m);
    return *this;
  }
};

}  // namespace campus::nrbf::testing
