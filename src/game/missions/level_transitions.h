#pragma once
// levelTransitions: plays one open-world mission as an ordered list of stages (kill a group,
// reach a place, ...). It arms each stage, counts kills or waits for the stage's trigger, lets a
// running conversation finish between stages, and reports the pass after the last one.

#include <vector>

#include "game/core/missionDescriptions.h"
#include "game/core/missionStageController.h"
#include "platform/engine/statics.h"

/// The stage controller of one mission, on that mission's child of the multi-objective
/// completer. The first one created is the class-level `instance`.
class levelTransitions : public missionStageController {
  CAMPUS_TYPE(levelTransitions, missionStageController)

 public:
  /// A mission's stage list.
  struct levelData {
    CAMPUS_RECORD(levelData)
    std::vector<missionOption> levelChunks;
  };

  /// Kill target of a stage that sets none.
  static constexpr int noKillTarget = 10000;
  /// Kill count once a stage's goal is met, so later kills cannot meet it again.
  static constexpr int goalReached = -100;
  /// Game seconds from a stage's end to the next stage (then until dialogue ends).
  static constexpr double stageGap = 0.1;
  /// Game seconds from the last stage's end to the pass.
  static constexpr double finishDelay = 2.5;
  /// Game seconds from the escort goal to "DealyForActive".
  static constexpr double escortDelay = 2.0;
  /// Child of this node that carries the escort controller.
  static constexpr int escortChild = 4;
  /// Trigger names starting with this are visible objectives (beacon, icon, hidden mesh).
  static constexpr const char* objectivePrefix = "zee";

  static inline campus::Static<campus::Ref<levelTransitions>> instance{};

  levelData levelC;
  levelData currentLevelData;
  int current = 0;
  int currentLevelChunk = 0;
  int enemyTempCount = noKillTarget;
  int enemyKilled = 0;
  campus::Ref<campus::SceneNode> currentTransformTrigger;
  int totalNumberEnemies = 0;
  int enemiesKilled = 0;
  bool once = false;

  void Created() override;

  /// The mission was accepted: arm stage 0 (dropping any advance of an earlier attempt).
  void Start1() override;
  /// One of the mission's enemies died.
  void oneEnemyDown();
  /// The player reached trigger volume `trigg`.
  void Triggered(campus::SceneNode* trigg) override;
  /// After a failed mission: stops a pending advance and switches off every trigger of this
  /// controller's stage list and the shared beacon and icon.
  void saferMethod() override;
  int stageKillTarget() const override { return enemyTempCount; }
  /// Escort missions: one more enemy defeated.
  void EnemyKilled();
  /// Escort goal met: `completed` of the escort controller on child 4.
  void DealyForActive();
  void init_next_mission();
  void invokePass();
  /// Moves to the next stage at once (no starters, no kill reset).
  void nextChunkInit1();
  void init_variables();
  /// Turns the player to ref1's rotation (position unchanged).
  void setPosition(campus::SceneNode* ref1);
  /// Shows the running trigger (beacon and icon for objectives).
  void triggerOng();
  /// Hides the running trigger, its icon, the beacon and the marker icon.
  void triggerOffg();

 private:
  campus::Routine advance();
  /// Stage `index` of the stage list in use, or nullptr.
  const missionOption* stageAt(const levelData& list, int index) const;
  /// Arms the kill goal of `stage` (kill stages only).
  void armKillGoal(const missionOption& stage);
};
