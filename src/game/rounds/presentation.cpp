/*
 * Turns round events into labels, one-shot sounds, music and light. Event handlers run once per
 * announcement and mostly record what to do next: a round to follow, a clip to fade to or a glide
 * to run. The Frame methods then do the gradual work from that record, and do nothing while it is
 * empty. Round numbers for the text, music and lighting come from one shared lookup, so all three
 * agree on which round was announced.
 */
#include "game/rounds/presentation.h"

#include <algorithm>
#include <charconv>

#include "platform/engine/engine.h"
#include "platform/world/rendering.h"
#include "game/rounds/kit_support.h"
#include "game/rounds/round_manager.h"

namespace campus::rounds {

CAMPUS_DEFINE_TYPE(RoundText) {}
CAMPUS_DEFINE_TYPE(ShowTextOnRoundStart) {
  CAMPUS_FIELD(PreRoundNumberText);
  CAMPUS_FIELD(PostRoundNumberText);
  CAMPUS_FIELD(ShowForSeconds);
}
CAMPUS_DEFINE_TYPE(PreperationCountdownText) {
  CAMPUS_FIELD(PrePreperationTimeText);
  CAMPUS_FIELD(PostPreperationTimeText);
}
CAMPUS_DEFINE_TYPE(RoundCountdownText) {
  CAMPUS_FIELD(PreRoundCountText);
  CAMPUS_FIELD(PostRoundText);
}
CAMPUS_DEFINE_TYPE(EnemiesRemainingText) {
  CAMPUS_FIELD(PreEnemiesText);
  CAMPUS_FIELD(PostEnemiesText);
}
CAMPUS_DEFINE_TYPE(BossCountdownText) {
  CAMPUS_FIELD(PreBossCountdownTimeText);
  CAMPUS_FIELD(PostBossCountdownText);
}
CAMPUS_DEFINE_TYPE(RoundsFinishedText) {
  CAMPUS_FIELD(TextToShow);
  CAMPUS_FIELD(ShowForSeconds);
}
CAMPUS_DEFINE_TYPE(RoundAudio) {
  CAMPUS_FIELD(Audio);
  CAMPUS_FIELD(Volume);
}
CAMPUS_DEFINE_TYPE(AudioOnRoundStart) {}
CAMPUS_DEFINE_TYPE(AudioOnRoundEnd) {}
CAMPUS_DEFINE_TYPE(RoundCountdownAudio) { CAMPUS_FIELD(SecondsLeftToBeginAudio); }

CAMPUS_DEFINE_RECORD(BackgroundAudio) {
  CAMPUS_FIELD(RoundNumber);
  CAMPUS_FIELD(Audio);
}
CAMPUS_DEFINE_TYPE(BackgroundAudioChangeOnNewRound) {
  CAMPUS_FIELD(Audio);
  CAMPUS_FIELD(_audioClipTwo);
  CAMPUS_FIELD(_fadeSpeed);
  CAMPUS_FIELD(_firstPlay);
  CAMPUS_OP(FadeIn);
  CAMPUS_OP(FadeOut);
}

CAMPUS_DEFINE_RECORD(RoundLighting) {
  CAMPUS_FIELD(RoundNumber);
  CAMPUS_FIELD(LightingColour);
  CAMPUS_FIELD(LightIntensity);
}
CAMPUS_DEFINE_RECORD(LerpOverTime) {
  CAMPUS_FIELD(f);
  CAMPUS_FIELD(t);
  CAMPUS_FIELD(d);
  CAMPUS_FIELD(startTime);
  CAMPUS_FIELD(started);
}
CAMPUS_DEFINE_TYPE(LightingChangeOnNewRound) {
  CAMPUS_FIELD(Lighting);
  CAMPUS_FIELD(_currentLighting);
  CAMPUS_FIELD(_hasLighting);
  CAMPUS_FIELD(_previousLightColour);
  CAMPUS_FIELD(_previousLightIntensity);
  CAMPUS_FIELD(_lerp);
}

// The two spaces are added even around empty parts: "", "3", "" gives " 3 ".
std::string ComposeRoundText(const std::string& before, const std::string& value, const std::string& after) {
  return before + " " + value + " " + after;
}

std::string FloatText(float value) {
  char text[32];
  // Without a format argument, to_chars writes the shortest text that reads back as the same float
  // and ignores the locale. The result is not terminated, hence the string built from the two
  // pointers.
  auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  return ec == std::errc() ? std::string(text, end) : std::string("0");
}

namespace {

/// The round's number as players count, from 1.
int RoundNumberOf(const Round* round) {
  if (round) {
    const RoundRef ref = RoundRef::Of(*round);
    // The index counts from 0, so the first round gives 1. The announced round is asked first, and
    // the manager's current index serves only when there is no round or no valid reference to it.
    if (ref) return ref.index + 1;
  }
  RoundManager* manager = RoundManager::Instance();
  // Without a manager the number is 0, which matches no entry numbered from 1.
  return manager ? manager->CurrentRoundIndex() + 1 : 0;
}

double GameTime() { return Engine::Current().time.time; }

// Finds the first entry for a round, so the earlier of two entries with the same number wins. The
// pointer leads into the vector and holds only as long as the vector is not changed.
template <class T>
const T* EntryFor(const std::vector<T>& entries, int roundNumber) {
  for (const T& e : entries)
    if (e.RoundNumber == roundNumber) return &e;
  return nullptr;
}

}  // namespace

// --- texts ----------------------------------------------------------------------------------------

void RoundText::Created() {
  // The label has to be looked up before Hide, which reaches it through label_.
  label_ = Ref<TextLabel>(GetComponent<TextLabel>());
  Hide();
}

void RoundText::Show() {
  // Only the label is switched, not the node or this component, so a hidden text still hears its
  // events and runs Frame.
  if (TextLabel* l = label()) l->SetEnabled(true);
}

void RoundText::Hide() {
  if (TextLabel* l = label()) l->SetEnabled(false);
}

void RoundText::SetText(const std::string& text) {
  if (TextLabel* l = label()) l->SetText(text);
}

// A coroutine: the handler that starts it returns at once, and the rest runs after the wait. Hide
// fetches the label again then, so no raw pointer is held across the wait.
Routine RoundText::HideAfter(float seconds) {
  co_await wait(seconds);
  Hide();
}

// A null round clears the reference, which leaves the component idle just as StopFollowing does.
void RoundText::Follow(Round* round) { followed_ = round ? RoundRef::Of(*round) : RoundRef{}; }
void RoundText::StopFollowing() { followed_ = {}; }

void ShowTextOnRoundStart::Enabled() { RoundEvents::Instance().AddListener<&ShowTextOnRoundStart::OnRoundStart>(this); }
void ShowTextOnRoundStart::Disabled() {
  // Removal has to name the same method and object as the matching AddListener call.
  RoundEvents::Instance().RemoveListener<&ShowTextOnRoundStart::OnRoundStart>(this);
}

void ShowTextOnRoundStart::OnRoundStart(const RoundStartEvent& e) {
  // The number is composed once, at the announcement, and is not refreshed while the label is
  // visible.
  SetText(ComposeRoundText(PreRoundNumberText, std::to_string(RoundNumberOf(e.Round())), PostRoundNumberText));
  Show();
  StartRoutine(HideAfter(static_cast<float>(ShowForSeconds)));
}

void RoundsFinishedText::Enabled() { RoundEvents::Instance().AddListener<&RoundsFinishedText::OnRoundsFinished>(this); }
void RoundsFinishedText::Disabled() {
  RoundEvents::Instance().RemoveListener<&RoundsFinishedText::OnRoundsFinished>(this);
}

void RoundsFinishedText::OnRoundsFinished(const FinishedRoundsEvent&) {
  SetText(TextToShow);
  Show();
  StartRoutine(HideAfter(static_cast<float>(ShowForSeconds)));
}

void PreperationCountdownText::Enabled() {
  RoundEvents::Instance().AddListener<&PreperationCountdownText::OnPreperationStart>(this);
}
void PreperationCountdownText::Disabled() {
  RoundEvents::Instance().RemoveListener<&PreperationCountdownText::OnPreperationStart>(this);
}

void PreperationCountdownText::OnPreperationStart(const PreperationStartEvent& e) {
  // Replaces whatever round was followed before, so the text tracks only the latest announcement.
  Follow(e.CurrentRound());
  Show();
}

void PreperationCountdownText::Frame() {
  const Round* round = followed();
  if (!round) return;
  // The text is written before the end test, so it is refreshed one last time in the frame that
  // hides it.
  SetText(ComposeRoundText(PrePreperationTimeText, std::to_string(round->PreperationTime), PostPreperationTimeText));
  if (!round->InPreperation()) {
    StopFollowing();
    Hide();
  }
}

void RoundCountdownText::Enabled() { RoundEvents::Instance().AddListener<&RoundCountdownText::OnRoundStart>(this); }
void RoundCountdownText::Disabled() { RoundEvents::Instance().RemoveListener<&RoundCountdownText::OnRoundStart>(this); }

void RoundCountdownText::OnRoundStart(const PreperationEndEvent& e) {
  Show();
  Follow(e.CurrentRound());
}

void RoundCountdownText::Frame() {
  const Round* round = followed();
  if (!round) return;
  SetText(ComposeRoundText(PreRoundCountText, round->RoundTimeInMinutesSeconds(), PostRoundText));
  // Ends on the clock alone, whether or not enemies are left.
  if (round->RoundTime() <= 0) {
    StopFollowing();
    Hide();
  }
}

void EnemiesRemainingText::Enabled() { RoundEvents::Instance().AddListener<&EnemiesRemainingText::OnRoundStart>(this); }
void EnemiesRemainingText::Disabled() {
  RoundEvents::Instance().RemoveListener<&EnemiesRemainingText::OnRoundStart>(this);
}

void EnemiesRemainingText::OnRoundStart(const PreperationEndEvent& e) {
  Show();
  Follow(e.CurrentRound());
}

void EnemiesRemainingText::Frame() {
  const Round* round = followed();
  if (!round) return;
  SetText(ComposeRoundText(PreEnemiesText, std::to_string(round->RemainingEnemies()), PostEnemiesText));
  // The end test is the round's own state, not the number shown: a count of 0 stays visible until
  // RoundOver says so.
  if (round->RoundOver()) {
    StopFollowing();
    Hide();
  }
}

void BossCountdownText::Enabled() { RoundEvents::Instance().AddListener<&BossCountdownText::OnBossSpawnBegin>(this); }
void BossCountdownText::Disabled() {
  RoundEvents::Instance().RemoveListener<&BossCountdownText::OnBossSpawnBegin>(this);
}

void BossCountdownText::OnBossSpawnBegin(const BossCountdownBegunEvent& e) {
  Show();
  Follow(e.CurrentRound());
}

void BossCountdownText::Frame() {
  const Round* round = followed();
  if (!round) return;
  // The boss countdown is a float and is shown unrounded, so 2.5 reads "2.5" and not "2" or "3".
  SetText(ComposeRoundText(PreBossCountdownTimeText, FloatText(round->BossCountdown), PostBossCountdownText));
  if (round->BossCountdown <= 0) {
    StopFollowing();
    Hide();
  }
}

// --- sounds ---------------------------------------------------------------------------------------

void RoundAudio::Created() { emitter_ = Ref<SoundEmitter>(GetComponent<SoundEmitter>()); }

void RoundAudio::PlayOnce() {
  SoundEmitter* emitter = emitter_.Get();
  // Volume scales this one shot only; the emitter's own volume field is not written. A missing
  // emitter or clip means silence.
  if (emitter && Audio) emitter->PlayOneShotScaled(Audio.Get(), Volume);
}

void AudioOnRoundStart::Enabled() { RoundEvents::Instance().AddListener<&AudioOnRoundStart::OnRoundStart>(this); }
void AudioOnRoundStart::Disabled() { RoundEvents::Instance().RemoveListener<&AudioOnRoundStart::OnRoundStart>(this); }
void AudioOnRoundStart::OnRoundStart(const RoundStartEvent&) { PlayOnce(); }

void AudioOnRoundEnd::Enabled() { RoundEvents::Instance().AddListener<&AudioOnRoundEnd::OnRoundEnd>(this); }
void AudioOnRoundEnd::Disabled() { RoundEvents::Instance().RemoveListener<&AudioOnRoundEnd::OnRoundEnd>(this); }
void AudioOnRoundEnd::OnRoundEnd(const RoundEndEvent&) { PlayOnce(); }

void RoundCountdownAudio::Enabled() {
  RoundEvents::Instance().AddListener<&RoundCountdownAudio::OnPreperationStart>(this);
}
void RoundCountdownAudio::Disabled() {
  RoundEvents::Instance().RemoveListener<&RoundCountdownAudio::OnPreperationStart>(this);
}

// Frame plays nothing until this has stored a round. An event without one clears the reference and
// cancels a sound still pending.
void RoundCountdownAudio::OnPreperationStart(const PreperationStartEvent& e) {
  followed_ = e.CurrentRound() ? RoundRef::Of(*e.CurrentRound()) : RoundRef{};
}

void RoundCountdownAudio::Frame() {
  const Round* round = followed_.Get();
  if (!round) return;
  // Tested as "at or below", so a skipped value cannot miss it. With 3 set, a countdown of 5, 4, 3
  // plays at 3, and a preparation that begins at 2 plays in the first frame.
  if (SecondsLeftToBeginAudio >= round->PreperationTime) {
    PlayOnce();
    // Dropping the round is what limits the sound to once per announcement, since the test above
    // stays true for the rest of the countdown.
    followed_ = {};
  }
}

// --- music ----------------------------------------------------------------------------------------

void BackgroundAudioChangeOnNewRound::Created() { emitter_ = Ref<SoundEmitter>(GetComponent<SoundEmitter>()); }

void BackgroundAudioChangeOnNewRound::Enabled() {
  RoundEvents::Instance().AddListener<&BackgroundAudioChangeOnNewRound::OnNewRound>(this);
}
void BackgroundAudioChangeOnNewRound::Disabled() {
  RoundEvents::Instance().RemoveListener<&BackgroundAudioChangeOnNewRound::OnNewRound>(this);
}

void BackgroundAudioChangeOnNewRound::OnNewRound(const RoundStartEvent& e) {
  const BackgroundAudio* entry = EntryFor(Audio, RoundNumberOf(e.Round()));
  // A round without an entry changes nothing: the current track, or a fade in progress, carries
  // on.
  if (!entry) return;
  SoundEmitter* emitter = emitter_.Get();
  // The first track has nothing to fade from, so it starts at the emitter's present volume.
  // Looping is set here once and stays on for later tracks, because Frame swaps only the clip.
  if (_firstPlay) {
    _firstPlay = false;
    if (!emitter) return;
    emitter->clip = entry->Audio;
    emitter->loop = true;
    emitter->Play();
    return;
  }
  // Frame does the change from here. If a fade is already running, the newer clip replaces the
  // waiting one and the volume falls from wherever it is, without a jump.
  _audioClipTwo = entry->Audio;
  _fadeSpeed = -1;
}

void BackgroundAudioChangeOnNewRound::Frame() {
  SoundEmitter* emitter = emitter_.Get();
  // A waiting clip marks a fade in progress. It stays set through the fade-in as well, and
  // clearing it is what ends the work.
  if (!_audioClipTwo || !emitter) return;
  const float dt = FrameTime();
  if (_fadeSpeed < 0) {
    // The sign of _fadeSpeed gives the direction and its size the volume change per second. At -1
    // and a frame time of 0.25, volume 1 goes to 0.75, 0.5, 0.25 and 0. The clamp makes the exact
    // comparison with 0 reliable.
    emitter->volume = std::max(0.f, emitter->volume - std::abs(_fadeSpeed) * dt);
    if (emitter->volume == 0.f) {
      // The swap happens only at silence, so the cut between tracks is not heard.
      emitter->clip = _audioClipTwo;
      emitter->Play();
      _fadeSpeed = 1;
    }
  } else if (_fadeSpeed > 0) {
    emitter->volume = std::min(1.f, emitter->volume + _fadeSpeed * dt);
    // The clamp to 1 makes this exact comparison reliable too. The fade-in always ends at full
    // volume.
    if (emitter->volume == 1.f) _audioClipTwo = {};
  }
}

// --- lighting -------------------------------------------------------------------------------------

void LerpOverTime::Start() {
  // Calling Start again restarts the glide from f, because progress is measured from this time
  // alone.
  startTime = GameTime();
  started = true;
}

double LerpOverTime::ElapsedTime() const { return started ? GameTime() - startTime : 0.0; }

float LerpOverTime::Value() const {
  // An unstarted glide gives f even when d is 0, so this test must come before the one on the
  // duration.
  if (!started) return f;
  // A glide without length is over at once.
  float x = d > 0 ? static_cast<float>(ElapsedTime() / d) : 1.f;
  // Holds the result at t once d seconds have passed; without it the curve below would turn back
  // past 1.
  x = std::clamp(x, 0.f, 1.f);
  // Smoothstep easing: a quarter of the time gives 0.15625 of the way and half gives 0.5. From f =
  // 10 to t = 20, a quarter of the time yields 11.5625.
  x = 3 * x * x - 2 * x * x * x;
  return f + (t - f) * x;
}

void LightingChangeOnNewRound::Created() { light_ = Ref<Light>(GetComponent<Light>()); }

void LightingChangeOnNewRound::Enabled() {
  RoundEvents::Instance().AddListener<&LightingChangeOnNewRound::OnRoundChange>(this);
}
void LightingChangeOnNewRound::Disabled() {
  RoundEvents::Instance().RemoveListener<&LightingChangeOnNewRound::OnRoundChange>(this);
}

void LightingChangeOnNewRound::OnRoundChange(const RoundStartEvent& e) {
  const Round* round = e.Round();
  // A round without an entry keeps the earlier target. The glide below still restarts, over the
  // new round's length.
  if (const RoundLighting* entry = EntryFor(Lighting, RoundNumberOf(round))) {
    _currentLighting = *entry;
    _hasLighting = true;
  }
  // The glide starts from what the light shows now, not from the last target, so a round that
  // begins in the middle of a glide causes no jump.
  if (const Light* light = light_.Get()) {
    _previousLightColour = light->color;
    _previousLightIntensity = light->intensity;
  }
  // The preparation time counts only when the round is flagged as having one.
  const float preparation = round && round->HasPreperationTime ? static_cast<float>(round->PreperationTime) : 0.f;
  _lerp = LerpOverTime();
  _lerp.f = 0;
  _lerp.t = 1;
  // 10 seconds of preparation and a RoundTime of 60 give a glide of 70 seconds. Without a round
  // the length is 0, and the target is reached in the next Frame.
  _lerp.d = preparation + (round ? round->RoundTime() : 0.f);
  _lerp.Start();
}

void LightingChangeOnNewRound::Frame() {
  Light* light = light_.Get();
  // Until a first entry has been taken the light keeps its own setting. After that it is written
  // every frame, even when the glide is over, so changes made to it elsewhere do not last.
  if (!_hasLighting || !light) return;
  const float v = _lerp.Value();
  // v is the eased fraction from 0 to 1, shared by intensity and all four colour channels so that
  // they arrive together. Intensity 1 to 3 at v = 0.5 gives 2.
  auto mix = [v](float a, float b) { return a + (b - a) * v; };
  light->intensity = mix(_previousLightIntensity, _currentLighting.LightIntensity);
  const Color& from = _previousLightColour;
  const Color& to = _currentLighting.LightingColour;
  light->color = Color{mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b), mix(from.a, to.a)};
}

}  // namespace campus::rounds
