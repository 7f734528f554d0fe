#pragma once
// Small components of the test game tests/games/mini: a counter bound to a button, a timer, a
// device/store/scene panel and a trigger probe. They exist so scenario tests can exercise the
// runner without the real game. Only test programs and campus-test (the scenario tests' build of
// the command) link them; the shipped `campus` does not know them.

#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/routine.h"
#include "platform/engine/scene_event.h"
#include "platform/engine/statics.h"
#include "platform/engine/ui.h"

namespace campus::mini {

/// Counts presses, shows the count on a label and keeps it in the store under "mini.count".
class MiniCounter final : public Component {
  CAMPUS_TYPE(MiniCounter, Component)

 public:
  int count = 0;
  std::string prefix = "Count: ";
  Ref<TextLabel> label;

  void Increment();
  void Add(int amount);
  void ResetCount();
  /// A class-level operation: logs "MiniCounter: note TEXT".
  static void Note(const std::string& text);

  void Created() override;

  /// How many counters this process has created: back to 0 on a relaunch.
  static inline Static<int> createdInProcess{0};

 private:
  void Show();
};

/// Fires `onTick` every `interval` seconds of game time (or of real time when `realtime`),
/// at most `maxTicks` times (0: without end), and shows "Ticks: N" on its label.
class MiniTicker final : public Component {
  CAMPUS_TYPE(MiniTicker, Component)

 public:
  float interval = 1;
  bool realtime = false;
  int maxTicks = 0;
  int ticks = 0;
  Ref<TextLabel> label;
  SceneEvent onTick;

  void Tick();
  void Enabled() override;

 private:
  Routine Run();
};

/// Device, store, scene and time operations for buttons and `call`, and a log line for each
/// application event.
class MiniDevice final : public Component {
  CAMPUS_TYPE(MiniDevice, Component)

 public:
  std::string url = "https://example.com/mini";
  int lastRoll = -1;

  void OpenPage();
  void SetTimeScale(float scale);
  void LoadScene(int buildIndex);
  void Quit();
  void Roll();
  void LogEvent(std::string name);
  void Started() override;
  void AppPaused(bool paused) override;
  void AppQuitting() override;
};

/// Writes "MiniTriggerProbe NODE: entered OTHER" (and exited) for every trigger event of its node.
class MiniTriggerProbe final : public Component {
  CAMPUS_TYPE(MiniTriggerProbe, Component)

 public:
  int inside = 0;
  void TriggerEntered(Collider& other) override;
  void TriggerExited(Collider& other) override;
};

}  // namespace campus::mini
