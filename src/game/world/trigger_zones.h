#pragma once
// Trigger zones and portals: the player's entries into tagged volumes reach the systems that own
// them (playerTriggers), paired portals move the player (portalScript, portalsPlayer), any volume
// can send a named message on entry (genericTrigger), and race checkpoints advance their race
// marker (getTrigger).

#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/statics.h"

/// On the player: routes entries into volumes tagged "trigger", "mission", "trigger2",
/// "trigger3" and "water" to their owners, and exits from "mission" volumes.
class playerTriggers : public campus::Component {
  CAMPUS_TYPE(playerTriggers, campus::Component)

 public:
  /// Game seconds between entering water and drowning.
  static constexpr double drownDelay = 0.12;

  void Created() override;
  void TriggerEntered(campus::Collider& other) override;
  void TriggerExited(campus::Collider& other) override;

  /// Fails the level as drowned.
  void drowned();
};

/// The scene's portal pairs: entry i of listFirst is paired with entry i of listSecond.
class portalScript : public campus::Component {
  CAMPUS_TYPE(portalScript, campus::Component)

 public:
  static inline campus::Static<campus::Ref<portalScript>> instance{};

  std::vector<campus::Ref<campus::SceneNode>> listFirst;
  std::vector<campus::Ref<campus::SceneNode>> listSecond;

  void Created() override;

  /// The partner of portal `portal`, or nullptr when it is in no pair.
  campus::SceneNode* findAnother(campus::SceneNode* portal) const;
};

/// On the player: a portal moves the player in front of its partner and the portals stay
/// locked for `delay` seconds; water drowns the player.
class portalsPlayer : public campus::Component {
  CAMPUS_TYPE(portalsPlayer, campus::Component)

 public:
  /// A teleport happened and the portals are locked.
  bool once = false;
  /// Game seconds the portals stay locked after a teleport.
  float delay = 3.0f;
  /// How far in front of the destination portal the player lands.
  float frontDist = 1.0f;

  void TriggerEntered(campus::Collider& other) override;

  /// Unlocks the portals.
  void onceFalse();
  /// Fails the level as drowned.
  void drowned();
};

/// On any volume: when a collider tagged `otherTag` enters, sends `methodName` to
/// `sendCallObject`, then sets this volume's node active to `thisObjectAfterCondition`.
class genericTrigger : public campus::Component {
  CAMPUS_TYPE(genericTrigger, campus::Component)

 public:
  campus::Ref<campus::SceneNode> sendCallObject;
  std::string otherTag = "Player";
  std::string methodName = "triggerd";
  /// The message must find a receiver (the engine logs its missing-receiver error otherwise).
  bool reciverMust = false;
  bool thisObjectAfterCondition = false;

  void TriggerEntered(campus::Collider& other) override;
};

/// On a race checkpoint volume: the player reaching it advances the race marker `rc` (the
/// race's raceCode, called by its `nextCheckPoint` operation).
class getTrigger : public campus::Component {
  CAMPUS_TYPE(getTrigger, campus::Component)

 public:
  campus::Ref<campus::Component> rc;

  void TriggerEntered(campus::Collider& other) override;
};
