// Gameplay feedback: the shared markers, the hit / hurt / alarm sounds on damage, objective
// messages and the start-up printout.
#include "game/missions/feedback.h"

#include <gtest/gtest.h>

#include "game/core/playerPrefz.h"
#include "game/missions/mission_fixture.h"
#include "game/core/links/dialogue.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/packages/character_base.h"

using namespace campus;
using missiontest::kFrame;
using missiontest::RunFor;

namespace {

// The three markers share one contract, so a single table drives them: setting copies the target's
// position and rotation and switches the marker on, clearing switches it off.
TEST(ParticlesManagerTest, MarkersFollowTheirTargetsAndSwitchOff) {
  Engine e;
  SceneNode* root = e.CreateNode("Effects");
  SceneNode* column = root->CreateChild("Column");
  SceneNode* beacon = root->CreateChild("Beacon");
  SceneNode* iconNode = root->CreateChild("Icon");
  // All markers start off, so each one seen on was switched on by its own setter.
  for (SceneNode* n : {column, beacon, iconNode}) n->SetActive(false);
  auto* icon = iconNode->AddComponent<MapIcon>();
  icon->shown = false;
  auto* particles = root->AddComponent<particlesManager>();
  particles->missionParticles = column;
  particles->tParticles = beacon;
  particles->miniMarkerIcon1 = icon;
  SceneNode* target = e.CreateNode("Target");
  // Neither the position nor the 45 degree turn is a default, so a marker that was merely shown
  // and not moved fails.
  target->SetPosition({3, 1, -4});
  target->SetEulerAngles({0, 45, 0});

  struct Case {
    const char* what;
    std::function<void()> set, clear;
    SceneNode* marker;
  };
  const std::vector<Case> cases = {
      {"mission column", [&] { particles->setB_MISSION_Particles(target); }, [&] { particles->disableB_MISSION_Particles(); }, column},
      {"stage beacon", [&] { particles->setTrParticles(target); }, [&] { particles->disableTrParticles(); }, beacon},
      {"target icon", [&] { particles->setMarker1(target); }, [&] { particles->hideMarker1(); }, iconNode},
  };
  for (const Case& c : cases) {
    c.set();
    EXPECT_TRUE(c.marker->activeSelf()) << c.what;
    EXPECT_EQ(c.marker->position(), target->position()) << c.what;
    // The dot product of two equal unit quaternions is 1; the tolerance absorbs rounding.
    EXPECT_NEAR(glm::dot(c.marker->rotation(), target->rotation()), 1.f, 1e-5f) << c.what;
    c.clear();
    EXPECT_FALSE(c.marker->activeSelf()) << c.what;
  }
  // The map icon keeps a shown flag apart from its node's active state, and both must change
  // together.
  particles->setMarker1(target);
  EXPECT_TRUE(icon->shown);
  particles->hideMarker1();
  EXPECT_FALSE(icon->shown);
  // Without a target nothing moves or shows.
  particles->setTrParticles(nullptr);
  // The beacon was switched off by the loop above, so a null target that still showed it would be
  // noticed here.
  EXPECT_FALSE(beacon->activeSelf());
}

// A later manager replaces the earlier one. Stage controllers do the opposite and keep the first
// that registered.
TEST(ParticlesManagerTest, TheLastManagerCreatedIsTheScenes) {
  Engine e;
  auto* first = e.CreateNode("A")->AddComponent<particlesManager>();
  EXPECT_EQ(particlesManager::instance->Get(), first);
  auto* second = e.CreateNode("B")->AddComponent<particlesManager>();
  EXPECT_EQ(particlesManager::instance->Get(), second);
}

// Damages characters and counts what each emitter played. The characters are never handed to the
// sound component, so it has to hear of damage to any of them by itself.
class SoundFxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto clip = [&](const std::string& name, float length) {
      auto* c = e.assets.Add<SoundClip>(name);
      c->length = length;
      return Ref<SoundClip>(c);
    };
    SceneNode* audio = e.CreateNode("Audio");
    auto emitter = [&](const std::string& name) {
      auto* s = audio->CreateChild(name)->AddComponent<SoundEmitter>();
      // Otherwise an emitter could start by itself and spoil the counts.
      s->playOnAwake = false;
      return s;
    };
    hit = emitter("Hit");
    hurt = emitter("Hurt");
    alarm = emitter("Alarm");
    // The clip lasts one second but loops, so the alarm ends only when it is stopped.
    alarm->loop = true;
    alarm->clip = clip("alarm", 1.f);
    fx = audio->AddComponent<soundFxHits>();
    fx->AS_HIT = hit;
    fx->AS_HURT = hurt;
    fx->AS_ALARM_FX = alarm;
    // The 0.3 s lengths fix the overlaps the tests rely on: a second hit 0.1 s later falls inside
    // the first clip.
    fx->clipsHit = {clip("hit1", 0.3f), clip("hit2", 0.3f)};
    fx->clipsHurt = {clip("hurt1", 0.3f)};
    victim = e.CreateNode("Victim")->AddComponent<CharacterBase>();
    other = e.CreateNode("Other")->AddComponent<CharacterBase>();
  }

  Engine e;
  SoundEmitter *hit = nullptr, *hurt = nullptr, *alarm = nullptr;
  soundFxHits* fx = nullptr;
  CharacterBase *victim = nullptr, *other = nullptr;
};

TEST_F(SoundFxTest, TwoHitsATenthApartSoundOneHitOneHurtAndTheAlarmOnce) {
  victim->TakeDamage(5, nullptr);
  EXPECT_EQ(hit->played.size(), 1u);
  EXPECT_TRUE(alarm->isPlaying());
  RunFor(e, 0.1);
  other->TakeDamage(5, nullptr);
  EXPECT_EQ(hit->played.size(), 1u) << "the first hit still plays";
  EXPECT_EQ(alarm->played.size(), 1u);

  // Counted from the first damage this is 0.45 s. The hurt clip began at 0.4 s and lasts until 0.7
  // s, so the second damage's request at 0.5 s is dropped and the count is still one at 0.55 s.
  RunFor(e, 0.35);
  EXPECT_EQ(hurt->played.size(), 1u) << "0.4 s after the first damage; its second ask finds the emitter busy";
  RunFor(e, 0.1);
  EXPECT_EQ(hurt->played.size(), 1u) << "the second damage's hurt finds it still busy";

  // Later hits sound again; the alarm belongs to the first hit of the scene only.
  RunFor(e, 1);
  victim->TakeDamage(5, nullptr);
  // By now, 1.55 s in, the short clips are over and the hit emitter is free. The alarm stays at
  // one because onceAlarm remains set after the first hit.
  EXPECT_EQ(hit->played.size(), 2u);
  EXPECT_EQ(alarm->played.size(), 1u);
  EXPECT_TRUE(fx->onceAlarm);
}

TEST_F(SoundFxTest, TheAlarmStopsAfterFourSeconds) {
  victim->TakeDamage(1, nullptr);
  // 3.9 s is well beyond the one-second clip, so the alarm is still heard only because it loops;
  // 0.2 s more crosses the four-second limit.
  RunFor(e, 3.9);
  EXPECT_TRUE(alarm->isPlaying());
  RunFor(e, 0.2);
  EXPECT_FALSE(alarm->isPlaying());
}

TEST_F(SoundFxTest, HitClipsAreDrawnFromTheList) {
  // The draw varies, so the test checks only that each pick comes from the list, not that both
  // clips turn up.
  for (int i = 0; i < 20; ++i) {
    fx->PlayHit();
    ASSERT_TRUE(fx->AS_HIT->clip);
    const std::string name = fx->AS_HIT->clip->name;
    EXPECT_TRUE(name == "hit1" || name == "hit2") << name;
  }
}

TEST_F(SoundFxTest, WithoutTheSoundComponentDamageIsSilent) {
  // Destroying the component must also end its listening, or the next damage would reach an object
  // that is gone.
  e.DestroyImmediate(fx);
  victim->TakeDamage(5, nullptr);
  // Long enough for the hurt sound, which would come 0.4 s after the damage.
  RunFor(e, 1);
  EXPECT_TRUE(hit->played.empty());
  EXPECT_TRUE(hurt->played.empty());
  EXPECT_FALSE(victim->dead());
}

/// A dialogue controller stand-in that records objective messages.
class ObjectiveRecorder : public conversationLink {
 public:
  std::vector<std::string> shown;
  void startDialouges() override {}
  void showObjectiveMessage(const std::string& m) override { shown.push_back(m); }
};

TEST(ObjectiveMessageTest, SwitchingTheNodeOffShowsTheObjective) {
  Engine e;
  ObjectiveRecorder dialogue;
  coreLink<conversationLink>::Provide([&] { return static_cast<conversationLink*>(&dialogue); });
  SceneNode* n = e.CreateNode("Step");
  n->AddComponent<ObjectiveMessage>()->objectiveMessage = "Find the nerd";
  // Switching off is the trigger, so the text has to be set before this line.
  n->SetActive(false);
  // The link refers to a local object and outlives the test unless it is cleared. The next test
  // also depends on finding no controller.
  coreLink<conversationLink>::Provide(nullptr);
  EXPECT_EQ(dialogue.shown, std::vector<std::string>{"Find the nerd"});
}

TEST(ObjectiveMessageTest, WithoutADialogueControllerNothingHappens) {
  Engine e;
  SceneNode* n = e.CreateNode("Step");
  n->AddComponent<ObjectiveMessage>()->objectiveMessage = "Find the nerd";
  n->SetActive(false);
  EXPECT_FALSE(n->activeSelf());
}

TEST(Check1Test, StartPrintsTheModeAndTheCurrentLevelsOfModesOneToThree) {
  Engine e;
  playerPrefz::setMode(2);
  playerPrefz::setCurrentLevel(1, 4);
  playerPrefz::setCurrentLevel(3, 7);
  e.CreateNode("Check")->AddComponent<check1>();
  // Taken after the component is added and before the tick, so only lines printed at start are
  // compared and older log entries do not matter.
  const std::size_t from = Log::Size();
  e.Tick(kFrame);
  std::vector<std::string> lines;
  for (std::size_t i = from; i < Log::Size(); ++i) lines.push_back(Log::Entries()[i].message);
  // Mode 2 comes first, then the levels of modes 1, 2 and 3. Mode 2 was given no level, so it
  // prints 0.
  EXPECT_EQ(lines, (std::vector<std::string>{"2", "4", "0", "7"}));
}

}  // namespace
