/*
 * Keeps the whole story in memory, steps through the current mission's conversations, and moves
 * the array to and from the story file. The selection works on copies taken from ALL, so a load or
 * an edit of ALL shows up there after the next selectCurrentMission.
 */
#include "game/story/all_dialouges.h"

#include <filesystem>

#include "game/core/playerPrefz.h"
#include "platform/engine/engine.h"
#include "game/story/dialogue_controller.h"

using namespace campus;

CAMPUS_DEFINE_TYPE(allDialouges) {
  CAMPUS_FIELD(ALL);
  CAMPUS_FIELD(iChunk);
  CAMPUS_FIELD(currentLev);
  CAMPUS_FIELD(currentChunk);
  CAMPUS_FIELD(ANOTHER_OBJECT);
  CAMPUS_OP(selectCurrentMission);
  CAMPUS_OP(nextStoryChunk);
  CAMPUS_OP(SaveData);
  CAMPUS_OP(LoadData);
  CAMPUS_OP(setDIALSTOANOTHERSCRIPT);
}

void allDialouges::Created() { selectCurrentMission(); }

// The index returns to 0 before the checks, so a mission without conversations still resets it
// while currentLev and currentChunk stay as they were.
void allDialouges::selectCurrentMission() {
  iChunk = 0;
  const int mission = playerPrefz::getCurrentLevel(1);
  if (!ALL || mission < 1 || mission > static_cast<int>(ALL->size())) return;
  const levelData& lev = (*ALL)[static_cast<std::size_t>(mission - 1)];
  if (!lev.story_chunks || lev.story_chunks->empty()) return;
  currentLev = lev;
  currentChunk = lev.story_chunks->front();
}

// With two conversations the first call returns entry 1; the second returns an empty chunk, and
// currentChunk still holds entry 1.
allDialouges::storychunks allDialouges::nextStoryChunk() {
  ++iChunk;
  Log::Info(std::to_string(iChunk) + "    ***");
  storychunks result;
  if (currentLev.story_chunks && iChunk < static_cast<int>(currentLev.story_chunks->size())) {
    currentChunk = (*currentLev.story_chunks)[static_cast<std::size_t>(iChunk)];
    result = currentChunk;
  }
  Log::Info("Story");
  return result;
}

void allDialouges::SaveData() {
  const std::string folder = Engine::Current().persistentDataPath;
  Log::Info(folder);
  auto status = story::writeStoryFile(story::storyFilePath(folder), ALL);
  // A failed save keeps the previous file; say so rather than pass it off as saved.
  if (!status) Log::Error("allDialouges: could not write " + story::storyFilePath(folder) + ": " + status.error().message());
}

void allDialouges::LoadData() {
  const std::string path = story::storyFilePath(Engine::Current().persistentDataPath);
  // With an error code the existence check reports failure instead of throwing, and a failed check
  // counts as a missing file.
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return;
  auto read = story::readStoryFile(path);
  if (!read) {
    Log::Error("allDialouges: could not read " + path + ": " + read.error().message());
    return;
  }
  ALL = std::move(read).value();
}

// Pairs entries and children by position, stopping at the first missing child and passing over a
// child without a holder. A holder's selected conversation changes at its next selectCurrentChunk.
void allDialouges::setDIALSTOANOTHERSCRIPT() {
  SceneNode* root = ANOTHER_OBJECT.Get();
  if (!root || !ALL) return;
  for (std::size_t i = 0; i < ALL->size(); ++i) {
    SceneNode* child = root->GetChild(static_cast<int>(i));
    if (!child) break;
    if (auto* holder = child->GetComponent<dialoguesSimplePerMission>()) holder->ALL = (*ALL)[i];
  }
}
