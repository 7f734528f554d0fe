#pragma once
// The rounds made visible and audible: texts for the round number, the preparation countdown,
// the round's time, the remaining enemies, the boss countdown and the end of all rounds;
// sounds at round start and end and near the end of preparation; music that cross-fades to
// each round's track; a light that glides to each round's colour and intensity.
//
// Each component listens to its event while enabled, and the following ones then read the
// announced round every frame until their own end condition. Texts are composed as
// "{0} {1} {2}": the text before, the value, the text after.

#include <string>
#include <vector>

#include "platform/engine/assets.h"
#include "platform/engine/audio.h"
#include "platform/engine/component.h"
#include "platform/engine/reflect.h"
#include "platform/engine/ui.h"
#include "game/rounds/round.h"
#include "game/rounds/round_event_catalogue.h"

namespace campus {
class Light;
}

namespace campus::rounds {

/// "{0} {1} {2}" of the three parts.
std::string ComposeRoundText(const std::string& before, const std::string& value, const std::string& after);
/// A float as its usual decimal text: 3 → "3", 2.5 → "2.5".
std::string FloatText(float value);

/// Base of the text components: the label of its own node, hidden when created.
class RoundText : public Component {
  CAMPUS_TYPE(RoundText, Component)

 public:
  void Created() override;

 protected:
  RoundText() = default;
  void Show();
  void Hide();
  void SetText(const std::string& text);
  /// Hides the label after `seconds` game seconds.
  Routine HideAfter(float seconds);
  TextLabel* label() const { return label_.Get(); }
  /// The round being followed, or nullptr when idle (or the round is gone).
  Round* followed() const { return followed_.Get(); }
  void Follow(Round* round);
  void StopFollowing();

 private:
  Ref<TextLabel> label_;
  RoundRef followed_;
};

/// Shows the round number when a round starts, for `ShowForSeconds`.
class ShowTextOnRoundStart : public RoundText {
  CAMPUS_TYPE(ShowTextOnRoundStart, RoundText)

 public:
  std::string PreRoundNumberText;
  std::string PostRoundNumberText;
  int ShowForSeconds = 1;

  void Enabled() override;
  void Disabled() override;
  void OnRoundStart(const RoundStartEvent& e);
};

/// The preparation seconds left, while the round prepares.
class PreperationCountdownText : public RoundText {
  CAMPUS_TYPE(PreperationCountdownText, RoundText)

 public:
  std::string PrePreperationTimeText;
  std::string PostPreperationTimeText;

  void Enabled() override;
  void Disabled() override;
  void Frame() override;
  void OnPreperationStart(const PreperationStartEvent& e);
};

/// The round's time left as minutes:seconds, from the end of preparation until it runs out.
class RoundCountdownText : public RoundText {
  CAMPUS_TYPE(RoundCountdownText, RoundText)

 public:
  std::string PreRoundCountText;
  std::string PostRoundText;

  void Enabled() override;
  void Disabled() override;
  void Frame() override;
  void OnRoundStart(const PreperationEndEvent& e);
};

/// The round's live enemies, from the end of preparation until the round is over.
class EnemiesRemainingText : public RoundText {
  CAMPUS_TYPE(EnemiesRemainingText, RoundText)

 public:
  std::string PreEnemiesText;
  std::string PostEnemiesText;

  void Enabled() override;
  void Disabled() override;
  void Frame() override;
  void OnRoundStart(const PreperationEndEvent& e);
};

/// The boss countdown, while it runs.
class BossCountdownText : public RoundText {
  CAMPUS_TYPE(BossCountdownText, RoundText)

 public:
  std::string PreBossCountdownTimeText;
  std::string PostBossCountdownText;

  void Enabled() override;
  void Disabled() override;
  void Frame() override;
  void OnBossSpawnBegin(const BossCountdownBegunEvent& e);
};

/// Shows `TextToShow` for `ShowForSeconds` when all rounds are finished.
class RoundsFinishedText : public RoundText {
  CAMPUS_TYPE(RoundsFinishedText, RoundText)

 public:
  std::string TextToShow;
  int ShowForSeconds = 1;

  void Enabled() override;
  void Disabled() override;
  void OnRoundsFinished(const FinishedRoundsEvent& e);
};

/// Base of the one-shot sounds: the sound emitter of its own node.
class RoundAudio : public Component {
  CAMPUS_TYPE(RoundAudio, Component)

 public:
  Ref<SoundClip> Audio;
  float Volume = 1;

  void Created() override;

 protected:
  RoundAudio() = default;
  void PlayOnce();

 private:
  Ref<SoundEmitter> emitter_;
};

/// Plays `Audio` once when a round starts.
class AudioOnRoundStart : public RoundAudio {
  CAMPUS_TYPE(AudioOnRoundStart, RoundAudio)

 public:
  void Enabled() override;
  void Disabled() override;
  void OnRoundStart(const RoundStartEvent& e);
};

/// Plays `Audio` once when a round ends.
class AudioOnRoundEnd : public RoundAudio {
  CAMPUS_TYPE(AudioOnRoundEnd, RoundAudio)

 public:
  void Enabled() override;
  void Disabled() override;
  void OnRoundEnd(const RoundEndEvent& e);
};

/// Plays `Audio` once when the preparation countdown reaches `SecondsLeftToBeginAudio`.
class RoundCountdownAudio : public RoundAudio {
  CAMPUS_TYPE(RoundCountdownAudio, RoundAudio)

 public:
  int SecondsLeftToBeginAudio = 3;

  void Enabled() override;
  void Disabled() override;
  void Frame() override;
  void OnPreperationStart(const PreperationStartEvent& e);

 private:
  RoundRef followed_;
};

/// A music track for a round (numbered from 1).
struct BackgroundAudio {
  CAMPUS_RECORD(BackgroundAudio)
  int RoundNumber = 1;
  Ref<SoundClip> Audio;
};

/// Plays the first round's track, then cross-fades to each later round's track: one second
/// down, one second up.
class BackgroundAudioChangeOnNewRound : public Component {
  CAMPUS_TYPE(BackgroundAudioChangeOnNewRound, Component)

 public:
  std::vector<BackgroundAudio> Audio;
  Ref<SoundClip> _audioClipTwo;  // the track waiting for the fade-out to end
  float _fadeSpeed = 1;
  bool _firstPlay = true;

  void Created() override;
  void Enabled() override;
  void Disabled() override;
  void Frame() override;
  void OnNewRound(const RoundStartEvent& e);
  void FadeIn() { _fadeSpeed = 1; }
  void FadeOut() { _fadeSpeed = -1; }

 private:
  Ref<SoundEmitter> emitter_;
};

/// A light setting for a round (numbered from 1).
struct RoundLighting {
  CAMPUS_RECORD(RoundLighting)
  int RoundNumber = 1;
  Color LightingColour;
  float LightIntensity = 1;
};

/// A value gliding from `f` to `t` over `d` game seconds, slow at both ends.
struct LerpOverTime {
  CAMPUS_RECORD(LerpOverTime)
  float f = 0;
  float t = 1;
  float d = 0;
  double startTime = 0;
  bool started = false;

  void Start();
  double ElapsedTime() const;
  /// `f` before the start; then the eased fraction of the duration, from `f` to `t`.
  float Value() const;
};

/// Glides its node's light to each round's colour and intensity over the round's length.
class LightingChangeOnNewRound : public Component {
  CAMPUS_TYPE(LightingChangeOnNewRound, Component)

 public:
  std::vector<RoundLighting> Lighting;
  RoundLighting _currentLighting;
  bool _hasLighting = false;  // an entry has been taken
  Color _previousLightColour;
  float _previousLightIntensity = 0;
  LerpOverTime _lerp;

  void Created() override;
  void Enabled() override;
  void Disabled() override;
  void Frame() override;
  void OnRoundChange(const RoundStartEvent& e);

 private:
  Ref<Light> light_;
};

}  // namespace campus::rounds
