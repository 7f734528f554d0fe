#pragma once
// Markers the rounds rely on: on spawned enemies (they keep the round's enemy count), on
// bosses (they report the boss appearing and dying), and the trigger volume that ends a round.

#include "platform/engine/component.h"
#include "game/rounds/round.h"

namespace campus::rounds {

/// Counts its node as a live enemy of the round that is current when the node becomes active,
/// until the node becomes inactive.
class RoundEnemy : public Component {
  CAMPUS_TYPE(RoundEnemy, Component)

 public:
  Ref<RoundManager> _manager;  // looked up when created

  void Created() override;
  void Enabled() override;
  void Disabled() override;

 private:
  /// The round this enemy was counted in; it is taken off that same round's count.
  RoundRef countedIn_;
};

/// Announces its node as the round's boss when the node becomes active, and reports the boss
/// killed to that round when it becomes inactive.
class RoundBoss : public Component {
  CAMPUS_TYPE(RoundBoss, Component)

 public:
  Ref<RoundManager> _manager;  // looked up when created

  void Created() override;
  void Enabled() override;
  void Disabled() override;

 private:
  RoundRef bossOf_;
};

/// A 2D trigger volume: a collider tagged "Player" entering it marks the current round's end
/// as triggered.
class TriggerRoundEnd : public Component {
  CAMPUS_TYPE(TriggerRoundEnd, Component)

 public:
  void TriggerEntered2D(Collider2D& other) override;
};

}  // namespace campus::rounds
