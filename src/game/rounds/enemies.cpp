/*
 * Takes an enemy from spawning to its drops. EnemyAI stays put while canMove is false, and
 * EnableParentMovement tells it through SpawnComplete that spawning is over; it then walks to the
 * node tagged Turret and switches to attacking once near. Hits lower EnemyHealth, which at zero
 * spawns the death effect, collectibles and a sprite before destroying the node. The rest are
 * small helpers for walking speed, random sounds, a laser line, and removing or hiding a node.
 */
#include "game/rounds/enemies.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/physics/physics_2d.h"
#include "platform/world/animator.h"
#include "platform/world/rendering.h"
#include "game/rounds/kit_support.h"

namespace campus::rounds {

CAMPUS_DEFINE_TYPE(EnemyHealth) {
  CAMPUS_FIELD(MaxHealth);
  CAMPUS_FIELD(OnHitSounds);
  CAMPUS_FIELD(OnDeadAnimation);
  CAMPUS_FIELD(OnDeadSprites);
  CAMPUS_FIELD(CollectiblesTemplates);
  CAMPUS_FIELD(MinCollectiblesDropped);
  CAMPUS_FIELD(MaxCollectiblesDropped);
  CAMPUS_FIELD(_currentHealth);
  CAMPUS_OP(OnHit);
  CAMPUS_OP(OnDead);
  CAMPUS_OP(PlayHitSound);
}

CAMPUS_DEFINE_TYPE(EnemyAI) {
  CAMPUS_FIELD(MoveSpeed);
  CAMPUS_FIELD(SightRadius);
  CAMPUS_FIELD(AttackDistance);
  CAMPUS_FIELD(_currentTarget);
  CAMPUS_FIELD(canMove);
  CAMPUS_OP(SpawnComplete);
}

CAMPUS_DEFINE_TYPE(WalkingAnimationController) {}
CAMPUS_DEFINE_TYPE(EnableParentMovement) { CAMPUS_OP(EnableMovement); }

CAMPUS_DEFINE_TYPE(AnimationAudio) {
  CAMPUS_FIELD(AudioClips);
  CAMPUS_FIELD(VolumeScale);
  CAMPUS_FIELD(PlayChance);
  CAMPUS_OP(PlaySound);
}

CAMPUS_DEFINE_TYPE(LaserSight) { CAMPUS_FIELD(Range); }
CAMPUS_DEFINE_TYPE(Destroy) { CAMPUS_OP(ExecuteDestroy); }
CAMPUS_DEFINE_TYPE(Disable) { CAMPUS_OP(ExecuteDisable); }

namespace {

glm::vec2 XY(const glm::vec3& v) { return {v.x, v.y}; }

// RangeInt leaves out its upper bound, so a list of 3 gives an index from 0 to 2. The result is
// null for an empty list and for an empty entry, so callers must test it.
template <class T>
const T* PickOne(const std::vector<Ref<T>>& list) {
  if (list.empty()) return nullptr;
  const int pick = Engine::Current().device.RangeInt(0, static_cast<int>(list.size()));
  return list[static_cast<std::size_t>(pick)].Get();
}

const glm::quat kNoRotation(1.f, 0.f, 0.f, 0.f);

}  // namespace

// --- EnemyHealth ----------------------------------------------------------------------------------

void EnemyHealth::Created() { audio_ = Ref<SoundEmitter>(GetComponent<SoundEmitter>()); }

// Resetting on enabling rather than on creation lets an enemy that was switched off and on again
// start with full health and die again.
void EnemyHealth::Enabled() {
  _currentHealth = MaxHealth;
  dead_ = false;
}

void EnemyHealth::OnHit(int amount) {
  _currentHealth -= amount;
  if (_currentHealth <= 0) OnDead();
}

void EnemyHealth::OnDead() {
  // Further hits can reach a dead enemy while its node still exists; the flag keeps the effect and
  // the drops from being spawned twice.
  if (dead_) return;
  dead_ = true;
  Log::Info("Dead");
  const glm::vec3 at = node()->position();
  if (const SceneNode* effect = OnDeadAnimation.Get()) InstantiateLive(*effect, at, kNoRotation);
  if (!CollectiblesTemplates.empty()) {
    Device& device = Engine::Current().device;
    // The + 1 makes the maximum reachable: for 1 to 3 drops the call is RangeInt(1, 4), which
    // yields 1, 2 or 3. An empty template entry uses up its turn without dropping anything.
    const int n = device.RangeInt(MinCollectiblesDropped, MaxCollectiblesDropped + 1);
    for (int i = 0; i < n; ++i) {
      const SceneNode* collectible = PickOne(CollectiblesTemplates);
      const glm::vec3 dropAt(at.x + device.RangeFloat(-0.5f, 0.5f), at.y + device.RangeFloat(-0.5f, 0.5f), 0.f);
      if (collectible) InstantiateLive(*collectible, dropAt, kNoRotation);
    }
  }
  if (const SceneNode* sprite = PickOne(OnDeadSprites)) InstantiateLive(*sprite, at, kNoRotation);
  Engine::Current().Destroy(node());
}

void EnemyHealth::PlayHitSound() {
  SoundEmitter* audio = audio_.Get();
  if (OnHitSounds.empty() || !audio) return;
  if (const SoundClip* clip = PickOne(OnHitSounds)) audio->PlayOneShot(const_cast<SoundClip*>(clip));
}

// --- EnemyAI --------------------------------------------------------------------------------------

void EnemyAI::Created() {
  canMove = false;
  _currentTarget = Ref<NodeTransform>(Engine::Current().FindWithTag("Turret"));
}

void EnemyAI::SetAttacking(bool attacking) {
  // The flag is stored before the animator is looked at, so an enemy without one, or without the
  // parameter, can still attack.
  attacking_ = attacking;
  AnimatorHandle* a = GetComponent<AnimatorHandle>();
  if (a && a->HasParameter("attacking")) a->SetBool("attacking", attacking);
}

void EnemyAI::Frame() {
  const NodeTransform* target = _currentTarget.Get();
  if (!canMove || !target) {
    SetAttacking(false);
    return;
  }
  const glm::vec2 towards = XY(target->position() - node()->position());
  // This test also guards the normalize below: with a non-negative AttackDistance a zero vector
  // ends here, as it has no direction. A target 3 right and 4 up is 5 away; with a reach of 1 the
  // enemy walks along (0.6, 0.8), turned by about 53 degrees.
  if (glm::length(towards) <= AttackDistance) {
    SetAttacking(true);
    return;
  }
  SetAttacking(false);
  const glm::vec2 d = glm::normalize(towards);
  node()->SetRotation(RotationAboutZ(glm::degrees(std::atan2(d.y, d.x))));
  node()->Translate(glm::vec3(d * MoveSpeed * FrameTime(), 0.f), true);
}

// --- WalkingAnimationController -------------------------------------------------------------------

void WalkingAnimationController::Started() { lastPosition_ = XY(node()->position()); }

void WalkingAnimationController::PhysicsStep() {
  const glm::vec2 now = XY(node()->position());
  const float dt = FrameTime();
  AnimatorHandle* a = GetComponent<AnimatorHandle>();
  // Speed is measured from the ground covered since the last step, not taken from MoveSpeed, so a
  // standing enemy shows 0. Moving 0.04 units in 0.02 seconds gives 2.
  if (a && dt > 0 && a->HasParameter("speed")) a->SetFloat("speed", glm::length(now - lastPosition_) / dt);
  lastPosition_ = now;
}

// --- small animation hooks -----------------------------------------------------------------------

void EnableParentMovement::EnableMovement() {
  if (!looked_) {
    looked_ = true;
    SceneNode* parent = node()->parent();
    parentAI_ = Ref<EnemyAI>(parent ? parent->GetComponent<EnemyAI>() : nullptr);
  }
  if (EnemyAI* ai = parentAI_.Get()) ai->SpawnComplete();
}

void AnimationAudio::Started() {
  SoundEmitter* audio = GetComponent<SoundEmitter>();
  audio_ = Ref<SoundEmitter>(audio);
  soundEnabled_ = !AudioClips.empty() && audio && audio->enabled();
}

void AnimationAudio::PlaySound() {
  SoundEmitter* audio = audio_.Get();
  if (!soundEnabled_ || !audio) return;
  Device& device = Engine::Current().device;
  // A roll below PlayChance plays the sound: 0.25 lets about one call in four through, and 0 lets
  // none.
  if (!(device.RangeFloat(0.f, 1.f) < PlayChance)) return;
  if (const SoundClip* clip = PickOne(AudioClips)) audio->PlayOneShotScaled(const_cast<SoundClip*>(clip), VolumeScale);
}

void LaserSight::Created() {
  const int defaultLayer = Engine::Current().LayerFromName("Default");
  // Clearing the Default layer's bit makes the ray ignore objects on that layer. A negative index
  // means the layer was not found; it must not be used as a shift count, so the full mask is kept.
  mask_ = defaultLayer < 0 ? Physics2D::AllLayers : (Physics2D::AllLayers & ~(1 << defaultLayer));
  LineRenderer* line = GetComponent<LineRenderer>();
  line_ = Ref<LineRenderer>(line);
  if (!line) return;
  if (line->positionCount() < 2) line->SetPositionCount(2);
  line->SetPosition(1, glm::vec3(0.f, Range, 0.f));
}

void LaserSight::Frame() {
  LineRenderer* line = line_.Get();
  if (!line || !line->enabled() || line->positionCount() < 2) return;
  std::optional<RaycastHit2D> hit = Physics2D::Raycast(XY(node()->position()), XY(node()->up()), Range, mask_);
  // The end point is written again on each pass, so a beam shortened by a hit returns to its full
  // Range once the way is clear.
  line->SetPosition(1, glm::vec3(0.f, hit ? hit->distance : Range, 0.f));
}

void Destroy::ExecuteDestroy() { Engine::Current().Destroy(node()); }

void Disable::ExecuteDisable() { node()->SetActive(false); }

}  // namespace campus::rounds
