#include "game/story/story_records.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <new>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "platform/engine/atomic_file.h"
#include "platform/nrbf/reader.h"
#include "platform/nrbf/value.h"
#include "platform/nrbf/writer.h"

namespace campus::story {
namespace {

using nrbf::ArrayRef;
using nrbf::ArrayValue;
using nrbf::ClassDef;
using nrbf::ClassDefRef;
using nrbf::ClassValue;
using nrbf::Error;
using nrbf::Null;
using nrbf::Primitive;
using nrbf::PrimitiveType;
using nrbf::TypeRef;
using nrbf::Value;

// The serialized names: the record types are nested in the story holder allDialouges.
constexpr const char* kLevelData = "allDialouges+levelData";
constexpr const char* kStoryChunks = "allDialouges+storychunks";
constexpr const char* kDdata = "allDialouges+ddata";
constexpr const char* kPlayerE = "allDialouges+playerE";

TypeRef classType(const std::string& name) { return TypeRef::ofClass(name, std::string(kStoryLibrary)); }

// The four classes as the game writes them.
struct StoryClasses {
  ClassDefRef levelData, storychunks, ddata, playerE;
};

const StoryClasses& storyClasses() {
  static const StoryClasses classes = [] {
    auto def = [](const char* name, std::vector<nrbf::Member> members) {
      return std::make_shared<const ClassDef>(ClassDef{name, std::string(kStoryLibrary), std::move(members)});
    };
    StoryClasses c;
    c.levelData = def(kLevelData, {{"story_chunks", classType(std::string(kStoryChunks) + "[]")}});
    c.storychunks = def(kStoryChunks, {{"dialouges", classType(std::string(kDdata) + "[]")}});
    c.ddata = def(kDdata, {{"player", classType(kPlayerE)}, {"dialouge", TypeRef::ofString()}});
    c.playerE = def(kPlayerE, {{"value__", TypeRef::ofPrimitive(PrimitiveType::Int32)}});
    return c;
  }();
  return classes;
}

// --- writing ------------------------------------------------------------------------------------

Value encodeLines(const std::optional<std::vector<ddata>>& lines) {
  if (!lines) return Null{};
  const StoryClasses& c = storyClasses();
  auto array = std::make_shared<ArrayValue>();
  array->element = classType(kDdata);
  array->items.reserve(lines->size());
  for (const ddata& line : *lines) {
    // Member lists built in place: a braced list would copy every value once more.
    ClassValue speaker{c.playerE, {}};
    speaker.members.reserve(1);
    speaker.members.emplace_back(Primitive::of(static_cast<std::int32_t>(line.player)));
    ClassValue record{c.ddata, {}};
    record.members.reserve(2);
    record.members.emplace_back(std::move(speaker));
    if (line.dialouge) {
      record.members.emplace_back(nrbf::BorrowedText{line.dialouge.identity(), *line.dialouge});
    } else {
      record.members.emplace_back(Null{});
    }
    array->items.emplace_back(std::move(record));
  }
  return ArrayRef(std::move(array));
}

Value encodeChunks(const std::optional<std::vector<storychunks>>& chunks) {
  if (!chunks) return Null{};
  auto array = std::make_shared<ArrayValue>();
  array->element = classType(kStoryChunks);
  array->items.reserve(chunks->size());
  for (const storychunks& chunk : *chunks) {
    array->items.emplace_back(ClassValue{storyClasses().storychunks, {encodeLines(chunk.dialouges)}});
  }
  return ArrayRef(std::move(array));
}

// --- reading ------------------------------------------------------------------------------------

// One member the game's version of a class has.
struct ExpectedMember {
  const char* name;
  TypeRef type;  // library not compared
};

// Turns the graph of a story file into records, checking it against the game's classes.
class StoryDecoder {
 public:
  explicit StoryDecoder(std::size_t fileSize) {
    constexpr std::size_t kFactor = 16, kSlack = 64 * 1024;
    budget_ = fileSize > (std::numeric_limits<std::size_t>::max() - kSlack) / kFactor
                  ? std::numeric_limits<std::size_t>::max()
                  : fileSize * kFactor + kSlack;
  }

  // `owned`: the caller holds the only reference to `root`, so the records can be released as
  // they are decoded (arrays shared inside it are kept until their last use).
  nrbf::Result<std::vector<levelData>> run(const ArrayValue& root, bool owned) {
    if (root.element != TypeRef::ofClass(kLevelData, root.element.library)) {
      return Error{root.offset, "the root is an array of " + nrbf::describe(root.element) + ", not of " + kLevelData};
    }
    std::vector<levelData> all;
    if (!decodeArray(root, owned, "mission", all, &StoryDecoder::decodeMission)) return *error_;
    return all;
  }

 private:
  template <class T>
  using DecodeOne = bool (StoryDecoder::*)(const ClassValue&, bool, T&);

  bool fail(std::size_t offset, std::string reason) {
    error_ = Error{offset, std::move(reason)};
    return false;
  }

  bool decodeMission(const ClassValue& record, bool owned, levelData& mission) {
    return decodeArrayMember(record, owned, kStoryChunks, "conversation", mission.story_chunks,
                             &StoryDecoder::decodeConversation);
  }

  bool decodeConversation(const ClassValue& record, bool owned, storychunks& conversation) {
    return decodeArrayMember(record, owned, kDdata, "line", conversation.dialouges, &StoryDecoder::decodeLine);
  }

  bool decodeLine(const ClassValue& record, bool, ddata& line) {
    if (!checkClass(record)) return false;
    const ClassValue* speaker = record.members[memberIndex(record, 0)].object();
    if (!speaker) return fail(offset_, "a line has no speaker record");
    if (!checkClass(*speaker)) return false;
    const Primitive* value = speaker->members[memberIndex(*speaker, 0)].primitive();
    line.player = static_cast<playerE>(value->as<std::int32_t>().value_or(0));
    const Value& text = record.members[memberIndex(record, 1)];
    if (const nrbf::Text* bytes = text.text()) {
      // One story text per text object of the file, so that shared texts stay shared.
      // The file's text is kept with it, so that its address is not reused for another.
      auto [at, fresh] = texts_.try_emplace(bytes->get());
      if (fresh) at->second = {*bytes, Text::of(**bytes)};
      line.dialouge = at->second.second;
    } else {
      line.dialouge = nullptr;
    }
    return true;
  }

  // Elements of `array`, each an inline record of the array's class, decoded by `decodeOne`.
  // A shared array is decoded once per reference, so the copies are held to the budget.
  template <class T>
  bool decodeArray(const ArrayValue& array, bool owned, const char* what, std::vector<T>& out, DecodeOne<T> decodeOne) {
    const std::size_t n = array.items.size();
    if (n * sizeof(T) > budget_ - used_) {
      return fail(array.offset, "shared arrays expand the story beyond " + std::to_string(budget_) +
                                    " bytes (16 times the file size)");
    }
    used_ += n * sizeof(T);
    out.resize(n);
    const std::size_t outer = offset_;
    offset_ = array.offset;
    for (std::size_t i = 0; i < n; ++i) {
      const ClassValue* record = array.items[i].object();
      if (!record) {
        return fail(array.offset, std::string(what) + " " + std::to_string(i) + " of the array of " +
                                      array.element.className + " is not a record");
      }
      if (!(this->*decodeOne)(*record, owned, out[i])) return false;
      // The graph's arrays are made mutable by the reader and held only here: dropping each
      // record once decoded keeps the graph and the story from being held in full together.
      if (owned) const_cast<Value&>(array.items[i]) = Null{};
    }
    offset_ = outer;
    return true;
  }

  // The only member of `record`: absent, or an array of `elementClass` records.
  template <class T>
  bool decodeArrayMember(const ClassValue& record, bool owned, const char* elementClass, const char* what,
                         std::optional<std::vector<T>>& out, DecodeOne<T> decodeOne) {
    if (!checkClass(record)) return false;
    const Value& value = record.members[memberIndex(record, 0)];
    if (value.isNull()) {
      out.reset();
      return true;
    }
    const ArrayRef* array = value.array();
    if (!array) return fail(offset_, "a " + record.def->name + " record holds an inline record where an array belongs");
    if ((*array)->element.className != elementClass) {
      return fail((*array)->offset, "an array of " + (*array)->element.className + " stands where an array of " +
                                        elementClass + " belongs");
    }
    out.emplace();
    return decodeArray(**array, owned && array->use_count() == 1, what, *out, decodeOne);
  }

  // The game's members of each class, in the game's order.
  static const std::vector<ExpectedMember>* expectedMembers(const std::string& className) {
    static const std::vector<ExpectedMember> level{
        {"story_chunks", TypeRef::ofClass(std::string(kStoryChunks) + "[]", "")}};
    static const std::vector<ExpectedMember> chunk{{"dialouges", TypeRef::ofClass(std::string(kDdata) + "[]", "")}};
    static const std::vector<ExpectedMember> line{{"player", TypeRef::ofClass(kPlayerE, "")},
                                                  {"dialouge", TypeRef::ofString()}};
    static const std::vector<ExpectedMember> speaker{{"value__", TypeRef::ofPrimitive(PrimitiveType::Int32)}};
    if (className == kLevelData) return &level;
    if (className == kStoryChunks) return &chunk;
    if (className == kDdata) return &line;
    if (className == kPlayerE) return &speaker;
    return nullptr;
  }

  // Checks a class of the file once against the game's; remembers where each member is.
  bool checkClass(const ClassValue& record) {
    const ClassDef* def = record.def.get();
    if (layouts_.count(def) != 0) return true;
    const auto* expected = expectedMembers(def->name);
    if (!expected) return fail(offset_, "class " + def->name + " is not a story class");
    if (def->members.size() != expected->size()) {
      return fail(offset_, "class " + def->name + " has " + std::to_string(def->members.size()) + " members, not " +
                               std::to_string(expected->size()));
    }
    std::vector<std::size_t> layout;
    for (const ExpectedMember& want : *expected) {
      auto found = std::find_if(def->members.begin(), def->members.end(),
                                [&](const nrbf::Member& m) { return m.name == want.name; });
      if (found == def->members.end()) {
        return fail(offset_, "class " + def->name + " has no member " + want.name);
      }
      TypeRef have = found->type;
      have.library.clear();
      if (have != want.type) {
        return fail(offset_, "member " + def->name + "." + want.name + " is declared " + nrbf::describe(found->type) +
                                 ", not " + nrbf::describe(want.type));
      }
      layout.push_back(static_cast<std::size_t>(found - def->members.begin()));
    }
    layouts_.emplace(def, Layout{record.def, std::move(layout)});
    return true;
  }

  std::size_t memberIndex(const ClassValue& record, std::size_t expected) const {
    return layouts_.at(record.def.get()).members[expected];
  }

  std::size_t budget_ = 0;
  std::size_t used_ = 0;
  std::size_t offset_ = 0;  // record offset of the array whose elements are being decoded, for errors
  // Held with its class, so that no class checked here can be released and its address reused.
  struct Layout {
    ClassDefRef def;
    std::vector<std::size_t> members;
  };
  std::unordered_map<const ClassDef*, Layout> layouts_;
  std::unordered_map<const std::string*, std::pair<nrbf::Text, Text>> texts_;
  std::optional<Error> error_;
};

std::string systemError(const std::string& what, const std::filesystem::path& path) {
  return what + " " + path.string() + ": " + std::strerror(errno);
}

}  // namespace

Text Text::of(std::string_view bytes) {
  if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("a text of more than 4 GiB");
  Text t;
  void* memory = ::operator new(sizeof(Block) + bytes.size());
  t.block_ = new (memory) Block{{1}, static_cast<std::uint32_t>(bytes.size())};
  if (!bytes.empty()) std::memcpy(static_cast<char*>(memory) + sizeof(Block), bytes.data(), bytes.size());
  return t;
}

void Text::release() noexcept {
  if (block_ && block_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    block_->~Block();
    ::operator delete(block_);
  }
  block_ = nullptr;
}

Text makeText(std::string_view text) { return Text::of(text); }

bool operator==(const ddata& a, const ddata& b) {
  if (a.player != b.player) return false;
  if (!a.dialouge || !b.dialouge) return !a.dialouge && !b.dialouge;
  return *a.dialouge == *b.dialouge;
}

std::string storyFilePath(std::string_view dataFolder) {
  std::string path(dataFolder);
  path += kStoryFileName;
  return path;
}

nrbf::Result<std::vector<std::uint8_t>> writeStory(const StoryArray& all) {
  if (!all) return std::vector<std::uint8_t>{};
  ArrayValue root;
  root.element = classType(kLevelData);
  root.items.reserve(all->size());
  // The file's size, nearly: a line takes its text and about 30 bytes of records around it.
  std::size_t expected = 4096;
  for (const levelData& level : *all) {
    root.items.emplace_back(ClassValue{storyClasses().levelData, {encodeChunks(level.story_chunks)}});
    if (level.story_chunks)
      for (const storychunks& chunk : *level.story_chunks)
        if (chunk.dialouges)
          for (const ddata& line : *chunk.dialouges) expected += 32 + (line.dialouge ? line.dialouge->size() : 0);
  }
  return nrbf::write(root, expected);
}

nrbf::Result<std::vector<levelData>> readStory(std::span<const std::uint8_t> bytes) {
  auto graph = nrbf::read(bytes);
  if (!graph) return graph.error();
  const ArrayRef root = std::move(graph).value();
  return StoryDecoder(bytes.size()).run(*root, root.use_count() == 1);
}

nrbf::Status writeStoryFile(const std::filesystem::path& path, const StoryArray& all) {
  auto bytes = writeStory(all);
  if (!bytes) return bytes.error();
  const std::vector<std::uint8_t>& data = bytes.value();

  if (auto failed = WriteFileAtomically(path, data)) return Error{failed->written, failed->reason};
  return {};
}

nrbf::Result<std::vector<levelData>> readStoryFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return Error{0, systemError("cannot open", path)};
  std::vector<std::uint8_t> bytes;
  char buffer[64 * 1024];
  while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
    bytes.insert(bytes.end(), buffer, buffer + file.gcount());
  }
  if (file.bad() || !file.eof()) return Error{bytes.size(), systemError("cannot read", path)};
  return readStory(bytes);
}

}  // namespace campus::story
