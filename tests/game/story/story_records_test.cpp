/*
 * Checks that stories turned into .NET binary formatter (NRBF) bytes and back keep their missions,
 * conversations, lines, speakers and text sharing. The spelled-out "Hi" file is the reference:
 * writer tests compare against its bytes, and damage tests cut or patch copies of it. Streams of
 * other shapes are assembled with StreamBuilder, whose calls must follow record order because each
 * one appends. The helpers written and readBack sit between the tests and the codec and turn an
 * error result into a test failure. Damage tests call readStory directly, since they need the
 * error's offset and reason. The fixture at the end repeats the round trip through a temporary
 * folder.
 */
#include "game/story/story_records.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <variant>

#include "platform/nrbf/stream_builder.h"

namespace campus::story {
namespace {

using nrbf::testing::StreamBuilder;

// Bytes written out literally: numbers are single bytes, texts their ASCII characters.
std::vector<std::uint8_t> lit(std::initializer_list<std::variant<int, std::string_view>> parts) {
  // Nothing is added between parts, so a text's length prefix has to be given as the number before
  // it: 0x02, "Hi" yields the three bytes 02 48 69.
  std::vector<std::uint8_t> out;
  for (const auto& p : parts) {
    if (const int* b = std::get_if<int>(&p)) {
      // Keeps only the low eight bits, so a number above 255 would be cut silently; multi-byte
      // integers have to be spelled out byte by byte, low byte first.
      out.push_back(static_cast<std::uint8_t>(*b));
    } else {
      const auto s = std::get<std::string_view>(p);
      out.insert(out.end(), s.begin(), s.end());
    }
  }
  return out;
}

// The name is the key by which offsetOf finds a record. Names must therefore stay unique within
// hiFile, because a lookup stops at the first match.
struct Segment {
  const char* name;
  std::vector<std::uint8_t> bytes;
};

// One mission, one conversation, one line: speaker 1 says "Hi". Record by record.
// clang-format off
const std::vector<Segment>& hiFile() {
  // Integers are little-endian, so object id -3 reads FD FF FF FF. Text lengths come first, as in
  // 0x16 = 22 for "allDialouges+levelData". In a class record the member names are followed by one
  // type code per member, then the extra type details in the same order, then the id of the
  // class's library. In ddata the codes 04 01 mean a class and a string, and only the class brings
  // details: its name and library 2. Changing a text here means changing its length byte too.
  static const std::vector<Segment> segments{
      {"header", lit({0x00, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0})},
      {"library 2", lit({0x0C, 2, 0, 0, 0,
                         0x42, "CampusStory, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null"})},
      {"root array 1", lit({0x07, 1, 0, 0, 0, 0x00, 1, 0, 0, 0, 1, 0, 0, 0,
                            0x04, 0x16, "allDialouges+levelData", 2, 0, 0, 0})},
      {"levelData -3", lit({0x05, 0xFD, 0xFF, 0xFF, 0xFF, 0x16, "allDialouges+levelData", 1, 0, 0, 0,
                            0x0C, "story_chunks",
                            0x04, 0x1A, "allDialouges+storychunks[]", 2, 0, 0, 0,
                            2, 0, 0, 0})},
      {"reference to 4", lit({0x09, 4, 0, 0, 0})},
      {"array 4", lit({0x07, 4, 0, 0, 0, 0x00, 1, 0, 0, 0, 1, 0, 0, 0,
                       0x04, 0x18, "allDialouges+storychunks", 2, 0, 0, 0})},
      {"storychunks -5", lit({0x05, 0xFB, 0xFF, 0xFF, 0xFF, 0x18, "allDialouges+storychunks", 1, 0, 0, 0,
                              0x09, "dialouges",
                              0x04, 0x14, "allDialouges+ddata[]", 2, 0, 0, 0,
                              2, 0, 0, 0})},
      {"reference to 6", lit({0x09, 6, 0, 0, 0})},
      {"array 6", lit({0x07, 6, 0, 0, 0, 0x00, 1, 0, 0, 0, 1, 0, 0, 0,
                       0x04, 0x12, "allDialouges+ddata", 2, 0, 0, 0})},
      {"ddata -7", lit({0x05, 0xF9, 0xFF, 0xFF, 0xFF, 0x12, "allDialouges+ddata", 2, 0, 0, 0,
                        0x06, "player", 0x08, "dialouge",
                        0x04, 0x01, 0x14, "allDialouges+playerE", 2, 0, 0, 0,
                        2, 0, 0, 0})},
      {"playerE -8", lit({0x05, 0xF8, 0xFF, 0xFF, 0xFF, 0x14, "allDialouges+playerE", 1, 0, 0, 0,
                          0x07, "value__",
                          0x00, 0x08,
                          2, 0, 0, 0,
                          1, 0, 0, 0})},
      {"string 9", lit({0x06, 9, 0, 0, 0, 0x02, "Hi"})},
      {"message end", lit({0x0B})},
  };
  return segments;
}
// clang-format on

std::vector<std::uint8_t> hiBytes() {
  std::vector<std::uint8_t> out;
  for (const Segment& s : hiFile()) out.insert(out.end(), s.bytes.begin(), s.bytes.end());
  return out;
}

// Where fields sit inside the records above.
constexpr std::size_t kArrayLength = 10;   // type, id, kind, rank
// The sum is 1 + 4 + 21 + 4 + 8 + 1 + 1 + 4 = 44, where each name counts its length byte: 1 + 20
// for "allDialouges+playerE" and 1 + 7 for "value__". It holds only for the full playerE record; a
// record that refers back to its metadata is far shorter.
constexpr std::size_t kSpeakerValue = 44;  // type, id, name, count, member, type code, Int32, library

// Adds up the sizes of the records before the named one, always in the unpatched "Hi" file. A
// position found this way is right for a patched copy only as long as no bytes were inserted or
// removed ahead of it.
std::size_t offsetOf(const char* name) {
  std::size_t at = 0;
  for (const Segment& s : hiFile()) {
    if (std::string_view(s.name) == name) return at;
    at += s.bytes.size();
  }
  // A misspelled name marks the running test as failed but does not stop it, so the 0 returned
  // here is only a filler that lets the test run to its end.
  ADD_FAILURE() << "no segment " << name;
  return 0;
}

ddata line(playerE who, Text text) { return ddata{who, std::move(text)}; }
storychunks chunk(std::vector<ddata> lines) { return storychunks{std::move(lines)}; }
levelData mission(std::vector<storychunks> chunks) { return levelData{std::move(chunks)}; }

// An error is reported without ending the test, and the caller gets an empty vector. An absent
// story also gives an empty vector, but without a failure.
std::vector<std::uint8_t> written(const StoryArray& all) {
  auto bytes = writeStory(all);
  EXPECT_TRUE(bytes.ok()) << (bytes.ok() ? "" : bytes.error().message());
  return bytes.ok() ? bytes.value() : std::vector<std::uint8_t>{};
}

// The story is returned by value, so callers must keep it in a variable before taking references
// into it with lines(). After a failure the vector is empty, which is why tests assert the size
// before they index.
std::vector<levelData> readBack(const std::vector<std::uint8_t>& bytes) {
  auto story = readStory(bytes);
  EXPECT_TRUE(story.ok()) << (story.ok() ? "" : story.error().message());
  return story.ok() ? story.value() : std::vector<levelData>{};
}

// The lines of conversation c of mission m.
const std::vector<ddata>& lines(const std::vector<levelData>& all, std::size_t m, std::size_t c) {
  // The at() calls throw on a bad index, but the two optional arrays are dereferenced unchecked:
  // both the conversation array and its line array must be present. The reference lives only as
  // long as the story passed in.
  return *all.at(m).story_chunks->at(c).dialouges;
}

TEST(StoryText, CopiesShareOneTextObjectWhichOutlivesTheFirstHolder) {
  Text kept;
  {
    const Text first = makeText("A line long enough to need storage of its own");
    // The copy must keep the text alive by itself, because first is destroyed at the end of this
    // block while the checks below still read through kept.
    kept = first;
    EXPECT_EQ(kept, first) << "a copy is the same text object";
    EXPECT_EQ(kept.identity(), first.identity());
  }
  EXPECT_EQ(*kept, "A line long enough to need storage of its own");
  EXPECT_EQ(kept->size(), 45u);

  // Comparing two Text values asks whether they are the same object; comparing what they point to
  // asks for equal characters. Later tests depend on this difference to tell a shared text from a
  // repeated one.
  const Text equal = makeText("Hey"), other = makeText("Hey"), empty = makeText("");
  EXPECT_NE(equal, other) << "equal texts of two objects are two objects";
  EXPECT_EQ(*equal, *other);
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, "");
  Text absent;
  EXPECT_FALSE(absent);
  EXPECT_EQ(absent, nullptr);
  EXPECT_NE(empty, nullptr) << "an empty text is not an absent one";

  Text moved = std::move(kept);
  EXPECT_EQ(*moved, "A line long enough to need storage of its own");
  kept = moved;
  // Dropping one holder must not affect the other: kept was assigned from moved just before and
  // still has to read 45 characters.
  moved = nullptr;
  EXPECT_EQ(kept->size(), 45u);
}

TEST(StoryFile, WritesTheOneLineStoryRecordByRecord) {
  // The ids in the expected bytes follow from writing order. Array 1 and library 2 come first,
  // then one counter serves all further objects, with records placed inline carrying it negated:
  // -3, 4, -5, 6, -7, -8, 9.
  const StoryArray all = std::vector{mission({chunk({line(playerE::player, makeText("Hi"))})})};
  EXPECT_EQ(written(all), hiBytes());

  // Reads the reference bytes rather than the writer's output, so reader and writer are each
  // checked against the same fixed layout and cannot agree on a shared mistake.
  const auto back = readBack(hiBytes());
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back, *all);
  EXPECT_EQ(lines(back, 0, 0).at(0).player, playerE::player);
  EXPECT_EQ(*lines(back, 0, 0).at(0).dialouge, "Hi");
}

TEST(StoryFile, WritesAnEmptyStoryAsHeaderLibraryEmptyArrayAndEnd) {
  std::vector<std::uint8_t> expected = hiFile()[0].bytes;                               // header
  expected.insert(expected.end(), hiFile()[1].bytes.begin(), hiFile()[1].bytes.end());  // library 2
  const auto array =
      lit({0x07, 1, 0, 0, 0, 0x00, 1, 0, 0, 0, 0, 0, 0, 0, 0x04, 0x16, "allDialouges+levelData", 2, 0, 0, 0, 0x0B});
  expected.insert(expected.end(), array.begin(), array.end());

  // An empty story still has a root array, with length 0, and still names the class and library,
  // although no class record follows.
  EXPECT_EQ(written(std::vector<levelData>{}), expected);
  EXPECT_TRUE(readBack(expected).empty());
}

TEST(StoryFile, WritesNothingForAnAbsentStoryAndReadsNothingAsAFailure) {
  // Absent and empty stories differ on output: std::nullopt gives zero bytes, whereas an empty
  // vector gives a complete stream. Zero bytes cannot be read back, and the error then points at
  // offset 0.
  EXPECT_TRUE(written(std::nullopt).empty());
  auto story = readStory({});
  ASSERT_FALSE(story.ok());
  EXPECT_EQ(story.error().offset, 0u);
}

TEST(StoryFile, WritesASharedTextOnceButEqualTextsOfTwoObjectsTwice) {
  const Text yo = makeText("Yo");
  const StoryArray shared = std::vector{mission({chunk({line(playerE::nerd1, yo), line(playerE::bully1, yo)})})};
  const StoryArray equal =
      std::vector{mission({chunk({line(playerE::nerd1, makeText("Yo")), line(playerE::bully1, makeText("Yo"))})})};

  // Both files agree up to the first line's text (string 9); then the second line follows
  // by metadata id: ddata -10, playerE -11 with value 3, and its text.
  auto prefix = [] {
    StreamBuilder b;
    const auto hi = hiBytes();
    // Keeps everything before the text record, so the two patches below change bytes in place and
    // the offsets from offsetOf stay valid for them.
    b.bytes.assign(hi.begin(), hi.begin() + static_cast<std::ptrdiff_t>(offsetOf("string 9")));
    b.bytes[offsetOf("array 6") + kArrayLength] = 2;      // two lines
    b.bytes[offsetOf("playerE -8") + kSpeakerValue] = 2;  // the first speaks as nerd1
    // The second line does not repeat its class layouts. Record -10 borrows the members of -7 and
    // -11 those of -8, so only the values follow: the number 3, which is bully1, and then the text
    // that each variant adds.
    b.text(9, "Yo").classWithId(-10, -7).classWithId(-11, -8).i32(3);
    return b;
  };
  StreamBuilder sharedFile = prefix();
  // Sharing shows as a reference to string 9, so no new id is used up. In the other file the
  // second text is a full record under the next free id, 12, after -10 and -11.
  sharedFile.ref(9).end();
  StreamBuilder equalFile = prefix();
  equalFile.text(12, "Yo").end();

  EXPECT_EQ(written(shared), sharedFile.bytes);
  EXPECT_EQ(written(equal), equalFile.bytes);

  const auto sharedBack = readBack(sharedFile.bytes);
  const auto equalBack = readBack(equalFile.bytes);
  EXPECT_EQ(sharedBack, *shared);
  // Comparing whole stories looks at the characters of each text, unlike comparing two Text
  // values. That is why this comparison passes while the identity check on the same lines below
  // tells the two files apart.
  EXPECT_EQ(equalBack, *shared) << "either file gives the same lines";
  EXPECT_EQ(lines(sharedBack, 0, 0)[0].dialouge, lines(sharedBack, 0, 0)[1].dialouge) << "one text object";
  EXPECT_NE(lines(equalBack, 0, 0)[0].dialouge, lines(equalBack, 0, 0)[1].dialouge) << "two text objects";
  EXPECT_EQ(written(sharedBack), sharedFile.bytes) << "sharing survives a second save";
}

TEST(StoryFile, KeepsAbsentArraysAndTextsApartFromEmptyOnes) {
  // Puts each absent value next to its empty counterpart at all three levels: the conversation
  // array of a mission, the line array of a conversation, and the text of a line.
  const StoryArray all = std::vector{
      levelData{},  // no conversation array
      mission({}),  // no conversations
      mission({storychunks{}, chunk({}), chunk({line(playerE::info, nullptr), line(playerE::guard, makeText(""))})}),
  };
  const auto bytes = written(all);
  const auto back = readBack(bytes);
  ASSERT_EQ(back.size(), 3u);
  EXPECT_FALSE(back[0].story_chunks.has_value());
  ASSERT_TRUE(back[1].story_chunks.has_value());
  EXPECT_TRUE(back[1].story_chunks->empty());
  const auto& chunks = *back[2].story_chunks;
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_FALSE(chunks[0].dialouges.has_value());
  ASSERT_TRUE(chunks[1].dialouges.has_value());
  EXPECT_TRUE(chunks[1].dialouges->empty());
  EXPECT_EQ(chunks[2].dialouges->at(0).dialouge, nullptr);
  ASSERT_NE(chunks[2].dialouges->at(1).dialouge, nullptr);
  EXPECT_EQ(*chunks[2].dialouges->at(1).dialouge, "");
  // The whole comparison comes after the single checks, so that a mix-up of absent and empty is
  // reported at the level where it happened.
  EXPECT_EQ(back, *all);

  // The first mission's absent array is an ObjectNull right after its record.
  StreamBuilder start;
  start.header().library(2, kStoryLibrary).classArray(1, 3, "allDialouges+levelData", 2);
  // The first library id belongs to the member's type and the second to the class itself; both are
  // 2 here, so swapping them would go unnoticed. The first mission carries this full layout even
  // though its only member is null.
  start.classStart(-3, "allDialouges+levelData", {"story_chunks"})
      .u8(4)
      .str("allDialouges+storychunks[]")
      .i32(2)
      .i32(2);
  // The second mission is inline record -4 with the layout of -3. Its empty conversation array is
  // a real object, so it gets a reference, and the counter gives it id 5; the null before it took
  // no id.
  start.null().classWithId(-4, -3).ref(5);
  ASSERT_GE(bytes.size(), start.size());
  // Only the opening bytes are compared. The rest of this stream is covered by the round trip
  // above.
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(start.size())),
            start.bytes);
}

TEST(StoryFile, WritesAConversationWithoutLinesAsObjectNullInPlaceOfTheReference) {
  const StoryArray all = std::vector{mission({storychunks{}})};
  const auto hi = hiBytes();
  // Everything up to the conversation's class record stays the same, since that record describes
  // its member whether or not a value is present. Only the reference is replaced, and array 6 with
  // all that follows it disappears.
  std::vector<std::uint8_t> expected(hi.begin(), hi.begin() + static_cast<std::ptrdiff_t>(offsetOf("reference to 6")));
  expected.push_back(0x0A);  // ObjectNull
  expected.push_back(0x0B);  // MessageEnd
  EXPECT_EQ(written(all), expected);

  const auto back = readBack(expected);
  ASSERT_EQ(back.size(), 1u);
  // The unchecked access through story_chunks relies on the conversation array being present; only
  // the line array inside it is absent.
  ASSERT_EQ(back[0].story_chunks->size(), 1u);
  EXPECT_FALSE(back[0].story_chunks->at(0).dialouges.has_value());
}

TEST(StoryFile, SaveThenLoadReproducesEveryMissionConversationSpeakerAndText) {
  std::vector<levelData> all;
  const char* texts[] = {"Привет, новенький!", "日本語のテキスト", "emoji 🎒📚 and\nsecond line", "",
                         "ascii \"quoted\" \\ back"};
  // Runs on across all missions. They hold 3, 7, 12 and 18 lines, 40 in total, so taken modulo 16
  // each value from 0 to 15 occurs at least twice.
  int speaker = 0;
  for (int m = 0; m < 4; ++m) {
    levelData level{std::vector<storychunks>{}};
    for (int c = 0; c < m + 1; ++c) {
      storychunks conversation{std::vector<ddata>{}};
      for (int l = 0; l < 3 + c; ++l) {
        // The sum m + c + l shifts the starting text from one conversation to the next, so lines
        // that changed places would not compare equal. Each makeText call creates its own object,
        // hence no text is shared in this story.
        conversation.dialouges->push_back(line(static_cast<playerE>(speaker++ % 16), makeText(texts[(m + c + l) % 5])));
      }
      level.story_chunks->push_back(std::move(conversation));
    }
    all.push_back(std::move(level));
  }
  // Two values outside the loop's range show that a speaker is stored as a plain signed Int32 and
  // not limited on the way. The 300 characters also need a length prefix of two bytes, since one
  // byte reaches only to 127.
  all[3].story_chunks->at(1).dialouges->push_back(line(static_cast<playerE>(-5), makeText(std::string(300, 'x'))));
  all[3].story_chunks->at(2).dialouges->push_back(line(static_cast<playerE>(1000000), makeText("é")));

  const auto bytes = written(all);
  const auto back = readBack(bytes);
  EXPECT_EQ(back, all);
  EXPECT_EQ(lines(back, 3, 1).back().player, static_cast<playerE>(-5));
  EXPECT_EQ(*lines(back, 0, 0)[0].dialouge, "Привет, новенький!");
  // Saving the loaded story again would show differences that comparing stories by content hides,
  // such as a text that became shared while loading.
  EXPECT_EQ(written(back), bytes) << "a loaded story saves to the same bytes";
}

TEST(StoryFile, ReadsLargeStoriesOfTheSmallestRecordsWithinTheMemoryLimit) {
  // The shapes whose records take the fewest bytes for what they hold: missions without a
  // conversation array, conversations with an empty line array, lines without a text.
  struct Case {
    const char* name;
    levelData mission;
  };
  const Case cases[] = {
      {"empty line arrays", mission(std::vector<storychunks>(5000, chunk({})))},
      {"absent line arrays", mission(std::vector<storychunks>(5000))},
      {"absent texts", mission({chunk(std::vector<ddata>(5000, line(playerE::info, nullptr)))})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Wraps each case in a single mission, so the 5000 small items lie inside the nested arrays.
    // The story made of 5000 missions without conversations is checked separately below.
    const StoryArray all = std::vector{c.mission};
    EXPECT_EQ(readBack(written(all)), *all);
  }
  const StoryArray absent = std::vector<levelData>(5000);
  EXPECT_EQ(readBack(written(absent)), *absent);
}

TEST(StoryFile, ReadsClassesWrittenByOtherLibrariesAndInOtherMemberOrders) {
  StreamBuilder b;
  // The library name differs from the one the writer uses, so the reader has to recognise the
  // story types by class name alone.
  b.header().library(2, "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
  b.classArray(1, 1, "allDialouges+levelData", 2);
  b.classStart(-3, "allDialouges+levelData", {"story_chunks"}).u8(4).str("allDialouges+storychunks[]").i32(2).i32(2);
  b.ref(4).classArray(4, 1, "allDialouges+storychunks", 2);
  b.classStart(-5, "allDialouges+storychunks", {"dialouges"}).u8(4).str("allDialouges+ddata[]").i32(2).i32(2);
  b.ref(6).classArray(6, 1, "allDialouges+ddata", 2);
  // The type codes follow the member order of this record: 1 for the string dialouge, then 4 for
  // the class player. The values below come in the same order, the text before the speaker, so a
  // reader that went by position would mix them up.
  b.classStart(-7, "allDialouges+ddata", {"dialouge", "player"}).raw({1, 4}).str("allDialouges+playerE").i32(2).i32(2);
  b.text(8, "swapped");
  b.classStart(-9, "allDialouges+playerE", {"value__"}).raw({0, 8}).i32(2).i32(10);
  b.end();

  const auto back = readBack(b.bytes);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(lines(back, 0, 0).at(0), line(playerE::villain, makeText("swapped")));
}

// The layout .NET's formatter writes when the story types are classes rather than structs: the
// elements of each class-typed array are references, and the records they name follow the
// array between objects, each under a positive object id, breadth first.
TEST(StoryFile, ReadsTheLayoutOfStoryTypesWrittenAsClasses) {
  StreamBuilder b;
  b.header().library(2, kStoryLibrary);
  // The elements are references instead of inline records, and objects 3 and 4 follow the array as
  // records of their own.
  b.classArray(1, 2, "allDialouges+levelData", 2).ref(3).ref(4);  // two missions
  b.classStart(3, "allDialouges+levelData", {"story_chunks"}).u8(4).str("allDialouges+storychunks[]").i32(2).i32(2);
  b.ref(5);
  b.classWithId(4, 3).null();  // the second mission has no conversations
  b.classArray(5, 1, "allDialouges+storychunks", 2).ref(6);
  b.classStart(6, "allDialouges+storychunks", {"dialouges"}).u8(4).str("allDialouges+ddata[]").i32(2).i32(2);
  b.ref(7);
  // Three elements name two records. Reference 8 occurs twice, so the reader has to produce equal
  // first and third lines from a single record.
  b.classArray(7, 3, "allDialouges+ddata", 2).ref(8).ref(9).ref(8);  // the first line said twice
  b.classStart(8, "allDialouges+ddata", {"player", "dialouge"}).raw({4, 1}).str("allDialouges+playerE").i32(2).i32(2);
  // The speaker stays inline under a negative id, because an enum is a value type even when the
  // classes around it are not.
  b.classStart(-10, "allDialouges+playerE", {"value__"}).raw({0, 8}).i32(2).i32(3);
  b.text(11, "Hand it over.");
  b.classWithId(9, 8).classWithId(-12, -10).i32(1).ref(11);
  b.end();

  const auto back = readBack(b.bytes);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_FALSE(back[1].story_chunks.has_value());
  ASSERT_EQ(back[0].story_chunks->size(), 1u);
  const auto& said = lines(back, 0, 0);
  ASSERT_EQ(said.size(), 3u);
  EXPECT_EQ(said[0], line(playerE::bully1, makeText("Hand it over.")));
  EXPECT_EQ(said[1], line(playerE::player, makeText("Hand it over.")));
  // The third line is a separate element of the vector that has to equal the first, although the
  // stream holds only one record for both.
  EXPECT_EQ(said[2], said[0]);
  EXPECT_EQ(said[0].dialouge, said[1].dialouge) << "one text object, referenced twice";
}

TEST(StoryFile, RejectsClassRecordsBetweenObjectsThatDoNotFit) {
  struct Case {
    const char* what;
    std::function<void(StreamBuilder&)> build;
    const char* reason;
  } cases[] = {
      {"a class record of another class",
       [](StreamBuilder& b) {
         b.classArray(1, 1, "allDialouges+levelData", 2).ref(3);
         // The array declares levelData elements, so the mismatch lies between the declared class
         // and the record found under id 3, not in the record's own form.
         b.classStart(3, "allDialouges+storychunks", {"dialouges"}).u8(4).str("allDialouges+ddata[]").i32(2).i32(2);
         b.null();
       },
       "cannot stand where class allDialouges+levelData is declared"},
      {"a class record under a negative id",
       [](StreamBuilder& b) {
         b.classArray(1, 1, "allDialouges+levelData", 2).ref(3);
         // The array asks for id 3 and the record says -3. Negative ids belong to records placed
         // inline, so one standing on its own between objects is refused.
         b.classStart(-3, "allDialouges+levelData", {"story_chunks"}).u8(4).str("allDialouges+storychunks[]");
         b.i32(2).i32(2).null();
       },
       "a class record between objects has object id -3"},
      {"a class record that holds the array holding it",
       [](StreamBuilder& b) {
         b.classArray(1, 1, "allDialouges+levelData", 2).ref(3);
         b.classStart(3, "allDialouges+levelData", {"story_chunks"}).u8(4).str("allDialouges+storychunks[]");
         b.i32(2).i32(2).ref(4);
         b.classArray(4, 1, "allDialouges+storychunks", 2).ref(5);
         // The member is declared as an array of levelData so that the reference to array 1
         // matches its declaration. What remains to be caught is the loop 1, 3, 4, 5 and back to
         // 1, which would otherwise never end.
         b.classStart(5, "allDialouges+storychunks", {"dialouges"}).u8(4).str("allDialouges+levelData[]");
         b.i32(2).i32(2).ref(1);
       },
       "is part of a reference cycle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StreamBuilder b;
    b.header().library(2, kStoryLibrary);
    c.build(b);
    b.end();
    auto story = readStory(b.bytes);
    ASSERT_FALSE(story.ok());
    // Looks for part of the message only, so wording around the expected phrase may change without
    // breaking the test.
    EXPECT_NE(story.error().reason.find(c.reason), std::string::npos) << story.error().reason;
  }
}

TEST(StoryFile, CopiesAConversationArraySharedByTwoMissions) {
  StreamBuilder b;
  b.header().library(2, kStoryLibrary).classArray(1, 2, "allDialouges+levelData", 2);
  b.classStart(-3, "allDialouges+levelData", {"story_chunks"}).u8(4).str("allDialouges+storychunks[]").i32(2).i32(2);
  // Both missions refer to array 4 before it appears in the stream, so the reader must resolve
  // references to objects that come later. Each mission then gets its own vector with the one
  // conversation.
  b.ref(4).classWithId(-5, -3).ref(4);
  b.classArray(4, 1, "allDialouges+storychunks", 2);
  b.classStart(-6, "allDialouges+storychunks", {"dialouges"}).u8(4).str("allDialouges+ddata[]").i32(2).i32(2).null();
  b.end();

  const auto back = readBack(b.bytes);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0], back[1]);
  EXPECT_EQ(back[0].story_chunks->size(), 1u);
}

// --- damaged files --------------------------------------------------------------------------

TEST(StoryFileDamage, FailsWhereTheFileEndsAtEveryRecordBoundary) {
  const auto bytes = hiBytes();
  // Cut before each record, the error lies in the record before the cut: where the file ends,
  // or where that record announces more elements or members than remain.
  std::size_t previous = 0, boundary = 0;
  for (const Segment& s : hiFile()) {
    SCOPED_TRACE(s.name);
    // The first round passes an empty span, as both boundaries are 0. Later rounds cut just before
    // the current record, so the complete file is never tried here.
    auto story = readStory(std::span(bytes.data(), boundary));
    ASSERT_FALSE(story.ok());
    EXPECT_GE(story.error().offset, previous) << story.error().reason;
    EXPECT_LE(story.error().offset, boundary) << story.error().reason;
    previous = boundary;
    boundary += s.bytes.size();
  }
  // Repeats the check for each possible cut, including those inside a record, where the only
  // demand is that the error does not point past the end of the data.
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    auto story = readStory(std::span(bytes.data(), length));
    ASSERT_FALSE(story.ok()) << length;
    EXPECT_LE(story.error().offset, length);
  }
}

// The "Hi" file with one change.
struct Patch {
  const char* name;
  std::function<void(std::vector<std::uint8_t>&)> apply;
  std::size_t offset;
  const char* reason;
};

TEST(StoryFileDamage, RejectsChangedRecordsWithOffsetAndReason) {
  auto setByte = [](const char* segment, std::size_t at, std::uint8_t value) {
    // Captures by copy because the returned function runs after setByte has returned. The segment
    // pointer stays valid since callers pass string literals.
    return [=](std::vector<std::uint8_t>& b) { b[offsetOf(segment) + at] = value; };
  };
  const Patch patches[] = {
      {"root array as ArraySingleObject", setByte("root array 1", 0, 16), offsetOf("root array 1"),
       "ArraySingleObject record (type 16) cannot stand between objects"},
      {"levelData as SystemClassWithMembers", setByte("levelData -3", 0, 2), offsetOf("levelData -3"),
       "SystemClassWithMembers record (type 2) cannot stand where a value of class allDialouges+levelData"},
      {"string as MemberPrimitiveTyped", setByte("string 9", 0, 8), offsetOf("string 9"),
       "MemberPrimitiveTyped record (type 8) cannot stand where a value of string"},
      {"reference as ObjectNullMultiple", setByte("reference to 4", 0, 14), offsetOf("reference to 4"),
       "ObjectNullMultiple record (type 14)"},
      {"reference to an unknown object", setByte("reference to 6", 1, 40), offsetOf("reference to 6"),
       "names object id 40, which the stream does not define"},
      {"reference to the text", setByte("reference to 4", 1, 9), offsetOf("reference to 4"),
       "a string cannot stand where class allDialouges+storychunks[] is declared"},
      {"reference to the wrong array", setByte("reference to 4", 1, 6), offsetOf("reference to 4"),
       "an array of class allDialouges+ddata cannot stand where class allDialouges+storychunks[]"},
      {"huge text length",
       [](std::vector<std::uint8_t>& b) {
         // The length follows the type byte and the four id bytes, hence the 5. Replacing 02 with
         // FF and inserting FF FF FF 07 gives a five-byte length of seven bits per byte: 28 one
         // bits plus 7 shifted left by 28, which is 2147483647.
         const std::size_t at = offsetOf("string 9") + 5;
         b[at] = 0xFF;
         const std::uint8_t more[] = {0xFF, 0xFF, 0xFF, 0x07};
         b.insert(b.begin() + static_cast<std::ptrdiff_t>(at) + 1, std::begin(more), std::end(more));
       },
       offsetOf("string 9") + 5, "a string of 2147483647 bytes runs past the end"},
      {"huge mission count", [](std::vector<std::uint8_t>& b) { b[offsetOf("root array 1") + 13] = 0x7F; },
       offsetOf("root array 1") + 10, "an array of 2130706433 elements cannot fit"},
      {"version 1.1", setByte("header", 13, 1), 9, "format version 1.1"},
      {"message end missing", [](std::vector<std::uint8_t>& b) { b.back() = 0x0C; }, offsetOf("message end") + 1,
       "ends inside a BinaryLibrary record"},
  };
  for (const Patch& p : patches) {
    SCOPED_TRACE(p.name);
    auto bytes = hiBytes();
    p.apply(bytes);
    auto story = readStory(bytes);
    ASSERT_FALSE(story.ok());
    // The offset must match exactly here, unlike in the truncation test, because each patch
    // damages one known record.
    EXPECT_EQ(story.error().offset, p.offset) << story.error().reason;
    EXPECT_NE(story.error().reason.find(p.reason), std::string::npos) << story.error().reason;
  }
}

// Story files assembled by hand, for damage the patches above cannot express.
StreamBuilder storyStart(std::int32_t missions) {
  StreamBuilder b;
  b.header().library(2, kStoryLibrary).classArray(1, missions, "allDialouges+levelData", 2);
  return b;
}
// The header takes 17 bytes. The library record takes 72: type, four id bytes, one length byte and
// 66 characters. A library name of another length would move the root and break the offsets
// expected below.
constexpr std::size_t kRootOffset = 17 + 72;

// Writes the full layout but not the member's value, so the caller must add a reference or null
// next. Records that reuse this layout name the id given here.
StreamBuilder& levelDataClass(StreamBuilder& b, std::int32_t id) {
  return b.classStart(id, "allDialouges+levelData", {"story_chunks"})
      .u8(4)
      .str("allDialouges+storychunks[]")
      .i32(2)
      .i32(2);
}
StreamBuilder& chunkClass(StreamBuilder& b, std::int32_t id) {
  return b.classStart(id, "allDialouges+storychunks", {"dialouges"}).u8(4).str("allDialouges+ddata[]").i32(2).i32(2);
}
// Unlike the two helpers above, this one is complete, as the speaker's number ends the record. The
// codes 0 and 8 stand for a primitive of type Int32.
StreamBuilder& playerClass(StreamBuilder& b, std::int32_t id, std::int32_t value) {
  return b.classStart(id, "allDialouges+playerE", {"value__"}).raw({0, 8}).i32(2).i32(value);
}
// Up to the start of the line array's elements: mission -3, array 4, conversation -5, array 6
// (whose offset goes to `array6`).
StreamBuilder lineArrayStart(std::int32_t lines, std::size_t& array6) {
  StreamBuilder b = storyStart(1);
  levelDataClass(b, -3).ref(4).classArray(4, 1, "allDialouges+storychunks", 2);
  chunkClass(b, -5).ref(6);
  // Taken before the array is appended, so it is the offset of the array's type byte. Errors about
  // the line class are expected at this position.
  array6 = b.size();
  b.classArray(6, lines, "allDialouges+ddata", 2);
  return b;
}

struct Handmade {
  const char* name;
  // The offset is returned by the builder because it is often known only while the stream is being
  // put together. A builder may also replace the stream it is handed, as those starting from
  // storyStart do.
  std::function<std::size_t(StreamBuilder&)> build;  // returns the offset the error must name
  const char* reason;
};

TEST(StoryFileDamage, RejectsFilesThatAreNotTheGamesClasses) {
  const Handmade cases[] = {
      {"a conversation array that is the story itself",
       [](StreamBuilder& b) {
         b = storyStart(1);
         b.classStart(-3, "allDialouges+levelData", {"story_chunks"})
             .u8(4)
             .str("allDialouges+levelData[]")
             .i32(2)
             .i32(2);
         // The reference back to array 1 fits the declared member type, yet the cycle is what gets
         // reported, not the wrong type of the member.
         b.ref(1).end();
         return kRootOffset;
       },
       "array 1 is part of a reference cycle"},
      {"root of lines",
       [](StreamBuilder& b) {
         // The array has no elements, so the refusal must come from the class named in the array
         // record itself.
         b.header().library(2, kStoryLibrary).classArray(1, 0, "allDialouges+ddata", 2).end();
         return kRootOffset;
       },
       "the root is an array of class allDialouges+ddata, not of allDialouges+levelData"},
      {"root of strings",
       [](StreamBuilder& b) {
         b.header().stringArray(1, 0).end();
         return std::size_t{17};
       },
       "the root is an array of string"},
      {"missing mission record",
       [](StreamBuilder& b) {
         b = storyStart(1);
         b.null().end();
         return kRootOffset;
       },
       "mission 0 of the array of allDialouges+levelData is not a record"},
      {"renamed member",
       [](StreamBuilder& b) {
         b = storyStart(1);
         b.classStart(-3, "allDialouges+levelData", {"chunks"}).u8(4).str("allDialouges+storychunks[]").i32(2).i32(2);
         b.null().end();
         return kRootOffset;
       },
       "class allDialouges+levelData has no member story_chunks"},
      {"extra member",
       [](StreamBuilder& b) {
         b = storyStart(1);
         // Two type codes, then the details for the first member only, as a string has none. The
         // two nulls are the values, so the stream is well formed and only the member count is
         // wrong.
         b.classStart(-3, "allDialouges+levelData", {"story_chunks", "extra"}).raw({4, 1});
         b.str("allDialouges+storychunks[]").i32(2).i32(2).null().null().end();
         return kRootOffset;
       },
       "class allDialouges+levelData has 2 members, not 1"},
      {"text declared as a number",
       [](StreamBuilder& b) {
         std::size_t array6 = 0;
         b = lineArrayStart(1, array6);
         // The code 0 marks dialouge as a primitive, so its detail is the single byte 8 for Int32.
         // It comes after the details of player, because details follow member order.
         b.classStart(-7, "allDialouges+ddata", {"player", "dialouge"}).raw({4, 0}).str("allDialouges+playerE").i32(2);
         b.u8(8).i32(2);
         playerClass(b, -8, 1).i32(5).end();
         return array6;
       },
       "member allDialouges+ddata.dialouge is declared Int32, not string"},
      {"line without a speaker",
       [](StreamBuilder& b) {
         std::size_t array6 = 0;
         b = lineArrayStart(1, array6);
         b.classStart(-7, "allDialouges+ddata", {"player", "dialouge"}).raw({4, 1}).str("allDialouges+playerE").i32(2);
         // The null takes the place of the speaker. A missing text is allowed, as other tests
         // show, but a missing speaker is an error.
         b.i32(2).null().text(8, "who?").end();
         return array6;
       },
       "a line has no speaker record"},
      {"speaker as a 64-bit number",
       [](StreamBuilder& b) {
         std::size_t array6 = 0;
         b = lineArrayStart(1, array6);
         b.classStart(-7, "allDialouges+ddata", {"player", "dialouge"}).raw({4, 1}).str("allDialouges+playerE").i32(2);
         // Type code 9 declares Int64, so the value needs eight bytes: the two Int32 parts 1 and 0
         // form the number 1 in little-endian order. The number would fit an Int32, but the
         // declaration decides.
         b.i32(2).classStart(-8, "allDialouges+playerE", {"value__"}).raw({0, 9}).i32(2).i32(1).i32(0).null().end();
         return array6;
       },
       "member allDialouges+playerE.value__ is declared Int64, not Int32"},
  };
  for (const Handmade& c : cases) {
    SCOPED_TRACE(c.name);
    StreamBuilder b;
    const std::size_t offset = c.build(b);
    auto story = readStory(b.bytes);
    ASSERT_FALSE(story.ok());
    EXPECT_EQ(story.error().offset, offset) << story.error().reason;
    EXPECT_NE(story.error().reason.find(c.reason), std::string::npos) << story.error().reason;
  }
}

TEST(StoryFileDamage, RefusesSharedArraysThatWouldExpandFarBeyondTheFile) {
  // 150 missions share one array of 150 conversations that share one array of 150 lines:
  // a few kilobytes that would copy out into 3.4 million lines.
  constexpr int kN = 150;
  StreamBuilder b = storyStart(kN);
  levelDataClass(b, -3).ref(4);
  // Each further mission costs only a short record and a reference, which is what keeps the stream
  // small while the copied-out story grows by a factor of 150 at each level.
  for (int i = 1; i < kN; ++i) b.classWithId(-4 - i, -3).ref(4);
  b.classArray(4, kN, "allDialouges+storychunks", 2);
  chunkClass(b, -1000).ref(6);
  for (int i = 1; i < kN; ++i) b.classWithId(-1000 - i, -1000).ref(6);
  b.classArray(6, kN, "allDialouges+ddata", 2);
  b.classStart(-2000, "allDialouges+ddata", {"player", "dialouge"})
      .raw({4, 1})
      .str("allDialouges+playerE")
      .i32(2)
      .i32(2);
  playerClass(b, -2001, 1).null();
  // Each line uses two ids, one for itself and one for its speaker. With i = 1 these are -2003 and
  // -2004, clear of -2000 and -2001 above, and the steps of two keep later pairs apart.
  for (int i = 1; i < kN; ++i) b.classWithId(-2001 - 2 * i, -2000).classWithId(-2002 - 2 * i, -2001).i32(1).null();
  b.end();

  auto story = readStory(b.bytes);
  ASSERT_FALSE(story.ok());
  EXPECT_NE(story.error().reason.find("shared arrays expand the story beyond"), std::string::npos)
      << story.error().reason;
  // Which reference first goes over the limit is left open; the offset only has to lie within the
  // stream.
  EXPECT_LE(story.error().offset, b.size());
}

TEST(StoryFile, ReadsTextsKeptInArraysNoMissionReachesAndIgnoresThoseArrays) {
  StreamBuilder b = storyStart(1);
  levelDataClass(b, -3).ref(4);
  // The reader has to register objects inside arrays it does not need for the story, because the
  // first line refers to string 21 further down.
  b.stringArray(20, 1).text(21, "from afar");  // reached by no mission; a line names its text
  // A class foreign to the story is acceptable as long as nothing in the story refers to it. Its
  // record still has to be parsed by its own layout, or the position of array 4 would be lost.
  b.classArray(30, 1, "Other+Thing", 2).classStart(-31, "Other+Thing", {"x"}).raw({0, 8}).i32(2).i32(7);
  b.classArray(4, 1, "allDialouges+storychunks", 2);
  chunkClass(b, -5).ref(6);
  b.classArray(6, 2, "allDialouges+ddata", 2);
  b.classStart(-7, "allDialouges+ddata", {"player", "dialouge"}).raw({4, 1}).str("allDialouges+playerE").i32(2).i32(2);
  playerClass(b, -8, 3).ref(21);
  b.classWithId(-9, -7).classWithId(-10, -8).i32(4).text(11, "near");
  b.end();

  const auto back = readBack(b.bytes);
  ASSERT_EQ(back.size(), 1u);
  const auto& said = lines(back, 0, 0);
  ASSERT_EQ(said.size(), 2u);
  EXPECT_EQ(said[0], line(playerE::bully1, makeText("from afar")));
  EXPECT_EQ(said[1], line(playerE::bully2, makeText("near")));
}

TEST(StoryFile, CopiesOfASharedLineArrayKeepItsTextObjects) {
  StreamBuilder b = storyStart(1);
  levelDataClass(b, -3).ref(4);
  b.classArray(4, 3, "allDialouges+storychunks", 2);
  chunkClass(b, -5).ref(6);
  // All three conversations refer to array 6, which holds a single line, so the text "Again?"
  // occurs once in the stream and three times in the story.
  b.classWithId(-6, -5).ref(6).classWithId(-7, -5).ref(6);
  b.classArray(6, 1, "allDialouges+ddata", 2);
  b.classStart(-8, "allDialouges+ddata", {"player", "dialouge"}).raw({4, 1}).str("allDialouges+playerE").i32(2).i32(2);
  playerClass(b, -9, 9).text(10, "Again?");
  b.end();

  const auto back = readBack(b.bytes);
  ASSERT_EQ(back.size(), 1u);
  ASSERT_EQ(back[0].story_chunks->size(), 3u);
  for (std::size_t c = 0; c < 3; ++c) {
    SCOPED_TRACE(c);
    ASSERT_EQ(lines(back, 0, c).size(), 1u);
    EXPECT_EQ(lines(back, 0, c)[0], line(playerE::sportsMale, makeText("Again?")));
    EXPECT_EQ(lines(back, 0, c)[0].dialouge, lines(back, 0, 0)[0].dialouge) << "one text object";
  }
  // Arrays are copied while texts are shared: the vectors have different addresses, so changing
  // one conversation's lines leaves the others alone.
  EXPECT_NE(&lines(back, 0, 1), &lines(back, 0, 2)) << "each conversation holds its own line array";
}

TEST(StoryFileDamage, RefusesARecordBetweenObjectsWhereAConversationArrayBelongsNamingTheRecord) {
  StreamBuilder b = storyStart(1);
  levelDataClass(b, -3).ref(4);
  const std::size_t record = b.size();
  // The class name ends in [] and so matches the declared member type as text, but the record is a
  // class with no members and not an array. The error must point at this record rather than at the
  // reference to it.
  b.classStart(4, "allDialouges+storychunks[]", {}).i32(2).end();

  auto story = readStory(b.bytes);
  ASSERT_FALSE(story.ok());
  EXPECT_EQ(story.error().offset, record) << story.error().reason;
  EXPECT_NE(story.error().reason.find("class allDialouges+storychunks[] is not a story class"), std::string::npos)
      << story.error().reason;
}

// --- the file on disk -------------------------------------------------------------------------

class StoryFileOnDisk : public ::testing::Test {
 protected:
  // The folder name joins the process id and the test name, so tests running at the same time do
  // not share files. Removing the folder first clears what an interrupted run with the same
  // process id may have left.
  void SetUp() override {
    folder_ =
        std::filesystem::temp_directory_path() / ("campus-story-" + std::to_string(::getpid()) + "-" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path path() const { return storyFilePath(folder_.string()); }

  std::filesystem::path folder_;
};

TEST_F(StoryFileOnDisk, AppendsTheFileNameToTheDataFolder) {
  EXPECT_EQ(storyFilePath("/data/campus"), "/data/campus/Data.dat");
  // The separator is added even when the folder already ends in one. The doubled slash is harmless
  // on POSIX systems, where repeated slashes count as one.
  EXPECT_EQ(storyFilePath("/data/campus/"), "/data/campus//Data.dat");
  EXPECT_EQ(path(), folder_ / "Data.dat");
}

TEST_F(StoryFileOnDisk, SavesAndLoadsAndReplacesTheFile) {
  const StoryArray first = std::vector{mission({chunk({line(playerE::player, makeText("Hi"))})})};
  ASSERT_TRUE(writeStoryFile(path(), first).ok());
  EXPECT_EQ(std::filesystem::file_size(path()), hiBytes().size());
  auto loaded = readStoryFile(path());
  ASSERT_TRUE(loaded.ok()) << loaded.error().message();
  EXPECT_EQ(loaded.value(), *first);

  // The second story differs in shape from the first, and loading it must give exactly this one,
  // so nothing of the earlier file may remain after the save.
  const StoryArray second = std::vector{levelData{}, mission({chunk({line(playerE::villain, makeText("Bye"))})})};
  ASSERT_TRUE(writeStoryFile(path(), second).ok());
  loaded = readStoryFile(path());
  ASSERT_TRUE(loaded.ok()) << loaded.error().message();
  EXPECT_EQ(loaded.value(), *second);
  // A finished save must not leave its temporary file beside the target.
  EXPECT_FALSE(std::filesystem::exists(path().string() + ".tmp"));
}

TEST_F(StoryFileOnDisk, SavesAnAbsentStoryAsAnEmptyFileThatDoesNotLoad) {
  // Saving an absent story succeeds and creates a file of zero bytes. A caller therefore cannot
  // take a successful save as proof that a later load will work.
  ASSERT_TRUE(writeStoryFile(path(), std::nullopt).ok());
  ASSERT_TRUE(std::filesystem::exists(path()));
  EXPECT_EQ(std::filesystem::file_size(path()), 0u);
  EXPECT_FALSE(readStoryFile(path()).ok());
}

TEST_F(StoryFileOnDisk, ReportsAMissingFolderOrFileAndKeepsTheOldFileOnAFailedSave) {
  auto missing = readStoryFile(path());
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().reason.find("cannot open"), std::string::npos) << missing.error().reason;

  auto noFolder = writeStoryFile(folder_ / "absent" / "Data.dat", std::vector<levelData>{});
  ASSERT_FALSE(noFolder.ok());
  EXPECT_NE(noFolder.error().reason.find("cannot create"), std::string::npos) << noFolder.error().reason;

  const StoryArray old = std::vector{mission({})};
  ASSERT_TRUE(writeStoryFile(path(), old).ok());
  // A directory under the temporary name makes that file impossible to open, so the save fails
  // before the real file is touched. The old story must then still load unchanged.
  std::filesystem::create_directory(path().string() + ".tmp");  // blocks the temporary file
  EXPECT_FALSE(writeStoryFile(path(), std::vector<levelData>{}).ok());
  auto kept = readStoryFile(path());
  ASSERT_TRUE(kept.ok()) << kept.error().message();
  EXPECT_EQ(kept.value(), *old);
}

TEST_F(StoryFileOnDisk, ReportsADamagedFileWithItsOffset) {
  auto bytes = hiBytes();
  // Cuts the data just before the text record, so the last line lacks its text. The offset
  // reported for the disk file has to equal the new file length, as it would for bytes in memory.
  bytes.resize(offsetOf("string 9"));
  // The stream is a temporary that closes at the end of this statement, so the bytes are on hand
  // for readStoryFile below. Binary mode keeps them from being altered as text.
  std::ofstream(path(), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  auto story = readStoryFile(path());
  ASSERT_FALSE(story.ok());
  EXPECT_EQ(story.error().offset, offsetOf("string 9"));
}

}  // namespace
}  // namespace campus::story
