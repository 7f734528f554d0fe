#pragma once
// secureMission: the escort mission. Every attempt builds its cast afresh (the friend and one
// enemy per spawn point), wakes them in steps and sends the friend along its route with a health
// bar and a minimap marker; the friend stops when hit, the mission fails when the friend dies and
// passes when the stage's enemies are down. Scenes bind the steps to the mission stage's starters
// and to the friend's hit and death events.

#include "platform/engine/component.h"
#include "platform/packages/ai.h"

/// The escort of one mission, on child 4 of its stage controller.
class secureMission : public campus::Component {
  CAMPUS_TYPE(secureMission, campus::Component)

 public:
  /// Name of the container of each attempt's cast.
  static constexpr const char* containerName = "new transforms";
  /// Game seconds from building the cast to waking the friend.
  static constexpr double wakeDelay = 0.1;
  /// Game seconds a hit friend stands still.
  static constexpr double hitPause = 17;
  /// The friend's patrol speed once it walks on after a hit.
  static constexpr float restoredSpeed = 0.5f;

  /// Template of the friend, created at its own world placement.
  campus::Ref<campus::SceneNode> mainActor;
  /// Template of one enemy.
  campus::Ref<campus::SceneNode> Enemy;
  /// Its children are the enemy spawn points.
  campus::Ref<campus::SceneNode> SpawnPoints;
  /// The attempt's cast: child 0 the friend, then the enemies in spawn-point order.
  campus::Ref<campus::SceneNode> mainCharsTr;
  /// The friend's route.
  campus::Ref<campus::WaypointArea> vWArea;
  /// The friend of this attempt; empty before the first attempt.
  campus::Ref<campus::SceneNode> dost;

  /// Builds the cast for a new attempt, discarding the previous one.
  void init_level();
  /// Wakes the friend.
  void activeAll();
  /// Wakes the enemies.
  void EnemyActive();
  /// Starts the escort: the friend walks its route, health bar and marker shown.
  void assignWayP();
  void dostGotHit();
  void restoreHit();
  void friendDied();
  /// The stage's enemies are down: the mission passes.
  void completed();
  void IndicatorDestory(campus::SceneNode* indicator);
  void HealthBarD(bool val);
  void dostRemoveMarkerSHOW();
  void dostRemoveMarker();
  void clearElements(campus::SceneNode* trans);

  /// The friend's AI controller, or null.
  campus::AIController* friendAI() const;
};
