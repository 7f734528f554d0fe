#include "game/player/player_fixture.h"

#include "platform/packages/items.h"

using namespace campus;

namespace playertest {

namespace {
SceneNode* child(SceneNode* parent, const std::string& name, bool active = true) {
  SceneNode* n = parent->CreateChild(name);
  n->SetActive(active);
  return n;
}
}  // namespace

PlayerScene BuildPlayerScene(Engine& e, const SceneOptions& options) {
  PlayerScene s;
  std::vector<std::unique_ptr<SceneNode>> roots;

  if (options.flow) {
    auto flow = e.CreateDetached("Flow");
    flow->AddComponent<mainSceneFlow>();
    s.loadingPanel = child(flow.get(), "LoadingPanel", false);
    roots.push_back(std::move(flow));
  }

  auto starts = e.CreateDetached("Starts");
  for (int i = 0; i < options.startCount; ++i) {
    SceneNode* start = child(starts.get(), "Start" + std::to_string(i));
    start->SetLocalPosition({10.f + i, 0.f, 20.f});
    start->SetLocalEulerAngles({0.f, 45.f + 10.f * i, 0.f});
    s.starts.push_back(start);
  }

  auto map = e.CreateDetached("Map");
  s.mapIcons = child(map.get(), "MiniMapIcons", false);
  s.map2 = child(map.get(), "MiniMap2", false);

  auto player = e.CreateDetached("Player");
  player->tag = "Player";
  player->SetLocalPosition({1, 0, 2});
  s.player = player.get();
  player->AddComponent<ThirdPersonController>();
  s.items = player->AddComponent<ItemManager>();
  s.weaponNode = child(player.get(), "Weapon");
  s.melee = s.weaponNode->AddComponent<MeleeWeapon>();
  SceneNode* models = child(s.weaponNode, "Models");
  s.holder = models->AddComponent<currentWeapon>();
  for (int i = 0; i < 5; ++i) s.models.push_back(child(models, "Model" + std::to_string(i)));
  s.manager = player->AddComponent<playerGameManager>();
  s.manager->currentPlayer = s.player;
  s.manager->transLocations = starts.get();
  s.manager->miniMapIcons = s.mapIcons;
  s.manager->miniMap2 = s.map2;
  s.manager->weaponList = options.weaponList;

  roots.push_back(std::move(starts));
  roots.push_back(std::move(map));
  roots.push_back(std::move(player));

  if (options.missions) {
    auto missions = e.CreateDetached("Missions");
    missions->AddComponent<missionSelect>();
    for (int i = 1; i <= 3; ++i) s.markers.push_back(child(missions.get(), "Marker" + std::to_string(i)));
    roots.push_back(std::move(missions));
  }

  e.AttachRoots(std::move(roots));
  return s;
}

}  // namespace playertest
