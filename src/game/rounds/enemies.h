#pragma once
// Enemies of the wave combat kit and the small components hooked to their animations: health
// and death (effects, collectibles), walking at the turret, the walking animation's speed,
// sounds, a laser sight, and self-destruction or switching off at the end of an animation.

#include <vector>

#include <glm/vec2.hpp>

#include "platform/engine/assets.h"
#include "platform/engine/audio.h"
#include "platform/engine/component.h"
#include "platform/engine/node.h"

namespace campus {
class AnimatorHandle;
class LineRenderer;
}  // namespace campus

namespace campus::rounds {

/// An enemy's health; at 0 it dies with its effects and drops collectibles.
class EnemyHealth : public Component {
  CAMPUS_TYPE(EnemyHealth, Component)

 public:
  int MaxHealth = 0;
  std::vector<Ref<SoundClip>> OnHitSounds;
  Ref<SceneNode> OnDeadAnimation;
  std::vector<Ref<SceneNode>> OnDeadSprites;
  std::vector<Ref<SceneNode>> CollectiblesTemplates;
  int MinCollectiblesDropped = 0;
  int MaxCollectiblesDropped = 0;
  int _currentHealth = 0;

  void Created() override;
  void Enabled() override;

  void OnHit(int amount);
  /// Dies: the death effect, the collectibles, a dead sprite, then the node is destroyed. An
  /// enemy dies once: a second call before its node is gone does nothing.
  void OnDead();
  void PlayHitSound();
  bool dead() const { return dead_; }

 private:
  Ref<SoundEmitter> audio_;
  bool dead_ = false;
};

/// Walks straight at the node tagged "Turret" once its spawn animation is over, and attacks
/// within `AttackDistance`.
class EnemyAI : public Component {
  CAMPUS_TYPE(EnemyAI, Component)

 public:
  float MoveSpeed = 0;
  float SightRadius = 5;
  float AttackDistance = 0.5f;
  Ref<NodeTransform> _currentTarget;
  bool canMove = false;

  void Created() override;
  void Frame() override;
  /// The end of the spawn animation: the enemy may move.
  void SpawnComplete() { canMove = true; }
  /// Whether the enemy is attacking (its "attacking" animation parameter, kept here too).
  bool attacking() const { return attacking_; }

 private:
  void SetAttacking(bool attacking);
  bool attacking_ = false;
};

/// Feeds the walking speed to the animation's float parameter "speed".
class WalkingAnimationController : public Component {
  CAMPUS_TYPE(WalkingAnimationController, Component)

 public:
  void Started() override;
  void PhysicsStep() override;

 private:
  glm::vec2 lastPosition_{0.f};
};

/// On a child of an enemy: its animation's end lets the parent's `EnemyAI` move.
class EnableParentMovement : public Component {
  CAMPUS_TYPE(EnableParentMovement, Component)

 public:
  void EnableMovement();

 private:
  Ref<class EnemyAI> parentAI_;
  bool looked_ = false;
};

/// Plays a random one of its clips when its animation calls `PlaySound`, by chance.
class AnimationAudio : public Component {
  CAMPUS_TYPE(AnimationAudio, Component)

 public:
  std::vector<Ref<SoundClip>> AudioClips;
  float VolumeScale = 1;
  float PlayChance = 0;

  void Started() override;
  void PlaySound();

 private:
  Ref<SoundEmitter> audio_;
  bool soundEnabled_ = false;
};

/// A line from the node along its up axis to the first thing (outside the "Default" layer) in
/// `Range`.
class LaserSight : public Component {
  CAMPUS_TYPE(LaserSight, Component)

 public:
  float Range = 5;

  void Created() override;
  void Frame() override;

 private:
  int mask_ = 0;
  Ref<LineRenderer> line_;
};

/// Destroys its node when its animation calls `ExecuteDestroy`.
class Destroy : public Component {
  CAMPUS_TYPE(Destroy, Component)

 public:
  void ExecuteDestroy();
};

/// Switches its node off when its animation calls `ExecuteDisable`.
class Disable : public Component {
  CAMPUS_TYPE(Disable, Component)

 public:
  void ExecuteDisable();
};

}  // namespace campus::rounds
