/*
 * Builds the scene piece by piece through a scene builder and hands back pointers to its parts.
 * The manager's fields are filled in before everything is attached in one step at the end, so its
 * start finds them set. Parts switched off in the options leave their pointers null or their lists
 * empty.
 */
#include "game/player/player_fixture.h"

#include "platform/packages/items.h"
#include "support/scene_builder.h"

using namespace campus;

namespace playertest {

using testsupport::Child;

PlayerScene BuildPlayerScene(Engine& e, const SceneOptions& options) {
  PlayerScene s;
  testsupport::SceneBuilder scene(e);

  if (options.flow) {
    SceneNode* flow = scene.Root("Flow");
    flow->AddComponent<mainSceneFlow>();
    s.loadingPanel = Child(flow, "LoadingPanel", false);
  }

  SceneNode* starts = scene.Root("Starts");
  for (int i = 0; i < options.startCount; ++i) {
    SceneNode* start = Child(starts, "Start" + std::to_string(i));
    // Places differ by index, so a test can tell them apart: Start0 is at (10, 0, 20) turned 45
    // degrees, Start1 at (11, 0, 20) turned 55.
    start->SetLocalPosition({10.f + i, 0.f, 20.f});
    start->SetLocalEulerAngles({0.f, 45.f + 10.f * i, 0.f});
    s.starts.push_back(start);
  }

  SceneNode* map = scene.Root("Map");
  s.mapIcons = Child(map, "MiniMapIcons", false);
  s.map2 = Child(map, "MiniMap2", false);

  SceneNode* player = scene.Root("Player");
  player->tag = "Player";
  player->SetLocalPosition({1, 0, 2});
  s.player = player;
  player->AddComponent<ThirdPersonController>();
  s.items = player->AddComponent<ItemManager>();
  s.weaponNode = Child(player, "Weapon");
  s.melee = s.weaponNode->AddComponent<MeleeWeapon>();
  SceneNode* models = Child(s.weaponNode, "Models");
  s.holder = models->AddComponent<currentWeapon>();
  for (int i = 0; i < 5; ++i) s.models.push_back(Child(models, "Model" + std::to_string(i)));
  s.manager = player->AddComponent<playerGameManager>();
  s.manager->currentPlayer = s.player;
  s.manager->transLocations = starts;
  s.manager->miniMapIcons = s.mapIcons;
  s.manager->miniMap2 = s.map2;
  s.manager->weaponList = options.weaponList;

  if (options.missions) {
    SceneNode* missions = scene.Root("Missions");
    missions->AddComponent<missionSelect>();
    // Names count from 1 while the list counts from 0, so markers[0] is "Marker1".
    for (int i = 1; i <= 3; ++i) s.markers.push_back(Child(missions, "Marker" + std::to_string(i)));
  }

  scene.Attach();
  return s;
}

}  // namespace playertest
