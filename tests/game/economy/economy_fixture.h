#pragma once
// Shared pieces of the economy tests: the service recorder standing in for analytics, ads, rewarded
// videos, cross-promotion and the character bridge's weapons, and the helpers that build UI nodes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/playerPrefz.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/statics.h"
#include "platform/engine/ui.h"
#include "support/scene_builder.h"
#include "support/service_recorder.h"

namespace economytest {

constexpr float kFrame = 1.f / 60;

inline void RunFrames(campus::Engine& e, int frames) {
  for (int i = 0; i < frames; ++i) e.Tick(kFrame);
}

/// Records what the economy asks of analytics, ads, rewarded videos, cross-promotion and the
/// character bridge's weapons.
using Recorder = testsupport::ServiceRecorder;

/// Plugs the recorder into those links for one test; unplugs them all at the end.
using Linked = testsupport::Plugged<analyticsLink, adsLink, crossPromoLink, playerWeaponsLink>;

/// A fresh log and class-level state, an engine, and the recorder plugged in for the test.
class EconomyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    campus::Log::Clear();
    campus::ResetAllStatics();
  }
  campus::Engine e;
  Recorder rec;
  Linked linked{&rec};
};

using testsupport::Child;
using testsupport::Image;
using testsupport::Label;
using testsupport::Shown;

}  // namespace economytest
