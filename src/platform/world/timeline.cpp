/*
 * Runs a clock with three states, where finished_ tells a sequence that reached its end from one
 * that was stopped. Enabled registers the player with AnimationSystem, which moves it on through
 * Advance.
 */
#include "platform/world/timeline.h"

#include <algorithm>

#include "platform/world/animation_system.h"

namespace campus {

CAMPUS_DEFINE_TYPE(TimelinePlayer) {
  CAMPUS_FIELD(duration);
  CAMPUS_FIELD(playOnAwake);
  CAMPUS_OP(Play);
  CAMPUS_OP(Pause);
  CAMPUS_OP(Stop);
  CAMPUS_OP(SetTime);
}

void TimelinePlayer::Play() {
  // Only a finished run rewinds here: after SetTime(4) on a stopped player, Play starts at 4.
  if (finished_) {
    time_ = 0;
    finished_ = false;
  }
  state_ = PlayState::Playing;
}

void TimelinePlayer::Pause() {
  if (state_ == PlayState::Playing) state_ = PlayState::Paused;
}

void TimelinePlayer::Stop() {
  state_ = PlayState::Stopped;
  time_ = 0;
  finished_ = false;
}

void TimelinePlayer::SetTime(double seconds) {
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow.
  time_ = std::clamp(seconds, 0.0, std::max(duration, 0.0));
  finished_ = false;
}

void TimelinePlayer::Advance(float dt) {
  if (state_ != PlayState::Playing) return;
  time_ += dt;
  if (time_ >= duration) {
    // With duration 10, time 9.9 and dt 0.2 end at exactly 10.
    time_ = std::max(duration, 0.0);
    state_ = PlayState::Stopped;
    finished_ = true;
  }
}

void TimelinePlayer::Enabled() {
  if (AnimationSystem* s = AnimationSystem::Current()) s->Register(*this);
  if (playOnAwake) Play();
}

void TimelinePlayer::Disabled() { Stop(); }

}  // namespace campus
