#pragma once
// Shared fixture for the package tests: a fresh engine per test, frame stepping at 60 frames a
// second, and hook registrations that are removed when the test ends.

#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/packages/hooks.h"

namespace pkgtest {

inline constexpr float kFrame = 1.f / 60.f;

class PackageTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (auto& undo : undo_) undo();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Tick(kFrame);
  }
  /// Runs frames until `seconds` of game time have passed (timeScale 1).
  void Seconds(double seconds) { Frames(static_cast<int>(std::ceil(seconds * 60.0 - 1e-6))); }
  /// Remembers how to remove a hook registered by the test.
  void OnTearDown(std::function<void()> undo) { undo_.push_back(std::move(undo)); }

  campus::Engine engine;

 private:
  std::vector<std::function<void()>> undo_;
};

}  // namespace pkgtest
