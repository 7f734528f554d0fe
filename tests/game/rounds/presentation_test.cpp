// The round presentation: texts at moments of a round, one-shot sounds, the music cross-fade
// and the light's glide.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/world/rendering.h"
#include "game/rounds/presentation.h"
#include "round_test_support.h"

namespace rounds_test {
namespace {

// A checkpoint that spawns enemies from one template. As the only entry in RoundEnemies it is the
// only possible choice, which keeps the spawns predictable.
RoundCheckpoint Spawning(float seconds, float every, int cap, SceneNode* templ) {
  RoundCheckpoint c;
  c.CheckpointTime = seconds;
  c.TimeBetweenEnemySpawns = every;
  c.LimitEnemyCount = true;
  c.MaxEnemies = cap;
  RoundObjectSpawner e;
  e.Template = templ;
  e.Weight = 1;
  c.RoundEnemies = {e};
  return c;
}

// Builders for the presentation components. Each puts the label or emitter on the node first, so
// the component under test finds its partner there from the moment it is added.
class PresentationTest : public RoundsTest {
 protected:
  template <class T>
  T* Text(const std::string& name) {
    SceneNode* n = engine.CreateNode(name);
    n->AddComponent<TextLabel>();
    return n->AddComponent<T>();
  }
  static const TextLabel& Label(const Component* c) { return *c->GetComponent<TextLabel>(); }
  SoundEmitter* Emitter(const std::string& name) {
    SoundEmitter* e = engine.CreateNode(name)->AddComponent<SoundEmitter>();
    // With this off, the emitter's list of played sounds holds just what the component under test
    // starts.
    e->playOnAwake = false;
    return e;
  }
  SoundClip* Clip(const std::string& name) {
    SoundClip* c = engine.assets.Add<SoundClip>(name);
    // Long enough that no clip runs out during the twelve seconds of the round sound test.
    c->length = 100;
    return c;
  }
};

TEST_F(PresentationTest, EachTextFollowsItsPartOfTheRound) {
  auto* number = Text<ShowTextOnRoundStart>("RoundNumber");
  number->PreRoundNumberText = "Round";
  number->ShowForSeconds = 2;
  auto* prep = Text<PreperationCountdownText>("Prep");
  prep->PrePreperationTimeText = "Prep";
  prep->PostPreperationTimeText = "s";
  auto* time = Text<RoundCountdownText>("Time");
  time->PreRoundCountText = "Time";
  time->PostRoundText = "left";
  auto* enemies = Text<EnemiesRemainingText>("Enemies");
  enemies->PreEnemiesText = "Enemies";
  enemies->PostEnemiesText = "left";
  auto* boss = Text<BossCountdownText>("Boss");
  boss->PreBossCountdownTimeText = "Boss in";
  boss->PostBossCountdownText = "s";
  auto* finished = Text<RoundsFinishedText>("Finished");
  finished->TextToShow = "All rounds cleared";
  const std::vector<const Component*> all = {number, prep, time, enemies, boss, finished};
  for (const Component* c : all) EXPECT_FALSE(Label(c).enabled()) << c->node()->name;  // hidden when created

  // Stands in for real spawners and keeps the enemies and bosses it made, so the test can end the
  // fight by destroying them.
  FakeSpawner spawner;
  // Round 1 prepares until 3 s, runs its checkpoint until 7 s and then counts down to the boss. It
  // ends once enemies and boss are gone, which the loop below brings about at 9.5 s.
  Round first;
  first.PreperationTime = 3;
  first.Checkpoints = {Spawning(4, 1, 2, Template("Grunt"))};
  first.RoundHasBoss = true;
  first.RoundBossTemplate = Template("Boss");
  first.BossCountdown = 2;
  Round second = PlainRound({QuietCheckpoint(2)});
  manager->Rounds = {first, second};
  manager->Begin();

  // Game time → what each label shows ("" for hidden) after the frame at that time.
  struct Moment {
    double at;
    const Component* text;
    const char* shows;
  };
  // Countdowns drop the fraction: at 3.25 s the four-second checkpoint has 3.75 s left and shows
  // 00:03, and at 2.5 s the preparation has 0.5 s left and shows 0. The trailing blank in "Round 1
  // " is the separator before an empty closing text.
  const Moment moments[] = {
      {0.25, number, "Round 1 "},
      {0.25, prep, "Prep 2 s"},
      {1.5, prep, "Prep 1 s"},
      {2.0, number, ""},
      {2.5, prep, "Prep 0 s"},
      {3.25, prep, ""},
      {3.25, time, "Time 00:03 left"},
      {3.25, enemies, "Enemies 0 left"},
      {5.5, enemies, "Enemies 2 left"},
      {5.5, time, "Time 00:01 left"},
      {5.5, boss, ""},
      {7.25, time, ""},
      {7.25, boss, "Boss in 1 s"},
      {8.5, boss, ""},
      {9.5, enemies, "Enemies 2 left"},
      // At 9.5 the enemies and the boss fall; the next frame starts round 2.
      {9.75, enemies, ""},
      {9.75, number, "Round 2 "},
      {12.25, finished, "All rounds cleared"},
      {13.25, finished, ""},
  };
  // Rows must stay sorted by time, as the clock only runs forward. Rows with the same time look at
  // the same frame.
  for (const Moment& m : moments) {
    TickUntil(m.at);
    const TextLabel& label = Label(m.text);
    // A hidden label may still hold its old text, so the enabled state decides before the text is
    // read.
    const std::string shown = label.enabled() ? label.text : "";
    EXPECT_EQ(shown, m.shows) << m.text->node()->name << " at " << m.at;
    // Runs after this row's check, so the label is still read with both enemies alive. Destroying
    // them earlier would spoil the row at 9.5.
    if (m.at == 9.5 && m.text == enemies) {
      for (auto& e : spawner.enemies) engine.DestroyImmediate(e.Get());
      for (auto& b : spawner.bosses) engine.DestroyImmediate(b.Get());
    }
  }
  // The second round has no boss set here, and the first asked for its boss just once.
  EXPECT_EQ(spawner.bosses.size(), 1u);
}

TEST_F(PresentationTest, RoundSoundsPlayOnceAtTheirMoments) {
  SoundClip* start = Clip("start");
  SoundClip* end = Clip("end");
  SoundClip* beep = Clip("beep");
  SoundEmitter* onStartEmitter = Emitter("Start");
  auto* onStart = onStartEmitter->node()->AddComponent<AudioOnRoundStart>();
  onStart->Audio = Ref<SoundClip>(start);
  auto* onEnd = Emitter("End")->node()->AddComponent<AudioOnRoundEnd>();
  onEnd->Audio = Ref<SoundClip>(end);
  auto* countdown = Emitter("Countdown")->node()->AddComponent<RoundCountdownAudio>();
  countdown->Audio = Ref<SoundClip>(beep);
  countdown->Volume = 0.5f;
  Round r;
  r.PreperationTime = 10;
  r.Checkpoints = {QuietCheckpoint(1)};
  manager->Rounds = {r};
  manager->Begin();
  // A reference to the emitter's own list, so later checks see sounds added after this line.
  const auto& beeps = countdown->GetComponent<SoundEmitter>()->played;
  // The countdown sound waits for the countdown to read 3, which it does from the sixth second
  // on (it reads 9 right after the start); the frame after that it sounds.
  TickUntil(6.0);
  EXPECT_TRUE(beeps.empty());
  TickUntil(6.25);
  EXPECT_EQ(beeps, (std::vector<std::string>{"sound:beep"}));
  // Twelve seconds take in the preparation of 10 and the checkpoint of 1, so the end sound is due
  // as well. The countdown read 3 for several frames in between, yet there is a single beep.
  TickUntil(12);
  EXPECT_EQ(beeps.size(), 1u);
  EXPECT_EQ(onStartEmitter->played, (std::vector<std::string>{"sound:start"}));
  EXPECT_EQ(onEnd->GetComponent<SoundEmitter>()->played, (std::vector<std::string>{"sound:end"}));
}

TEST_F(PresentationTest, TheMusicCrossFadesToTheTrackOfRoundsThatHaveOne) {
  SoundClip* one = Clip("one");
  SoundClip* three = Clip("three");
  SoundEmitter* emitter = Emitter("Music");
  auto* music = emitter->node()->AddComponent<BackgroundAudioChangeOnNewRound>();
  BackgroundAudio a1, a3;
  a1.RoundNumber = 1;
  a1.Audio = Ref<SoundClip>(one);
  a3.RoundNumber = 3;
  a3.Audio = Ref<SoundClip>(three);
  // Round 2 has no entry on purpose; it must leave the first track alone.
  music->Audio = {a1, a3};
  manager->Rounds = {PlainRound({QuietCheckpoint(5)}), PlainRound({QuietCheckpoint(5)}),
                     PlainRound({QuietCheckpoint(5)})};
  manager->Begin();
  // No tick has run since Begin: the first track is set and playing at once, without a fade from
  // silence.
  EXPECT_EQ(emitter->clip.Get(), one);
  EXPECT_TRUE(emitter->loop);
  EXPECT_TRUE(emitter->isPlaying());

  // Round 2 keeps the first track at full volume.
  while (events.Count("RoundStartEvent") < 2) Tick();
  // Four frames make one second, enough for a fade begun by mistake to show as a lower volume.
  Tick(4);
  EXPECT_EQ(emitter->clip.Get(), one);
  EXPECT_EQ(emitter->volume, 1.f);

  // The fade starts in the frame of the round's start (frames of 0.25 s): a second down, then a
  // second up with the new track.
  while (events.Count("RoundStartEvent") < 3) Tick();
  const double start = Now();
  struct Point {
    double after;
    const SoundClip* clip;
    float volume;
  };
  // Volume moves 0.25 a frame, and the frame that starts the round already counts, hence 0.75 at
  // offset 0. Three frames later it is 0 and the clip is swapped while silent; four more bring it
  // back to 1.
  const Point points[] = {{0.0, one, 0.75f},   {0.25, one, 0.5f},   {0.75, three, 0.f},
                          {1.25, three, 0.5f}, {1.75, three, 1.f}, {3.0, three, 1.f}};
  for (const Point& p : points) {
    TickUntil(start + p.after);
    EXPECT_EQ(emitter->clip.Get(), p.clip) << p.after;
    EXPECT_FLOAT_EQ(emitter->volume, p.volume) << p.after;
  }
  // The slot for the incoming clip is empty again once the fade is over.
  EXPECT_FALSE(music->_audioClipTwo);
}

TEST_F(PresentationTest, ADisabledMusicComponentIgnoresLaterRounds) {
  SoundEmitter* emitter = Emitter("Music");
  auto* music = emitter->node()->AddComponent<BackgroundAudioChangeOnNewRound>();
  BackgroundAudio a1, a2;
  a1.RoundNumber = 1;
  a1.Audio = Ref<SoundClip>(Clip("one"));
  a2.RoundNumber = 2;
  a2.Audio = Ref<SoundClip>(Clip("two"));
  music->Audio = {a1, a2};
  manager->Rounds = {PlainRound({QuietCheckpoint(1)}), PlainRound({QuietCheckpoint(1)})};
  manager->Begin();
  // Disabled only after Begin, so the first track is already playing and must carry on untouched.
  music->SetEnabled(false);
  while (events.Count("RoundStartEvent") < 2) Tick();
  // Eight frames are two seconds, the length of a full fade down and up, so a change of track
  // would be complete by now.
  Tick(8);
  EXPECT_FALSE(music->_audioClipTwo);
  EXPECT_EQ(emitter->clip->name, "one");
  EXPECT_EQ(emitter->volume, 1.f);
}

TEST_F(PresentationTest, TheLightGlidesToTheRoundsSettingOverPreparationAndRoundTime) {
  Light* light = engine.CreateNode("Sun")->AddComponent<Light>();
  light->color = Color{1, 1, 1, 1};
  light->intensity = 1;
  auto* lighting = light->node()->AddComponent<LightingChangeOnNewRound>();
  RoundLighting red;
  red.RoundNumber = 1;
  red.LightingColour = Color{1, 0, 0, 1};
  red.LightIntensity = 3;
  lighting->Lighting = {red};
  Round r;
  r.PreperationTime = 10;
  r.Checkpoints = {QuietCheckpoint(60)};
  manager->Rounds = {r};
  manager->Begin();
  // The expected 70 is the ten seconds of preparation plus the sixty of the checkpoint.
  EXPECT_FLOAT_EQ(lighting->_lerp.d, 70.f);

  TickUntil(7);
  // Stored now because the light moves on with the next ticks. Subtracting the starting intensity
  // of 1 leaves the progress out of a span of 2.
  const float early = light->intensity - 1;  // a tenth of the way in time
  TickUntil(35);
  EXPECT_FLOAT_EQ(light->intensity, 2.f);  // the midpoint, halfway in value
  EXPECT_FLOAT_EQ(light->color.g, 0.5f);
  // Red is 1 at both ends, so it must not dip on the way.
  EXPECT_FLOAT_EQ(light->color.r, 1.f);
  // Slow at the ends: the first tenth of the time covers 2.8 % of the way (3x² − 2x³).
  EXPECT_NEAR(early, 2 * 0.028f, 1e-4f);
  TickUntil(69);
  // At 69/70 of the time the eased intensity is about 2.9988, close to the goal but still below
  // it; the exact value arrives with the last second.
  EXPECT_LT(light->intensity, 3.f);
  TickUntil(70);
  EXPECT_FLOAT_EQ(light->intensity, 3.f);
  EXPECT_FLOAT_EQ(light->color.b, 0.f);
}

TEST(LerpOverTimeTest, ValueEasesFromTheStartToTheEnd) {
  // The lerp hangs on no node; it follows the clock of the engine alive in this scope.
  Engine engine;
  LerpOverTime lerp;
  lerp.f = 2;
  lerp.t = 6;
  lerp.d = 4;
  EXPECT_EQ(lerp.Value(), 2.f);
  EXPECT_EQ(lerp.ElapsedTime(), 0.0);
  lerp.Start();
  // A quarter of the way eases to 3·0.0625 − 2·0.015625 = 0.15625, which gives 2.625, and three
  // quarters mirrors it with 5.375. The row at 9 shows that the value holds at the end instead of
  // running past it.
  const std::pair<double, float> table[] = {{1, 2 + 4 * 0.15625f}, {2, 4}, {3, 2 + 4 * 0.84375f}, {4, 6}, {9, 6}};
  for (auto [at, value] : table) {
    while (engine.time.time < at - 1e-9) engine.Tick(0.25f);
    EXPECT_FLOAT_EQ(lerp.Value(), value) << at;
  }
  LerpOverTime instant;
  instant.d = 0;
  instant.Start();
  // No tick has passed since Start, so the end value is there immediately.
  EXPECT_EQ(instant.Value(), 1.f);
}

// One blank goes on each side of the value even where the neighbouring text is empty, so a missing
// part leaves a leading or trailing blank. Whole numbers are written without decimals.
TEST(RoundTextTest, TextsComposeBeforeValueAndAfter) {
  EXPECT_EQ(ComposeRoundText("Round", "3", ""), "Round 3 ");
  EXPECT_EQ(ComposeRoundText("", "01:15", "left"), " 01:15 left");
  EXPECT_EQ(FloatText(3), "3");
  EXPECT_EQ(FloatText(2.5f), "2.5");
  EXPECT_EQ(FloatText(0), "0");
}

}  // namespace
}  // namespace rounds_test
