// Sound emitters: the playing state ends when the clip's length has passed in real time.
#include <gtest/gtest.h>

#include "platform/engine/audio.h"
#include "platform/engine/engine.h"

using namespace campus;

namespace {

// Checks when an emitter stops counting as playing and which mixer parameters can be set. The
// emitter has no device to listen to here, so the tests move time on by ticks of this length and
// read its state and its list of started sounds.
constexpr float kFrame = 1.f / 60;

TEST(SoundEmitterTest, PlayingEndsAfterTheClipLengthInRealTimeEvenWhenTimeIsFrozen) {
  Engine e;
  SoundClip* jingle = e.assets.Add<SoundClip>("win");
  jingle->length = 0.5f;
  SoundClip* hit = e.assets.Add<SoundClip>("hit");
  hit->length = 1.0f;

  auto node = e.CreateDetached("Audio");
  auto* s = node->AddComponent<SoundEmitter>();
  s->clip = Ref<SoundClip>(jingle);
  s->playOnAwake = false;
  e.Attach(std::move(node));
  EXPECT_FALSE(s->isPlaying());

  e.SetTimeScale(0);  // a paused game still plays its jingles to the end
  s->Play();
  EXPECT_TRUE(s->isPlaying());
  // After 29 frames 0.483 s have passed, and the thirtieth brings it to the clip's 0.5 s.
  for (int i = 0; i < 29; ++i) e.Tick(kFrame);
  EXPECT_TRUE(s->isPlaying());
  e.Tick(kFrame);
  EXPECT_FALSE(s->isPlaying());

  s->PlayOneShot(hit);
  // These 45 frames are 0.75 s: past the emitter's own clip of 0.5 s, but short of the one-shot's
  // full second.
  for (int i = 0; i < 45; ++i) e.Tick(kFrame);
  EXPECT_TRUE(s->isPlaying()) << "a one-shot counts as playing for its own length";
  s->Stop();
  EXPECT_FALSE(s->isPlaying());

  s->loop = true;
  s->Play();
  // Ten seconds are twenty lengths of the clip, yet the list below gains one entry, as repeats are
  // not recorded.
  for (int i = 0; i < 600; ++i) e.Tick(kFrame);
  EXPECT_TRUE(s->isPlaying()) << "a looping clip plays until stopped";
  EXPECT_EQ(s->played, (std::vector<std::string>{"sound:win", "sound:hit", "sound:win"}));
}

TEST(SoundEmitterTest, PlayOnAwakePlaysWhenEnabledAndAMixerKeepsItsParameters) {
  Engine e;
  SoundClip* music = e.assets.Add<SoundClip>("music");
  music->length = 3;
  SoundMixer* mixer = e.assets.Add<SoundMixer>("master");
  mixer->parameters["vM"] = 0;
  EXPECT_TRUE(mixer->SetFloat("vM", -80));
  EXPECT_FALSE(mixer->SetFloat("nope", 1)) << "a parameter the mixer does not expose is refused";
  EXPECT_EQ(mixer->GetFloat("vM"), -80);
  EXPECT_FALSE(mixer->GetFloat("nope"));

  auto node = e.CreateDetached("Music");
  auto* s = node->AddComponent<SoundEmitter>();
  s->clip = Ref<SoundClip>(music);
  e.Attach(std::move(node));
  EXPECT_TRUE(s->isPlaying());
}

}  // namespace
