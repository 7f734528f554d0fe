/*
 * Registers AnimationSystem with the engine during static initialisation, then steps the enabled
 * animators and after them the enabled timelines, from lists that Reset empties.
 */
#include "platform/world/animation_system.h"

#include <memory>

#include "platform/engine/engine.h"

namespace campus {

namespace {
[[maybe_unused]] const bool registered = [] {
  Engine::RegisterSystemType([] { return std::make_unique<AnimationSystem>(); });
  return true;
}();
}  // namespace

AnimationSystem* AnimationSystem::Current() {
  // Null when no engine is current, so callers test the result.
  return Engine::HasCurrent() ? Engine::Current().GetSystem<AnimationSystem>() : nullptr;
}

void AnimationSystem::Frame(float dt) {
  animators_.ForEach([dt](AnimatorHandle& a) {
    if (a.isActiveAndEnabled()) a.Advance(dt);
  });
  timelines_.ForEach([dt](TimelinePlayer& t) {
    if (t.isActiveAndEnabled()) t.Advance(dt);
  });
}

void AnimationSystem::Reset() {
  animators_.Clear();
  timelines_.Clear();
}

}  // namespace campus
