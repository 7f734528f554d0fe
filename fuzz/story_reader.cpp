// Feeds arbitrary bytes to the story file reader. Whatever it accepts must save and load back
// to the same story; whatever it rejects must be rejected with an offset inside the input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "game/story/story_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto story = campus::story::readStory(std::span(data, size));
  if (!story.ok()) {
    if (story.error().offset > size || story.error().reason.empty()) std::abort();
    return 0;
  }
  auto bytes = campus::story::writeStory(story.value());
  if (!bytes.ok()) std::abort();
  auto again = campus::story::readStory(bytes.value());
  if (!again.ok() || again.value() != story.value()) std::abort();
  return 0;
}
