#pragma once
// The engine system that steps animators and timeline players once per frame, after every
// component's Frame, in game time.

#include "platform/engine/engine_system.h"
#include "platform/world/animator.h"
#include "platform/world/live_list.h"
#include "platform/world/timeline.h"

namespace campus {

/// Advances every enabled AnimatorHandle and TimelinePlayer of an active node by the frame's game
/// delta. Components register themselves when enabled; the system holds only Refs.
class AnimationSystem final : public EngineSystem {
 public:
  void Register(AnimatorHandle& animator) { animators_.Add(&animator); }
  void Register(TimelinePlayer& player) { timelines_.Add(&player); }

  void Frame(float dt) override;
  void Reset() override;

  /// The current engine's animation system (always present: registered with every engine).
  static AnimationSystem* Current();

 private:
  world_detail::LiveList<AnimatorHandle> animators_;
  world_detail::LiveList<TimelinePlayer> timelines_;
};

}  // namespace campus
