#include "game/core/level_completer.h"

#include "game/core/gameController.h"
#include "game/core/playerPrefz.h"
#include "game/core/statics_.h"
#include "platform/engine/engine.h"

using campus::SceneNode;

CAMPUS_DEFINE_RECORD(level_completer::options_) {
  CAMPUS_FIELD(enemyParent);
  CAMPUS_FIELD(Trigger);
}

CAMPUS_DEFINE_RECORD(level_completer::POSS) {
  CAMPUS_FIELD(bool_);
  CAMPUS_FIELD(opt_);
}

CAMPUS_DEFINE_TYPE(level_completer) {
  CAMPUS_FIELD(levels);
  CAMPUS_FIELD(current);
  CAMPUS_FIELD(enemyTempCount);
  CAMPUS_FIELD(enemyKilled);
  CAMPUS_FIELD(once);
  CAMPUS_OP(oneEnemyDown);
  CAMPUS_OP(pass);
  CAMPUS_OP(invokePass);
}

CAMPUS_DEFINE_TYPE(level_completer_multi) {
  CAMPUS_FIELD(bOPT_);
  CAMPUS_FIELD(bOPT_Level);
  CAMPUS_FIELD(current_level);
  CAMPUS_FIELD(enemyKilled);
  CAMPUS_FIELD(currentMissionObject);
  CAMPUS_FIELD(once);
  CAMPUS_OP(Start1);
  CAMPUS_OP(oneEnemyDown);
  CAMPUS_OP(invokePass);
  CAMPUS_OP(init_next_mission);
  CAMPUS_OP(Triggered);
  CAMPUS_OP(setPosition);
  CAMPUS_OP(safeEnd);
}

namespace {
/// The first completer wins; a later one says so in the log and stays unregistered.
template <class T>
void registerFirst(campus::Static<campus::Ref<T>>& instance, T* self) {
  if (instance.get()) {
    campus::Log::Info("this G.O is violating singelton pattern : " + self->node()->name);
    return;
  }
  instance = campus::Ref<T>(self);
}

/// The children as they stand: activating one must not change the walk.
std::vector<campus::Ref<SceneNode>> childrenOf(const SceneNode& n) {
  std::vector<campus::Ref<SceneNode>> out;
  for (const auto& child : n.children()) out.emplace_back(child.get());
  return out;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// level_completer

void level_completer::Created() { registerFirst(instance, this); }

void level_completer::Started() {
  // The stored mission.
  current = playerPrefz::getCurrentLevel(1);
  // Only the current level's child is active.
  SceneNode& self = gameObject();
  const auto children = childrenOf(self);
  for (std::size_t i = 0; i < children.size(); ++i)
    if (SceneNode* child = children[i].Get()) child->SetActive(static_cast<int>(i) + 1 == current);
  // How many must fall; other goal kinds keep the initial target, so kills never finish them.
  if (current < 1 || current > static_cast<int>(levels.size())) return;
  const POSS& goal = levels[static_cast<std::size_t>(current - 1)];
  if (goal.bool_ == booleans_::enemyCount) {
    if (SceneNode* level = self.GetChild(current - 1)) enemyTempCount = level->childCount();
  } else if (goal.bool_ == booleans_::enemyCountInTransformOpt) {
    if (SceneNode* enemies = goal.opt_.enemyParent.Get()) enemyTempCount = enemies->childCount();
  }
}

void level_completer::oneEnemyDown() {
  ++enemyKilled;
  // Each further kill schedules the pass again; `once` lets only the first count.
  if (enemyKilled >= enemyTempCount) InvokeLater("invokePass", passDelay);
}

void level_completer::pass() { InvokeLater("invokePass", passDelay); }

void level_completer::invokePass() {
  if (once) return;
  once = true;
  if (gameController* level = gameController::instance->Get()) level->LevelPassed();
}

// ---------------------------------------------------------------------------------------------
// level_completer_multi

void level_completer_multi::Created() {
  if (bOPT_) playerPrefz::setCurrentLevel(1, bOPT_Level);
  registerFirst(instance, this);
}

void level_completer_multi::Start1() {
  current_level = playerPrefz::getCurrentLevel(1);
  const auto children = childrenOf(gameObject());
  for (int i = 0; i < static_cast<int>(children.size()); ++i) {
    SceneNode* child = children[static_cast<std::size_t>(i)].Get();
    if (!child) continue;
    if (i + 1 != current_level) {
      child->SetActive(false);
      continue;
    }
    child->SetActive(true);
    currentMissionObject = child->GetComponent<missionStageController>();
    if (missionStageController* stages = currentMissionObject.Get()) stages->Start1();
  }
}

void level_completer_multi::oneEnemyDown() {
  ++enemyKilled;
  // The target is the running stage's; with no running stage kills cannot finish anything.
  missionStageController* stages = currentMissionObject.Get();
  if (stages && enemyKilled >= stages->stageKillTarget()) InvokeLater("invokePass", passDelay);
}

void level_completer_multi::invokePass() {
  if (once) return;
  once = true;
  init_next_mission();
}

void level_completer_multi::init_next_mission() {
  if (gameController* level = gameController::instance->Get()) level->LevelPassed_openWorld();
}

void level_completer_multi::Triggered(SceneNode* trigg) {
  if (missionStageController* stages = currentMissionObject.Get()) stages->Triggered(trigg);
}

void level_completer_multi::setPosition(SceneNode* ref1) {
  SceneNode* player = statics_::currentPlayer->Get();
  if (!player || !ref1) return;
  player->SetRotation(ref1->rotation());
}

void level_completer_multi::safeEnd() {
  // The failed mission's own controller: it knows which trigger volumes it armed.
  if (missionStageController* stages = currentMissionObject.Get()) stages->saferMethod();
}
