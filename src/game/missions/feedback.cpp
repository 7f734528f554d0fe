/*
 * Gives the player sight and sound cues during missions. The marker and sound components each
 * register themselves as the scene's instance on creation, and a later one replaces an earlier
 * one. Mission code moves the shared markers through particlesManager, while sounds start from a
 * damage hook installed once at program start, which reaches soundFxHits through its static
 * methods. Those methods do nothing when no such component exists.
 */
#include "game/missions/feedback.h"

#include "game/core/playerPrefz.h"
#include "game/core/links/dialogue.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/packages/character_base.h"

using campus::Ref;
using campus::SceneNode;

namespace {

// Switches `node` on and puts it on `where` (position and rotation); nothing without a place.
void placeOn(const Ref<SceneNode>& node, const SceneNode* where) {
  SceneNode* n = node.Get();
  // Without a place the node keeps its present state: it is neither moved nor switched off.
  if (!n || !where) return;
  n->SetActive(true);
  n->SetPosition(where->position());
  n->SetRotation(where->rotation());
}

void switchOff(const Ref<SceneNode>& node) {
  if (SceneNode* n = node.Get()) n->SetActive(false);
}

// One clip of `clips`, chosen uniformly at random; nullptr when there is none.
campus::SoundClip* randomClip(const std::vector<Ref<campus::SoundClip>>& clips) {
  if (clips.empty()) return nullptr;
  // The upper bound must be exclusive for the index below to stay in range: 3 clips need a result
  // of 0, 1 or 2.
  const int i = campus::engine().device.RangeInt(0, static_cast<int>(clips.size()));
  return clips[static_cast<std::size_t>(i)].Get();
}

void playRandom(const Ref<campus::SoundEmitter>& emitter, const std::vector<Ref<campus::SoundClip>>& clips) {
  campus::SoundEmitter* e = emitter.Get();
  if (!e) return;
  // With no clip to choose, the emitter plays whatever clip it already carries.
  if (campus::SoundClip* clip = randomClip(clips)) e->clip = Ref<campus::SoundClip>(clip);
  e->Play();
}

// The sounds of one damage: the hit at once, the hurt a little later (asked twice; only the
// first can sound, the emitter is busy for the second).
campus::Routine hitAndHurt() {
  // Both calls look the sound component up anew, so the hurt sound goes to whichever component is
  // registered once the delay is over.
  soundFxHits::PlayHitS();
  co_await campus::wait(soundFxHits::hurtDelay);
  soundFxHits::PlayHurtS();
  soundFxHits::PlayHurtS();
}

// Every damage of any character sounds, hosted by the damaged character.
const campus::HookId damageSounds =
    campus::CharacterBase::AddDamageHook([](campus::CharacterBase& hurt, int) { hurt.StartRoutine(hitAndHurt()); });

}  // namespace

// --- particlesManager --------------------------------------------------------------------------

CAMPUS_DEFINE_TYPE(particlesManager) {
  CAMPUS_FIELD(missionParticles);
  CAMPUS_FIELD(tParticles);
  CAMPUS_FIELD(miniMarkerIcon1);
  CAMPUS_OP(setB_MISSION_Particles);
  CAMPUS_OP(disableB_MISSION_Particles);
  CAMPUS_OP(setTrParticles);
  CAMPUS_OP(disableTrParticles);
  CAMPUS_OP(setMarker1);
  CAMPUS_OP(hideMarker1);
}

void particlesManager::Created() { instance = Ref<particlesManager>(this); }

void particlesManager::setB_MISSION_Particles(SceneNode* trans) { placeOn(missionParticles, trans); }

void particlesManager::disableB_MISSION_Particles() { switchOff(missionParticles); }

void particlesManager::setTrParticles(SceneNode* trans) { placeOn(tParticles, trans); }

void particlesManager::disableTrParticles() { switchOff(tParticles); }

void particlesManager::setMarker1(SceneNode* trans) {
  campus::MapIcon* icon = miniMarkerIcon1.Get();
  if (!icon || !trans) return;
  // The icon's node is switched on and placed before the icon is asked to show; hideMarker1 undoes
  // this in reverse order.
  placeOn(Ref<SceneNode>(icon->node()), trans);
  icon->Show();
}

void particlesManager::hideMarker1() {
  campus::MapIcon* icon = miniMarkerIcon1.Get();
  if (!icon) return;
  icon->Hide();
  icon->node()->SetActive(false);
}

// --- soundFxHits -------------------------------------------------------------------------------

CAMPUS_DEFINE_TYPE(soundFxHits) {
  CAMPUS_FIELD(AS_HIT);
  CAMPUS_FIELD(AS_HURT);
  CAMPUS_FIELD(AS_ALARM_FX);
  CAMPUS_FIELD(clipsHit);
  CAMPUS_FIELD(clipsHurt);
  CAMPUS_FIELD(onceAlarm);
  CAMPUS_OP(PlayHit);
  CAMPUS_OP(PlayHurt);
  CAMPUS_OP(alarm2);
  CAMPUS_STATIC_OP(PlayHitS);
  CAMPUS_STATIC_OP(PlayHurtS);
}

void soundFxHits::Created() { instance = Ref<soundFxHits>(this); }

void soundFxHits::PlayHitS() {
  soundFxHits* s = instance->Get();
  if (!s) return;
  campus::SoundEmitter* hit = s->AS_HIT.Get();
  // The busy test lives here and not in PlayHit, so a direct PlayHit call restarts a sounding
  // emitter. A hit skipped here does not reach the alarm either.
  if (hit && !hit->isPlaying()) s->PlayHit();
}

void soundFxHits::PlayHurtS() {
  soundFxHits* s = instance->Get();
  if (!s) return;
  campus::SoundEmitter* hurt = s->AS_HURT.Get();
  if (hurt && !hurt->isPlaying()) s->PlayHurt();
}

void soundFxHits::PlayHit() {
  playRandom(AS_HIT, clipsHit);
  // The alarm is tried on every PlayHit, even when AS_HIT is not set; onceAlarm limits it to the
  // first.
  alarm();
}

void soundFxHits::PlayHurt() { playRandom(AS_HURT, clipsHurt); }

void soundFxHits::alarm() {
  if (onceAlarm) return;
  // Set before the emitter is checked and not cleared in this class, so a scene without an alarm
  // emitter also uses up its one alarm.
  onceAlarm = true;
  if (campus::SoundEmitter* a = AS_ALARM_FX.Get()) a->Play();
  // The stop is scheduled by name, so the string has to match the operation registered as alarm2;
  // the compiler does not check it.
  InvokeLater("alarm2", alarmTime);
}

void soundFxHits::alarm2() {
  if (campus::SoundEmitter* a = AS_ALARM_FX.Get()) a->Stop();
}

// --- ObjectiveMessage --------------------------------------------------------------------------

CAMPUS_DEFINE_TYPE(ObjectiveMessage) { CAMPUS_FIELD(objectiveMessage); }

void ObjectiveMessage::Disabled() {
  // The text is handed over at the moment of switching off; without a dialogue link it is dropped
  // and not kept for later.
  if (conversationLink* dialogue = coreLink<conversationLink>::Find()) dialogue->showObjectiveMessage(objectiveMessage);
}

// --- check1 ------------------------------------------------------------------------------------

CAMPUS_DEFINE_TYPE(check1) {}

void check1::Started() {
  campus::Log::Info(std::to_string(playerPrefz::getMode()));
  // The lines carry no labels, so their order tells them apart: first the mode, then the current
  // levels of modes 1, 2 and 3.
  for (int mode = 1; mode <= 3; ++mode) campus::Log::Info(std::to_string(playerPrefz::getCurrentLevel(mode)));
}
