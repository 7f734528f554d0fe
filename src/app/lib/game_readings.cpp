/*
 * Turns the live scene of a running game into plain readings: HUD and dialogue parts, cash and
 * mission, doors and traps with their timing, and the marker or objective to head for next. Most
 * functions start from a component's static instance and leave their part of the result empty when
 * it is absent, so scenes with only some of these systems can be read as well. Nothing is
 * remembered between calls, and the readings hold plain pointers to live nodes, so take them
 * afresh after the scene changes. TapDialogue is the one that acts on the game.
 */
#include "app/lib/game_readings.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "app/lib/label_match.h"
#include "app/lib/player_lookup.h"
#include "app/lib/screen.h"
#include "game/core/gameController.h"
#include "game/core/gameUIController.h"
#include "game/core/level_completer.h"
#include "game/core/missionDescriptions.h"
#include "game/core/playerPrefz.h"
#include "game/core/links/mission_markers.h"
#include "game/missions/level_transitions.h"
#include "game/missions/mission_select.h"
#include "platform/engine/engine.h"
#include "game/story/cutscenes.h"
#include "game/story/dialogue_controller.h"
#include "game/story/escort.h"
#include "game/story/tutorial.h"
#include "game/world/interactables.h"
#include "platform/world/tween.h"

namespace campus::app {

namespace {

// The kind is checked first so that a key not stored as an int reads as nothing, which callers can
// tell apart from a stored 0.
std::optional<int> StoredInt(Engine& e, const char* key) {
  KeyValueStore& s = e.Store();
  if (s.KindOf(key) != StoreValueKind::Int) return std::nullopt;
  return s.GetInt(key);
}

/// The shown node tagged `tag` nearest the player (or the first one without a player).
SceneNode* NearestTagged(Engine& e, const char* tag) {
  SceneNode* player = FindPlayer(e);
  SceneNode* best = nullptr;
  float bestDistance = std::numeric_limits<float>::max();
  for (SceneNode* n : e.FindAllWithTag(tag)) {
    if (!n->activeInHierarchy() || n->GetComponents<Collider>().empty()) continue;
    // Without a player every distance is 0: the first candidate beats the starting maximum, and
    // later ones fail 0 < 0, so the first one stays.
    const float d = player ? glm::distance(player->position(), VolumeCentre(*n)) : 0.f;
    if (d < bestDistance) best = n, bestDistance = d;
  }
  return best;
}

}  // namespace

// A null node counts as hidden, so the result of a reference's Get() can be passed straight in.
bool Shown(const SceneNode* node) { return node && node->activeInHierarchy(); }

// The first trigger collider wins over solid ones, whatever their order; among solid ones alone
// the first is used. The centre is local to the node and is converted to world space. Without a
// collider the result is the node's own origin.
glm::vec3 VolumeCentre(const SceneNode& n) {
  const Collider* best = nullptr;
  for (Collider* c : n.GetComponents<Collider>())
    if (!best || (c->isTrigger && !best->isTrigger)) best = c;
  return n.TransformPoint(best ? best->center.value() : glm::vec3(0.f));
}

// With `progress` false the function returns before touching the store, leaving cash, mission and
// mission title unset.
GameReadings ReadGame(Engine& e, bool progress) {
  GameReadings g;
  if (gameUIController* hud = gameUIController::instance->Get()) {
    g.hudRoot = hud->node();
    for (const Ref<SceneNode>& c : hud->GP_things)
      if (SceneNode* n = c.Get()) g.controls.push_back(n);
    g.timerLabel = hud->timeText.Get();
    if (SceneNode* panels = hud->panels.Get()) g.passPanel = panels->GetChild(hud->orderPass);
  }
  if (dialouges_script* d = dialouges_script::instance->Get()) {
    g.dialogueBox = d->objectivePanel.Get();
    g.speaker = d->MainNameOnDial.Get();
    g.line = d->dialT1.Get();
    g.message = d->messageText.Get();
    g.typing = d->vImpTextFlowing;
  }
  if (missionSelect* m = missionSelect::instance->Get()) g.failPanel = m->missionFailedCanvas.Get();
  if (gameController* c = gameController::instance->Get()) g.downPanel = c->failedPanel.Get();
  g.inMission = missionMarkersLink::currentlyInMission.get();
  if (gameUIController* hud = gameUIController::instance->Get()) g.actionButton = hud->actionButton.Get();
  if (dialouges_script* d = dialouges_script::instance->Get()) g.sitButton = d->Sit.Get();
  if (SitOnScript* seat = SitOnScript::_instance->Get(); seat && seat->node() && seat->node()->activeInHierarchy())
    g.seated = !seat->PreState;
  if (!progress) return g;
  // The campus game shows cash from the start (0 before the first reward).
  g.cash = StoredInt(e, playerPrefz::CASH);
  // The zero is filled in only when a HUD exists, so a game without one and without stored cash
  // shows no cash at all.
  if (!g.cash && g.hudRoot) g.cash = 0;
  g.mission = StoredInt(e, (std::string(playerPrefz::CurrentLevel) + "1").c_str());
  // The number is kept even when the catalogue is absent or has no entry for it; only the title is
  // then missing.
  if (g.mission)
    if (missionDescriptions* catalogue = missionDescriptions::instance->Get())
      if (const missionDescriptions::desc* entry = catalogue->entryOf(*g.mission)) g.missionTitle = entry->title;
  return g;
}

namespace {

std::string InSeconds(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f s", s);
  return buf;
}

// %g drops trailing zeros and rounds to six significant digits, so 2.0 prints as "2" and a float
// 0.3 as "0.3".
std::string Figure(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
  return buf;
}

/// "Door (shortcut)": a thing named after the node holding it (its parent, else itself).
std::string ThingName(const char* what, const SceneNode& n) {
  const SceneNode* owner = n.parent() ? n.parent() : &n;
  return std::string(what) + " (" + NormalizeName(Humanize(owner->name)) + ")";
}

// The state comes from the first source that applies: a running vertical tween, then a swinging
// lever, then the door's resting height. `at` is the lever, where a player has to go, and `also`
// is the door itself, or the lever again when the door is gone.
ThingReading ReadDoor(pulley_trigger& p) {
  ThingReading t;
  SceneNode* door = p.door.Get();
  t.name = ThingName("Door", door ? *door : *p.node());
  t.at = p.node()->position();
  t.also = door ? door->position() : t.at;
  t.atWhat = "its lever";
  if (!door) {
    t.state = "gone";
    return t;
  }
  const float y = door->localPosition().y;
  // Heights are compared with a tolerance of 0.01 because they are floats; a door at neither end
  // is reported as half open.
  const bool up = std::fabs(y - p.doorYUP) < 0.01f;
  const bool down = std::fabs(y - p.doorYDOWN) < 0.01f;
  // The tween's target tells the direction. With the target at doorYUP, 1.5 s before the start
  // reads "closed, opening in 1.5 s"; once moving, with 0.8 s left, it reads "opening, open in 0.8
  // s". A tween that does not set y says nothing about the door and is passed over.
  if (const std::optional<TweenStatus> move = Tween::Status(door); move && move->args.y) {
    const bool opening = std::fabs(*move->args.y - p.doorYUP) < 0.01f;
    if (move->untilStart > 0)
      t.state = std::string(opening ? "closed" : "open") + ", " + (opening ? "opening" : "closing") + " in " +
                InSeconds(move->untilStart);
    else
      t.state = std::string(opening ? "opening, open" : "closing, shut") + " in " + InSeconds(move->untilEnd);
  } else if (p.canNotTrig) {
    // The press flipped the lever's state; the door follows once the swing ends.
    t.state = std::string(up ? "open" : down ? "closed" : "half open") + ", the lever swinging (the door " +
              (p.stateUp ? "closes" : "opens") + " next)";
  } else {
    t.state = up ? "open" : down ? "closed" : "half open";
  }
  return t;
}

ThingReading ReadTrap(zSpikes& z) {
  ThingReading t;
  SceneNode* n = z.node();
  t.name = ThingName("Spike trap", *n);
  t.at = t.also = n->position();
  const float y = n->localPosition().y;
  // Works like the door's tween, but measured against yDOWN: a target there means the spikes are
  // sinking, and another target means they are rising.
  if (const std::optional<TweenStatus> move = Tween::Status(n); move && move->args.y) {
    const bool sinking = std::fabs(*move->args.y - z.yDOWN) < 0.01f;
    if (move->untilStart > 0)
      t.state = std::string(sinking ? "up, sinking" : "down, rising") + " in " + InSeconds(move->untilStart);
    else
      t.state = std::string(sinking ? "sinking, down" : "rising, up") + " in " + InSeconds(move->untilEnd);
  } else {
    // At rest the nearer end decides, so there is no in-between state. With yUP 0 and yDOWN -1, a
    // height of -0.3 is 0.3 from the top and 0.7 from the bottom: "up". An exact tie reads as
    // "down".
    t.state = std::fabs(y - z.yUP) < std::fabs(y - z.yDOWN) ? "up" : "down";
  }
  t.note = "up " + Figure(z.upTime) + " s, down " + Figure(z.downTime) + " s, " + Figure(zSpikes::moveTime) +
            " s each way; deadly while up";
  return t;
}

}  // namespace

// Doors come first, then traps, with no sorting by distance.
std::vector<ThingReading> ReadThings(Engine& e) {
  std::vector<ThingReading> out;
  for (pulley_trigger* p : e.FindObjectsOfType<pulley_trigger>()) out.push_back(ReadDoor(*p));
  for (zSpikes* z : e.FindObjectsOfType<zSpikes>()) out.push_back(ReadTrap(*z));
  return out;
}

SceneNode* CurrentMarker(Engine& e) {
  // When missionSelect exists its children are the markers, and the first active one is the
  // answer. If none is active the result is null, without falling back to the tag search, which
  // serves only games that lack this component.
  if (missionSelect* m = missionSelect::instance->Get(); m && m->node()) {
    for (const auto& child : m->node()->children())
      if (child->activeInHierarchy()) return child.get();
    return nullptr;
  }
  return NearestTagged(e, "mission");
}

namespace {

/// The spot the running tutorial waits for: its current spot, or the shown volume inside it.
SceneNode* TutorialSpot() {
  auto* tutorial = dynamic_cast<tutorialLevel*>(tutorialLevel::live());
  SceneNode* spots = tutorial ? tutorial->trigs.Get() : nullptr;
  // nv indexes the children of trigs. A value outside their range means there is no spot to wait
  // at, and the check keeps GetChild within bounds.
  if (!spots || tutorial->nv < 0 || tutorial->nv >= spots->childCount()) return nullptr;
  SceneNode* spot = spots->GetChild(tutorial->nv);
  if (!spot->activeInHierarchy()) return nullptr;
  if (!spot->GetComponents<Collider>().empty()) return spot;
  for (Collider* c : spot->GetComponentsInChildren<Collider>())
    if (c->isTrigger) return c->node();
  return nullptr;
}

}  // namespace

// The sources are asked in order: tutorial, stage controllers, then tagged nodes. A live tutorial
// settles it even when it has no spot right now, so the player is not sent to some other trigger.
SceneNode* CurrentObjective(Engine& e) {
  if (tutorialLevel::live()) return TutorialSpot();
  // The running mission's stage controller, else any shown one, waits for its current trigger.
  std::vector<levelTransitions*> stages;
  // The running mission's controller goes in front so that its trigger wins. The search below may
  // add it a second time, which is harmless because the first match returns.
  if (level_completer_multi* completer = level_completer_multi::instance->Get())
    if (auto* running = dynamic_cast<levelTransitions*>(completer->currentMissionObject.Get()))
      stages.push_back(running);
  for (levelTransitions* t : e.FindObjectsOfType<levelTransitions>()) stages.push_back(t);
  bool anyStages = false;
  for (levelTransitions* t : stages) {
    if (!t->node() || !t->node()->activeInHierarchy()) continue;
    anyStages = true;
    if (SceneNode* trigger = t->currentTransformTrigger.Get(); trigger && trigger->activeInHierarchy()) return trigger;
  }
  // A stage controller without a shown trigger means there is nowhere to go at the moment. The tag
  // search is left for games with neither an active controller nor a registered instance.
  if (anyStages || levelTransitions::instance->Get()) return nullptr;
  return NearestTagged(e, "trigger");
}

std::string ObjectiveName(const SceneNode& volume) {
  std::string name = volume.name;
  const std::string prefix = levelTransitions::objectivePrefix;
  // The name must be longer than the prefix, so a volume named exactly like the prefix keeps its
  // name instead of ending up empty.
  if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0) name = name.substr(prefix.size());
  return name;
}

// The fixed path is tried first; the search by name then covers scenes that keep the node
// somewhere else.
SceneNode* LandmarksRoot(Engine& e) {
  if (SceneNode* n = e.FindNode("/World/Landmarks")) return n;
  return e.FindByName("Landmarks");
}

ScriptedReadings ReadScripted(Engine& e, bool escort) {
  ScriptedReadings r;
  if (cutscenes* c = cutscenes::instance->Get(); c && c->playing() && Shown(c->currentObj.Get()))
    r.cutscene = c->currentObj.Get();
  if (auto* tutorial = dynamic_cast<tutorialLevel*>(tutorialLevel::live())) {
    if (auto* fingers = tutorial->GetComponent<tutorialLevel2>()) {
      SceneNode* finger = fingers->fingerObj.Get();
      if (Shown(finger)) r.fingerOn = fingers->stepButton(fingers->indexTasks);
      LockOn* lock = fingers->lockCont.Get();
      // The lock-on counts as restricted only while its tags are the tutorial's own list. The
      // emptiness check matters because two empty lists would also compare equal.
      if (lock && !fingers->tempTagsSrray.empty() && lock->tagsToDetect == fingers->tempTagsSrray)
        r.lockOnOnly = lock->tagsToDetect;
    }
  }
  // Lets callers that do not need the escort skip the search through all secureMission objects.
  if (!escort) return r;
  for (secureMission* mission : e.FindObjectsOfType<secureMission>()) {
    SceneNode* friendNode = mission->dost.Get();
    auto* ai = mission->friendAI();
    // Leaves out missions that are not running and friends who are hidden, dead or without an AI.
    // The loop does not stop at a match, so with several escorts the last one found is reported.
    if (!Shown(friendNode) || !ai || ai->isDead || !mission->isActiveAndEnabled()) continue;
    // Escorting: the health bar is up while the friend walks its route.
    if (friendNode->childCount() > 0 && Shown(friendNode->GetChild(friendNode->childCount() - 1)))
      r.escorted = friendNode;
  }
  return r;
}

// `why` is written only on failure. The box has to be shown, not merely exist, before the tap is
// passed on to the dialogue.
bool TapDialogue(Engine& e, std::string& why) {
  (void)e;
  dialouges_script* d = dialouges_script::instance->Get();
  if (!d || !Shown(d->objectivePanel.Get())) {
    why = "there is no dialogue to tap";
    return false;
  }
  d->skipText();
  return true;
}

}  // namespace campus::app
