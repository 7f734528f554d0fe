#pragma once
// Timeline players: a sequence of `duration` game seconds that plays, pauses and stops.

#include "platform/engine/component.h"
#include "platform/engine/reflect.h"

namespace campus {

/// Plays an authored sequence (a cutscene) on its node. Time advances with game time once per
/// frame; reaching `duration` finishes playback, holding the last frame (time stays at duration).
/// Disabling the component stops it; enabling it plays from the start when playOnAwake is set.
class TimelinePlayer final : public Component {
  CAMPUS_TYPE(TimelinePlayer, Component)

 public:
  CAMPUS_NESTED_ENUM(PlayState, Stopped, Playing, Paused)

  /// Length of the sequence in seconds.
  double duration = 0;
  bool playOnAwake = true;

  /// Plays from the current time (from the start when stopped or finished).
  void Play();
  /// Holds at the current time; Play resumes.
  void Pause();
  /// Stops and rewinds to 0.
  void Stop();
  /// Jumps to `seconds`, clamped to [0, duration].
  void SetTime(double seconds);

  double time() const { return time_; }
  PlayState state() const { return state_; }
  bool isPlaying() const { return state_ == PlayState::Playing; }
  /// Playback reached the end (since the last Play or Stop).
  bool finished() const { return finished_; }

  void Enabled() override;
  void Disabled() override;

 private:
  friend class AnimationSystem;
  /// Advances a playing sequence by dt game seconds (called by the animation system).
  void Advance(float dt);

  double time_ = 0;
  PlayState state_ = PlayState::Stopped;
  bool finished_ = false;
};

}  // namespace campus
