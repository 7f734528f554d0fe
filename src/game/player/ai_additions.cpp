/*
 * Gives AI characters a speech-bubble greeting and a talk mode, both driven by their detection
 * sphere. Hooks registered during static initialization pass sphere start, enter, exit and frame
 * events to the aiDetectionSphereAdditions beside that sphere. Entering shows a random line,
 * retags the player and stores bubble, partner and player in class-level state. TalkingCall,
 * reached through the talk-sensor link, then uses that state to start or end the conversation,
 * with PreState telling which. Leaving hides the bubble and gives the player its tag back.
 */
#include "game/player/ai_additions.h"

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/ui.h"
#include "platform/packages/melee_input.h"
#include "platform/world/animator.h"
#include "platform/world/rendering.h"
#include "game/core/conversation_partner.h"
#include "game/core/links/seat.h"
#include "game/core/links/talk_sensor.h"
#include "game/core/links/dialogue.h"

using campus::AIController;
using campus::AIDetectionSphere;
using campus::Ref;
using campus::SceneNode;

namespace {



// The dialogue controller's talk-mode buttons, when a controller is there.
dialogueLink* dialogue() { return coreLink<dialogueLink>::Find(); }

void setPatrolSpeedOf(SceneNode* character, float speed) {
  if (!character) return;
  if (auto* ai = character->GetComponent<AIController>()) ai->patrolSpeed = speed;
}

// The player comes from class-level Player, which greet fills from the dialogue controller. With
// no node there, or no MeleeInput on it, the call changes nothing.
void setInputLock(bool locked) {
  SceneNode* player = aiDetectionSphereAdditions::Player->Get();
  if (auto* input = player ? player->GetComponent<campus::MeleeInput>() : nullptr) input->lockInput = locked;
}

void faceMainCamera(SceneNode* n) {
  if (!n) return;
  if (campus::Camera* camera = campus::Camera::main()) n->LookAt(camera->node()->position());
}

// The AI character's root: the node of its animator, else of its controller.
SceneNode* characterRoot(AIDetectionSphere& sphere) {
  // greet stores its chased mark as this node's name, so a sphere has to resolve to the same node
  // on each entry or the mark would be missed.
  if (auto* animator = sphere.node()->GetComponentInParent<campus::AnimatorHandle>(true)) return animator->node();
  if (AIController* ai = sphere.controller()) return ai->node();
  return sphere.node();
}

// The dialogue controller's talk button addresses the sphere that started last.
class talkSensorAdapter final : public talkSensorLink {
 public:
  void TalkingCall() override {
    if (aiDetectionSphereAdditions* sphere = aiDetectionSphereAdditions::MySphere->Get()) sphere->TalkingCall();
  }
  SceneNode* TalkBar() override { return aiDetectionSphereAdditions::TalkBar->Get(); }
};
// Holds no state of its own: both calls look up the class-level references at the moment they run.
talkSensorAdapter talkSensor;

}  // namespace

/// Connects the greeting to the character package's detection-sphere hooks.
struct aiSphereHooks {
  static bool Install() {
    AIDetectionSphere::AddStartHook([](AIDetectionSphere& s) { aiDetectionSphereAdditions::Of(s).sensorStarted(); });
    AIDetectionSphere::AddEnterHook(
        [](AIDetectionSphere& s, SceneNode& other) { aiDetectionSphereAdditions::Of(s).greet(s, other); });
    AIDetectionSphere::AddExitHook(
        [](AIDetectionSphere& s, SceneNode& other) { aiDetectionSphereAdditions::Of(s).leaveBubble(s, other); });
    AIDetectionSphere::AddFrameHook([](AIDetectionSphere& s) { aiDetectionSphereAdditions::Of(s).faceEachFrame(); });
    // The provider gives null while MySphere is empty, so users of the link must expect no sensor
    // before a sphere has started.
    coreLink<talkSensorLink>::Provide(
        []() -> talkSensorLink* { return aiDetectionSphereAdditions::MySphere->Get() ? &talkSensor : nullptr; });
    return true;
  }
};

namespace {
// Initialising this constant is what registers the hooks; without it no sphere event would reach
// the additions.
const bool hooked = aiSphereHooks::Install();
}  // namespace

// --- AI controller additions -----------------------------------------------------------------

void aiAdditions::zFunc(AIController& ai) { ai.SetAgressive(true); }
void aiAdditions::zFunc_setAgressiveTrue(AIController& ai) { ai.SetAgressive(true); }
bool aiAdditions::zFunc_getAgressive(const AIController& ai) { return ai.GetAgressive(); }

CAMPUS_DEFINE_TYPE(aiControllerAdditions) {
  CAMPUS_OP(zFunc);
  CAMPUS_OP(zFunc_setAgressiveTrue);
  CAMPUS_OP(zFunc_getAgressive);
  CAMPUS_OP(controller);
}

AIController* aiControllerAdditions::controller() const {
  return node() ? node()->GetComponentInParent<AIController>(true) : nullptr;
}

void aiControllerAdditions::zFunc() {
  if (AIController* ai = controller()) aiAdditions::zFunc(*ai);
}

void aiControllerAdditions::zFunc_setAgressiveTrue() {
  if (AIController* ai = controller()) aiAdditions::zFunc_setAgressiveTrue(*ai);
}

// Without a controller the answer is false, the same as for an AI that is not aggressive.
bool aiControllerAdditions::zFunc_getAgressive() const {
  const AIController* ai = controller();
  return ai && aiAdditions::zFunc_getAgressive(*ai);
}

// --- Detection sphere additions --------------------------------------------------------------

CAMPUS_DEFINE_TYPE(aiDetectionSphereAdditions) {
  CAMPUS_FIELD(_Strter);
  CAMPUS_FIELD(TriggerAI);
  CAMPUS_OP(TalkingCall);
  CAMPUS_OP(sensor);
}

AIDetectionSphere* aiDetectionSphereAdditions::sensor() const {
  return node() ? node()->GetComponent<AIDetectionSphere>() : nullptr;
}

// Looks before adding, so greeting lines set in the scene are kept and later hooks find the same
// TriggerAI that greet set.
aiDetectionSphereAdditions& aiDetectionSphereAdditions::Of(AIDetectionSphere& sphere) {
  if (auto* additions = sphere.node()->GetComponent<aiDetectionSphereAdditions>()) return *additions;
  return *sphere.node()->AddComponent<aiDetectionSphereAdditions>();
}

SceneNode* aiDetectionSphereAdditions::partner() { return conversationPartner::Get(); }

void aiDetectionSphereAdditions::setPartner(SceneNode* ai) { conversationPartner::Set(ai); }

// Both writes are class-level: each starting sphere takes over MySphere and sets the shared state
// back to "no conversation".
void aiDetectionSphereAdditions::sensorStarted() {
  PreState = true;
  MySphere = Ref<aiDetectionSphereAdditions>(this);
}

void aiDetectionSphereAdditions::greet(AIDetectionSphere& sphere, SceneNode& other) {
  // Only the player is greeted.
  if (other.tag != "Player") return;
  // Whether this AI is chasing the player now.
  seatPartnerLink* seat = coreLink<seatPartnerLink>::Find();
  // Without a seat link the AI counts as not chasing and may greet.
  const bool chasing = seat && seat->Chase_Status();
  // An AI that has chased the player never greets again.
  SceneNode* character = characterRoot(sphere);
  if (chasing) {
    // The name outlasts the chase: once Chase_Status is false again, the name check below still
    // turns this AI away.
    character->name = chasedName;
    return;
  }
  if (character->name == chasedName) return;
  // The bubble: first child of the sphere's first child, its label on the bubble's first child.
  SceneNode* holder = sphere.node()->childCount() > 0 ? sphere.node()->GetChild(0) : nullptr;
  SceneNode* bar = holder && holder->childCount() > 0 ? holder->GetChild(0) : nullptr;
  if (!bar) campus::Log::Warning("aiDetectionSphereAdditions: " + sphere.node()->Path() + " has no speech bubble (first child of its first child)");
  // Stored even when null, so that later steps cannot act on the bubble of the AI greeted before.
  TalkBar = Ref<SceneNode>(bar);
  if (bar) bar->SetActive(true);
  TriggerAI = true;
  // With the nine default lines, indexes 0 to 8 are usable. The size check below also covers an
  // empty list, in which case the label keeps its text.
  const int line = campus::engine().device.RangeInt(0, static_cast<int>(_Strter.size()));
  if (bar && bar->childCount() > 0 && line < static_cast<int>(_Strter.size())) {
    if (auto* label = bar->GetChild(0)->GetComponent<campus::TextLabel>()) label->SetText(_Strter[static_cast<std::size_t>(line)]);
  }
  // An AI that detects only "Player" no longer targets it.
  other.tag = inBubbleTag;
  // The AI becomes the conversation partner.
  AIController* ai = sphere.controller();
  // A disabled sphere or one without a controller stops here: bubble and tag stay as set, but the
  // partner, Sphere and Player of the earlier greeting remain.
  if (!sphere.enabled() || !ai) return;
  setPartner(ai->node());
  Sphere = Ref<SceneNode>(sphere.node());
  if (dialogueLink* d = dialogue()) {
    Player = Ref<SceneNode>(d->PlayerNode());
    // A dead AI can still show its bubble, but the talk button is switched off for it.
    campus::SetActive(d->TalkButton(), !ai->dead());
  }
}

// Acts only on a node carrying the tag greet gave it, so an exit with the tag still "Player"
// changes nothing. The tag is restored before the controller check because greet also changes it
// for spheres without a controller.
void aiDetectionSphereAdditions::leaveBubble(AIDetectionSphere& sphere, SceneNode& other) {
  if (other.tag != inBubbleTag) return;
  campus::SetActive(TalkBar, false);
  TriggerAI = false;
  other.tag = "Player";
  AIController* ai = sphere.controller();
  if (!ai) return;
  if (dialogueLink* d = dialogue()) campus::SetActive(d->TalkButton(), false);
  // TalkingCall may have set this speed to 0. The AI gets the fixed 0.5, whatever its speed was
  // before the talk.
  ai->patrolSpeed = walkingPatrolSpeed;
}

// Toggles on the shared PreState: the first call starts the talk, the next ends it. It works on
// partner(), not on this sphere's own AI, because the call arrives at the sphere that started
// last, which need not be the one the player entered.
void aiDetectionSphereAdditions::TalkingCall() {
  dialogueLink* d = dialogue();
  if (PreState) {
    // Start talking: the player and the partner stand still.
    PreState = false;
    setInputLock(true);
    setPatrolSpeedOf(partner(), 0.f);
    if (d) {
      campus::SetActive(d->SkipButton(), true);
      campus::SetActive(d->TalkButton(), false);
      campus::SetActive(d->TalkLabel(), true);
    }
    return;
  }
  // Stop talking.
  PreState = true;
  // The button stays off after a talk; greet switches it on again at the next entry.
  if (d) campus::SetActive(d->TalkButton(), false);
  setInputLock(false);
  setPatrolSpeedOf(partner(), walkingPatrolSpeed);
  if (d) {
    campus::SetActive(d->SkipButton(), false);
    campus::SetActive(d->TalkLabel(), false);
  }
  campus::SetActive(TalkBar, false);
}

// The first part reads only class-level state, so any sphere's frame keeps the talking pair facing
// each other. The second runs only for a sphere whose TriggerAI is set, which turns the bubble to
// the camera before any talk starts.
void aiDetectionSphereAdditions::faceEachFrame() {
  if (!PreState) {
    faceMainCamera(TalkBar->Get());
    SceneNode* player = Player->Get();
    SceneNode* other = partner();
    if (player && other) {
      player->LookAt(other->position());
      other->LookAt(player->position());
    }
  }
  if (TriggerAI) faceMainCamera(TalkBar->Get());
}
