#pragma once
// Shared fixture of the mission, dialogue and world tests: an open-world scene built in code
// (level controller, HUD, catalogue, markers, stage controllers, shared markers, a player that
// physics sees) and a recorder standing in for the ads and analytics services. Header-only so
// the story and world test programs can use it too.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/core/gameController.h"
#include "game/core/gameUIController.h"
#include "game/core/level_completer.h"
#include "game/core/missionDescriptions.h"
#include "game/core/playerPrefz.h"
#include "game/core/statics_.h"
#include "game/missions/feedback.h"
#include "game/missions/level_transitions.h"
#include "game/missions/mission_select.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/ui.h"
#include "platform/packages/minimap.h"
#include "platform/physics/physics.h"
#include "platform/world/rendering.h"
#include "support/scene_builder.h"
#include "support/service_recorder.h"

namespace missiontest {

constexpr float kFrame = 1.f / 60;

/// Records what the game asks of the ad and analytics services.
using ServiceRecorder = testsupport::ServiceRecorder;

/// Plugs a recorder in as the ad and analytics services for one test.
using LinkedServices = testsupport::Plugged<adsLink, analyticsLink>;

/// One stage of a stage list as a test writes it.
struct StageSpec {
  enum_options kind = enum_options::enemyCount;
  /// For trigger stages: name of the trigger volume (created under "Triggers", tagged "trigger").
  std::string trigger;
  /// For enemyCountInTransformOpt stages: how many enemies the stage's enemyParent holds.
  int enemies = 0;
  bool cutsceneStart = false;
  bool cutsceneEnd = false;
};

/// How to build the scene.
struct WorldOptions {
  int currentMission = 1;
  int missions = 5;
  /// Catalogue entries {reward, title} for missions 1, 2, ...; empty: no catalogue.
  std::vector<std::pair<int, std::string>> catalogue = {
      {100, "First Day"}, {150, "Bully Trouble"}, {200, "The Gate"}, {250, "Night Run"}, {300, "Finale"}};
  /// Stage list of mission m at index m - 1 (missing lists: one enemyCount stage).
  std::vector<std::vector<StageSpec>> stages{};
  /// Enemies under each stage controller's own node (the enemyCount goal).
  int enemiesPerMission = 3;
  bool player = true;
  /// Extra nodes and components before the scene is attached.
  std::function<void(campus::Engine&, std::vector<std::unique_ptr<campus::SceneNode>>&)> extra{};
};

/// What a built scene contains; pointers stay valid while the scene lives.
struct World {
  gameController* level = nullptr;
  gameUIController* hud = nullptr;
  missionSelect* markers = nullptr;
  level_completer_multi* completer = nullptr;
  particlesManager* particles = nullptr;
  std::vector<campus::SceneNode*> markerNodes;
  std::vector<levelTransitions*> stages;
  std::vector<campus::SceneNode*> triggers;
  campus::SceneNode* missionCanvas = nullptr;
  campus::SceneNode* failedCanvas = nullptr;
  campus::SceneNode* pauseBtn = nullptr;
  campus::SceneNode* miniMap = nullptr;
  campus::SceneNode* controls = nullptr;
  campus::SceneNode* markerMap = nullptr;
  campus::MapIcon* markerIcon = nullptr;
  campus::SceneNode* missionParticles = nullptr;
  campus::SceneNode* beacon = nullptr;
  campus::MapIcon* targetIcon = nullptr;
  campus::TextLabel* detail = nullptr;
  campus::TextLabel* reward = nullptr;
  campus::SceneNode* player = nullptr;

  campus::SceneNode* trigger(const std::string& name) const {
    for (campus::SceneNode* t : triggers)
      if (t->name == name) return t;
    return nullptr;
  }
};

using testsupport::Child;

/// A trigger volume of `size` at `position` with a visible mesh.
inline campus::SceneNode* Volume(campus::SceneNode* parent, const std::string& name, const std::string& tag,
                                 glm::vec3 position, float size = 2.f) {
  campus::SceneNode* n = Child(parent, name);
  n->tag = tag;
  n->SetLocalPosition(position);
  auto* box = n->AddComponent<campus::BoxCollider>();
  box->isTrigger = true;
  box->size = glm::vec3(size);
  n->AddComponent<campus::MeshRenderer>();
  return n;
}

/// The player: tagged "Player", a capsule on a kinematic body so trigger volumes see it.
inline std::unique_ptr<campus::SceneNode> PlayerNode(campus::Engine& e, glm::vec3 position = {0, 0, -50}) {
  auto player = e.CreateDetached("Player");
  player->tag = "Player";
  player->SetLocalPosition(position);
  player->AddComponent<campus::CapsuleCollider>();
  auto* body = player->AddComponent<campus::Rigidbody>();
  body->isKinematic = true;
  body->useGravity = false;
  return player;
}

/// Builds the open-world scene as one scene load (CURRENTLEVEL1 stored first).
inline World BuildWorld(campus::Engine& e, const WorldOptions& o = {}) {
  using campus::SceneNode;
  World w;
  playerPrefz::setCurrentLevel(1, o.currentMission);
  testsupport::SceneBuilder scene(e);

  // HUD and panels.
  SceneNode* canvas = scene.Root("Canvas");
  w.controls = Child(canvas, "Controls");
  w.pauseBtn = Child(canvas, "PauseButton");
  w.miniMap = Child(canvas, "MiniMap");
  SceneNode* panels = Child(canvas, "Panels");
  for (int i = 0; i < 4; ++i) Child(panels, "Panel" + std::to_string(i), false);
  w.missionCanvas = Child(canvas, "MissionCanvas", false);
  w.detail = Child(w.missionCanvas, "Title")->AddComponent<campus::TextLabel>();
  w.reward = Child(w.missionCanvas, "Reward")->AddComponent<campus::TextLabel>();
  w.failedCanvas = Child(canvas, "MissionFailed", false);

  // Shared markers.
  SceneNode* effects = scene.Root("Effects");
  w.missionParticles = Child(effects, "MissionParticles", false);
  w.missionParticles->AddComponent<campus::ParticleEffect>();
  w.beacon = Child(effects, "Beacon", false);
  w.beacon->AddComponent<campus::ParticleEffect>();
  w.targetIcon = Child(effects, "TargetIcon", false)->AddComponent<campus::MapIcon>();
  w.markerMap = Child(effects, "MarkerMap");
  w.markerIcon = w.markerMap->AddComponent<campus::MapIcon>();

  // Controller node: level controller, HUD, catalogue, particles manager.
  SceneNode* controller = scene.Root("Controller");
  w.level = controller->AddComponent<gameController>();
  w.hud = controller->AddComponent<gameUIController>();
  w.hud->GP_things = {campus::Ref<SceneNode>(w.controls)};
  w.hud->panels = panels;
  w.hud->pauseBtn = w.pauseBtn;
  w.hud->miniMap = w.miniMap;
  if (!o.catalogue.empty()) {
    auto* catalogue = controller->AddComponent<missionDescriptions>();
    for (auto& [reward, title] : o.catalogue) catalogue->missions_descriptions.push_back({reward, title, title + "!"});
  }
  w.particles = controller->AddComponent<particlesManager>();
  w.particles->missionParticles = w.missionParticles;
  w.particles->tParticles = w.beacon;
  w.particles->miniMarkerIcon1 = w.targetIcon;

  // Mission markers, 10 units apart along x.
  SceneNode* markers = scene.Root("Markers");
  for (int i = 0; i < o.missions; ++i) {
    w.markerNodes.push_back(Volume(markers, "Marker" + std::to_string(i + 1), "mission", {10.f * (i + 1), 0, 0}));
  }
  w.markers = markers->AddComponent<missionSelect>();
  w.markers->missionCanvas = w.missionCanvas;
  w.markers->missionFailedCanvas = w.failedCanvas;
  w.markers->pausebtn = w.pauseBtn;
  w.markers->miniMap = w.miniMap;
  w.markers->missionDetail = w.detail;
  w.markers->missionReward = w.reward;
  w.markers->markerUGMAP = w.markerMap;

  // Stage triggers, along z.
  SceneNode* triggers = scene.Root("Triggers");
  float z = 20;
  auto triggerNamed = [&](const std::string& name) -> SceneNode* {
    for (SceneNode* t : w.triggers)
      if (t->name == name) return t;
    SceneNode* t = Volume(triggers, name, "trigger", {0, 0, z});
    z += 10;
    t->SetActive(false);
    w.triggers.push_back(t);
    return t;
  };

  // Stage controllers, one per mission.
  SceneNode* missions = scene.Root("Missions");
  SceneNode* enemyGroups = scene.Root("EnemyGroups");
  for (int i = 0; i < o.missions; ++i) {
    SceneNode* m = Child(missions, "Mission" + std::to_string(i + 1), false);
    for (int k = 0; k < o.enemiesPerMission; ++k) Child(m, "Enemy" + std::to_string(k + 1));
    auto* stages = m->AddComponent<levelTransitions>();
    std::vector<StageSpec> stageList = i < static_cast<int>(o.stages.size()) ? o.stages[static_cast<std::size_t>(i)]
                                                                         : std::vector<StageSpec>{StageSpec{}};
    for (const StageSpec& s : stageList) {
      missionOption opt;
      opt.enum_v = s.kind;
      opt.cutscene_start = s.cutsceneStart;
      opt.cutscene_end = s.cutsceneEnd;
      if (s.kind == enum_options::trigger) opt.Trigger = triggerNamed(s.trigger);
      if (s.kind == enum_options::enemyCountInTransformOpt) {
        SceneNode* group = Child(enemyGroups, "Group" + std::to_string(i + 1));
        for (int k = 0; k < s.enemies; ++k) Child(group, "Foe" + std::to_string(k + 1));
        opt.enemyParent = group;
      }
      stages->levelC.levelChunks.push_back(std::move(opt));
    }
    w.stages.push_back(stages);
  }
  w.completer = missions->AddComponent<level_completer_multi>();

  if (o.player) {
    scene.roots().push_back(PlayerNode(e));
    w.player = scene.roots().back().get();
  }
  if (o.extra) o.extra(e, scene.roots());
  scene.Attach();
  if (w.player) statics_::currentPlayer = campus::Ref<SceneNode>(w.player);
  return w;
}

/// One component type as the reflection must describe it.
struct ReflectedType {
  const char* type;
  std::vector<std::string> fields;
  std::vector<std::string> ops;
};

/// Checks that the type is registered by name with every listed field and operation.
inline void ExpectReflected(const ReflectedType& t) {
  const campus::TypeInfo* info = campus::TypeRegistry::Find(t.type);
  ASSERT_NE(info, nullptr) << t.type << " is not registered";
  for (const std::string& f : t.fields) {
    bool found = false;
    for (const campus::FieldInfo* fi : info->AllFields()) found = found || fi->name == f;
    EXPECT_TRUE(found) << t.type << "." << f << " is not a reflected field";
  }
  for (const std::string& op : t.ops) {
    bool found = false;
    for (const campus::OpInfo* oi : info->AllOps()) found = found || oi->name == op;
    EXPECT_TRUE(found) << t.type << "." << op << " is not a named operation";
  }
}

/// Runs frames until `seconds` of real time have passed.
inline void RunFor(campus::Engine& e, double seconds, float frame = kFrame) {
  const double end = e.time.unscaledTime + seconds - 1e-9;
  while (e.time.unscaledTime < end) e.Tick(frame);
}

/// Places the player at the centre of `volume`; the entry arrives with the next physics step.
inline void Enter(campus::Engine& e, campus::SceneNode* player, campus::SceneNode* volume) {
  player->SetPosition(volume->position());
  e.Tick(kFrame);
  e.Tick(kFrame);
}

/// Moves the player far away from every volume.
inline void Leave(campus::Engine& e, campus::SceneNode* player) {
  player->SetPosition({0, 0, -50});
  e.Tick(kFrame);
  e.Tick(kFrame);
}

}  // namespace missiontest
