/*
 * Gives props, cameras and menu items one small motion or look each, independent of one another.
 * Setup runs once in Created or Started, where references are found and timers or tweens begin;
 * Frame, PhysicsStep or a drag then applies the next small change, and an empty reference leaves
 * that change out. The mask list and the tent are also kept in statics, so other code can reach
 * them without a reference. Timed calls go by method name, so the strings must match the CAMPUS_OP
 * entries.
 */
#include "game/world/small_behaviours.h"

#include <algorithm>

#include "game/core/gameController.h"
#include "game/core/statics_.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/ui.h"
#include "platform/packages/joystick.h"
#include "platform/world/navigation.h"
#include "platform/world/rendering.h"
#include "platform/world/tween.h"

using campus::Ref;
using campus::SceneNode;

namespace {
// Registers the provider while globals are initialized; the comma operator drops Provide's result
// and yields true. The lambda reads listMasks when it is called, so the link can be registered
// before a list exists.
const bool masksLinked =
    (coreLink<maskListLink>::Provide([]() -> maskListLink* {
       SceneNode* list = mask_placement::listMasks->Get();
       return list ? list->GetComponent<mask_placement>() : nullptr;
     }),
     true);
}  // namespace

// --- billboardCameraY --------------------------------------------------------------------------

CAMPUS_DEFINE_TYPE(billboardCameraY) { CAMPUS_FIELD(cam); }

void billboardCameraY::Frame() {
  if (SceneNode* c = cam.Get()) node()->SetLocalEulerAngles({0.f, c->localEulerAngles().y, 0.f});
}

// --- rotate_script -----------------------------------------------------------------------------

CAMPUS_DEFINE_TYPE(rotate_script) {
  CAMPUS_FIELD(speed);
  CAMPUS_FIELD(rotationChange);
  CAMPUS_OP(changeR);
}

// The first reversal comes after a full rotationChange, so the node swings between its starting
// turn and one side of it. At 60 frames a second the defaults give 0.1 × 60 × 5 = 30 degrees.
void rotate_script::Started() { InvokeRepeating("changeR", rotationChange, rotationChange); }

void rotate_script::Frame() { node()->Rotate({0.f, speed, 0.f}); }

void rotate_script::changeR() { speed = -speed; }

// --- scaleEffect -------------------------------------------------------------------------------

CAMPUS_DEFINE_TYPE(scaleEffect) {
  CAMPUS_FIELD(time);
  CAMPUS_FIELD(scl);
}

void scaleEffect::Started() {
  // Each direction takes `time` seconds, so a whole pulse out and back lasts twice that: 2 s with
  // the default.
  campus::Tween::ScaleTo(node(), {.x = scl,
                                  .y = scl,
                                  .time = time,
                                  .easetype = campus::EaseType::linear,
                                  .looptype = campus::LoopType::pingPong});
}

// --- transform_l -------------------------------------------------------------------------------

CAMPUS_DEFINE_TYPE(transform_l) {
  CAMPUS_FIELD(target_);
  CAMPUS_FIELD(head);
}

// The head is looked up once. Without a level, player, animator or head bone at this moment it
// stays empty and Frame leaves the node's turn alone.
void transform_l::Started() {
  gameController* level = gameController::instance->Get();
  SceneNode* player = level ? level->currentPlayer.Get() : nullptr;
  target_ = Ref<SceneNode>(player);
  campus::AnimatorHandle* animator = player ? player->GetComponentInChildren<campus::AnimatorHandle>(true) : nullptr;
  head = Ref<SceneNode>(animator ? animator->GetBoneTransform("Head") : nullptr);
}

void transform_l::Frame() {
  if (SceneNode* h = head.Get()) node()->LookAt(h->position());
}

// --- mask_placement ----------------------------------------------------------------------------

CAMPUS_DEFINE_TYPE(mask_placement) { CAMPUS_OP(getAMask); }

void mask_placement::Created() {
  (void)masksLinked;
  listMasks = Ref<SceneNode>(node());
  count = node()->childCount();
}

SceneNode* mask_placement::getAMask() { return GetAMask(); }

SceneNode* mask_placement::GetAMask() {
  SceneNode* list = listMasks->Get();
  if (!list || count.get() <= 0) return nullptr;
  // The draw uses the child count taken in Created, so the index is checked against the present
  // children. With 5 masks counted and 3 left, a draw of 4 returns nullptr; masks added later are
  // not drawn.
  const int r = campus::engine().device.RangeInt(0, count.get());
  if (r < 0 || r >= list->childCount()) return nullptr;
  return campus::engine().Instantiate(*list->GetChild(r));
}

// --- navAgentCamScript -------------------------------------------------------------------------

CAMPUS_DEFINE_TYPE(navAgentCamScript) {
  CAMPUS_FIELD(dest);
  CAMPUS_FIELD(agent);
  CAMPUS_FIELD(cam);
  CAMPUS_FIELD(lerpValue);
}

void navAgentCamScript::Started() {
  agent = Ref<campus::NavAgent>(GetComponent<campus::NavAgent>());
  cam = Ref<campus::Camera>(node()->childCount() > 0 ? node()->GetChild(0)->GetComponent<campus::Camera>() : nullptr);
}

void navAgentCamScript::PhysicsStep() {
  // The clamp holds the view at 35 degrees while lerpValue keeps growing. Halfway, at 0.5, the
  // angle is 100 - 65 × 0.5 = 67.5; the end is reached after about 500 steps.
  if (campus::Camera* c = cam.Get()) c->fieldOfView = 100.f + (35.f - 100.f) * std::clamp(lerpValue, 0.f, 1.f);
  lerpValue += zoomStep;
  campus::NavAgent* a = agent.Get();
  // Set again each step, so the path follows a `dest` that moves.
  if (a && dest) a->SetDestination(dest->position());
}

// --- sliderFillImage ---------------------------------------------------------------------------

CAMPUS_DEFINE_TYPE(sliderFillImage) { CAMPUS_FIELD(slider); }

void sliderFillImage::Frame() {
  campus::Slider* s = slider.Get();
  auto* image = GetComponent<campus::ImageWidget>();
  // A slider without a range has no share to show.
  if (!s || !image || s->maxValue == 0) return;
  image->fillAmount = s->value / s->maxValue;
}

// --- Rotate ------------------------------------------------------------------------------------

CAMPUS_DEFINE_TYPE(Rotate) { CAMPUS_FIELD(RotationSpeed); }

void Rotate::PointerDragged() {
  const float degrees = campus::VirtualInput::GetAxis("Mouse X") * RotationSpeed * campus::engine().time.deltaTime;
  node()->Rotate({0.f, degrees, 0.f}, true);
}

// --- exp_playerFollow --------------------------------------------------------------------------

CAMPUS_DEFINE_TYPE(exp_playerFollow) {}

void exp_playerFollow::Frame() {
  if (SceneNode* player = statics_::currentPlayer->Get()) node()->SetPosition(player->position());
}

// --- exp_changeAnim ----------------------------------------------------------------------------

CAMPUS_DEFINE_TYPE(exp_changeAnim) {
  CAMPUS_FIELD(AOC);
  CAMPUS_FIELD(aclip_talking);
}

void exp_changeAnim::Started() {
  if (campus::AnimatorHandle* a = AOC.Get()) a->OverrideClip("Idle", aclip_talking);
}

// --- tentCont ----------------------------------------------------------------------------------

CAMPUS_DEFINE_TYPE(tentCont) {
  CAMPUS_FIELD(localSpeed);
  CAMPUS_FIELD(anim);
  CAMPUS_FIELD(checkOnce);
  CAMPUS_OP(inc_);
  CAMPUS_OP(dec_);
}

void tentCont::Created() { instance = Ref<tentCont>(this); }

void tentCont::setSpeed(float s) {
  if (campus::AnimatorHandle* a = anim.Get()) a->SetFloat("speed", s);
}

void tentCont::Started() { setSpeed(localSpeed); }

void tentCont::Frame() {
  campus::AnimatorHandle* a = anim.Get();
  // Once the unrolling has ended, checkOnce keeps Frame off the speed. Without it, the next frame
  // after inc_ would still see a time above 0.97 and stop the rewind.
  if (!a || checkOnce || a->normalizedTime() <= 0.97f) return;
  // The unrolling holds its last pose.
  checkOnce = true;
  setSpeed(0);
}

void tentCont::inc_() {
  campus::AnimatorHandle* a = anim.Get();
  // Runs backwards at three times the speed, -1.2 with the default 0.4, unless the clip is already
  // at its start. dec_ restores the forward speed half a second later in either case.
  if (a && a->normalizedTime() > 0.01f) setSpeed(localSpeed * -3.f);
  InvokeLater("dec_", 0.5);
}

void tentCont::dec_() { setSpeed(localSpeed); }
