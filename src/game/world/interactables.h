#pragma once
// World interactables and hazards: seats the player can sit on (SitOnScript, which also holds the
// current conversation partner), pulley levers raising and lowering solid doors with a cut-away
// camera (pulley_trigger, managerPulleysDoors, player_triggers1), doors that open by themselves
// (doorOpen) and spike traps that pin and kill the first character touching them (zSpikes).

#include <string>

#include <glm/vec3.hpp>

#include "game/core/conversation_partner.h"
#include "game/core/links/seat.h"
#include "platform/engine/component.h"
#include "platform/engine/routine.h"
#include "platform/engine/statics.h"
#include "platform/world/animator.h"

namespace campus {
class CollisionMessage;
}

// --- Seats -------------------------------------------------------------------------------------

/// On the player character: the approach volumes ("Left", "Right", "Front") of a seat offer the
/// dialogue controller's sit button; sitting locks input, turns physics off and slides the player
/// onto the seat (child 0 of the volume) facing the volume's way. Also the current conversation
/// partner of the talk feature and whether it is chasing the player.
class SitOnScript : public campus::Component, public seatLink, public seatPartnerLink {
  CAMPUS_TYPE(SitOnScript, campus::Component)

 public:
  static inline campus::Static<campus::Ref<SitOnScript>> _instance{};
  /// The approach volume the player is in; empty outside.
  static inline campus::Static<campus::Ref<campus::SceneNode>> SitDir{};

  /// Where the player was when it sat down.
  glm::vec3 PlayerPos{0.f};
  /// Standing (not seated).
  bool PreState = true;
  /// The last answer of Chase_Status.
  bool Chase = false;

  /// Per frame, the share of the remaining way (and turn) the seated player slides.
  static constexpr float slideFactor = 0.1f;

  void Started() override;
  void Frame() override;
  void TriggerEntered(campus::Collider& other) override;
  void TriggerExited(campus::Collider& other) override;

  void Sit_StandCall() override;
  bool Chase_Status() override;
  /// The current conversation partner (an AI character), the one the talk feature holds.
  static campus::SceneNode* ThisObject() { return conversationPartner::Get(); }
  static void SetThisObject(campus::SceneNode* ai) { conversationPartner::Set(ai); }

  /// Whether a volume's node name makes it a seat's approach volume.
  static bool IsApproach(const std::string& name) { return name == "Left" || name == "Right" || name == "Front"; }

 private:
  void setSitLabel(const std::string& text) const;
  void setSitButton(bool shown) const;
  void setSitAnimation(bool sitting) const;
};

// --- Pulley doors ------------------------------------------------------------------------------

class managerPulleysDoors;

/// On the player character (beside its animator): reaches for `rightHandObj` with the right hand
/// while `actNow` is set.
class player_triggers1 : public campus::Component, public campus::AnimatorIKReceiver {
  CAMPUS_TYPE(player_triggers1, campus::Component)

 public:
  campus::Ref<campus::AnimatorHandle> animator;
  campus::Ref<campus::SceneNode> rightHandObj;
  bool actNow = false;

  void Started() override;
  void AnimatorIK(int layerIndex) override;
};

/// A lever's trigger volume: the player inside is offered the action button; pressing it (the
/// E key or the on-screen "zAction") swings the lever, then the door slides up or back down and
/// the cut-away camera shows it. A press during a swing is refused.
class pulley_trigger : public campus::Component {
  CAMPUS_TYPE(pulley_trigger, campus::Component)

 public:
  campus::Ref<campus::SceneNode> door;
  campus::Ref<campus::SceneNode> doorCamRef;
  float doorYUP = 7.46f;
  float doorYDOWN = 0;
  /// Door closed and lever in its first position.
  bool stateUp = true;
  campus::Ref<campus::SceneNode> pulley;
  campus::Ref<campus::SceneNode> hand;
  campus::Ref<managerPulleysDoors> pManager;
  /// A lever swing is running.
  bool canNotTrig = false;

  /// Lever swing and door move, in seconds.
  static constexpr float swingDelay = 1.0f, swingTime = 1.0f, doorDelay = 2.0f, doorTime = 2.5f;
  /// Degrees the lever swings to.
  static constexpr float swingAngle = 40.f;

  void TriggerEntered(campus::Collider& other) override;
  void TriggerStayed(campus::Collider& other) override;
  void TriggerExited(campus::Collider& other) override;

  void trig();
  void triggerUp(float x);
  void canTRIG();
  void doorOpen();
  void doorClose();
  /// The door arrived (open or closed): the scene's navigation mesh is made again.
  void doorMoved();

 private:
  void moveDoor(float y);
};

/// The scene's pulley manager: the cut-away camera (shown for `totalTime` seconds, zooming from
/// 100 to 35 degrees by 0.004 a physics step) and the player's reaching hand.
class managerPulleysDoors : public campus::Component {
  CAMPUS_TYPE(managerPulleysDoors, campus::Component)

 public:
  campus::Ref<campus::SceneNode> cameraGO;
  campus::Ref<player_triggers1> pTriggers;
  float totalTime = 5;
  float _timer = 0;
  float lerpValue = 0;
  bool cameraAct = false;

  static constexpr float zoomStep = 0.004f, wideFov = 100.f, narrowFov = 35.f;

  void Started() override;
  void PhysicsStep() override;

  void setNewCam(campus::SceneNode* ref1);
  void setPlayerHand(campus::SceneNode* hand);
  void setHandDeactive();

 private:
  campus::Routine findPlayer();
};

/// A door that opens by itself 2 s after the scene starts: turned about its local y axis to
/// `doorYUP` degrees (`Y` set) or moved to local height `doorYUP`.
class doorOpen : public campus::Component {
  CAMPUS_TYPE(doorOpen, campus::Component)

 public:
  float doorYUP = 0;
  campus::Ref<campus::SceneNode> door;
  float time = 1;
  bool Y = false;

  static constexpr float startDelay = 2.0f;

  void Started() override;
};

// --- Spike traps -------------------------------------------------------------------------------

/// On the moving spikes (with the trap's trigger volume): rises and sinks forever (stay `upTime`,
/// sink 1 s, stay `downTime`, rise 1 s); the first character whose body part touches it is
/// pinned and dies 0.11 s later. Each trap takes one victim in its lifetime.
class zSpikes : public campus::Component {
  CAMPUS_TYPE(zSpikes, campus::Component)

 public:
  float yDOWN = 0;
  float yUP = 0;
  float downTime = 0;
  float upTime = 0;
  /// A victim has been taken (never cleared).
  bool inConect = false;
  campus::Ref<campus::SceneNode> impaled;
  /// An entry has been handled since the last exit.
  bool once = false;
  campus::Ref<campus::CollisionMessage> ICIC;

  static constexpr float moveTime = 1.0f;
  static constexpr double killDelay = 0.11;

  void Started() override;
  void TriggerEntered(campus::Collider& other) override;
  void TriggerExited(campus::Collider& other) override;

  void down();
  void up();
  void death();
};
