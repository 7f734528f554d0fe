/*
 * Models playback as an end time on the real-time clock plus a log of the clips played. Starting a
 * clip sets that end time, and isPlaying compares it with the current time, so nothing has to run
 * each frame.
 */
#include "platform/engine/audio.h"

#include <limits>

#include "platform/engine/engine.h"

namespace campus {

CAMPUS_DEFINE_TYPE(SoundEmitter) {
  CAMPUS_FIELD(clip);
  CAMPUS_FIELD(volume);
  CAMPUS_FIELD(loop);
  CAMPUS_FIELD(playOnAwake);
  CAMPUS_FIELD(mute);
  CAMPUS_FIELD(outputMixer);
  CAMPUS_OP(Play);
  CAMPUS_OP(Stop);
  CAMPUS_OP(Pause);
  CAMPUS_OP(PlayOneShot);
}

void SoundEmitter::Enabled() {
  if (playOnAwake && clip) Play();
}

void SoundEmitter::Play() {
  SoundClip* c = clip.Get();
  if (!c) return;
  played.push_back("sound:" + c->name);
  double now = Engine::Current().time.unscaledTime;
  playingUntil_ = loop ? std::numeric_limits<double>::infinity() : now + c->length;
}

// The clock starts at 0, so -1 has always passed already.
void SoundEmitter::Stop() { playingUntil_ = -1; }
void SoundEmitter::Pause() { playingUntil_ = -1; }

void SoundEmitter::PlayOneShot(SoundClip* oneShot) { PlayOneShotScaled(oneShot, 1.f); }

void SoundEmitter::PlayOneShotScaled(SoundClip* oneShot, float) {
  if (!oneShot) return;
  played.push_back("sound:" + oneShot->name);
  double end = Engine::Current().time.unscaledTime + oneShot->length;
  // A one-shot can only extend playback: with a clip ending at 10, a 2-second one-shot at 5 would
  // end at 7 and leaves 10 in place.
  if (end > playingUntil_) playingUntil_ = end;
}

bool SoundEmitter::isPlaying() const {
  return Engine::HasCurrent() && Engine::Current().time.unscaledTime < playingUntil_;
}

}  // namespace campus
