/*
 * Runs the guided first mission as a chain of numbered steps. The opening routine plays an
 * animated scene and then uncovers the first trigger spot; from there each next() call raises nv,
 * which picks the spot to show and what else starts. Steps 3 and 4 hand over to the second
 * component on the same node, which keeps its own counter, indexTasks, and moves a finger from
 * button to button. Dialogue taps come in through handOnTap, which at step 4 passes them on as
 * button presses. The lock-on's tags are saved when the finger lesson starts and given back during
 * the ending.
 */
#include "game/story/tutorial.h"

#include <cmath>

#include "game/core/gameController.h"
#include "game/story/dialogue_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/ui.h"
#include "platform/packages/minimap.h"
#include "platform/world/animator.h"
#include "platform/world/navigation.h"

using campus::Ref;
using campus::SceneNode;

CAMPUS_DEFINE_TYPE(tutorialLevel) {
  CAMPUS_FIELD(firstCS);
  CAMPUS_FIELD(panel_ui);
  CAMPUS_FIELD(panel_controls);
  CAMPUS_FIELD(panel_joyAndTouch);
  CAMPUS_FIELD(miniMapUG);
  CAMPUS_FIELD(miniMissionIcon);
  CAMPUS_FIELD(hintTouch);
  CAMPUS_FIELD(trigs);
  CAMPUS_FIELD(girl);
  CAMPUS_FIELD(girlWalkSpeed);
  CAMPUS_FIELD(loc);
  CAMPUS_FIELD(camera);
  CAMPUS_FIELD(nv);
  CAMPUS_FIELD(hand);
  CAMPUS_FIELD(upd);
  CAMPUS_OP(next);
  CAMPUS_OP(handOnTap);
  // endLL1 asks for endLLL by its name as a string, so a rename has to change both.
  CAMPUS_OP(handNext1);
  CAMPUS_OP(endLL1);
  CAMPUS_OP(endLLL);
  CAMPUS_OP(refreshTrigs);
  CAMPUS_OP(IndicatorDestory);
}

CAMPUS_DEFINE_TYPE(tutorialLevel2) {
  CAMPUS_FIELD(fingerObj);
  CAMPUS_FIELD(fingerPositions);
  CAMPUS_FIELD(buttonsParent);
  CAMPUS_FIELD(indexTasks);
  CAMPUS_FIELD(indexchilds);
  CAMPUS_FIELD(lockCont);
  CAMPUS_FIELD(vMM);
  CAMPUS_FIELD(origTagsSrray);
  CAMPUS_FIELD(tempTagsSrray);
  CAMPUS_FIELD(allScreenImage);
  CAMPUS_FIELD(mapTrigger);
  CAMPUS_FIELD(fightingP);
  CAMPUS_OP(Start_From_Here);
  CAMPUS_OP(iteration);
  CAMPUS_OP(buttonClick);
  CAMPUS_OP(buttonClick_screen_hp);
  CAMPUS_OP(afterPickingTrigM);
  CAMPUS_OP(SkipStep);
  CAMPUS_OP(disableFingerObject);
  CAMPUS_OP(endSetting);
}

namespace {


void startDialouges() {
  if (conversationLink* dialogue = coreLink<conversationLink>::Find()) dialogue->startDialouges();
}

// The comma expression makes the Provide call run during static initialisation. The function
// itself is handed over, not its result, so the active check is made when the function is called.
const bool linked = (coreLink<tutorialLink>::Provide(tutorialLevel::live), true);

}  // namespace

// --- tutorialLevel ---------------------------------------------------------------------------

void tutorialLevel::Created() { instance = Ref<tutorialLevel>(this); }

tutorialLink* tutorialLevel::live() {
  tutorialLevel* tutorial = instance->Get();
  return tutorial && tutorial->isActiveAndEnabled() ? tutorial : nullptr;
}

void tutorialLevel::Started() { StartRoutine(opening()); }

campus::Routine tutorialLevel::opening() {
  campus::SetActive(panel_controls, false);
  campus::SetActive(panel_joyAndTouch, false);
  campus::SetActive(miniMapUG, false);
  campus::SetActive(firstCS, true);
  SceneNode* scene = firstCS.Get();
  // Held as a Ref because the wait below spans many frames; each poll fetches the animator again
  // instead of trusting an old pointer.
  Ref<campus::AnimatorHandle> animator(scene ? scene->GetComponent<campus::AnimatorHandle>() : nullptr);
  if (animator.Get()) {
    co_await campus::waitUntil([animator] {
      campus::AnimatorHandle* a = animator.Get();
      // A lost animator ends the wait, so the mission still goes on to show the touch panel and
      // the first spot.
      if (!a) return true;
      const campus::AnimatorStateInfo state = a->GetCurrentAnimatorStateInfo(0);
      // The name is checked along with the time because normalizedTime belongs to whichever state
      // is current, and another state could already be past 0.95.
      return state.IsName(openingState) && state.normalizedTime > openingDone;
    });
    if (campus::AnimatorHandle* a = animator.Get()) a->SetEnabled(false);
  }
  co_await campus::wait(openingHold);
  campus::SetActive(firstCS, false);
  campus::SetActive(panel_joyAndTouch, true);
  refreshTrigs();
}

void tutorialLevel::refreshTrigs() {
  SceneNode* spots = trigs.Get();
  if (!spots) return;
  // An nv beyond the last child matches nothing: with 4 spots, nv = 4 hides them all.
  for (int i = 0; i < spots->childCount(); ++i) spots->GetChild(i)->SetActive(i == nv);
}

// Spots 1 and 2 start a conversation here. Spot 3 starts the finger guide, whose first step brings
// its own conversation, and spot 4 gets its conversation from afterPickingTrigM. Without a guide
// component nv still advances and the spots still change.
void tutorialLevel::next() {
  const int before = nv;
  ++nv;
  tutorialLevel2* guide = GetComponent<tutorialLevel2>();
  if (before == 0) startDialouges();
  if (nv == 2) {
    startDialouges();
    campus::SetActive(hintTouch, true);
  }
  if (nv == 3 && guide) guide->Start_From_Here();
  if (nv == 4 && guide) guide->afterPickingTrigM();
  refreshTrigs();
}

void tutorialLevel::Frame() {
  if (nv != 2 || upd) return;
  SceneNode* rig = camera.Get();
  if (!rig) return;
  // Angles read back from a rotation carry float noise; a yaw set to exactly 80 reads 80.
  const float yaw = std::round(rig->localEulerAngles().y * 1000.f) / 1000.f;
  // Both ends are exclusive after rounding: 80.0004 becomes 80 and does not count, while 80.001
  // does.
  if (yaw > hintYawMin && yaw < hintYawMax) {
    upd = true;
    campus::SetActive(hintTouch, false);
  }
}

void tutorialLevel::handOnTap() {
  ++hand;
  SceneNode* guideNode = girl.Get();
  auto* animator = guideNode ? guideNode->GetComponent<campus::AnimatorHandle>() : nullptr;
  // The guide talks only while she waits at the start.
  if (nv == 0 && animator) animator->SetTrigger("talk");
  // The count is never reset and is tested for equality, so only the fourth tap sends the guide
  // off, whatever step the chain has reached.
  if (hand == guideWalkTap && guideNode) {
    if (auto* agent = guideNode->GetComponent<campus::NavAgent>()) {
      agent->speed = girlWalkSpeed;
      if (SceneNode* target = loc.Get()) agent->SetDestination(target->position());
    }
    if (animator) {
      animator->SetBool("walk", true);
      animator->Play("walk");
    }
  }
  if (nv == 4) {
    campus::Log::Info("asdasd");
    if (tutorialLevel2* guide = GetComponent<tutorialLevel2>()) guide->buttonClick();
  }
}

void tutorialLevel::handNext1() { startDialouges(); }

void tutorialLevel::endLL1() { InvokeLater("endLLL", endDelay); }

void tutorialLevel::endLLL() {
  campus::SetActive(hintTouch, false);
  campus::SetActive(panel_ui, true);
  campus::SetActive(panel_controls, true);
  campus::SetActive(panel_joyAndTouch, false);
  // The lock-on gets its tags back before the level is passed, as a finished mission's node is
  // switched off.
  if (tutorialLevel2* guide = GetComponent<tutorialLevel2>()) guide->endSetting();
  campus::SetActive(miniMissionIcon, true);
  if (gameController* level = gameController::instance->Get()) level->LevelPassed_openWorld();
}

void tutorialLevel::IndicatorDestory(SceneNode* indicator) {
  if (indicator) campus::engine().Destroy(indicator);
}

// --- tutorialLevel2 --------------------------------------------------------------------------

void tutorialLevel2::Started() { campus::SetActive(fingerObj, false); }

SceneNode* tutorialLevel2::stepButton(int step) const {
  SceneNode* buttons = buttonsParent.Get();
  // The first indexchilds children are not step buttons: with the default 2, step 0 is child 2 and
  // step 5 is child 7.
  const int index = step + indexchilds;
  if (!buttons || index < 0 || index >= buttons->childCount()) return nullptr;
  return buttons->GetChild(index);
}

void tutorialLevel2::Start_From_Here() {
  if (campus::LockOn* lock = lockCont.Get()) {
    // Must be copied before the narrowing below. A second run would save the narrowed list as the
    // original; next() gets here once, as nv becomes 3.
    origTagsSrray = lock->tagsToDetect;
    tagsSaved_ = true;
  }
  tempTagsSrray = {trainingTag};
  if (campus::LockOn* lock = lockCont.Get()) lock->tagsToDetect = tempTagsSrray;
  iteration(0);
}

void tutorialLevel2::iteration(int /*unused*/) {
  if (indexTasks <= lastTalkingStep) startDialouges();
  SceneNode* positions = fingerPositions.Get();
  SceneNode* finger = fingerObj.Get();
  // A step without a marker leaves the finger where it was, though it is still shown.
  if (finger && positions && indexTasks >= 0 && indexTasks < positions->childCount()) {
    finger->SetParent(positions->GetChild(indexTasks), false);
    finger->SetLocalPosition({0, 0, 0});
    finger->SetLocalEulerAngles({0, 0, 0});
  }
  campus::SetActive(fingerObj, true);
  if (SceneNode* button = stepButton(indexTasks)) button->SetActive(true);
}

// The button is locked under the old index before the counter moves. From step 4 the counter
// becomes 5, so iteration starts the last conversation and the reveal follows; from 5 to 6 the
// finger moves without one; from 6 to 7 it is hidden.
void tutorialLevel2::buttonClick() {
  if (SceneNode* button = stepButton(indexTasks)) {
    if (auto* widget = button->GetComponent<campus::ButtonWidget>()) widget->interactable = false;
  }
  ++indexTasks;
  if (indexTasks > lastStep) {
    campus::SetActive(fingerObj, false);
  } else {
    iteration(0);
  }
  if (indexTasks == revealStep) {
    if (tutorialLevel* chain = GetComponent<tutorialLevel>()) campus::SetActive(chain->miniMapUG, true);
    campus::SetActive(mapTrigger, true);
    campus::SetActive(fightingP, true);
    // Timed from the reveal, not tied to a step: a press within the 6 seconds moves the finger to
    // step 6, and this call then hides it there.
    InvokeLater("disableFingerObject", fingerHideDelay);
  }
}

// Advances without locking a button or testing for revealStep, so the move from step 4 to 5 must
// go through buttonClick.
void tutorialLevel2::buttonClick_screen_hp() {
  campus::SetActive(allScreenImage, false);
  ++indexTasks;
  iteration(0);
}

void tutorialLevel2::afterPickingTrigM() {
  startDialouges();
  SceneNode* spot = mapTrigger.Get();
  if (auto* icon = spot ? spot->GetComponentInChildren<campus::MapIcon>(true) : nullptr) icon->Hide();
  campus::SetActive(mapTrigger, false);
}

void tutorialLevel2::SkipStep() {
  dialouges_script* dialogue = dialouges_script::instance->Get();
  if (!dialogue) return;
  dialogue->vImpTextFlowing = false;
  dialogue->skipText();
}

void tutorialLevel2::disableFingerObject() { campus::SetActive(fingerObj, false); }

void tutorialLevel2::endSetting() {
  // Before the lock-on was narrowed there is nothing to give back: an empty list would leave it
  // without targets for good.
  if (!tagsSaved_) return;
  if (campus::LockOn* lock = lockCont.Get()) lock->tagsToDetect = origTagsSrray;
}
