/*
 * Runs a mission as a list of stages. Start1 resets the state, fires stage 0 and copies levelC
 * into currentLevelData, where currentLevelChunk then marks the running stage. A stage ends when
 * its trigger volume is reached (Triggered) or enough enemies fall (oneEnemyDown); both start
 * advance, which waits and then begins the next stage or, past the last one, reports the pass to
 * gameController. saferMethod drops a pending advance and clears the markers. EnemyKilled serves
 * the escort and keeps a count apart from the stage kills.
 */
#include "game/missions/level_transitions.h"

#include <string_view>

#include "game/core/gameController.h"
#include "game/core/playerPrefz.h"
#include "game/core/statics_.h"
#include "game/missions/feedback.h"
#include "game/core/links/dialogue.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/packages/minimap.h"
#include "platform/world/rendering.h"

using campus::Ref;
using campus::SceneNode;

namespace {

// Whether a trigger gets a beacon depends on its node name alone, so renaming a trigger node can
// add or remove its markers.
bool isObjective(const SceneNode& trigger) {
  return std::string_view(trigger.name).starts_with(levelTransitions::objectivePrefix);
}

void fire(const missionOption& stage) {
  // A copy: the calls may change the stage list they came from.
  const campus::SceneEvent starters = stage.starters;
  starters.Invoke();
}

}  // namespace

CAMPUS_DEFINE_RECORD(levelTransitions::levelData) { CAMPUS_FIELD(levelChunks); }

CAMPUS_DEFINE_TYPE(levelTransitions) {
  CAMPUS_FIELD(levelC);
  CAMPUS_FIELD(currentLevelData);
  CAMPUS_FIELD(current);
  CAMPUS_FIELD(currentLevelChunk);
  CAMPUS_FIELD(enemyTempCount);
  CAMPUS_FIELD(enemyKilled);
  CAMPUS_FIELD(currentTransformTrigger);
  CAMPUS_FIELD(totalNumberEnemies);
  CAMPUS_FIELD(enemiesKilled);
  CAMPUS_FIELD(once);
  CAMPUS_OP(Start1);
  CAMPUS_OP(oneEnemyDown);
  CAMPUS_OP(Triggered);
  CAMPUS_OP(saferMethod);
  CAMPUS_OP(stageKillTarget);
  CAMPUS_OP(EnemyKilled);
  CAMPUS_OP(DealyForActive);
  CAMPUS_OP(init_next_mission);
  CAMPUS_OP(invokePass);
  CAMPUS_OP(nextChunkInit1);
  CAMPUS_OP(init_variables);
  CAMPUS_OP(setPosition);
  CAMPUS_OP(triggerOng);
  CAMPUS_OP(triggerOffg);
}

void levelTransitions::Created() {
  // The first component keeps the role here, unlike particlesManager and soundFxHits, where the
  // newest takes over. A later one stays in the scene but is not reachable through `instance`.
  if (instance->Get()) {
    campus::Log::Info("this G.O is violating singelton pattern : " + node()->name);
    return;
  }
  instance = Ref<levelTransitions>(this);
}

const missionOption* levelTransitions::stageAt(const levelData& list, int index) const {
  // An index equal to the list size is the normal sign that the mission is over, so callers must
  // handle nullptr. The pointer returned otherwise leads into the list and is good only until that
  // list changes.
  if (index < 0 || index >= static_cast<int>(list.levelChunks.size())) return nullptr;
  return &list.levelChunks[static_cast<std::size_t>(index)];
}

void levelTransitions::armKillGoal(const missionOption& stage) {
  // The goal is the number of direct children at this moment: with 5 children, the fifth
  // oneEnemyDown completes the stage. Stages of other kinds leave both counters untouched.
  if (stage.enum_v == enum_options::enemyCount) {
    enemyKilled = 0;
    enemyTempCount = node()->childCount();
  } else if (stage.enum_v == enum_options::enemyCountInTransformOpt) {
    enemyKilled = 0;
    if (SceneNode* parent = stage.enemyParent.Get()) {
      enemyTempCount = parent->childCount();
    } else {
      // The goal stays at its earlier value in this case; on a first stage that is noKillTarget,
      // set by init_variables.
      campus::Log::Error("levelTransitions " + node()->Path() + ": a stage counting the enemies of enemyParent has none");
    }
  }
}

void levelTransitions::Start1() {
  // An advance left over from an earlier attempt must not act on this one.
  StopAllRoutines();
  // Fresh state, and the stages of the current mission.
  init_variables();
  // Has to follow init_variables, which sets `current` to 0.
  current = playerPrefz::getCurrentLevel(1);
  const missionOption* first = stageAt(levelC, 0);
  if (!first) campus::Log::Warning("levelTransitions " + node()->Path() + ": the mission has no stages");
  // The first stage: its kill goal, if any, and its start.
  if (first) {
    armKillGoal(*first);
    fire(*first);
  }
  // (The starters may have changed the list; take it as it stands now.)
  currentLevelData = levelC;
  if (const missionOption* stage = stageAt(currentLevelData, 0); stage && stage->enum_v == enum_options::trigger) {
    currentTransformTrigger = stage->Trigger;
    triggerOng();
  }
}

void levelTransitions::triggerOng() {
  SceneNode* trigger = currentTransformTrigger.Get();
  if (!trigger) return;
  trigger->SetActive(true);
  // Other triggers are only switched on; beacon, minimap icon and the hidden renderer are for
  // objectives.
  if (!isObjective(*trigger)) return;
  particlesManager* particles = particlesManager::instance->Get();
  // Mission 1 gets the beacon without the minimap icon.
  if (particles && playerPrefz::getCurrentLevel(1) != 1) particles->setMarker1(trigger);
  if (particles) particles->setTrParticles(trigger);
  // Only the drawing is turned off; the node stays active, so the volume can still be reached
  // while the beacon marks the place.
  if (auto* renderer = trigger->GetComponent<campus::Renderer>()) renderer->SetEnabled(false);
}

void levelTransitions::triggerOffg() {
  SceneNode* trigger = currentTransformTrigger.Get();
  if (!trigger) return;
  trigger->SetActive(false);
  if (auto* icon = trigger->GetComponent<campus::MapIcon>()) icon->DestroyIcon();
  if (particlesManager* particles = particlesManager::instance->Get()) {
    particles->disableTrParticles();
    particles->hideMarker1();
  }
}

void levelTransitions::oneEnemyDown() {
  ++enemyKilled;
  // With a goal of 3, the first two calls only count and the third starts advance. The counter
  // then holds goalReached until armKillGoal or init_variables sets it back to 0.
  if (enemyKilled >= enemyTempCount) {
    StartRoutine(advance());
    enemyKilled = goalReached;
  }
}

void levelTransitions::Triggered(SceneNode* trigg) {
  // Only the running trigger stage's own volume counts.
  const missionOption* stage = stageAt(currentLevelData, currentLevelChunk);
  // The separate null test matters: an unset currentTransformTrigger also yields nullptr, and the
  // two would otherwise compare equal.
  if (!stage || stage->enum_v != enum_options::trigger || !trigg || trigg != currentTransformTrigger.Get()) return;
  // Both flags are read before the calls below, which could change the stage list that `stage`
  // points into.
  const bool dialogueBefore = stage->cutscene_start;
  const bool dialogueAfter = stage->cutscene_end;
  // The reached volume leaves the map and switches off.
  if (auto* icon = trigg->GetComponent<campus::MapIcon>()) icon->Hide();
  triggerOffg();
  // The stage's conversations: one before moving the player to the volume, one after.
  conversationLink* dialogue = coreLink<conversationLink>::Find();
  if (dialogueBefore) {
    if (dialogue) dialogue->startDialouges();
    setPosition(trigg);
  }
  if (dialogueAfter && dialogue) dialogue->startDialouges();
  // On to the next stage.
  StartRoutine(advance());
}

campus::Routine levelTransitions::advance() {
  // Next stage, after the gap between stages and once no conversation runs.
  ++currentLevelChunk;
  // The gap comes before the conversation test, so a conversation that begins during the gap also
  // holds the next stage back.
  co_await campus::wait(stageGap);
  co_await campus::waitUntil([] { return !conversationLink::dialouge_runnin.get(); });
  // Past the last stage: the mission passes.
  const missionOption* stage = stageAt(currentLevelData, currentLevelChunk);
  // With 3 stages the indexes run from 0 to 2; the advance that raises the index to 3 finds no
  // stage and ends the mission after finishDelay.
  if (!stage) {
    co_await campus::wait(finishDelay);
    init_next_mission();
    co_return;
  }
  // The next stage begins.
  const missionOption next = *stage;
  fire(next);
  if (next.enum_v == enum_options::trigger) {
    currentTransformTrigger = next.Trigger;
    triggerOng();
  }
  // Counted after the starters have run, so enemies they add under the counted parent belong to
  // the goal: 2 present and 4 added make 6.
  armKillGoal(next);
}

// Steps on at once, without the gap or the wait for conversations. It neither fires the stage's
// starters nor arms a kill goal; it only switches on a trigger or passes the mission.
void levelTransitions::nextChunkInit1() {
  ++currentLevelChunk;
  const missionOption* stage = stageAt(currentLevelData, currentLevelChunk);
  if (!stage) {
    init_next_mission();
    return;
  }
  if (stage->enum_v == enum_options::trigger) {
    currentTransformTrigger = stage->Trigger;
    triggerOng();
  }
}

void levelTransitions::saferMethod() {
  // The failed attempt's pending advance (a next stage, or the pass) ends with it.
  StopAllRoutines();
  // Goes through the whole list and not just the current trigger, so a volume switched on by other
  // means goes off too.
  for (const missionOption& stage : currentLevelData.levelChunks) {
    if (SceneNode* trigger = stage.Trigger.Get()) trigger->SetActive(false);
  }
  if (particlesManager* particles = particlesManager::instance->Get()) {
    particles->disableTrParticles();
    particles->hideMarker1();
  }
}

void levelTransitions::EnemyKilled() {
  ++enemiesKilled;
  // With totalNumberEnemies at 2, the second kill schedules the escort message. The operation is
  // given by name, so the string must match the registered spelling.
  if (enemiesKilled >= totalNumberEnemies) InvokeLater("DealyForActive", escortDelay);
}

void levelTransitions::DealyForActive() {
  // escortChild is an index, so the node needs at least escortChild + 1 children before GetChild
  // may be called.
  if (node()->childCount() <= escortChild) {
    campus::Log::Error("levelTransitions " + node()->Path() + ": no escort controller on child " +
                       std::to_string(escortChild));
    return;
  }
  campus::engine().SendNamedMessage(*node()->GetChild(escortChild), "completed", {}, false);
}

void levelTransitions::init_next_mission() {
  if (gameController* level = gameController::instance->Get()) level->LevelPassed_openWorld();
}

void levelTransitions::invokePass() {
  // init_variables does not clear this flag, so a restarted attempt cannot pass through here
  // again. The pass made by advance calls init_next_mission directly and is not held back by it.
  if (once) return;
  once = true;
  init_next_mission();
}

void levelTransitions::init_variables() {
  enemiesKilled = 0;
  current = 0;
  enemyTempCount = noKillTarget;
  enemyKilled = 0;
  currentLevelChunk = 0;
}

void levelTransitions::setPosition(SceneNode* ref1) {
  SceneNode* player = statics_::currentPlayer->Get();
  if (player && ref1) player->SetRotation(ref1->rotation());
}
