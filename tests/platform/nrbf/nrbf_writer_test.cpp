/*
 * Builds small object graphs in memory, writes them with the NRBF writer and compares the bytes
 * with a stream assembled record by record through StreamBuilder. The expected streams spell out
 * object ids, so the tests pin numbering and record order as well as content. Some cases also read
 * the bytes back, which catches lost sharing or changed values that a byte comparison would not
 * explain. The last test feeds graphs that contradict their declared types and checks the reason
 * given for refusing them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/nrbf/reader.h"
#include "platform/nrbf/stream_builder.h"
#include "platform/nrbf/writer.h"

namespace campus::nrbf {
namespace {

using testing::StreamBuilder;

Text text(std::string s) { return std::make_shared<const std::string>(std::move(s)); }

// The definition is shared by pointer, so several class values can hold the same ClassDef. The
// tests below rely on this to get one full class record followed by short ones.
ClassDefRef classDef(std::string name, std::string library, std::vector<Member> members) {
  return std::make_shared<const ClassDef>(ClassDef{std::move(name), std::move(library), std::move(members)});
}

// A failed write is recorded without stopping the test. The empty vector returned then makes the
// caller's comparison fail too.
std::vector<std::uint8_t> written(const ArrayValue& root) {
  auto bytes = write(root);
  EXPECT_TRUE(bytes.ok()) << (bytes.ok() ? "" : bytes.error().message());
  return bytes.ok() ? bytes.value() : std::vector<std::uint8_t>{};
}

// Returns null when reading fails, so callers assert on the result before they dereference it.
ArrayRef readBack(const std::vector<std::uint8_t>& bytes) {
  auto graph = read(bytes);
  EXPECT_TRUE(graph.ok()) << (graph.ok() ? "" : graph.error().message());
  return graph.ok() ? graph.value() : nullptr;
}

// Sharing goes by object, not by content. The two uses of `shared` give one text record with id 2
// and a reference to it, while the separately made "a" gets a record of its own with id 3. The
// null between them uses up no id.
TEST(NrbfWriter, WritesEachTextObjectOnceAndReferencesItAfterwards) {
  Text shared = text("a");
  ArrayValue root;
  root.element = TypeRef::ofString();
  root.items = {Value(shared), Null{}, Value(shared), Value(text("a"))};

  StreamBuilder expected;
  expected.header().stringArray(1, 4).text(2, "a").null().ref(2).text(3, "a").end();
  EXPECT_EQ(written(root), expected.bytes);
}

// Primitive elements follow the array record as bare little-endian values, without a record or id
// each. Here 1 becomes 01 00 and -2, which is 0xFFFE in 16 bits, becomes FE FF.
TEST(NrbfWriter, PacksPrimitiveArrayElements) {
  ArrayValue root;
  root.element = TypeRef::ofPrimitive(PrimitiveType::Int16);
  root.pushPrimitive(Primitive::of(std::int16_t{1}));
  root.pushPrimitive(Primitive::of(std::int16_t{-2}));

  StreamBuilder expected;
  expected.header().primitiveArray(1, 2, 7).raw({0x01, 0x00, 0xFE, 0xFF}).end();
  EXPECT_EQ(written(root), expected.bytes);
}

// Each prefix byte holds seven bits of the length, lowest first, and its top bit says that another
// byte follows. For 300 the low seven bits are 0x2C, stored as 0xAC with the top bit set, and the
// remaining 2 goes into the second byte.
TEST(NrbfWriter, PrefixesStringsWithSevenBitByteCounts) {
  struct Case {
    std::size_t length;
    std::vector<std::uint8_t> prefix;
  };
  // The lengths sit on both sides of the points where the prefix grows: 127 and 128, then 16383
  // and 16384. 2097152 is 2 to the 21st, the first length that needs four bytes.
  const Case cases[] = {{0, {0x00}},
                        {1, {0x01}},
                        {127, {0x7F}},
                        {128, {0x80, 0x01}},
                        {300, {0xAC, 0x02}},
                        {16383, {0xFF, 0x7F}},
                        {16384, {0x80, 0x80, 0x01}},
                        {2097152, {0x80, 0x80, 0x80, 0x01}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    ArrayValue root;
    root.element = TypeRef::ofString();
    root.items = {Value(text(std::string(c.length, 'x')))};
    const auto bytes = written(root);
    // The header is one byte and four 32-bit numbers, 17 in all. The string array record is
    // 1+4+1+4+4+1 = 15, and the text record starts with a type byte and a 32-bit id, which makes
    // 5. The prefix therefore begins at offset 37.
    constexpr std::size_t kPrefixAt = 17 + 15 + 5;  // header, array record, string record start
    // The extra 1 is the end record. This has to be an assertion, because the next check builds
    // iterators from these offsets and would run past a shorter buffer.
    ASSERT_EQ(bytes.size(), kPrefixAt + c.prefix.size() + c.length + 1);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + kPrefixAt, bytes.begin() + kPrefixAt + c.prefix.size()),
              c.prefix);
    ArrayRef back = readBack(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(**back->items[0].text(), std::string(c.length, 'x'));
  }
}

// All objects draw on one counter, and class values carry their number negated. The root is 1, the
// library 2, the first point -3, its label text 4 and the second point -5. That second record
// names -3 as its metadata, so the member names and types are not repeated.
TEST(NrbfWriter, DescribesAClassOnceThenRefersToItsMetadata) {
  auto point =
      classDef("Geo+Point", "Geo", {{"x", TypeRef::ofPrimitive(PrimitiveType::Int32)}, {"label", TypeRef::ofString()}});
  ArrayValue root;
  root.element = TypeRef::ofClass("Geo+Point", "Geo");
  root.items = {ClassValue{point, {Primitive::of(5), Value(text("p"))}},
                ClassValue{point, {Primitive::of(-7), Null{}}}};

  StreamBuilder expected;
  expected.header().library(2, "Geo").classArray(1, 2, "Geo+Point", 2);
  // The two type codes come first, 0 for a primitive and 1 for a string. Then comes the extra
  // information, which only the primitive has (8 for Int32), and last the library id.
  expected.classStart(-3, "Geo+Point", {"x", "label"}).raw({0, 1}).u8(8).i32(2);
  expected.i32(5).text(4, "p");
  expected.classWithId(-5, -3).i32(-7).null();
  expected.end();
  EXPECT_EQ(written(root), expected.bytes);
}

// Arrays held by members are written as references, and their records follow once the root's
// elements are done. Their ids are taken at the first reference: the first holder is -3, `a` gets
// 4 and `b` gets 5, so the second holder becomes -6 although both array records come after it.
TEST(NrbfWriter, WritesASharedArrayOnceAfterTheRootInOrderOfFirstReference) {
  auto holder = classDef(
      "T+Holder", "Lib",
      {{"a", TypeRef::ofPrimitiveArray(PrimitiveType::Int32)}, {"b", TypeRef::ofPrimitiveArray(PrimitiveType::Int32)}});
  auto a = std::make_shared<ArrayValue>();
  a->element = TypeRef::ofPrimitive(PrimitiveType::Int32);
  a->pushPrimitive(Primitive::of(7));
  auto b = std::make_shared<ArrayValue>();
  b->element = TypeRef::ofPrimitive(PrimitiveType::Int32);
  ArrayValue root;
  root.element = TypeRef::ofClass("T+Holder", "Lib");
  root.items = {ClassValue{holder, {ArrayRef(a), ArrayRef(b)}}, ClassValue{holder, {ArrayRef(a), Null{}}}};

  StreamBuilder expected;
  expected.header().library(2, "Lib").classArray(1, 2, "T+Holder", 2);
  // Code 7 marks a primitive array, once for each member, and the two 8s then give the Int32
  // element type of each.
  expected.classStart(-3, "T+Holder", {"a", "b"}).raw({7, 7, 8, 8}).i32(2).ref(4).ref(5);
  expected.classWithId(-6, -3).ref(4).null();
  expected.primitiveArray(4, 1, 8).i32(7);
  expected.primitiveArray(5, 0, 8);
  expected.end();
  const auto bytes = written(root);
  EXPECT_EQ(bytes, expected.bytes);

  ArrayRef back = readBack(bytes);
  ASSERT_TRUE(back);
  // This compares the two array handles rather than the contents, so two equal copies would not
  // pass.
  EXPECT_EQ(*back->items[0].object()->members[0].array(), *back->items[1].object()->members[0].array())
      << "a shared array reads back as one object";
}

TEST(NrbfWriter, RoundTripsEveryPrimitiveTypeNestedClassesAndArrays) {
  const std::string lib = "Lib, Version=1.2.3.4, Culture=neutral, PublicKeyToken=null";
  auto inner = classDef("T+Inner", "Other",
                        {{"flag", TypeRef::ofPrimitive(PrimitiveType::Boolean)}, {"name", TypeRef::ofString()}});
  auto all = classDef("T+All", lib,
                      {{"b", TypeRef::ofPrimitive(PrimitiveType::Boolean)},
                       {"u8", TypeRef::ofPrimitive(PrimitiveType::Byte)},
                       {"i8", TypeRef::ofPrimitive(PrimitiveType::SByte)},
                       {"i16", TypeRef::ofPrimitive(PrimitiveType::Int16)},
                       {"u16", TypeRef::ofPrimitive(PrimitiveType::UInt16)},
                       {"i32", TypeRef::ofPrimitive(PrimitiveType::Int32)},
                       {"u32", TypeRef::ofPrimitive(PrimitiveType::UInt32)},
                       {"i64", TypeRef::ofPrimitive(PrimitiveType::Int64)},
                       {"u64", TypeRef::ofPrimitive(PrimitiveType::UInt64)},
                       {"f", TypeRef::ofPrimitive(PrimitiveType::Single)},
                       {"d", TypeRef::ofPrimitive(PrimitiveType::Double)},
                       {"inner", TypeRef::ofClass("T+Inner", "Other")},
                       {"names", TypeRef::ofStringArray()},
                       {"more", TypeRef::ofClass("T+Inner[]", "Other")}});
  auto names = std::make_shared<ArrayValue>();
  names->element = TypeRef::ofString();
  // The Cyrillic word has four letters but eight UTF-8 bytes, so a prefix that counted characters
  // would break the round trip. The null and the empty string must also stay distinct.
  names->items = {Value(text("один")), Null{}, Value(text(""))};
  auto more = std::make_shared<ArrayValue>();
  more->element = TypeRef::ofClass("T+Inner", "Other");
  more->items = {ClassValue{inner, {Primitive::of(false), Null{}}}};

  ArrayValue root;
  root.element = TypeRef::ofClass("T+All", lib);
  root.items = {
      ClassValue{all,
                 {Primitive::of(true), Primitive::of(std::uint8_t{250}), Primitive::of(std::int8_t{-100}),
                  Primitive::of(std::int16_t{-30000}), Primitive::of(std::uint16_t{60000}),
                  Primitive::of(std::int32_t{-2000000000}), Primitive::of(std::uint32_t{4000000000u}),
                  Primitive::of(std::int64_t{-9000000000000000000}),
                  Primitive::of(std::uint64_t{18000000000000000000u}), Primitive::of(1.5f), Primitive::of(-0.1),
                  ClassValue{inner, {Primitive::of(true), Value(text("in"))}}, ArrayRef(names), ArrayRef(more)}}};

  ArrayRef back = readBack(written(root));
  ASSERT_TRUE(back);
  // The graph read back has its own objects, so equality here has to mean equal contents, not
  // equal addresses.
  EXPECT_EQ(*back, root);
  const auto& m = back->items[0].object()->members;
  EXPECT_EQ(m[2].primitive()->as<std::int8_t>(), std::int8_t{-100});
  EXPECT_EQ(m[7].primitive()->as<std::int64_t>(), std::int64_t{-9000000000000000000});
  EXPECT_EQ(m[9].primitive()->as<float>(), 1.5f);
  EXPECT_EQ(m[10].primitive()->as<double>(), -0.1);
  EXPECT_EQ(m[10].primitive()->as<float>(), std::nullopt) << "a Double is not read as a Single";
}

// Each case builds a graph with one mismatch, and the write must fail with a reason containing the
// given text. Only a part of the reason is matched, so its wording may grow around that part.
TEST(NrbfWriter, RejectsGraphsThatDoNotFitTheirDeclaredTypes) {
  auto point = classDef("T+Point", "L", {{"x", TypeRef::ofPrimitive(PrimitiveType::Int32)}});
  auto otherPoint = classDef("T+Point", "L", {{"y", TypeRef::ofPrimitive(PrimitiveType::Int32)}});
  auto box =
      classDef("T+Box", "L", {{"p", TypeRef::ofClass("T+Point", "L")}, {"ps", TypeRef::ofClass("T+Point[]", "L")}});
  auto classArray = [](std::vector<Value> items, std::string name = "T+Point") {
    ArrayValue a;
    a.element = TypeRef::ofClass(std::move(name), "L");
    a.items = std::move(items);
    return a;
  };
  auto strings = std::make_shared<ArrayValue>();
  strings->element = TypeRef::ofString();

  struct Case {
    const char* name;
    std::function<ArrayValue()> root;
    const char* reason;
  };
  const Case cases[] = {
      {"text in an Int32 member",
       [&] {
         return classArray({ClassValue{point, {Value(text("5"))}}});
       },
       "a string cannot stand where Int32 is declared"},
      {"Int16 in an Int32 member",
       [&] {
         return classArray({ClassValue{point, {Primitive::of(std::int16_t{5})}}});
       },
       "Int16 cannot stand where Int32"},
      {"number in a string array",
       [&] {
         ArrayValue a;
         a.element = TypeRef::ofString();
         a.items = {Primitive::of(1)};
         return a;
       },
       "array 1 element 0: Int32 cannot stand where string"},
      {"class of another name",
       [&] {
         return classArray({ClassValue{box, {Null{}, Null{}}}});
       },
       "a class T+Box cannot stand"},
      {"array of the wrong elements",
       [&] {
         return classArray({ClassValue{box, {Null{}, ArrayRef(strings)}}}, "T+Box");
       },
       "member ps: an array of string cannot stand where class T+Point[]"},
      {"too few member values",
       [&] {
         return classArray({ClassValue{point, {}}});
       },
       "has 1 members but the value has 0"},
      {"two classes of one name",
       [&] {
         // Both values fit the element type by name, so the conflict shows only when the two
         // definitions are compared: one has member x, the other y.
         return classArray({ClassValue{point, {Primitive::of(1)}}, ClassValue{otherPoint, {Primitive::of(2)}}});
       },
       "two different classes are named T+Point"},
      {"array of arrays",
       [&] {
         // The array has no items, so the element type alone is enough for the refusal.
         ArrayValue a;
         a.element = TypeRef::ofStringArray();
         return a;
       },
       "arrays of string[] are not supported"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = write(c.root());
    ASSERT_FALSE(result.ok());
    EXPECT_NE(result.error().reason.find(c.reason), std::string::npos) << result.error().reason;
  }
}

}  // namespace
}  // namespace campus::nrbf
