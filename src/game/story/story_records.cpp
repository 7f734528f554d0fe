#include "game/story/story_records.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <limits>
#include <new>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <variant>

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

// What a place in the story holds. Arrays and records are what frames decode; the places of
// references are handed to the stream reader as their address with the kind in the low bits.
enum class Kind : std::uintptr_t {
  Skip = 0,           // nothing the story keeps
  Mission = 1,        // a levelData record
  Conversation = 2,   // a storychunks record
  Line = 3,           // a ddata record
  Speaker = 4,        // a playerE record (its place: the line whose speaker it is)
  Text = 5,           // a line's text
  Conversations = 6,  // a mission's array of conversations
  Lines = 7,          // a conversation's array of lines
  Number = 8,         // a speaker's value (never referenced)
};
constexpr std::uintptr_t kKindBits = 7;
static_assert(alignof(levelData) > kKindBits && alignof(storychunks) > kKindBits && alignof(ddata) > kKindBits &&
              alignof(Text) > kKindBits);

// Decodes a story file's records into the story as the stream reader delivers them, checking
// them against the game's classes. Arrays are decoded where they stand in the file and moved into
// the record that references them when the stream is linked; an array or record referenced
// more than once is copied for all but its last reference, within a budget.
class StoryReader final : public nrbf::Visitor {
 public:
  explicit StoryReader(std::size_t fileSize) {
    constexpr std::size_t kFactor = 16, kSlack = 64 * 1024;
    budget_ = fileSize > (std::numeric_limits<std::size_t>::max() - kSlack) / kFactor
                  ? std::numeric_limits<std::size_t>::max()
                  : fileSize * kFactor + kSlack;
  }

  std::vector<levelData> take() { return std::move(story_); }

  void start(nrbf::ReadControl& control, std::size_t rootNode) override {
    control_ = &control;
    root_ = rootNode;
  }

  bool beginArray(std::size_t node, const TypeRef& element, std::size_t length, std::size_t offset,
                  std::span<const std::uint8_t>) override {
    if (node == root_ && element != TypeRef::ofClass(kLevelData, element.library)) {
      return fail(offset, "the root is an array of " + nrbf::describe(element) + ", not of " + kLevelData);
    }
    NodeOut& out = nodeOf(node);
    out.offset = offset;
    const std::string name = element.kind == nrbf::BinaryType::Class ? element.className : nrbf::describe(element);
    Frame frame{Kind::Skip, nullptr, 0, nullptr, offset};
    if (name == kLevelData) {
      frame = arrayFrame<levelData>(out, Kind::Mission, length, offset);
    } else if (name == kStoryChunks) {
      frame = arrayFrame<storychunks>(out, Kind::Conversation, length, offset);
    } else if (name == kDdata) {
      frame = arrayFrame<ddata>(out, Kind::Line, length, offset);
    } else {
      out.otherName = name;
    }
    if (!spend(length * elementSize(frame.kind), offset)) return false;
    frames_.push_back(frame);
    return true;
  }

  bool endArray() override { return pop(); }

  bool beginClass(const ClassDefRef& def, std::size_t offset, std::size_t node) override {
    if (node != kInline) return beginRecord(def, offset, node);
    const Place place = next();
    switch (place.kind) {
      case Kind::Mission:
      case Kind::Conversation:
      case Kind::Line: return pushRecord(place.kind, place.at, def, frames_.back().offset);
      case Kind::Speaker:
        return pushRecord(Kind::Speaker, &static_cast<ddata*>(place.at)->player, def, frames_.back().offset);
      case Kind::Conversations:
      case Kind::Lines:
        return fail(frames_.back().offset,
                    "a " + frames_.back().def->name + " record holds an inline record where an array belongs");
      default: frames_.push_back(Frame{Kind::Skip, nullptr, 0, nullptr, frames_.back().offset}); return true;
    }
  }

  bool endClass() override { return pop(); }

  bool primitive(const nrbf::Primitive& value) override {
    const Place place = next();
    if (place.kind == Kind::Number) *static_cast<playerE*>(place.at) = static_cast<playerE>(value.as<std::int32_t>().value_or(0));
    return true;
  }

  bool null() override {
    const Place place = next();
    switch (place.kind) {
      case Kind::Mission:
      case Kind::Conversation:
      case Kind::Line: {
        const char* what = place.kind == Kind::Mission ? "mission" : place.kind == Kind::Conversation ? "conversation" : "line";
        const NodeOut& array = nodes_[frames_.back().node];
        return fail(array.offset, std::string(what) + " " + std::to_string(place.index) + " of the array of " +
                                      array.name() + " is not a record");
      }
      case Kind::Speaker: return fail(frames_.back().offset, "a line has no speaker record");
      default: return true;  // an absent array or text is what a fresh record holds
    }
  }

  bool text(std::string_view bytes, std::size_t, bool live, std::uintptr_t* handle) override {
    Text text = Text::of(bytes);
    if (handle) *handle = reinterpret_cast<std::uintptr_t>(&namedTexts_.emplace_back(text));
    if (live) {
      const Place place = next();
      if (place.kind == Kind::Text) *static_cast<Text*>(place.at) = std::move(text);
    }
    return true;
  }

  bool reference(std::uintptr_t& slot) override {
    const Place place = next();
    slot = place.kind == Kind::Skip ? 0 : reinterpret_cast<std::uintptr_t>(place.at) | static_cast<std::uintptr_t>(place.kind);
    return true;
  }

  bool link(std::uintptr_t slot, const nrbf::Target& target) override {
    void* at = reinterpret_cast<void*>(slot & ~kKindBits);
    switch (static_cast<Kind>(slot & kKindBits)) {
      case Kind::Skip: return true;
      case Kind::Text:
        if (target.kind != nrbf::ObjectShape::Kind::Text) break;
        *static_cast<Text*>(at) = *reinterpret_cast<const Text*>(target.text);
        return true;
      case Kind::Conversations:
        return linkArray(*static_cast<std::optional<std::vector<storychunks>>*>(at), target, kStoryChunks);
      case Kind::Lines: return linkArray(*static_cast<std::optional<std::vector<ddata>>*>(at), target, kDdata);
      case Kind::Mission: return linkRecord(*static_cast<levelData*>(at), target, kLevelData);
      case Kind::Conversation: return linkRecord(*static_cast<storychunks*>(at), target, kStoryChunks);
      case Kind::Line: return linkRecord(*static_cast<ddata*>(at), target, kDdata);
      case Kind::Speaker: return linkRecord(static_cast<ddata*>(at)->player, target, kPlayerE);
      default: break;
    }
    return fail(0, "a reference of the story names an object of another kind");
  }

  bool finish() override {
    auto* story = std::get_if<std::vector<levelData>>(&nodes_[root_].value);
    if (!story) return fail(nodes_[root_].offset, "the root array is not a story");
    story_ = std::move(*story);
    return true;
  }

 private:
  // An array or record between objects, decoded where it stands.
  struct NodeOut {
    std::variant<std::monostate, std::vector<levelData>, std::vector<storychunks>, std::vector<ddata>, levelData,
                 storychunks, ddata, playerE>
        value;
    std::size_t offset = 0;
    std::string otherName;  // class of the elements or of the record, when not a story class

    std::string name() const {
      switch (value.index()) {
        case 1:
        case 4: return kLevelData;
        case 2:
        case 5: return kStoryChunks;
        case 3:
        case 6: return kDdata;
        case 7: return kPlayerE;
        default: return otherName;
      }
    }
  };
  // An array or record being decoded.
  struct Frame {
    Kind kind;         // of its elements (an array) or of itself (a record)
    void* at;          // the first element, or the record
    std::size_t next;  // the element or member (in the file's order) the next value goes to
    const ClassDef* def;
    std::size_t offset;  // errors name the array whose elements are decoded, or the record between objects
    std::size_t node = 0;
    const std::vector<std::size_t>* members = nullptr;  // a record's: the game's member of each of the file's
    bool isArray = false;
  };
  // Where the next value goes.
  struct Place {
    Kind kind;
    void* at;
    std::size_t index;
  };

  bool fail(std::size_t offset, std::string reason) { return control_->fail(offset, std::move(reason)); }

  bool spend(std::size_t bytes, std::size_t offset) {
    if (bytes <= budget_ - used_) {
      used_ += bytes;
      return true;
    }
    return fail(offset, "shared arrays expand the story beyond " + std::to_string(budget_) +
                            " bytes (16 times the file size)");
  }

  static std::size_t elementSize(Kind kind) {
    switch (kind) {
      case Kind::Mission: return sizeof(levelData);
      case Kind::Conversation: return sizeof(storychunks);
      case Kind::Line: return sizeof(ddata);
      default: return 0;
    }
  }

  NodeOut& nodeOf(std::size_t node) {
    if (nodes_.size() <= node) nodes_.resize(node + 1);
    return nodes_[node];
  }

  template <class T>
  Frame arrayFrame(NodeOut& out, Kind kind, std::size_t length, std::size_t offset) {
    auto& items = out.value.emplace<std::vector<T>>(length);
    return Frame{kind, items.data(), 0, nullptr, offset, static_cast<std::size_t>(&out - &nodes_[0]), nullptr, true};
  }

  Place next() {
    Frame& f = frames_.back();
    const std::size_t i = f.next++;
    if (f.kind == Kind::Skip) return Place{Kind::Skip, nullptr, i};
    if (f.isArray) return Place{f.kind, static_cast<char*>(f.at) + i * elementSize(f.kind), i};
    const std::size_t member = (*f.members)[i];
    switch (f.kind) {
      case Kind::Mission: return Place{Kind::Conversations, &static_cast<levelData*>(f.at)->story_chunks, i};
      case Kind::Conversation: return Place{Kind::Lines, &static_cast<storychunks*>(f.at)->dialouges, i};
      case Kind::Line:
        if (member == 0) return Place{Kind::Speaker, f.at, i};
        return Place{Kind::Text, &static_cast<ddata*>(f.at)->dialouge, i};
      case Kind::Speaker: return Place{Kind::Number, f.at, i};
      default: return Place{Kind::Skip, nullptr, i};
    }
  }

  bool pop() {
    frames_.pop_back();
    return true;
  }

  bool pushRecord(Kind kind, void* at, const ClassDefRef& def, std::size_t offset) {
    const std::vector<std::size_t>* members = checkClass(def, offset);
    if (!members) return false;
    frames_.push_back(Frame{kind, at, 0, def.get(), offset, 0, members, false});
    return true;
  }

  // A record between objects: decoded on its own, like an array.
  bool beginRecord(const ClassDefRef& def, std::size_t offset, std::size_t node) {
    NodeOut& out = nodeOf(node);
    out.offset = offset;
    if (def->name == kLevelData) return pushRecord(Kind::Mission, &out.value.emplace<levelData>(), def, offset);
    if (def->name == kStoryChunks) return pushRecord(Kind::Conversation, &out.value.emplace<storychunks>(), def, offset);
    if (def->name == kDdata) return pushRecord(Kind::Line, &out.value.emplace<ddata>(), def, offset);
    if (def->name == kPlayerE) return pushRecord(Kind::Speaker, &out.value.emplace<playerE>(), def, offset);
    out.otherName = def->name;
    return checkClass(def, offset) != nullptr;  // not a story class: refused
  }

  // What copying a decoded value takes, as decoding it did.
  static std::size_t cost(const std::vector<ddata>& lines) { return lines.size() * sizeof(ddata); }
  static std::size_t cost(const storychunks& c) { return c.dialouges ? cost(*c.dialouges) : 0; }
  static std::size_t cost(const levelData& m) { return m.story_chunks ? cost(*m.story_chunks) : 0; }
  static std::size_t cost(const ddata&) { return 0; }
  static std::size_t cost(const playerE&) { return 0; }
  template <class T>
  static std::size_t cost(const std::vector<T>& items) {
    std::size_t bytes = items.size() * sizeof(T);
    for (const T& item : items) bytes += cost(item);
    return bytes;
  }

  // The decoded value of a node: moved out at its last reference, copied before that.
  template <class T>
  bool take(const nrbf::Target& target, T& to) {
    NodeOut& node = nodes_[target.node];
    T& from = std::get<T>(node.value);
    if (target.last) {
      to = std::move(from);
      return true;
    }
    if (!spend(cost(from), node.offset)) return false;
    to = from;
    return true;
  }

  template <class T>
  bool linkArray(std::optional<std::vector<T>>& to, const nrbf::Target& target, const char* elementClass) {
    const NodeOut& node = nodes_[target.node];
    if (target.kind != nrbf::ObjectShape::Kind::Array) {
      return fail(node.offset, "a record of class " + node.name() + " stands where an array of " + elementClass + " belongs");
    }
    if (!std::holds_alternative<std::vector<T>>(node.value)) {
      return fail(node.offset,
                  "an array of " + node.name() + " stands where an array of " + elementClass + " belongs");
    }
    return take(target, to.emplace());
  }

  template <class T>
  bool linkRecord(T& to, const nrbf::Target& target, const char* className) {
    const NodeOut& node = nodes_[target.node];
    if (target.kind != nrbf::ObjectShape::Kind::Class || !std::holds_alternative<T>(node.value)) {
      return fail(node.offset, "a reference to " + node.name() + " stands where a record of " + className + " belongs");
    }
    return take(target, to);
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

  // Checks a class of the file once against the game's. The result gives, for each of the
  // file's members in its order, the game's member it is; null after a failure.
  const std::vector<std::size_t>* checkClass(const ClassDefRef& record, std::size_t offset) {
    const ClassDef* def = record.get();
    for (const Recent& r : recent_)
      if (r.def == def) return r.members;
    if (auto known = layouts_.find(def); known != layouts_.end()) return remember(def, &known->second.members);
    const auto* expected = expectedMembers(def->name);
    if (!expected) return fail(offset, "class " + def->name + " is not a story class"), nullptr;
    if (def->members.size() != expected->size()) {
      fail(offset, "class " + def->name + " has " + std::to_string(def->members.size()) + " members, not " +
                       std::to_string(expected->size()));
      return nullptr;
    }
    std::vector<std::size_t> layout(expected->size());
    for (std::size_t g = 0; g < expected->size(); ++g) {
      const ExpectedMember& want = (*expected)[g];
      auto found = std::find_if(def->members.begin(), def->members.end(),
                                [&](const nrbf::Member& m) { return m.name == want.name; });
      if (found == def->members.end()) return fail(offset, "class " + def->name + " has no member " + want.name), nullptr;
      TypeRef have = found->type;
      have.library.clear();
      if (have != want.type) {
        fail(offset, "member " + def->name + "." + want.name + " is declared " + nrbf::describe(found->type) + ", not " +
                         nrbf::describe(want.type));
        return nullptr;
      }
      layout[static_cast<std::size_t>(found - def->members.begin())] = g;
    }
    return remember(def, &layouts_.emplace(def, Layout{record, std::move(layout)}).first->second.members);
  }

  // The classes checked most recently: the records of a line and its speaker alternate.
  const std::vector<std::size_t>* remember(const ClassDef* def, const std::vector<std::size_t>* members) {
    recent_[recentNext_] = Recent{def, members};
    recentNext_ = (recentNext_ + 1) % std::size(recent_);
    return members;
  }

  nrbf::ReadControl* control_ = nullptr;
  std::size_t root_ = 0;
  std::size_t budget_ = 0;
  std::size_t used_ = 0;
  std::vector<Frame> frames_;
  std::deque<NodeOut> nodes_;     // by node number; references into it stay valid as it grows
  std::deque<Text> namedTexts_;   // texts that references name, where the links find them
  std::vector<levelData> story_;
  // Held with its class, so that no class checked here can be released and its address reused.
  struct Layout {
    ClassDefRef def;
    std::vector<std::size_t> members;
  };
  std::unordered_map<const ClassDef*, Layout> layouts_;
  struct Recent {
    const ClassDef* def = nullptr;
    const std::vector<std::size_t>* members = nullptr;
  };
  Recent recent_[4];
  std::size_t recentNext_ = 0;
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
  StoryReader reader(bytes.size());
  if (nrbf::Status read = nrbf::parse(bytes, reader); !read) return read.error();
  return reader.take();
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
