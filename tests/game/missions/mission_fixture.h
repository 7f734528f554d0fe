#pragma once
// Shared fixture of the mission, dialogue and world tests: an open-world scene built in code
// (level controller, HUD, catalogue, markers, stage controllers, shared markers, a player that
// physics sees) and a recorder standing in for the ads and analytics services. Header-only so
// the story and world test programs can use it too.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/core/gameController.h"
#include "game/core/gameUIController.h"
#include "game/core/level_completer.h"
#include "game/core/missionDescriptions.h"
#include "game/core/playerPrefz.h"
#include "game/core/links/ads.h"
#include "game/core/links/analytics.h"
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

namespace missiontest {

constexpr float kFrame = 1.f / 60;

/// Records what the game asks of the ad and analytics services.
class ServiceRecorder : public adsLink, public analyticsLink {
 public:
  std::vector<std::string> calls;
  std::vector<std::string> events;

  void hideBanner() override { calls.push_back("hideBanner"); }
  void showBanner() override { calls.push_back("showBanner"); }
  void ShowInterstitial(const std::string& placement) override { calls.push_back("interstitial:" + placement); }
  void LogEvent(const std::string& name) override { events.push_back(name); }

  int count(const std::string& c) const { return static_cast<int>(std::count(calls.begin(), calls.end(), c)); }
  int countEvent(const std::string& e) const { return static_cast<int>(std::count(events.begin(), events.end(), e)); }
};

/// Plugs a recorder in as the ad and analytics services for one test.
class LinkedServices {
 public:
  explicit LinkedServices(ServiceRecorder* r) {
    coreLink<adsLink>::Provide([r] { return static_cast<adsLink*>(r); });
    coreLink<analyticsLink>::Provide([r] { return static_cast<analyticsLink*>(r); });
  }
  ~LinkedServices() {
    coreLink<adsLink>::Provide(nullptr);
    coreLink<analyticsLink>::Provide(nullptr);
  }
  LinkedServices(const LinkedServices&) = delete;
};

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

inline campus::SceneNode* Child(campus::SceneNode* parent, const std::string& name, bool active = true) {
  campus::SceneNode* n = parent->CreateChild(name);
  n->SetActive(active);
  return n;
}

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
  std::vector<std::unique_ptr<SceneNode>> roots;

  // HUD and panels.
  auto canvas = e.CreateDetached("Canvas");
  w.controls = Child(canvas.get(), "Controls");
  w.pauseBtn = Child(canvas.get(), "PauseButton");
  w.miniMap = Child(canvas.get(), "MiniMap");
  SceneNode* panels = Child(canvas.get(), "Panels");
  for (int i = 0; i < 4; ++i) Child(panels, "Panel" + std::to_string(i), false);
  w.missionCanvas = Child(canvas.get(), "MissionCanvas", false);
  w.detail = Child(w.missionCanvas, "Title")->AddComponent<campus::TextLabel>();
  w.reward = Child(w.missionCanvas, "Reward")->AddComponent<campus::TextLabel>();
  w.failedCanvas = Child(canvas.get(), "MissionFailed", false);

  // Shared markers.
  auto effects = e.CreateDetached("Effects");
  w.missionParticles = Child(effects.get(), "MissionParticles", false);
  w.missionParticles->AddComponent<campus::ParticleEffect>();
  w.beacon = Child(effects.get(), "Beacon", false);
  w.beacon->AddComponent<campus::ParticleEffect>();
  w.targetIcon = Child(effects.get(), "TargetIcon", false)->AddComponent<campus::MapIcon>();
  w.markerMap = Child(effects.get(), "MarkerMap");
  w.markerIcon = w.markerMap->AddComponent<campus::MapIcon>();

  // Controller node: level controller, HUD, catalogue, particles manager.
  auto controller = e.CreateDetached("Controller");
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
  auto markers = e.CreateDetached("Markers");
  for (int i = 0; i < o.missions; ++i) {
    w.markerNodes.push_back(Volume(markers.get(), "Marker" + std::to_string(i + 1), "mission", {10.f * (i + 1), 0, 0}));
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
  auto triggers = e.CreateDetached("Triggers");
  float z = 20;
  auto triggerNamed = [&](const std::string& name) -> SceneNode* {
    for (SceneNode* t : w.triggers)
      if (t->name == name) return t;
    SceneNode* t = Volume(triggers.get(), name, "trigger", {0, 0, z});
    z += 10;
    t->SetActive(false);
    w.triggers.push_back(t);
    return t;
  };

  // Stage controllers, one per mission.
  auto missions = e.CreateDetached("Missions");
  auto enemyGroups = e.CreateDetached("EnemyGroups");
  for (int i = 0; i < o.missions; ++i) {
    SceneNode* m = Child(missions.get(), "Mission" + std::to_string(i + 1), false);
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
        SceneNode* group = Child(enemyGroups.get(), "Group" + std::to_string(i + 1));
        for (int k = 0; k < s.enemies; ++k) Child(group, "Foe" + std::to_string(k + 1));
        opt.enemyParent = group;
      }
      stages->levelC.levelChunks.push_back(std::move(opt));
    }
    w.stages.push_back(stages);
  }
  w.completer = missions->AddComponent<level_completer_multi>();

  roots.push_back(std::move(canvas));
  roots.push_back(std::move(effects));
  roots.push_back(std::move(controller));
  roots.push_back(std::move(markers));
  roots.push_back(std::move(triggers));
  roots.push_back(std::move(missions));
  roots.push_back(std::move(enemyGroups));
  if (o.player) {
    auto player = PlayerNode(e);
    w.player = player.get();
    roots.push_back(std::move(player));
  }
  if (o.extra) o.extra(e, roots);
  e.AttachRoots(std::move(roots));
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
