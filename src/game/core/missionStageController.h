#pragma once
// missionStageController: what the multi-objective completer needs of the stage controller that
// plays one open-world mission (levelTransitions derives from it).

#include "platform/engine/component.h"

/// A component that plays one mission's stages in order and reports the pass to the level
/// controller. The four operations below are reflected by this base class.
class missionStageController : public campus::Component {
  CAMPUS_TYPE(missionStageController, campus::Component)

 public:
  /// The mission was accepted: arm the first stage.
  virtual void Start1() = 0;
  /// The player reached a trigger volume.
  virtual void Triggered(campus::SceneNode* trigg) = 0;
  /// Tear down the running stage after a failed mission.
  virtual void saferMethod() = 0;
  /// Kills needed to finish the running stage (its enemyTempCount).
  virtual int stageKillTarget() const = 0;
};
