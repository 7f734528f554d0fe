#pragma once
// humanRaceController: the foot race. The player runs a course of five checkpoints against one
// rival runner, who follows a loop of waypoints on the navigation mesh and gets faster at every
// waypoint; the player wins by reaching the fifth checkpoint before the rival has completed its
// loop. The steps are called from the scene (mission stage starters); the player's checkpoint
// passes come from the player's trigger router ("trigger3" volumes).

#include <glm/vec3.hpp>

#include "game/core/links/foot_race.h"
#include "platform/engine/component.h"
#include "platform/engine/statics.h"
#include "platform/world/animator.h"
#include "platform/world/navigation.h"

/// The foot race of a gameplay scene (the one created last is `instance`).
class humanRaceController : public campus::Component, public footRaceLink {
  CAMPUS_TYPE(humanRaceController, campus::Component)

 public:
  /// Player checkpoint passes that end the race.
  static constexpr int checkpointsToFinish = 5;
  /// The rival's speed at the start of an attempt, and what each waypoint targeted adds.
  static constexpr float startSpeed = 0.1f;
  static constexpr float speedStep = 0.08f;
  /// How near the rival must come to its waypoint to head for the next one.
  static constexpr float waypointReach = 1.5f;
  /// Game seconds of the introduction's walk animation.
  static constexpr double introWalk = 1.2;
  /// The rival's animation parameter and its values.
  static constexpr const char* stateParam = "state";
  static constexpr int standing = 0, walking = 1, running = 2;

  static inline campus::Static<campus::Ref<humanRaceController>> instance{};

  campus::Ref<campus::SceneNode> rival;
  /// The rival's agent, looked up when the component starts.
  campus::Ref<campus::NavAgent> rivalNAgent;
  /// Where the rival walks in the introduction.
  campus::Ref<campus::NodeTransform> dest1;
  /// Its children are the rival's waypoints, in loop order.
  campus::Ref<campus::NodeTransform> parentPoints;
  /// The waypoint the rival is heading for.
  int indexP = 0;
  /// The player's checkpoint being shown; -1 before the race.
  int playerScore = -1;
  /// Its children are the player's checkpoints, in order; only the current one is active.
  campus::Ref<campus::NodeTransform> PlayerPoints;
  glm::vec3 InitiPosRival{0.f};
  glm::vec3 InitiRotRival{0.f};
  /// The introduction has recorded the rival's pose.
  bool phliBar = false;
  /// The rival has completed its waypoint loop.
  bool reachedSecond = false;

  void Created() override;
  void Started() override;
  /// The rival heads for its next waypoint when it is near its current one.
  void Frame() override;

  /// Introduction: the rival walks to dest1 and stops.
  void firstStep();
  /// Ends the rival's walk animation.
  void stopfs();
  /// Start of the race.
  void secondStep();
  /// Sends the rival to its current waypoint, a little faster.
  void circulate();
  /// Advances the rival to its next waypoint.
  void circ2();
  /// The player passed the current checkpoint.
  void circulatePlayer() override;
  /// Reset for a new attempt.
  void init_start();
  /// Stops the rival.
  void init_end();

  /// The rival's animator (on the rival's node), or nullptr.
  campus::AnimatorHandle* rivalAnimator() const;
  /// Number of the rival's waypoints.
  int waypointCount() const;
};
