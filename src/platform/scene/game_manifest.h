#pragma once
// The game manifest (game.json, format "campus-game/1"): the game's identity, its build list of
// scene files, its layer names and the assets its scenes name.

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/assets.h"
#include "platform/engine/reflect.h"

namespace campus {

class Engine;

/// What a game's manifest declares, checked.
struct GameManifest {
  std::string packageIdentifier;    // empty: the device keeps its default
  std::string version;              // empty: the device keeps its default
  std::vector<std::string> scenes;  // build index i → scene file path relative to the game folder
  std::vector<std::string> layers;  // layer number i → name ("" for an unnamed layer)
  json assets = json::object();     // the checked "assets" object, registered by ApplyManifest
  /// The "deployment" settings: the configuration servers by DomainName member name, and
  /// "storeBaseURL", "connectivityProbeURL", "services" (a folder of the game).
  std::map<std::string, std::string> deployment;
};

/// The most layers a game may declare (layer numbers are 0 to 31).
inline constexpr int kMaxLayers = 32;

/// Checks a manifest document. On failure `error` reads "FILE: JSON.PATH: reason" with FILE the
/// given label (usually "game.json").
bool ParseGameManifest(const json& doc, const std::string& fileLabel, GameManifest& out, std::string& error);

/// Registers the manifest's assets into `into` (or only checks them when `into` is null). On
/// failure `error` names the asset entry as "assets.KIND.NAME...: reason", without the file.
bool BuildAssets(const json& assets, AssetRegistry* into, std::string& error);

/// Puts the manifest into the engine: every asset, the layer names and the device identity.
void ApplyManifest(const GameManifest& manifest, Engine& engine);

}  // namespace campus
