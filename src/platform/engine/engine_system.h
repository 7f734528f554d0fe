#pragma once
// The two engine declarations the physics, navigation, animation and tween worlds build on,
// apart from engine.h so those headers stay light.

namespace campus {

/// An engine-wide subsystem (physics, navigation, animation, tweens, ...) stepped by the frame loop.
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual void FixedStep(float /*dt*/) {}
  virtual void Frame(float /*dt*/) {}
  virtual void LateFrame(float /*dt*/) {}
  /// The process is restarting: drop all state.
  virtual void Reset() {}
};

/// Which trigger event to deliver.
enum class TriggerPhase { Entered, Stayed, Exited };

}  // namespace campus
