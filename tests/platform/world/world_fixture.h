#pragma once
// Small helpers shared by the world-layer tests.

#include <cmath>

#include "platform/engine/engine.h"

namespace campus::test {

constexpr int kFps = 60;

/// Runs frames covering `seconds` of real time at kFps.
inline void RunFor(Engine& e, double seconds) {
  const long frames = std::lround(seconds * kFps);
  for (long i = 0; i < frames; ++i) e.Tick(1.f / kFps);
}

}  // namespace campus::test
