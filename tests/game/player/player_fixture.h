#pragma once
// Shared fixture of the character-bridge tests: a small gameplay scene built in code with the
// player, its weapon holder, start locations, minimap parts, mission markers and the main scene
// flow's loading panel.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/statics_.h"
#include "game/frontend/mainSceneFlow.h"
#include "game/missions/mission_select.h"
#include "platform/engine/engine.h"
#include "platform/packages/character.h"
#include "game/player/playerGameManager.h"

namespace playertest {

constexpr float kFrame = 1.f / 60;

/// Runs frames until `seconds` of real time have passed.
inline void RunFor(campus::Engine& e, double seconds) {
  const int frames = static_cast<int>(seconds * 60 + 0.5);
  for (int i = 0; i < frames; ++i) e.Tick(kFrame);
}

/// Checks that a registered type names every field and operation listed.
inline void ExpectReflected(const std::string& type, const std::vector<std::string>& fields,
                            const std::vector<std::string>& ops) {
  const campus::TypeInfo* t = campus::TypeRegistry::Find(type);
  ASSERT_NE(t, nullptr) << type << " is not registered";
  for (const std::string& f : fields) EXPECT_NE(t->FindField(f), nullptr) << type << " lacks field " << f;
  for (const std::string& op : ops) EXPECT_NE(t->FindOp(op), nullptr) << type << " lacks operation " << op;
}

/// How to build the scene.
struct SceneOptions {
  /// A main scene flow whose child 0 is the loading panel (it sets playGameBoolz at creation).
  bool flow = true;
  /// The mission markers (missionSelect with three markers).
  bool missions = true;
  int startCount = 2;
  std::vector<weaponData> weaponList{};
};

/// What the built scene contains. Pointers stay valid until the scene is reloaded.
struct PlayerScene {
  campus::SceneNode* player = nullptr;
  playerGameManager* manager = nullptr;
  campus::SceneNode* weaponNode = nullptr;
  campus::MeleeWeapon* melee = nullptr;
  currentWeapon* holder = nullptr;
  std::vector<campus::SceneNode*> models;
  std::vector<campus::SceneNode*> starts;
  campus::SceneNode* mapIcons = nullptr;
  campus::SceneNode* map2 = nullptr;
  campus::SceneNode* loadingPanel = nullptr;
  std::vector<campus::SceneNode*> markers;
  campus::ItemManager* items = nullptr;

  /// Index of the one weapon model shown, -1 for none, -2 for several.
  int shownModel() const {
    int shown = -1;
    for (std::size_t i = 0; i < models.size(); ++i)
      if (models[i]->activeSelf()) shown = shown == -1 ? static_cast<int>(i) : -2;
    return shown;
  }
};

/// Builds the scene into the engine as one scene load.
PlayerScene BuildPlayerScene(campus::Engine& e, const SceneOptions& options = {});

}  // namespace playertest
