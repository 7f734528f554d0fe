#pragma once
// A game folder (game.json, scenes/, resources/) opened for play: its checked manifest and its
// scene files, each read and parsed once, served to the engine by build index.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/reflect.h"
#include "platform/scene/game_manifest.h"

namespace campus {

class Engine;

/// An opened game folder. Shared: the scene provider it installs keeps it alive.
class Game : public std::enable_shared_from_this<Game> {
 public:
  /// Reads and checks FOLDER/game.json and that every scene file of the build list exists.
  /// nullptr with "game.json: ..." (or a missing-folder reason) when it cannot.
  static std::shared_ptr<Game> Open(const std::filesystem::path& folder, std::string& error);

  const std::filesystem::path& folder() const { return folder_; }
  const GameManifest& manifest() const { return manifest_; }
  int sceneCount() const { return static_cast<int>(manifest_.scenes.size()); }

  /// Puts the game into the engine: assets, layer names, device identity, the resources/
  /// folder as BundledResources, and a scene provider so Engine::LoadScene(i) loads scenes[i].
  /// Does not load a scene.
  void Install(Engine& engine);

  /// The parsed document of build index `index`, read and parsed on first use and kept (a file
  /// that failed keeps its error). nullptr with the reason when it cannot be had.
  const json* SceneDocument(int index, std::string& error);

  /// Builds build index `index` into the engine (what the installed provider does).
  bool BuildScene(Engine& engine, int index, std::string& error);

 private:
  Game() = default;

  struct CachedScene {
    bool read = false;
    json doc;
    std::string error;  // non-empty: reading or parsing failed
  };

  std::filesystem::path folder_;
  GameManifest manifest_;
  std::vector<CachedScene> scenes_;
};

}  // namespace campus
