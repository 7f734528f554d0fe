#pragma once
// timeController: the countdown of timed missions. Counts the class-level remaining time down on
// every physics step while running and reports an open-world failure when it runs out.

#include "platform/engine/component.h"
#include "platform/engine/statics.h"

/// The level countdown; one per gameplay scene (a later duplicate destroys its own node).
class timeController : public campus::Component {
  CAMPUS_TYPE(timeController, campus::Component)

 public:
  /// Remaining seconds; primed by the level controller at scene load.
  static inline campus::Static<float> time{100.f};
  /// Remaining whole seconds, as the HUD shows them.
  static inline campus::Static<int> timeI{100};
  static inline campus::Static<campus::Ref<timeController>> instance{};

  /// The countdown is running.
  bool start = false;
  /// Display shown while counting.
  campus::Ref<campus::SceneNode> timerUI;

  void Created() override;
  void PhysicsStep() override;

  /// Shows the display and counts down from `numT` seconds.
  void startTimerLevel(float numT);
  /// Hides the display and stops.
  void closeTimerLevel();
};
