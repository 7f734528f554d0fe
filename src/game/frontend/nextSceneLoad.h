#pragma once
// nextSceneLoad: the loading screen. Performs the first-run initialisation of the progress store,
// fixes the frame pacing for the run, places the loading screen's cross-promotion icons, waits a
// scene-set delay and loads the scene that follows it in build order.

#include "platform/engine/component.h"
#include "platform/engine/routine.h"

/// The one component of the loading screen.
class nextSceneLoad : public campus::Component {
  CAMPUS_TYPE(nextSceneLoad, campus::Component)

 public:
  static constexpr int targetFrameRate = 60;

  /// Game seconds the loading screen stays before the next scene is loaded.
  float delay_to_load = 0;

  void Created() override;
  void Started() override;

 private:
  campus::Routine loadNext();
};
