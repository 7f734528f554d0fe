#pragma once
// The game's additions to the character package's AI characters: making an AI aggressive on
// sight, and the greeting bubble with its small-talk mode shared with the dialogue controller and
// the seat controller. The package's detection sphere calls the greeting through its start,
// enter, exit and frame hooks; the per-sphere state sits in an aiDetectionSphereAdditions beside
// the sphere, placed by the scene or added when the sphere starts.

#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/statics.h"
#include "platform/packages/ai.h"

/// The game's operations on any AI controller.
namespace aiAdditions {
/// Makes the AI attack its target on sight.
void zFunc(campus::AIController& ai);
void zFunc_setAgressiveTrue(campus::AIController& ai);
/// The AI's aggressive-at-first-sight setting.
bool zFunc_getAgressive(const campus::AIController& ai);
}  // namespace aiAdditions

/// The same operations for scenes, on a node carrying an AIController (or below one).
class aiControllerAdditions : public campus::Component {
  CAMPUS_TYPE(aiControllerAdditions, campus::Component)

 public:
  void zFunc();
  void zFunc_setAgressiveTrue();
  bool zFunc_getAgressive() const;
  /// The AI controller on this node or above, or null.
  campus::AIController* controller() const;
};

/// Greeting bubble and small talk of one AI detection sphere. Class-level state is shared by all
/// spheres: the conversation runs with one partner at a time.
class aiDetectionSphereAdditions : public campus::Component {
  CAMPUS_TYPE(aiDetectionSphereAdditions, campus::Component)

 public:
  /// Tag of the player while it stands in an AI's bubble (no longer a target).
  static constexpr const char* inBubbleTag = "DummyPlayer";
  /// Node name of an AI that has chased the player; it never greets again.
  static constexpr const char* chasedName = "EnemyChase";
  /// Patrol speed of a partner that walks on again.
  static constexpr float walkingPatrolSpeed = 0.5f;

  /// The sphere that started last; the dialogue controller's talk button addresses it.
  static inline campus::Static<campus::Ref<aiDetectionSphereAdditions>> MySphere{};
  /// The player as the conversation sees it (the dialogue controller's Player node).
  static inline campus::Static<campus::Ref<campus::SceneNode>> Player{};
  /// Node of the sphere the player entered last.
  static inline campus::Static<campus::Ref<campus::SceneNode>> Sphere{};
  /// Speech bubble of the AI the player entered last; its first child carries the label.
  static inline campus::Static<campus::Ref<campus::SceneNode>> TalkBar{};
  /// True while no conversation runs.
  static inline campus::Static<bool> PreState{true};

  /// Greeting lines, one drawn at random.
  std::vector<std::string> _Strter{"Don't Disturb me", "Go Away",      "What Are You Doing?",
                                   "How are you?",     "Hello...",     "Where you going?",
                                   "Who are you?",     "Hi...",        "Hello Beauty"};
  /// The player is inside this sphere and its bubble is showing.
  bool TriggerAI = false;

  /// The talk button: starts small talk with the partner, or ends it.
  void TalkingCall();
  /// The detection sphere on this node, or null.
  campus::AIDetectionSphere* sensor() const;

  /// The additions of a sphere, added beside it when the scene placed none.
  static aiDetectionSphereAdditions& Of(campus::AIDetectionSphere& sphere);
  /// The current conversation partner (game/core/conversation_partner.h).
  static campus::SceneNode* partner();

 private:
  friend struct aiSphereHooks;
  void sensorStarted();
  void greet(campus::AIDetectionSphere& sphere, campus::SceneNode& other);
  void leaveBubble(campus::AIDetectionSphere& sphere, campus::SceneNode& other);
  void faceEachFrame();
  static void setPartner(campus::SceneNode* ai);
};
