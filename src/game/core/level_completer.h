#pragma once
// Kill-count completion: level_completer decides when a linear level's fighting is done;
// level_completer_multi runs the open world's missions through their stage controllers and ends
// them as open-world passes. Both tell the level controller.

#include <vector>

#include "game/core/missionStageController.h"
#include "platform/engine/component.h"
#include "platform/engine/statics.h"

/// Completer of the linear levels: child i of its node is level i + 1.
class level_completer : public campus::Component {
  CAMPUS_TYPE(level_completer, campus::Component)

 public:
  /// What finishes a linear level.
  CAMPUS_NESTED_ENUM(booleans_, enemyCount = 0, enemyCountInTransformOpt = 1, trigger = 2, itemCollect = 3, none = 4)

  struct options_ {
    CAMPUS_RECORD(options_)
    /// For enemyCountInTransformOpt: its children are the level's enemies.
    campus::Ref<campus::SceneNode> enemyParent;
    campus::Ref<campus::SceneNode> Trigger;
  };
  /// One level's goal.
  struct POSS {
    CAMPUS_RECORD(POSS)
    booleans_ bool_ = booleans_::enemyCount;
    options_ opt_;
  };

  /// Game seconds between the goal and the pass.
  static constexpr float passDelay = 3.5f;

  static inline campus::Static<campus::Ref<level_completer>> instance{};

  std::vector<POSS> levels;
  int current = 0;
  int enemyTempCount = 100;
  int enemyKilled = 0;
  bool once = false;

  void Created() override;
  void Started() override;

  void oneEnemyDown();
  /// Passes the level 3.5 s from now (a pick-up's direct pass).
  void pass();
  void invokePass();
};

/// Completer of the open world: child i of its node holds the stage controller of mission i + 1.
class level_completer_multi : public campus::Component {
  CAMPUS_TYPE(level_completer_multi, campus::Component)

 public:
  static constexpr float passDelay = 3.5f;

  static inline campus::Static<campus::Ref<level_completer_multi>> instance{};

  /// Designer override: store bOPT_Level as the current mission at load.
  bool bOPT_ = false;
  int bOPT_Level = 1;
  int current_level = 0;
  int enemyKilled = 0;
  /// Stage controller of the running mission.
  campus::Ref<missionStageController> currentMissionObject;
  bool once = false;

  void Created() override;

  /// A mission was accepted: activate its stage controller.
  void Start1();
  void oneEnemyDown();
  void invokePass();
  void init_next_mission();
  void Triggered(campus::SceneNode* trigg);
  /// Turns the player to ref1's rotation (position unchanged).
  void setPosition(campus::SceneNode* ref1);
  /// Tears down the running mission's stage after a failure.
  void safeEnd();
};
