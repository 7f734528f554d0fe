#pragma once
// carRaceMissionFlowScript: the car race is a mission stage played in its own set of scene objects
// (cars, track, race interface, the vehicle camera). This switches between the on-foot world and
// that set, and after a won race switches back and passes the mission a second later.

#include "game/core/things.h"
#include "platform/engine/component.h"
#include "platform/engine/statics.h"

/// The car race flow of a gameplay scene (the one created last is `instance`).
class carRaceMissionFlowScript : public campus::Component {
  CAMPUS_TYPE(carRaceMissionFlowScript, campus::Component)

 public:
  /// Game seconds from the won race's continue to the mission's pass.
  static constexpr double winDelay = 1.0;

  static inline campus::Static<campus::Ref<carRaceMissionFlowScript>> instance{};

  /// What belongs to the race.
  things S_CarSceneThings;
  /// What belongs to the world after the race (hidden during it).
  things S_AfterCarSceneThings;
  /// Root of the race set (cars, track).
  campus::Ref<campus::SceneNode> carSceneG;
  /// The vehicle package's camera.
  campus::Ref<campus::SceneNode> vehicleCamGO;

  void Created() override;

  /// Switches to the race.
  void carScene();
  /// Switches back to the world.
  void afterCarScene();
  /// Shows or hides the race root and the vehicle camera.
  void RaceObject(bool state);
  /// The player won the race (the result panel's continue).
  void continueWin();
  /// Passes the mission.
  void win1();
};
