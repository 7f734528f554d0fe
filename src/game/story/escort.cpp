/*
 * Builds an escort attempt's cast under a new container node and then acts on it through two
 * shared references, the container and the friend. init_level has to run first, because the later
 * steps find the friend and enemies through what it stored, and do nothing while those references
 * are empty. Enemies are reached by their position in the container, so creation order matters.
 */
#include "game/story/escort.h"

#include "game/core/gameController.h"
#include "game/core/level_completer.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/packages/minimap.h"

using campus::Ref;
using campus::SceneNode;

// InvokeLater finds activeAll and restoreHit by these names, so a rename must also change the
// strings passed to it.
CAMPUS_DEFINE_TYPE(secureMission) {
  CAMPUS_FIELD(mainActor);
  CAMPUS_FIELD(Enemy);
  CAMPUS_FIELD(SpawnPoints);
  CAMPUS_FIELD(mainCharsTr);
  CAMPUS_FIELD(vWArea);
  CAMPUS_FIELD(dost);
  CAMPUS_OP(init_level);
  CAMPUS_OP(activeAll);
  CAMPUS_OP(EnemyActive);
  CAMPUS_OP(assignWayP);
  CAMPUS_OP(dostGotHit);
  CAMPUS_OP(restoreHit);
  CAMPUS_OP(friendDied);
  CAMPUS_OP(completed);
  CAMPUS_OP(IndicatorDestory);
  CAMPUS_OP(HealthBarD);
  CAMPUS_OP(dostRemoveMarkerSHOW);
  CAMPUS_OP(dostRemoveMarker);
  CAMPUS_OP(clearElements);
}

campus::AIController* secureMission::friendAI() const {
  SceneNode* friendNode = dost.Get();
  return friendNode ? friendNode->GetComponent<campus::AIController>() : nullptr;
}

// The new container replaces mainCharsTr before the old one is destroyed; trans still points to
// the old one, and is null on the first attempt.
void secureMission::clearElements(SceneNode* trans) {
  mainCharsTr = node()->CreateChild(containerName);
  // The previous attempt's friend and enemies go with their container at the end of the frame.
  if (trans) campus::engine().Destroy(trans);
}

void secureMission::init_level() {
  clearElements(mainCharsTr.Get());
  SceneNode* cast = mainCharsTr.Get();
  campus::Engine& e = campus::engine();
  // Without a friend template, dost must not go on naming the previous attempt's friend.
  dost.Reset();
  // The friend is created before the enemies so that it becomes child 0, which activeAll wakes and
  // EnemyActive skips.
  if (SceneNode* actor = mainActor.Get()) dost = e.Instantiate(*actor, actor->position(), actor->rotation(), cast);
  dostRemoveMarker();
  HealthBarD(false);
  if (SceneNode* points = SpawnPoints.Get(); points && Enemy.Get()) {
    // Copy the list first: spawning adds nodes to the scene.
    std::vector<Ref<SceneNode>> spots;
    for (const auto& child : points->children()) spots.emplace_back(child.get());
    for (const Ref<SceneNode>& spot : spots) {
      SceneNode* at = spot.Get();
      SceneNode* enemyTemplate = Enemy.Get();
      if (!at || !enemyTemplate) continue;
      SceneNode* enemy = e.Instantiate(*enemyTemplate, at->position(), at->rotation(), cast);
      // Enemies wait here for EnemyActive: with three spawn points they are children 1 to 3.
      enemy->SetActive(false);
    }
  }
  InvokeLater("activeAll", wakeDelay);
}

// The container is looked up when the delayed call runs, so it wakes the friend of the current
// attempt.
void secureMission::activeAll() {
  SceneNode* cast = mainCharsTr.Get();
  if (cast && cast->childCount() > 0) cast->GetChild(0)->SetActive(true);
}

void secureMission::EnemyActive() {
  SceneNode* cast = mainCharsTr.Get();
  if (!cast) return;
  for (int i = 1; i < cast->childCount(); ++i) cast->GetChild(i)->SetActive(true);
}

void secureMission::assignWayP() {
  if (!dost.Get()) return;
  if (campus::AIController* ai = friendAI()) ai->pathArea = vWArea;
  HealthBarD(true);
  dostRemoveMarkerSHOW();
}

// The health bar is taken to be the friend's last child, index 3 of four; a child added after it
// would be switched instead.
void secureMission::HealthBarD(bool val) {
  SceneNode* friendNode = dost.Get();
  if (!friendNode || friendNode->childCount() == 0) return;
  friendNode->GetChild(friendNode->childCount() - 1)->SetActive(val);
}

void secureMission::dostRemoveMarkerSHOW() {
  SceneNode* friendNode = dost.Get();
  if (auto* icon = friendNode ? friendNode->GetComponentInChildren<campus::MapIcon>(true) : nullptr) icon->Show();
}

void secureMission::dostRemoveMarker() {
  SceneNode* friendNode = dost.Get();
  if (auto* icon = friendNode ? friendNode->GetComponentInChildren<campus::MapIcon>(true) : nullptr) icon->Hide();
}

// The speed before the hit is not kept: restoreHit sets restoredSpeed whatever it was.
void secureMission::dostGotHit() {
  if (campus::AIController* ai = friendAI()) ai->patrolSpeed = 0;
  InvokeLater("restoreHit", hitPause);
}

void secureMission::restoreHit() {
  if (campus::AIController* ai = friendAI()) ai->patrolSpeed = restoredSpeed;
}

void secureMission::friendDied() {
  dostRemoveMarker();
  if (gameController* level = gameController::instance->Get()) level->LevelFailed_openWorld();
}

// The bar and marker are hidden before the next mission is set up.
void secureMission::completed() {
  HealthBarD(false);
  dostRemoveMarker();
  campus::Log::Info("completed!");
  if (level_completer_multi* completer = level_completer_multi::instance->Get()) completer->init_next_mission();
}

void secureMission::IndicatorDestory(SceneNode* indicator) {
  if (indicator) campus::engine().Destroy(indicator);
}
