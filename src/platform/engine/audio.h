#pragma once
// Sound emitters: play a clip (looping or not) or one-shots; playing ends after the clip's
// length has elapsed in real time.

#include <vector>

#include "platform/engine/assets.h"
#include "platform/engine/component.h"

namespace campus {

/// Plays sound clips from a node.
class SoundEmitter final : public Component {
  CAMPUS_TYPE(SoundEmitter, Component)

 public:
  Ref<SoundClip> clip;
  float volume = 1;
  bool loop = false;
  bool playOnAwake = true;
  bool mute = false;
  Ref<SoundMixer> outputMixer;

  void Play();
  void Stop();
  void Pause();
  void PlayOneShot(SoundClip* oneShot);
  void PlayOneShotScaled(SoundClip* oneShot, float volumeScale);
  bool isPlaying() const;

  /// What was played, for tests and the terminal front end ("sound:NAME" per play).
  std::vector<std::string> played;

  void Enabled() override;

 private:
  double playingUntil_ = -1;  // real time; +inf while looping
};

}  // namespace campus
