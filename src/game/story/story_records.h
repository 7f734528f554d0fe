#pragma once
// The story's records (every mission's conversations, line by line) and the story data file
// that holds them: one MS-NRBF stream whose root is the array of all missions, entry m - 1 for
// mission m. Free of engine types so that the dialogue components can share them.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/nrbf/result.h"

namespace campus::story {

/// Who speaks a line; the numeric values are those stored in the file. A file may hold any
/// 32-bit value, and it is kept as it is.
enum class playerE : std::int32_t {
  player = 1,
  nerd1 = 2,
  bully1 = 3,
  bully2 = 4,
  bullyGirl = 5,
  preppiesFemale = 6,
  preppiesMale = 7,
  sportsFemale = 8,
  sportsMale = 9,
  villain = 10,
  guard = 11,
  info = 12,
  seniorGirl1 = 13,
  char1_female = 14,
};

/// A text object: null is an absent text (not the same as ""). Texts are never changed in
/// place, so sharing one is safe. Identity is part of the data: lines holding the same object
/// share one text object, which the file stores once (a string record, then references to it);
/// lines holding equal texts in separate objects get a string record each. Reading a file
/// restores exactly that sharing.
///
/// A handle of one pointer to a single block (a reference count, the length and the bytes), as
/// a story holds one per line: copies share the block, and == compares identity, as pointers do.
class Text {
 public:
  Text() = default;
  Text(std::nullptr_t) {}
  Text(const Text& other) noexcept : block_(other.block_) { retain(); }
  Text(Text&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
  Text& operator=(Text other) noexcept {
    std::swap(block_, other.block_);
    return *this;
  }
  ~Text() { release(); }

  /// A new text object holding a copy of `bytes`.
  static Text of(std::string_view bytes);

  explicit operator bool() const { return block_ != nullptr; }
  /// The bytes; only valid when the text is present.
  std::string_view operator*() const { return {reinterpret_cast<const char*>(block_ + 1), block_->size}; }
  struct Arrow {
    std::string_view view;
    const std::string_view* operator->() const { return &view; }
  };
  Arrow operator->() const { return {**this}; }
  /// What tells text objects apart (null for an absent text).
  const void* identity() const { return block_; }

  friend bool operator==(const Text& a, const Text& b) { return a.block_ == b.block_; }
  friend bool operator==(const Text& a, std::nullptr_t) { return a.block_ == nullptr; }

 private:
  struct Block {
    std::atomic<std::uint32_t> refs;
    std::uint32_t size;
  };
  void retain() const noexcept {
    if (block_) block_->refs.fetch_add(1, std::memory_order_relaxed);
  }
  void release() noexcept;

  Block* block_ = nullptr;
};

/// A new text object holding `text`.
Text makeText(std::string_view text);

/// One line of a conversation: who speaks it and what is said.
struct ddata {
  playerE player{};
  Text dialouge;

  /// Same speaker and same text content (or both texts absent); identity is not compared.
  friend bool operator==(const ddata& a, const ddata& b);
};

/// One conversation, lines in order; the line array may be absent (not the same as empty).
struct storychunks {
  std::optional<std::vector<ddata>> dialouges;
  friend bool operator==(const storychunks&, const storychunks&) = default;
};

/// All conversations of one mission, in playing order; the array may be absent.
struct levelData {
  std::optional<std::vector<storychunks>> story_chunks;
  friend bool operator==(const levelData&, const levelData&) = default;
};

/// The whole story as the file holds it; absent when there is no story at all.
using StoryArray = std::optional<std::vector<levelData>>;

/// Display name of the library record in every story file the game writes.
inline constexpr std::string_view kStoryLibrary = "CampusStory, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
/// Appended directly to the persistent data folder to locate the story file.
inline constexpr std::string_view kStoryFileName = "/Data.dat";

/// The story file's path: `dataFolder` followed by "/Data.dat".
std::string storyFilePath(std::string_view dataFolder);

/// The file content for `all`: no bytes at all when `all` is absent. The classes are written as
/// "allDialouges+levelData", "allDialouges+storychunks", "allDialouges+ddata" and
/// "allDialouges+playerE" in library kStoryLibrary. Each array is written as its own object,
/// and each text object once. Fails only on sizes beyond the format's 32-bit counts.
nrbf::Result<std::vector<std::uint8_t>> writeStory(const StoryArray& all);

/// The story a file's bytes hold, or where and why they are not a story file. The classes'
/// library name is not checked; their names, members and member types are. A line array or
/// conversation array shared by several records is copied into each of them, within a memory
/// limit that scales with the file size.
nrbf::Result<std::vector<levelData>> readStory(std::span<const std::uint8_t> bytes);

/// Writes `all` to `path`, replacing any file there. The content goes to a temporary file
/// beside it first, so a failure leaves any previous file as it was.
nrbf::Status writeStoryFile(const std::filesystem::path& path, const StoryArray& all);

/// Reads the story file at `path`; a missing or unreadable file is an error like a damaged one.
nrbf::Result<std::vector<levelData>> readStoryFile(const std::filesystem::path& path);

}  // namespace campus::story
