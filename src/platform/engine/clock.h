#pragma once
// The engine's clocks, apart from the engine so routine waits can read them where they are set.

#include <cstdint>

namespace campus {

/// The engine's clocks and frame settings.
struct Time {
  double time = 0;            // game seconds since start (scaled)
  double unscaledTime = 0;    // real seconds since start
  double fixedTime = 0;       // game time of the last physics step
  float deltaTime = 0;        // scaled delta of this frame (fixedDeltaTime inside a physics step)
  float unscaledDeltaTime = 0;
  float fixedDeltaTime = 0.02f;
  float maximumDeltaTime = 1.f / 3.f;  // cap on game time simulated by physics in one frame
  float timeScale = 1;
  std::int64_t frameCount = 0;
  std::int64_t fixedStepCount = 0;  // physics steps begun so far (the running one included)
  int targetFrameRate = -1;
  int vSyncCount = 1;
  bool inFixedStep = false;
};

namespace detail {
/// The current engine's clocks (the engine points it at its own while it is current), read by
/// routine waits as they begin.
inline const Time* gCurrentClocks = nullptr;
}  // namespace detail

}  // namespace campus
