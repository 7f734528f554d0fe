#pragma once
// The campus's social rules for AI characters: school factions and genders with an alarm that
// turns nearby members aggressive and a once-only kill report (factionScript), guard groups that
// attack together once one is alerted (guardingSystem), and random masks for enemies
// (enemySettingScript). Scenes bind their public operations to the character package's AI
// events and to triggers.

#include <string>

#include "platform/engine/component.h"
#include "platform/physics/physics.h"
#include "platform/world/animator.h"

/// School factions; their names appear in analytics event names exactly as written.
CAMPUS_ENUM(teams, nerds = 0, bullies = 1, preppies = 2, jockeys = 3, guards = 4, villain = 5)
CAMPUS_ENUM(gender, male = 0, female = 1)

/// A faction member: raises the faction alarm, removes bodies, reports its own death once.
class factionScript : public campus::Component {
  CAMPUS_TYPE(factionScript, campus::Component)

 public:
  /// Seconds from DestoryEnemy to the removal.
  static constexpr double removeDelay = 2.0;

  teams typeTeam_ = teams::nerds;
  gender gender_ = gender::male;
  /// Alarm radius in world units.
  int radiusNearby = 6;
  /// Layers the alarm searches.
  int layer = campus::Physics::AllLayers;
  /// The death is not reported (mission fighters and characters that attack on sight).
  bool ignoreMissionFighter = false;
  /// The death has been handled.
  bool isDie = false;
  /// The node DestoryEnemy will remove.
  campus::Ref<campus::SceneNode> temp;

  void Started() override;

  /// Turns every member of this faction within radiusNearby aggressive (everybody with a
  /// faction, for the villain faction).
  void callMyNearbyBrothers();
  /// Reports this character's death to analytics, once.
  void died();
  /// Removes `enemyObj` 2 seconds later (a second call within the delay replaces it).
  void DestoryEnemy(campus::SceneNode* enemyObj);
  void Delay();

  /// The analytics event of this character's death: killed_mission_N_TEAM_GENDER while a
  /// mission runs, killed_public_TEAM_GENDER otherwise.
  std::string killEventName() const;
};

/// A group of guards (the children of allGuards): alerted once, they all attack on sight.
class guardingSystem : public campus::Component {
  CAMPUS_TYPE(guardingSystem, campus::Component)

 public:
  bool ATTACK = false;
  campus::Ref<campus::SceneNode> allGuards;

  void alertAllGuards();
};

/// Puts a random mask from the mask list on an enemy's head.
class enemySettingScript : public campus::Component {
  CAMPUS_TYPE(enemySettingScript, campus::Component)

 public:
  campus::Ref<campus::AnimatorHandle> _animator;
  bool useRandomMask = true;

  /// Looks the animator up and, when masks are wanted, places one.
  void Start1();
  void placeMask();
};
