/*
 * Opens a game folder by checking its manifest, then supplies scenes to the engine on request.
 * Open has to succeed first: it fills the manifest, the folder and one empty cache slot per scene,
 * and the later methods index both lists with the same build index. The provider set by Install
 * calls BuildScene, which gets the parsed document from SceneDocument and passes it to
 * LoadSceneDocument.
 */
#include "platform/scene/game.h"

#include "platform/engine/atomic_file.h"
#include "platform/engine/engine.h"
#include "platform/scene/scene_loader.h"

namespace campus {

namespace {

constexpr const char* kManifestFile = "game.json";

}  // namespace

std::shared_ptr<Game> Game::Open(const std::filesystem::path& folder, std::string& error) {
  namespace fs = std::filesystem;
  // With an error_code the filesystem queries answer false on failure instead of throwing, so an
  // unreachable path ends in the messages below.
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    error = "no game folder at " + folder.string();
    return nullptr;
  }
  const fs::path manifestPath = folder / kManifestFile;
  std::string text;
  if (!fs::is_regular_file(manifestPath, ec) || !ReadWholeFile(manifestPath, text)) {
    error = "no readable " + std::string(kManifestFile) + " in " + folder.string();
    return nullptr;
  }
  json doc;
  std::string reason;
  if (!ParseJsonText(text, kManifestFile, doc, error)) return nullptr;
  if (!CheckDocumentLimits(doc, reason)) {
    error = std::string(kManifestFile) + ": " + reason;
    return nullptr;
  }
  // The constructor is private, so std::make_shared cannot reach it. A shared_ptr must own the
  // object all the same, or shared_from_this in Install would throw.
  std::shared_ptr<Game> game(new Game());
  if (!ParseGameManifest(doc, kManifestFile, game->manifest_, error)) return nullptr;
  for (std::size_t i = 0; i < game->manifest_.scenes.size(); ++i) {
    const std::string& scene = game->manifest_.scenes[i];
    if (!fs::is_regular_file(folder / scene, ec)) {
      error = std::string(kManifestFile) + ": scenes[" + std::to_string(i) + "]: no scene file " + scene;
      return nullptr;
    }
  }
  game->folder_ = folder;
  game->scenes_.resize(game->manifest_.scenes.size());
  return game;
}

void Game::Install(Engine& engine) {
  ApplyManifest(manifest_, engine);
  engine.resources.SetRoot(folder_ / "resources");
  std::shared_ptr<Game> self = shared_from_this();
  engine.SetSceneProvider([self](Engine& e, int index, std::string& error) { return self->BuildScene(e, index, error); },
                          sceneCount());
}

const json* Game::SceneDocument(int index, std::string& error) {
  if (index < 0 || index >= sceneCount()) {
    error = "no scene with build index " + std::to_string(index);
    return nullptr;
  }
  CachedScene& cached = scenes_[static_cast<std::size_t>(index)];
  if (!cached.read) {
    cached.read = true;
    const std::string& label = manifest_.scenes[static_cast<std::size_t>(index)];
    std::string text;
    if (!ReadWholeFile(folder_ / label, text)) cached.error = label + ": cannot be read";
    else ParseJsonText(text, label, cached.doc, cached.error);
  }
  if (!cached.error.empty()) {
    error = cached.error;
    return nullptr;
  }
  // Points into scenes_, which is sized once in Open and not resized afterwards, so the pointer
  // stays valid as long as the Game lives.
  return &cached.doc;
}

bool Game::BuildScene(Engine& engine, int index, std::string& error) {
  const json* doc = SceneDocument(index, error);
  if (!doc) return false;
  return LoadSceneDocument(engine, *doc, manifest_.scenes[static_cast<std::size_t>(index)], error);
}

}  // namespace campus
