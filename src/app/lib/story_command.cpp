/*
 * Exports a game's story to a file and prints such a file. The export opens the game, loads its
 * scenes in index order and writes the story of the first scene that StoryOfScene finds one in,
 * then stops. Showing needs only the file, no engine. Both return 0 or 1 and put the reason for a
 * failure on `err`.
 */
#include "app/lib/story_command.h"

#include "app/lib/game_locator.h"
#include "platform/engine/engine.h"
#include "platform/scene/game.h"
#include "game/story/all_dialouges.h"
#include "game/story/dialogue_controller.h"
#include "game/story/dialogue_records.h"

namespace campus::app {

namespace {

/// The story a loaded scene holds: an allDialouges with its ALL, else the per-mission holders
/// under the dialogue controller's root, in mission order.
std::optional<std::vector<story::levelData>> StoryOfScene(Engine& e) {
  // The first object with its ALL set wins; the per-mission holders are read only when there is
  // none.
  for (allDialouges* all : e.FindObjectsOfType<allDialouges>(true))
    if (all->ALL) return *all->ALL;
  for (dialouges_script* ds : e.FindObjectsOfType<dialouges_script>(true)) {
    SceneNode* root = ds->allDialougesActorObject.Get();
    if (!root) continue;
    std::vector<story::levelData> missions;
    for (auto& child : root->children()) {
      auto* holder = child->GetComponent<dialoguesSimplePerMission>();
      // A child without a holder still takes its place as an empty mission, since a mission's
      // number is its position in the list.
      missions.push_back(holder ? holder->ALL : story::levelData{});
    }
    return missions;
  }
  return std::nullopt;
}

// A value that does not encode as a string is printed as its JSON text instead.
std::string SpeakerName(story::playerE p) {
  json j = EncodeValue(p);
  return j.is_string() ? j.get<std::string>() : j.dump();
}

}  // namespace

int RunStoryExport(const std::string& game, const std::string& outFile, std::ostream& out, std::ostream& err) {
  const std::filesystem::path folder = ResolveGameFolder(game);
  std::string error;
  std::shared_ptr<Game> g = Game::Open(folder, error);
  if (!g) {
    err << "campus story export: " << error << "\n";
    return 1;
  }
  // Declared after `g`, so it is destroyed first, while this function still holds the game
  // installed in it.
  Engine e;
  g->Install(e);
  for (int i = 0; i < g->sceneCount(); ++i) {
    // A scene that fails to load ends the export, even if a later one might hold a story.
    if (!e.LoadSceneNow(i, &error)) {
      err << "campus story export: " << error << "\n";
      return 1;
    }
    std::optional<std::vector<story::levelData>> missions = StoryOfScene(e);
    // Only a missing story moves on to the next scene; an empty list of missions counts as found
    // and is written.
    if (!missions) continue;
    nrbf::Status written = story::writeStoryFile(outFile, *missions);
    if (!written) {
      err << "campus story export: cannot write " << outFile << ": " << written.error().message() << "\n";
      return 1;
    }
    std::size_t conversations = 0;
    for (auto& m : *missions) conversations += m.story_chunks ? m.story_chunks->size() : 0;
    out << "wrote " << outFile << ": " << missions->size() << " missions, " << conversations << " conversations (scene "
        << i << ")\n";
    return 0;
  }
  err << "campus story export: no scene of " << folder.string() << " holds a story\n";
  return 1;
}

int RunStoryShow(const std::string& file, std::ostream& out, std::ostream& err) {
  auto read = story::readStoryFile(file);
  if (!read) {
    err << "campus story show: " << file << ": " << read.error().message() << "\n";
    return 1;
  }
  const std::vector<story::levelData>& missions = read.value();
  out << file << ": " << missions.size() << " missions\n";
  for (std::size_t m = 0; m < missions.size(); ++m) {
    const auto& chunks = missions[m].story_chunks;
    // A missing list prints "no conversations", an empty one "0 conversations".
    if (!chunks) {
      out << "mission " << m + 1 << ": no conversations\n";
      continue;
    }
    out << "mission " << m + 1 << ": " << chunks->size() << " conversations\n";
    for (std::size_t c = 0; c < chunks->size(); ++c) {
      const auto& lines = (*chunks)[c].dialouges;
      out << "  conversation " << c + 1 << (lines ? "" : ": no lines") << "\n";
      if (!lines) continue;
      // A line whose text is missing is still listed with its speaker.
      for (const story::ddata& line : *lines)
        out << "    " << SpeakerName(line.player) << ": " << (line.dialouge ? *line.dialouge : std::string_view("(no text)"))
            << "\n";
    }
  }
  return 0;
}

}  // namespace campus::app
