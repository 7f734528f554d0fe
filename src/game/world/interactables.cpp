/*
 * Drives the things in the world that the player can use or be hurt by: seats, lever-operated
 * doors, doors that move at scene start, and spikes. Sitting is a toggle: a trigger volume stores
 * the seat, Sit_StandCall flips PreState, and Frame slides the seated player into place. Pulling a
 * lever runs along a chain of tween callbacks, in which trig() swings it, canTRIG() then moves the
 * door and doorMoved() rebuilds the navigation mesh. Meanwhile managerPulleysDoors holds the
 * player's hand to the lever by way of player_triggers1 and runs a timed door camera. The spikes
 * loop on their own tweens and kill a caught character after a delay.
 */
#include "game/world/interactables.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "game/core/gameController.h"
#include "game/core/gameUIController.h"
#include "game/core/links/dialogue.h"
#include "game/core/statics_.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/ui.h"
#include "platform/packages/ai.h"
#include "platform/packages/character_base.h"
#include "platform/packages/joystick.h"
#include "platform/packages/keyboard.h"
#include "platform/packages/melee_input.h"
#include "platform/packages/ragdoll.h"
#include "platform/physics/physics.h"
#include "platform/world/nav_surface.h"
#include "platform/world/rendering.h"
#include "platform/world/tween.h"

using campus::Collider;
using campus::Ref;
using campus::SceneNode;

namespace {

// The button belongs to the dialogue side and is fetched on every use, so callers must cope with
// null while no dialogue is linked.
SceneNode* sitButton() {
  dialogueLink* d = coreLink<dialogueLink>::Find();
  return d ? d->SitButton() : nullptr;
}

/// Rotation lerp as game engines do it: component-wise along the shorter way, normalised.
glm::quat lerpRotation(const glm::quat& a, glm::quat b, float t) {
  // q and -q are the same rotation. Without the flip, b = -a would blend through zero at t = 0.5,
  // which cannot be normalised; flipped, the result stays a.
  if (glm::dot(a, b) < 0.f) b = -b;
  const glm::quat q(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
  return glm::normalize(q);
}

// One SitOnScript serves both links, each through its own interface. The lambdas read _instance
// when called, so registering before any seat script has started is fine.
const bool seatLinked = (coreLink<seatLink>::Provide([]() -> seatLink* { return SitOnScript::_instance->Get(); }),
                         coreLink<seatPartnerLink>::Provide(
                             []() -> seatPartnerLink* { return SitOnScript::_instance->Get(); }),
                         true);

}  // namespace

// --- SitOnScript -------------------------------------------------------------------------------

CAMPUS_DEFINE_TYPE(SitOnScript) {
  CAMPUS_FIELD(PlayerPos);
  CAMPUS_FIELD(PreState);
  CAMPUS_FIELD(Chase);
  CAMPUS_OP(Sit_StandCall);
  CAMPUS_OP(Chase_Status);
}

void SitOnScript::Started() {
  (void)seatLinked;
  // The script that starts last is the one both links return.
  _instance = Ref<SitOnScript>(this);
}

void SitOnScript::setSitLabel(const std::string& text) const {
  SceneNode* button = sitButton();
  // The label sits on the button's first child.
  if (!button || button->childCount() == 0) return;
  if (auto* label = button->GetChild(0)->GetComponent<campus::TextLabel>()) label->SetText(text);
}

void SitOnScript::setSitButton(bool shown) const {
  if (SceneNode* button = sitButton()) button->SetActive(shown);
}

void SitOnScript::setSitAnimation(bool sitting) const {
  if (auto* animator = node()->GetComponentInChildren<campus::AnimatorHandle>(true)) animator->SetBool("Sit", sitting);
}

void SitOnScript::TriggerEntered(Collider& other) {
  SceneNode* volume = other.node();
  if (!volume || node()->tag != "Player" || !IsApproach(volume->name)) return;
  // Asked last because the call can switch off a dead chaser. A volume entered during a chase is
  // not remembered, and the button appears only on a later entry.
  if (Chase_Status()) return;
  SitDir = Ref<SceneNode>(volume);
  setSitButton(true);
}

void SitOnScript::TriggerExited(Collider& other) {
  SceneNode* volume = other.node();
  if (!volume || !IsApproach(volume->name)) return;
  if (node()->tag != "Player" && node()->tag != "DummyPlayer") return;
  // Sitting down turns the player's capsule off, which ends its volume contacts: that is not
  // walking out of the volume, and the seated player stays seated.
  if (auto* capsule = GetComponent<campus::CapsuleCollider>(); capsule && !capsule->enabled()) return;
  // Returns everything to standing, whether or not the player ever sat. Clearing the seat also
  // stops the slide in Frame.
  SitDir = Ref<SceneNode>();
  PreState = true;
  setSitButton(false);
  setSitAnimation(false);
  if (auto* input = GetComponent<campus::MeleeInput>()) input->SetLockInput(false);
  setSitLabel("SIT");
}

// PreState is true while standing, so the first call sits down and the next one stands up.
void SitOnScript::Sit_StandCall() {
  if (PreState) {
    // Taken before the slide begins: for side seats Frame holds the player to these starting
    // coordinates on the axes that must not change.
    PlayerPos = node()->position();
    PreState = false;
    setSitAnimation(true);
    if (auto* input = GetComponent<campus::MeleeInput>()) input->SetLockInput(true);
    // With the capsule off, nothing would hold the body up against the floor, so gravity has to go
    // off with it.
    if (auto* body = GetComponent<campus::Rigidbody>()) body->useGravity = false;
    // The disabled capsule is also how TriggerExited recognises a seated player.
    if (auto* capsule = GetComponent<campus::CapsuleCollider>()) capsule->SetEnabled(false);
    setSitLabel("STAND");
  } else {
    // Gravity, the collider and input come back with the stand-up animation's event.
    PreState = true;
    // SitDir is kept, so the player can sit down again without leaving and re-entering the volume.
    setSitAnimation(false);
    setSitLabel("SIT");
  }
}

void SitOnScript::Frame() {
  SceneNode* seat = SitDir->Get();
  if (PreState || !seat) return;
  SceneNode* self = node();
  // Each frame covers the fraction slideFactor of what is left, so the turn slows as it nears the
  // seat's rotation. At a factor of 0.1, 10 degrees would become 9, then 8.1.
  self->SetRotation(lerpRotation(self->rotation(), seat->rotation(), slideFactor));
  // A seat without a child spot only turns the player.
  if (seat->childCount() == 0) return;
  SceneNode* spot = seat->GetChild(0);
  const glm::vec3 c = spot->position();
  glm::vec3 target = self->position();
  // A "Front" seat draws the player to the spot on all three axes. For a side seat, with PlayerPos
  // (1, 0, 5) and the spot at (3, 1, 9), the target is (1, 0, 9) if the spot is named "Z" and (3,
  // 0, 5) otherwise, so the height never changes. Under other names the target stays the player's
  // own position.
  if (seat->name == "Front") {
    target = c;
  } else if (seat->name == "Left" || seat->name == "Right") {
    // A side seat runs along one world axis: the player slides along it only.
    target = spot->name == "Z" ? glm::vec3(PlayerPos.x, PlayerPos.y, c.z) : glm::vec3(c.x, PlayerPos.y, PlayerPos.z);
  }
  self->SetPosition(glm::mix(self->position(), target, slideFactor));
}

// Works the answer out afresh on each call and keeps it in Chase. No chaser, or one without an AI
// controller, counts as no chase.
bool SitOnScript::Chase_Status() {
  SceneNode* ai = ThisObject();
  if (!ai) {
    Chase = false;
    return Chase;
  }
  auto* controller = ai->GetComponent<campus::AIController>();
  if (!controller) controller = ai->GetComponentInChildren<campus::AIController>(true);
  Chase = controller && controller->currentState == campus::AIState::Chase;
  if (Chase && controller->dead()) {
    // A dead chaser leaves the scene, and the seat is offered again.
    Chase = false;
    // Switched off first and forgotten after, so the next call takes the early return above.
    ai->SetActive(false);
    SetThisObject(nullptr);
  }
  return Chase;
}

// --- player_triggers1 --------------------------------------------------------------------------

CAMPUS_DEFINE_TYPE(player_triggers1) {
  CAMPUS_FIELD(animator);
  CAMPUS_FIELD(rightHandObj);
  CAMPUS_FIELD(actNow);
}

void player_triggers1::Started() { animator = Ref<campus::AnimatorHandle>(GetComponent<campus::AnimatorHandle>()); }

void player_triggers1::AnimatorIK(int) {
  campus::AnimatorHandle* a = animator.Get();
  SceneNode* target = rightHandObj.Get();
  // The manager's setPlayerHand and setHandDeactive switch this on and off; a missing hand target
  // also leaves the animation alone.
  if (!actNow || !a || !target) return;
  // Weight 1 puts the hand fully on the target instead of blending it with the animation.
  a->SetIKPositionWeight(campus::IKGoal::RightHand, 1);
  a->SetIKRotationWeight(campus::IKGoal::RightHand, 1);
  a->SetIKPosition(campus::IKGoal::RightHand, target->position());
  a->SetIKRotation(campus::IKGoal::RightHand, target->rotation());
}

// --- pulley_trigger ----------------------------------------------------------------------------

CAMPUS_DEFINE_TYPE(pulley_trigger) {
  CAMPUS_FIELD(door);
  CAMPUS_FIELD(doorCamRef);
  CAMPUS_FIELD(doorYUP);
  CAMPUS_FIELD(doorYDOWN);
  CAMPUS_FIELD(stateUp);
  CAMPUS_FIELD(pulley);
  CAMPUS_FIELD(hand);
  CAMPUS_FIELD(pManager);
  CAMPUS_FIELD(canNotTrig);
  CAMPUS_OP(trig);
  CAMPUS_OP(triggerUp);
  // canTRIG and doorMoved are handed to the tweens as strings, so a rename must also change the
  // oncomplete values below.
  CAMPUS_OP(canTRIG);
  CAMPUS_OP(doorOpen);
  CAMPUS_OP(doorClose);
  CAMPUS_OP(doorMoved);
}

void pulley_trigger::TriggerEntered(Collider& other) {
  if (!other.node() || !other.node()->CompareTag("Player")) return;
  if (gameUIController* hud = gameUIController::instance->Get()) hud->actionHideShow(true);
}

void pulley_trigger::TriggerExited(Collider& other) {
  if (!other.node() || !other.node()->CompareTag("Player")) return;
  if (gameUIController* hud = gameUIController::instance->Get()) hud->actionHideShow(false);
}

void pulley_trigger::TriggerStayed(Collider& other) {
  if (!other.node() || !other.node()->CompareTag("Player")) return;
  // A touch of the on-screen button shorter than a physics step is never held at a step, but
  // its press is still seen: it counts as well as holding it.
  if (campus::KeyboardInput::GetKeyDown("E") || campus::VirtualInput::GetButton("zAction") ||
      campus::VirtualInput::GetButtonDown("zAction"))
    trig();
}

void pulley_trigger::trig() {
  // TriggerStayed can call this on every physics step while the button is held; the guard lets one
  // pull through per swing. Holding on after canTRIG has cleared it starts the next pull.
  if (canNotTrig) return;
  canNotTrig = true;
  if (managerPulleysDoors* m = pManager.Get()) m->setPlayerHand(hand.Get());
  // With a lever, stateUp flips while the tween is still running, so canTRIG sees the new value.
  // Starting from true, the lever turns by +swingAngle, the flag becomes false and the door opens;
  // the next pull turns it by -swingAngle and closes the door.
  triggerUp(stateUp ? swingAngle : -swingAngle);
  stateUp = !stateUp;
}

void pulley_trigger::triggerUp(float x) {
  if (!pulley) {
    // Without a lever there is no swing to wait for: the door follows at once.
    campus::Log::Warning("pulley_trigger: " + node()->Path() + " has no lever (pulley)");
    canTRIG();
    return;
  }
  // The tween runs on the lever's node, so the callback has to be directed to this node
  // explicitly.
  campus::Tween::RotateTo(pulley.Get(), {.x = x,
                                         .time = swingTime,
                                         .delay = swingDelay,
                                         .isLocal = true,
                                         .easetype = campus::EaseType::linear,
                                         .oncomplete = "canTRIG",
                                         .oncompletetarget = Ref<SceneNode>(node())});
}

void pulley_trigger::canTRIG() {
  // The guard covers the swing only: the lever can be pulled again while the door is still moving.
  canNotTrig = false;
  if (managerPulleysDoors* m = pManager.Get()) m->setHandDeactive();
  if (stateUp)
    doorClose();
  else
    doorOpen();
}

// y is a height in the door's local space. The camera shot is requested even when no door is set.
void pulley_trigger::moveDoor(float y) {
  if (door)
    campus::Tween::MoveTo(door.Get(), {.y = y,
                                       .time = doorTime,
                                       .delay = doorDelay,
                                       .isLocal = true,
                                       .easetype = campus::EaseType::linear,
                                       .oncomplete = "doorMoved",
                                       .oncompletetarget = Ref<SceneNode>(node())});
  if (managerPulleysDoors* m = pManager.Get()) m->setNewCam(doorCamRef.Get());
}

void pulley_trigger::doorOpen() { moveDoor(doorYUP); }

void pulley_trigger::doorClose() { moveDoor(doorYDOWN); }

// Runs on the tween's completion, so the mesh is built with the door at rest in its final place.
void pulley_trigger::doorMoved() {
  // The door is part of the static world the navigation mesh is made from: walks and agents
  // lead through the doorway once it is open and round the wall once it is closed again.
  if (auto* surface = campus::engine().FindObjectOfType<campus::NavMeshSurface>()) surface->Rebuild();
}

// --- managerPulleysDoors -----------------------------------------------------------------------

CAMPUS_DEFINE_TYPE(managerPulleysDoors) {
  CAMPUS_FIELD(cameraGO);
  CAMPUS_FIELD(pTriggers);
  CAMPUS_FIELD(totalTime);
  CAMPUS_FIELD(_timer);
  CAMPUS_FIELD(lerpValue);
  CAMPUS_FIELD(cameraAct);
  CAMPUS_OP(setNewCam);
  CAMPUS_OP(setPlayerHand);
  CAMPUS_OP(setHandDeactive);
}

void managerPulleysDoors::Started() { StartRoutine(findPlayer()); }

// The lookup happens once, a second after the start. If no player with a player_triggers1 is found
// by then, pTriggers stays empty and the hand calls do nothing.
campus::Routine managerPulleysDoors::findPlayer() {
  if (SceneNode* cam = cameraGO.Get()) cam->SetActive(false);
  co_await campus::wait(1.0);
  SceneNode* player = statics_::currentPlayer->Get();
  // The level controller's own reference is the fallback when the shared one is empty.
  if (!player)
    if (gameController* level = gameController::instance->Get()) player = level->currentPlayer.Get();
  if (player) {
    auto* triggers = player->GetComponent<player_triggers1>();
    if (!triggers) triggers = player->GetComponentInChildren<player_triggers1>(true);
    if (triggers) pTriggers = Ref<player_triggers1>(triggers);
  }
}

void managerPulleysDoors::PhysicsStep() {
  if (!cameraAct) return;
  // The shot's end goes by accumulated time but the zoom by step count, so a short totalTime can
  // cut the shot off before narrowFov is reached.
  _timer += static_cast<float>(campus::engine().time.fixedDeltaTime);
  SceneNode* cam = cameraGO.Get();
  if (campus::Camera* c = cam ? cam->GetComponentInChildren<campus::Camera>(true) : nullptr)
    c->fieldOfView = wideFov + (narrowFov - wideFov) * std::clamp(lerpValue, 0.f, 1.f);
  // Grows past 1 for as long as the shot lasts, which is why it is clamped where it is used. At a
  // step of 0.01, the narrow view would be reached after 100 steps and then held.
  lerpValue += zoomStep;
  if (_timer >= totalTime) {
    cameraAct = false;
    if (cam) cam->SetActive(false);
  }
}

void managerPulleysDoors::setNewCam(SceneNode* ref1) {
  SceneNode* cam = cameraGO.Get();
  if (!cam) return;
  cam->SetActive(true);
  // Without a reference point the camera keeps the pose of its previous shot.
  if (ref1) {
    cam->SetPosition(ref1->position());
    cam->SetRotation(ref1->rotation());
  }
  // A call during a running shot restarts both time and zoom, so the newest door gets its full
  // shot.
  _timer = 0;
  lerpValue = 0;
  cameraAct = true;
}

void managerPulleysDoors::setPlayerHand(SceneNode* hand) {
  player_triggers1* t = pTriggers.Get();
  if (!t) return;
  // With a null hand the flag is set all the same, but AnimatorIK does nothing without a target.
  t->actNow = true;
  t->rightHandObj = Ref<SceneNode>(hand);
}

void managerPulleysDoors::setHandDeactive() {
  // Only the flag is dropped; the old target stays stored until the next setPlayerHand replaces
  // it.
  if (player_triggers1* t = pTriggers.Get()) t->actNow = false;
}

// --- doorOpen ----------------------------------------------------------------------------------

CAMPUS_DEFINE_TYPE(doorOpen) {
  CAMPUS_FIELD(doorYUP);
  CAMPUS_FIELD(door);
  CAMPUS_FIELD(time);
  CAMPUS_FIELD(Y);
}

void doorOpen::Started() {
  if (!door) return;
  campus::TweenArgs args{.time = time, .delay = startDelay, .isLocal = true, .easetype = campus::EaseType::linear};
  // doorYUP serves both cases: as an angle about the local y axis when Y is set, as a local height
  // otherwise.
  if (Y) {
    args.y = doorYUP;
    campus::Tween::RotateTo(door.Get(), args);
  } else {
    args.y = doorYUP;
    campus::Tween::MoveTo(door.Get(), args);
  }
}

// --- zSpikes -----------------------------------------------------------------------------------

CAMPUS_DEFINE_TYPE(zSpikes) {
  CAMPUS_FIELD(yDOWN);
  CAMPUS_FIELD(yUP);
  CAMPUS_FIELD(downTime);
  CAMPUS_FIELD(upTime);
  CAMPUS_FIELD(inConect);
  CAMPUS_FIELD(impaled);
  CAMPUS_FIELD(once);
  CAMPUS_FIELD(ICIC);
  CAMPUS_OP(down);
  CAMPUS_OP(up);
  CAMPUS_OP(death);
}

void zSpikes::Started() {
  once = false;
  // Starts the endless cycle in which down and up call each other on completion.
  down();
}

// The delay comes before the move, so upTime is how long the spikes stay up and downTime, in up(),
// how long they stay down. With upTime 2, downTime 3 and moveTime 0.5, a cycle lasts 2 + 0.5 + 3 +
// 0.5 = 6 seconds.
void zSpikes::down() {
  // No callback target is given because the moving node is also the one that owns up().
  campus::Tween::MoveTo(node(), {.y = yDOWN,
                                 .time = moveTime,
                                 .delay = upTime,
                                 .isLocal = true,
                                 .easetype = campus::EaseType::linear,
                                 .oncomplete = "up"});
}

void zSpikes::up() {
  campus::Tween::MoveTo(node(), {.y = yUP,
                                 .time = moveTime,
                                 .delay = downTime,
                                 .isLocal = true,
                                 .easetype = campus::EaseType::linear,
                                 .oncomplete = "down"});
}

void zSpikes::TriggerEntered(Collider& other) {
  // Only a character's body part (a physics body with the collision message) counts: anything
  // else, the character's own capsule included, passes without effect, so it cannot use up the
  // entry that the body part touching the spikes right after it needs.
  SceneNode* part = other.node();
  auto* message = part ? part->GetComponent<campus::CollisionMessage>() : nullptr;
  if (!message || !part->GetComponent<campus::Rigidbody>()) return;
  // A character has many body parts; once lets the first through and ignores the others until
  // something leaves the trigger.
  if (once) return;
  once = true;
  campus::Log::Info("zSpikes: " + node()->Path() + " touched: True");
  // Unlike once, inConect is not cleared on exit, so a part that enters later cannot schedule a
  // second death.
  if (inConect) return;
  inConect = true;
  impaled = Ref<SceneNode>(part);
  // Pinned: every body of the whole character stops.
  for (campus::Rigidbody* body : part->root()->GetComponentsInChildren<campus::Rigidbody>(true)) {
    // Both velocities are cleared, as a limb with only its linear motion stopped would go on
    // spinning.
    body->velocity = glm::vec3(0.f);
    body->angularVelocity = glm::vec3(0.f);
  }
  // Stored for death(), which runs killDelay later and has to find the same character again.
  ICIC = Ref<campus::CollisionMessage>(message);
  InvokeLater("death", killDelay);
}

// Any collider leaving re-arms the entry check, not just a body part.
void zSpikes::TriggerExited(Collider&) { once = false; }

void zSpikes::death() {
  campus::CollisionMessage* message = ICIC.Get();
  campus::CharacterBase* victim = message ? message->GetCharacter() : nullptr;
  // The character may be gone by the time the delay is over, in which case nothing is left to do.
  if (!victim) return;
  victim->ChangeHealth(-static_cast<int>(std::trunc(victim->currentHealth)));
}
