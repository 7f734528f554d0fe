/*
 * Builds NRBF streams, the binary serialisation format of .NET, and checks what reading them
 * yields: an object graph from read(), or a sequence of visitor calls from parse(). Hand-made
 * streams come from StreamBuilder, whose calls append bytes in order, so size() taken just before
 * the bad bytes is the offset an error must name. The graph made by richStream() goes through
 * write() instead, and its bytes are then cut and overwritten at each position. Recorder turns
 * visitor calls into lines of text, so that a whole delivery order can be compared at once.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/nrbf/reader.h"
#include "platform/nrbf/stream_builder.h"
#include "platform/nrbf/writer.h"

namespace campus::nrbf {
namespace {

using testing::StreamBuilder;

// A class "T+Node" in library 2 with one member `next` of its own array type: enough to build
// references, nesting and cycles by hand.
StreamBuilder& nodeClass(StreamBuilder& b, std::int32_t id, std::string_view memberType = "T+Node[]") {
  // Type code 4 (class) is followed by the class name and its library, the first 2; the second 2
  // is the library of T+Node itself. The record stops there, so the caller must append the value
  // of `next`, or the bytes after it are read as that value.
  return b.classStart(id, "T+Node", {"next"}).u8(4).str(memberType).i32(2).i32(2);
}

TEST(NrbfReader, ResolvesReferencesBothWaysAndLibrariesDefinedBetweenValues) {
  StreamBuilder b;
  b.header(1).primitiveArray(5, 1, 8).i32(7);  // an array before the root
  b.library(2, "Lib").classArray(1, 1, "T+Holder", 2);
  // One type code per member comes first, then the extra data for those that need it: 7 is a
  // primitive array and takes an element code (8, Int32, for both a and b), while 4 is a class and
  // takes the name and library that follow.
  b.classStart(-3, "T+Holder", {"a", "b", "c"}).raw({7, 7, 4}).raw({8, 8});
  b.str("T+Holder").i32(2);  // c: class T+Holder, library 2
  b.i32(2);                  // the holder's own library
  // Array 5 is already read and array 6 is still to come, so both directions are resolved. The
  // library record between the two members must not be counted as a member value.
  b.ref(5).library(9, "Unused").ref(6).null();
  b.primitiveArray(6, 2, 8).i32(8).i32(9).end();

  auto graph = read(b.bytes);
  ASSERT_TRUE(graph.ok()) << graph.error().message();
  const auto& members = graph.value()->items.at(0).object()->members;
  EXPECT_EQ(graph.value()->items.at(0).object()->def->library, "Lib");
  ASSERT_TRUE(members[0].array() && members[1].array());
  EXPECT_EQ((*members[0].array())->primitiveAt(0), Primitive::of(7));
  EXPECT_EQ((*members[1].array())->size(), 2u);
  EXPECT_EQ((*members[1].array())->primitiveAt(1), Primitive::of(9));
  EXPECT_TRUE(members[2].isNull());
}

TEST(NrbfReader, GivesEveryReferenceToOneTextTheSameObject) {
  StreamBuilder b;
  b.header().stringArray(1, 3).text(7, "x").ref(7).ref(7).end();
  auto graph = read(b.bytes);
  ASSERT_TRUE(graph.ok()) << graph.error().message();
  const auto& items = graph.value()->items;
  EXPECT_EQ(**items[0].text(), "x");
  // One dereference gives the shared text object and two give its characters, so these lines
  // compare identity; three separate copies of "x" would fail.
  EXPECT_EQ(*items[0].text(), *items[1].text());
  EXPECT_EQ(*items[0].text(), *items[2].text());
}

// One broken stream and the error it must cause. The reason is matched as a fragment, so the
// wording around it may change without touching the table.
struct Damage {
  const char* name;
  std::function<std::size_t(StreamBuilder&)> build;  // returns the offset the error must name
  const char* reason;
};

// Each case should hold a single fault that the reader meets first, because the offset is compared
// exactly. Builders therefore complete the records before the fault and take size() right where
// the wrong field or record begins.
TEST(NrbfReader, RejectsDamagedStreamsNamingOffsetAndReason) {
  const Damage cases[] = {
      {"empty stream", [](StreamBuilder&) { return std::size_t{0}; }, "ends inside the SerializationHeader"},
      {"no header",
       [](StreamBuilder& b) {
         b.stringArray(1, 0).end();
         return std::size_t{0};
       },
       "starts with a BinaryArray record"},
      {"version 2.0",
       [](StreamBuilder& b) {
         // The header written by hand: record type, root id, header id, major and minor version.
         // The major version starts after 1 + 4 + 4 bytes, hence offset 9.
         b.u8(0).i32(1).i32(-1).i32(2).i32(0).stringArray(1, 0).end();
         return std::size_t{9};
       },
       "format version 2.0"},
      {"no message end",
       [](StreamBuilder& b) {
         b.header().stringArray(1, 0);
         return b.size();
       },
       "ends before its MessageEnd"},
      {"bytes after the message end",
       [](StreamBuilder& b) {
         b.header().stringArray(1, 0).end();
         const std::size_t at = b.size();
         b.u8(0);
         return at;
       },
       "1 bytes follow the MessageEnd"},
      {"unknown record type",
       [](StreamBuilder& b) {
         b.header();
         const std::size_t at = b.size();
         b.u8(0x63).end();
         return at;
       },
       "unknown record (type 99)"},
      {"string between objects",
       [](StreamBuilder& b) {
         b.header();
         const std::size_t at = b.size();
         b.text(1, "x").end();
         return at;
       },
       "BinaryObjectString record (type 6) cannot stand between objects"},
      {"ArraySingleString root",
       [](StreamBuilder& b) {
         b.header();
         const std::size_t at = b.size();
         b.u8(17).i32(1).i32(0).end();
         return at;
       },
       "ArraySingleString record (type 17)"},
      {"huge string length",
       [](StreamBuilder& b) {
         b.header().stringArray(1, 1).u8(6).i32(2);
         const std::size_t at = b.size();
         // Seven bits per byte, lowest first: four bytes of 0xFF give 28 set bits and 0x07 adds
         // three more, so the length is 2^31 - 1 = 2147483647, with only a few bytes behind it.
         b.raw({0xFF, 0xFF, 0xFF, 0xFF, 0x07}).raw({'a', 'b'}).end();
         return at;
       },
       "a string of 2147483647 bytes runs past the end"},
      {"string length over five bytes",
       [](StreamBuilder& b) {
         b.header().stringArray(1, 1).u8(6).i32(2);
         const std::size_t at = b.size();
         // The fifth byte carries bits 28 and up, so the set bit in 0x10 lands on bit 32, one past
         // what a 32-bit count can hold.
         b.raw({0xFF, 0xFF, 0xFF, 0xFF, 0x10}).end();
         return at;
       },
       "not a valid 7-bit encoded count"},
      {"huge array length",
       [](StreamBuilder& b) {
         // An array record up to its length field: record type 7, object id 1, kind 0
         // (single-dimensional), rank 1. The cases below repeat this prefix and stop at the field
         // they spoil.
         b.header().u8(7).i32(1).u8(0).i32(1);
         const std::size_t at = b.size();
         b.i32(0x7FFFFFFF).u8(1).null().end();
         return at;
       },
       "an array of 2147483647 elements cannot fit"},
      {"huge primitive array",
       [](StreamBuilder& b) {
         b.header().u8(7).i32(1).u8(0).i32(1);
         const std::size_t at = b.size();
         // After the element code 9 only the Int32 and the one-byte message end are left, which is
         // the 5 bytes in the reason. The shortage shows only once the element type is known, yet
         // the error names the length field.
         b.i32(3).u8(0).u8(9).i32(1).end();  // 3 Int64 values need 24 bytes
         return at;
       },
       "an array of 3 elements cannot fit in the 5 bytes"},
      {"negative array length",
       [](StreamBuilder& b) {
         b.header().u8(7).i32(1).u8(0).i32(1);
         const std::size_t at = b.size();
         b.i32(-1).u8(1).end();
         return at;
       },
       "array length -1 is negative"},
      {"jagged array",
       [](StreamBuilder& b) {
         b.header().u8(7).i32(1);
         const std::size_t at = b.size();
         b.u8(1).i32(1).i32(0).u8(1).end();
         return at;
       },
       "array kind 1 is not supported"},
      {"two-dimensional array",
       [](StreamBuilder& b) {
         b.header().u8(7).i32(1).u8(0);
         const std::size_t at = b.size();
         b.i32(2).i32(1).i32(1).u8(1).end();
         return at;
       },
       "array rank 2 is not supported"},
      {"array of Object",
       [](StreamBuilder& b) {
         b.header().u8(7).i32(1).u8(0).i32(1).i32(0);
         const std::size_t at = b.size();
         b.u8(2).end();
         return at;
       },
       "type code 2 is not supported"},
      {"array of Decimal",
       [](StreamBuilder& b) {
         b.header().u8(7).i32(1).u8(0).i32(1).i32(0).u8(0);
         const std::size_t at = b.size();
         b.u8(5).end();
         return at;
       },
       "primitive type code 5 is not supported"},
      {"unknown library",
       [](StreamBuilder& b) {
         b.header().u8(7).i32(1).u8(0).i32(1).i32(0).u8(4).str("T+Node");
         const std::size_t at = b.size();
         // The error points at the library id behind the class name, not at the start of the array
         // record.
         b.i32(2).end();
         return at;
       },
       "library id 2 is not defined before its use"},
      {"library defined twice",
       [](StreamBuilder& b) {
         b.header().library(2, "Lib");
         const std::size_t at = b.size();
         b.library(2, "Lib").stringArray(1, 0).end();
         return at;
       },
       "library id 2 is defined twice"},
      {"object id defined twice",
       [](StreamBuilder& b) {
         b.header().stringArray(1, 0);
         const std::size_t at = b.size();
         b.stringArray(1, 0).end();
         return at;
       },
       "object id 1 is defined twice"},
      {"text id reused by an array",
       [](StreamBuilder& b) {
         b.header().stringArray(1, 1).text(3, "x");
         const std::size_t at = b.size();
         // Texts and arrays share one set of object ids, so an array may not take the id of an
         // earlier text.
         b.stringArray(3, 0).end();
         return at;
       },
       "object id 3 is defined twice"},
      {"reference to an unknown object",
       [](StreamBuilder& b) {
         b.header().stringArray(1, 2).text(2, "x");
         const std::size_t at = b.size();
         // References may point forward, so an unknown id is certain only when the whole stream
         // has been seen; the error must still name the offset of the reference.
         b.ref(99).end();
         return at;
       },
       "names object id 99, which the stream does not define"},
      {"reference to a text where an array belongs",
       [](StreamBuilder& b) {
         b.header().library(2, "L").classArray(1, 1, "T+Node", 2);
         nodeClass(b, -3);
         const std::size_t at = b.size();
         // Id 4 is defined later, as a text inside array 5. The member's declared type is checked
         // against the target once it is known, and the reference is blamed, not the text.
         b.ref(4).stringArray(5, 1).text(4, "x").end();
         return at;
       },
       "a string cannot stand where class T+Node[] is declared"},
      {"reference to an array of another class",
       [](StreamBuilder& b) {
         b.header().library(2, "L").classArray(1, 1, "T+Node", 2);
         nodeClass(b, -3);
         const std::size_t at = b.size();
         b.ref(4).classArray(4, 0, "T+Other", 2).end();
         return at;
       },
       "an array of class T+Other cannot stand"},
      {"inline record of another class",
       [](StreamBuilder& b) {
         b.header().library(2, "L").classArray(1, 1, "T+Node", 2);
         const std::size_t at = b.size();
         b.classStart(-3, "T+Other", {}).i32(2).end();
         return at;
       },
       "a record of class T+Other stands where class T+Node is expected"},
      {"ClassWithId before its metadata",
       [](StreamBuilder& b) {
         // Record type 1 is a class value that borrows the member list of an earlier one. It holds
         // its own id, -3, and then the metadata id, where the fault lies.
         b.header().library(2, "L").classArray(1, 1, "T+Node", 2).u8(1).i32(-3);
         const std::size_t at = b.size();
         b.i32(-9).null().end();
         return at;
       },
       "class metadata id -9 is not defined before its use"},
      {"huge member count",
       [](StreamBuilder& b) {
         b.header().library(2, "L").classArray(1, 1, "T+Node", 2).u8(5).i32(-3).str("T+Node");
         const std::size_t at = b.size();
         // 0x40000000 is 1073741824. The count has to be refused against the bytes left, before
         // room is made for that many members.
         b.i32(0x40000000).end();
         return at;
       },
       "a class of 1073741824 members cannot fit"},
      {"ObjectNullMultiple256 element",
       [](StreamBuilder& b) {
         b.header().stringArray(1, 3);
         const std::size_t at = b.size();
         // This record stands for a run of three nulls and would fill the array exactly; the
         // reader takes nulls one record at a time and refuses the short form.
         b.u8(13).u8(3).end();
         return at;
       },
       "ObjectNullMultiple256 record (type 13) cannot stand where a value of string is expected"},
      {"text where a class belongs",
       [](StreamBuilder& b) {
         b.header().library(2, "L").classArray(1, 1, "T+Node", 2);
         const std::size_t at = b.size();
         b.text(3, "x").end();
         return at;
       },
       "BinaryObjectString record (type 6) cannot stand where a value of class T+Node"},
      {"array that refers to itself",
       [](StreamBuilder& b) {
         b.header().library(2, "L");
         const std::size_t at = b.size();
         b.classArray(1, 1, "T+Node", 2);
         // The reference closes the loop, but the error names the offset of the array that the
         // loop runs through, which is why size() was taken before the array record.
         nodeClass(b, -3).ref(1).end();
         return at;
       },
       "array 1 is part of a reference cycle"},
      {"two arrays that refer to each other",
       [](StreamBuilder& b) {
         b.header().library(2, "L");
         const std::size_t at = b.size();
         b.classArray(1, 1, "T+Node", 2);
         nodeClass(b, -3).ref(4);
         // Array 1 leads to 4 and 4 back to 1. The cycle is reported at array 1, the one reached
         // first from the root.
         b.classArray(4, 1, "T+Node", 2).classWithId(-5, -3).ref(1).end();
         return at;
       },
       "array 1 is part of a reference cycle"},
      {"root missing",
       [](StreamBuilder& b) {
         b.header(8).stringArray(1, 0).end();
         // The root id is the header field right after the one-byte record type, so errors about
         // the root name offset 1.
         return std::size_t{1};
       },
       "the root object 8 is not in the stream"},
      {"root is a text",
       [](StreamBuilder& b) {
         b.header(2).stringArray(1, 1).text(2, "x").end();
         return std::size_t{1};
       },
       "the root object 2 is a string"},
      {"classes nested too deep",
       [](StreamBuilder& b) {
         b.header().library(2, "L").classArray(1, 1, "T+Deep", 2);
         // The member `inner` has the class's own type, so each value holds the next one inline.
         b.classStart(-3, "T+Deep", {"inner"}).u8(4).str("T+Deep").i32(2).i32(2);
         // The classStart value is level 1 and these 31 are levels 2 to 32, all allowed; the value
         // after the loop is level 33 and must be refused at its own offset.
         for (int i = 0; i < 31; ++i) b.classWithId(-4 - i, -3);
         const std::size_t at = b.size();
         b.classWithId(-40, -3).null().end();
         return at;
       },
       "class values nest deeper than 32 levels"},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.name);
    StreamBuilder b;
    // The builder must run before read(), as it both fills `b` and yields the expected offset.
    const std::size_t offset = c.build(b);
    auto result = read(b.bytes);
    // A failed ASSERT leaves the whole test, not just this case, so the cases after it do not run.
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().offset, offset) << result.error().reason;
    EXPECT_NE(result.error().reason.find(c.reason), std::string::npos) << result.error().reason;
  }
}

// The root and `more` arrays after it, each of one T+Node referring to the next; the last
// element's reference is null.
std::vector<std::uint8_t> arrayChain(int more) {
  StreamBuilder b;
  b.header().library(2, "L").classArray(1, 1, "T+Node", 2);
  nodeClass(b, -3);
  // Each round supplies the `next` still owed by the node before it, then opens a new array whose
  // node again lacks its member. The null after the loop pays the last debt; with `more` = 0 it
  // belongs to the root's node.
  for (int i = 0; i < more; ++i) b.ref(100 + i).classArray(100 + i, 1, "T+Node", 2).classWithId(-1000 - i, -3);
  b.null().end();
  return b.bytes;
}

TEST(NrbfReader, AllowsArrayChainsUpToTheNestingLimitOnly) {
  // The root counts as a level: 31 more arrays make 32, the limit, and 32 more make 33.
  EXPECT_TRUE(read(arrayChain(31)).ok());
  auto deep = read(arrayChain(32));
  ASSERT_FALSE(deep.ok());
  // The header is 1 + 4 * 4 = 17 bytes. The library record is 7: type, four-byte id, length byte
  // and the single character "L".
  EXPECT_EQ(deep.error().offset, 17u + 7u) << "the root array (after header and library), 33 levels up";
  EXPECT_NE(deep.error().reason.find("arrays nest deeper than 32 levels below array 1"), std::string::npos)
      << deep.error().reason;
}

// A stream with every record kind the reader accepts.
std::vector<std::uint8_t> richStream() {
  auto node = std::make_shared<const ClassDef>(ClassDef{"T+Line",
                                                        "Lib",
                                                        {{"n", TypeRef::ofPrimitive(PrimitiveType::Int32)},
                                                         {"text", TypeRef::ofString()},
                                                         {"tags", TypeRef::ofStringArray()}}});
  auto tags = std::make_shared<ArrayValue>();
  tags->element = TypeRef::ofString();
  auto shared = std::make_shared<const std::string>("shared");
  // The same text object is also the first line's `text` member, so the graph holds a shared value
  // as well as nulls.
  tags->items = {Value(shared), Null{}};
  ArrayValue root;
  root.element = TypeRef::ofClass("T+Line", "Lib");
  root.items = {ClassValue{node, {Primitive::of(1), Value(shared), ArrayRef(tags)}},
                ClassValue{node, {Primitive::of(2), Null{}, Null{}}}};
  return write(root).value();
}

TEST(NrbfReader, FailsCleanlyWhenTheStreamIsCutAnywhere) {
  const auto bytes = richStream();
  // Shows that the uncut stream is valid, so each failure below comes from the cut alone.
  ASSERT_TRUE(read(bytes).ok());
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    SCOPED_TRACE(length);
    auto result = read(std::span(bytes.data(), length));
    ASSERT_FALSE(result.ok());
    EXPECT_LE(result.error().offset, length);
    const std::string& why = result.error().reason;
    // Whatever the cut splits, the reason must speak of running out of bytes. Another reason would
    // mean that the reader took a missing part for a wrong value.
    EXPECT_TRUE(why.find("end") != std::string::npos || why.find("remain") != std::string::npos) << why;
  }
}

TEST(NrbfReader, ReadsOrRejectsEveryByteOverwriteAndRewritesWhatItReads) {
  const auto bytes = richStream();
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    // The values sit at the edges of the encodings: zero, one, the largest 7-bit count byte, a
    // bare continuation or sign bit, and all bits set.
    for (std::uint8_t value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
      auto damaged = bytes;
      damaged[at] = value;
      auto result = read(damaged);
      // Both outcomes are allowed, since a changed character or number can still form a valid
      // stream. A rejection must give an offset within the stream and a reason; an accepted stream
      // goes on to the round trip.
      if (!result.ok()) {
        EXPECT_LE(result.error().offset, damaged.size()) << at;
        EXPECT_FALSE(result.error().reason.empty()) << at;
        continue;
      }
      auto again = write(*result.value());
      ASSERT_TRUE(again.ok()) << at << ": " << again.error().message();
      auto reread = read(again.value());
      ASSERT_TRUE(reread.ok()) << at << ": " << reread.error().message();
      // Graphs are compared, not bytes, so the rewritten stream may differ from the damaged one in
      // details such as ids.
      EXPECT_EQ(*reread.value(), *result.value()) << at;
    }
  }
}

TEST(NrbfReader, KeepsTheGraphWithinTheMemoryLimit) {
  StreamBuilder b;
  b.header().stringArray(1, 1000);
  // A null takes one byte in the stream but a whole Value in the graph, so an array of nulls makes
  // memory grow much faster than input.
  for (int i = 0; i < 1000; ++i) b.null();
  b.end();
  EXPECT_TRUE(read(b.bytes).ok());

  // The very bytes that passed under the default limits are refused here, so only the memory limit
  // can be the cause.
  auto tight = read(b.bytes, ReadLimits{.memoryFactor = 4, .memorySlack = 0, .maxNesting = 32});
  ASSERT_FALSE(tight.ok());
  EXPECT_NE(tight.error().reason.find("would need more than"), std::string::npos) << tight.error().reason;
}

// Writes down what parse() delivers, one line per call.
class Recorder final : public Visitor {
 public:
  std::vector<std::string> log;
  // The default is the largest size_t, which matches no node in these streams, so nothing is
  // refused unless a test sets it.
  std::size_t refuseArray = static_cast<std::size_t>(-1);  // fails at the start of this node

  void start(ReadControl& control, std::size_t rootNode) override {
    // Kept because a refusal is reported through it; start() has to come before the first
    // beginArray().
    control_ = &control;
    log.push_back("root " + std::to_string(rootNode));
  }
  bool beginArray(std::size_t node, const TypeRef& element, std::size_t length, std::size_t offset,
                  std::span<const std::uint8_t>) override {
    // fail() records the offset and reason, and its result is handed back to end the parse. The
    // refused array is not logged.
    if (node == refuseArray) return control_->fail(offset, "node " + std::to_string(node) + " refused");
    log.push_back("array " + std::to_string(node) + " of " + describe(element) + " x" + std::to_string(length));
    return true;
  }
  bool endArray() override { return put("end array"); }
  bool beginClass(const ClassDefRef& def, std::size_t, std::size_t node) override {
    // kInline marks a class value that has no node number of its own, so only numbered ones show
    // it.
    return put("class " + def->name + (node == kInline ? "" : " node " + std::to_string(node)));
  }
  bool endClass() override { return put("end class"); }
  bool primitive(const Primitive& value) override { return put("int " + std::to_string(*value.as<std::int32_t>())); }
  bool null() override { return put("null"); }
  bool text(std::string_view bytes, std::size_t, bool live, std::uintptr_t* handle) override {
    texts_.emplace_back(bytes);
    // The handle is the text's position counted from 1, taken after the push: the first text gets
    // 1. Texts without a handle are stored too, which keeps the count in step. A null handle means
    // that no reference names the text.
    if (handle) *handle = texts_.size();
    return put("text " + std::string(bytes) + (live ? "" : " (not live)") + (handle ? " (named)" : ""));
  }
  bool reference(std::uintptr_t& slot) override {
    // The visitor chooses the value of the slot and gets it back in link(), which is how a later
    // link is matched to the place it fills.
    slot = ++references_;
    return put("ref #" + std::to_string(slot));
  }
  bool link(std::uintptr_t slot, const Target& target) override {
    // Undoes the count from 1 in text(): handle 1 is texts_[0]. An unknown handle makes at()
    // throw.
    if (target.kind == ObjectShape::Kind::Text) return put("link #" + std::to_string(slot) + " to " + texts_.at(target.text - 1));
    return put("link #" + std::to_string(slot) + " to node " + std::to_string(target.node) + (target.last ? " (last)" : ""));
  }
  bool finish() override { return put("finish"); }

 private:
  bool put(std::string line) {
    log.push_back(std::move(line));
    return true;
  }
  ReadControl* control_ = nullptr;
  std::vector<std::string> texts_;
  std::uintptr_t references_ = 0;
};

// Root array 1 of two pairs, an array 9 nothing references, array 4 and array 6 (a text of
// array 6 is a reference to the text of array 9).
StreamBuilder pairStream() {
  StreamBuilder b;
  b.header().library(2, "L").classArray(1, 2, "T+Pair", 2);
  // Code 4 (class) for `next` needs a name and a library; code 6 (string array) for `words` needs
  // nothing more. The final 2 is the library of T+Pair.
  b.classStart(-3, "T+Pair", {"next", "words"}).raw({4, 6}).str("T+Pair[]").i32(2).i32(2);
  b.ref(4).null();
  // Both pairs refer to array 4, so it is linked twice, and only the second link is marked as the
  // last.
  b.classWithId(-5, -3).ref(4).ref(6);
  b.stringArray(9, 1).text(10, "far");
  b.classArray(4, 1, "T+Pair", 2).classWithId(-7, -3).null().ref(6);
  // Nodes are numbered by stream order, not by id: array 1 is node 0, array 9 node 1, array 4 node
  // 2 and array 6 node 3.
  b.stringArray(6, 2).text(12, "near").ref(10);
  b.end();
  return b;
}

TEST(NrbfParse, DeliversWhatTheRootReachesInStreamOrderThenLinksInnerReferencesFirst) {
  Recorder r;
  const Status status = parse(pairStream().bytes, r);
  ASSERT_TRUE(status.ok()) << status.error().message();
  const std::vector<std::string> expected{
      "root 0",
      "array 0 of class T+Pair x2",
      "class T+Pair", "ref #1", "null", "end class",
      "class T+Pair", "ref #2", "ref #3", "end class",
      "end array",
      // array 9 (node 1) is not delivered; its text is, as a reference names it
      "text far (not live) (named)",
      "array 2 of class T+Pair x1", "class T+Pair", "null", "ref #4", "end class", "end array",
      "array 3 of string x2", "text near", "ref #5", "end array",
      // array 6's own reference first, then array 4's (to array 6), then the root's
      "link #5 to far",
      "link #4 to node 3",
      "link #1 to node 2",
      "link #2 to node 2 (last)",
      "link #3 to node 3 (last)",
      "finish",
  };
  // References are numbered as they are delivered, so #1 to #3 are the root's, #4 is array 4's and
  // #5 is array 6's. Links come in another order: what an array refers to is linked before the
  // array itself is linked into its holder.
  EXPECT_EQ(r.log, expected);
}

TEST(NrbfParse, AVisitorsRefusalEndsTheReadWithItsOffsetAndReason) {
  const StreamBuilder b = pairStream();
  Recorder r;
  // Node 2 is array 4, the first array delivered after the root, so the log must stop at the text
  // that comes just before it.
  r.refuseArray = 2;
  const Status status = parse(b.bytes, r);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().reason, "node 2 refused");
  EXPECT_GT(status.error().offset, 0u);
  EXPECT_LT(status.error().offset, b.size());
  EXPECT_EQ(r.log.back(), "text far (not live) (named)") << "nothing after the refusal";

  // A damaged stream is refused before the visitor hears of it.
  StreamBuilder cut = pairStream();
  // Removes the message end, the last byte. The records before it are intact, so an empty log
  // shows that not even start() was called.
  cut.bytes.pop_back();
  Recorder none;
  EXPECT_FALSE(parse(cut.bytes, none).ok());
  EXPECT_TRUE(none.log.empty());
}

}  // namespace
}  // namespace campus::nrbf
