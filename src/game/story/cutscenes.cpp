/*
 * Runs the opening cutscene of the current mission and, separately, short camera shots. Created
 * picks the mission's node, slows the game and reads the cutscene's length; Started launches the
 * routine that shows the skip button and later pulls in the far clip; Frame counts game time and
 * performs the end step. Skipping merely raises the time scale, so a skipped cutscene ends through
 * the same step in Frame.
 */
#include "game/story/cutscenes.h"

#include "game/core/gameUIController.h"
#include "game/core/playerPrefz.h"
#include "platform/engine/engine.h"
#include "platform/world/rendering.h"

using campus::Ref;
using campus::SceneNode;

CAMPUS_DEFINE_TYPE(cutscenes) {
  CAMPUS_FIELD(allLevels);
  CAMPUS_FIELD(cameraTimeline);
  CAMPUS_FIELD(direc);
  CAMPUS_FIELD(currentObj);
  CAMPUS_FIELD(origTime);
  CAMPUS_FIELD(timer);
  CAMPUS_FIELD(once);
  CAMPUS_FIELD(skipButton1);
  CAMPUS_FIELD(mainGamePlayCamera);
  CAMPUS_OP(skipButton);
  CAMPUS_OP(playing);
}

CAMPUS_DEFINE_TYPE(moduleCutsCamera) {
  CAMPUS_FIELD(cam);
  CAMPUS_FIELD(timeToShow);
  CAMPUS_OP(showOnThisTransform);
  CAMPUS_OP(closeNow);
}

namespace {


// The HUD asks through the link whether a cutscene controller exists.
const bool linked = (coreLink<cutscenesLink>::Provide([]() -> cutscenesLink* { return cutscenes::instance->Get(); }),
                     true);

}  // namespace

void cutscenes::Created() {
  instance = Ref<cutscenes>(this);
  // Only the current mission's cutscene is shown.
  const int mission = playerPrefz::getCurrentLevel(1);
  // Clears any reference set in the scene, so a mission beyond the last child ends up with none
  // and takes the path without a cutscene.
  currentObj.Reset();
  if (SceneNode* levels = allLevels.Get()) {
    for (int i = 0; i < levels->childCount(); ++i) {
      SceneNode* child = levels->GetChild(i);
      const bool current = i + 1 == mission;
      child->SetActive(current);
      if (current) currentObj = child;
    }
  }
  SceneNode* cutscene = currentObj.Get();
  if (!cutscene) {
    // Nothing to play: the mission goes straight to play at normal speed, without a skip button
    // (slowing time here would leave nothing to bring it back).
    origTime = 0;
    return;
  }
  campus::engine().SetTimeScale(playingTimeScale);
  if (SceneNode* rig = cameraTimeline.Get()) {
    // The rig sits exactly on the cutscene's node, so its camera moves play relative to that
    // place.
    rig->SetParent(cutscene, false);
    rig->SetLocalPosition({0, 0, 0});
    rig->SetLocalEulerAngles({0, 0, 0});
  }
  direc = cutscene->GetComponent<campus::TimelinePlayer>();
  // Without a timeline player the length is 0, and the first Frame runs the end step.
  origTime = direc.Get() ? direc->duration : 0;
}

void cutscenes::Started() {
  if (!currentObj.Get()) {
    campus::SetActive(skipButton1, false);
    return;
  }
  StartRoutine(startCutscene());
}

campus::Routine cutscenes::startCutscene() {
  campus::engine().SetTimeScale(playingTimeScale);
  campus::SetActive(skipButton1, true);
  co_await campus::wait(nearClipDelay);
  // The end step may have come first (a skipped or very short cutscene): keep the gameplay view.
  if (!once) setFarClip(cutsceneFarClip);
}

void cutscenes::Frame() {
  // Counted in game seconds: at a scale of 0.25 an 8 second cutscene lasts 32 real seconds.
  timer += campus::EngineTime().deltaTime;
  if (once || timer < origTime) return;
  // Set before the cutscene test, so a mission without one also settles here, leaving the HUD and
  // the far clip alone.
  once = true;
  if (!currentObj.Get()) return;
  campus::SetActive(currentObj, false);
  campus::SetActive(cameraTimeline, false);
  if (gameUIController* hud = gameUIController::instance->Get()) campus::SetActive(hud->objectivePanel, true);
  campus::SetActive(skipButton1, false);
  setFarClip(gameplayFarClip);
}

void cutscenes::skipButton() {
  // A press after the end step must not change the speed of normal play.
  if (!playing()) return;
  campus::engine().SetTimeScale(skipTimeScale);
}

bool cutscenes::playing() const { return currentObj.Get() && !once; }

void cutscenes::setFarClip(float distance) {
  SceneNode* n = mainGamePlayCamera.Get();
  if (auto* camera = n ? n->GetComponent<campus::Camera>() : nullptr) camera->farClipPlane = distance;
}

void moduleCutsCamera::Created() {
  instance = Ref<moduleCutsCamera>(this);
  // Without a child the reference stays empty and later shots do nothing.
  cam = node()->childCount() > 0 ? node()->GetChild(0) : nullptr;
}

void moduleCutsCamera::showOnThisTransform(SceneNode* t) { showOnThisTransform2(t, timeToShow); }

void moduleCutsCamera::showOnThisTransform2(SceneNode* t, float timeG) {
  SceneNode* camera = cam.Get();
  if (!camera || !t) return;
  camera->SetPosition(t->position());
  camera->SetRotation(t->rotation());
  camera->SetActive(true);
  // The delayed call finds closeNow by its name as text, so renaming the method means changing
  // this string too.
  InvokeLater("closeNow", timeG);
}

void moduleCutsCamera::closeNow() { campus::SetActive(cam, false); }
