// Trigger zones and portals, with real trigger entries from the physics world: markers, stage
// triggers, tutorial and race zones, water, portal pairs, generic triggers and race checkpoints.
#include "game/world/trigger_zones.h"

#include "game/missions/mission_fixture.h"
#include "game/core/links/foot_race.h"
#include "game/core/links/tutorial.h"

using namespace campus;
using namespace missiontest;

namespace {

/// Receives named messages and race-marker advances.
class ZoneProbe : public Component {
  CAMPUS_TYPE(ZoneProbe, Component)

 public:
  // The counters are the trace a call leaves, so a test can tell one delivery from two or from
  // none.
  int triggered = 0;
  int checkpoints = 0;
  // The spelling has to equal the default methodName of genericTrigger, because the message is
  // matched by its text.
  void triggerd() { ++triggered; }
  void nextCheckPoint() { ++checkpoints; }
};

// Messages find their target by the names listed here; an operation left out of the list would
// count as a missing receiver.
CAMPUS_DEFINE_TYPE(ZoneProbe) {
  CAMPUS_FIELD(triggered);
  CAMPUS_FIELD(checkpoints);
  CAMPUS_OP(triggerd);
  CAMPUS_OP(nextCheckPoint);
}

/// Stands in for the first tutorial and the foot race.
class ZoneOwners : public tutorialLink, public footRaceLink {
 public:
  // One counter per call, so that a zone reaching the wrong method shows up: taps has to stay at
  // 0.
  int nexts = 0, taps = 0, laps = 0;
  void next() override { ++nexts; }
  void handOnTap() override { ++taps; }
  void circulatePlayer() override { ++laps; }
};

class TriggerZonesTest : public ::testing::Test {
 protected:
  /// The open world with the trigger router (and, if asked, the portal handler) on the player.
  World Build(int mission, std::vector<std::vector<StageSpec>> stages = {}, bool portals = false) {
    WorldOptions o;
    o.currentMission = mission;
    o.stages = std::move(stages);
    World w = BuildWorld(e, o);
    // Adding this component moves the player to the last pose, so the player is led out of the
    // volumes after it and not before.
    w.player->AddComponent<playerTriggers>();
    // This handler is left out unless asked for, because it reacts to water too and would add a
    // second drowning.
    if (portals) w.player->AddComponent<portalsPlayer>();
    Leave(e, w.player);
    return w;
  }
  // GamePlayOver alone does not prove a pass, since drowning sets it as well.
  bool passed() const { return gameController::GamePlayOver.get() && gameController::pressOnlyOneTime.get(); }

  Engine e;
};

TEST_F(TriggerZonesTest, WalkingIntoTheCurrentMarkerOpensTheOfferAndWalkingOutClosesIt) {
  World w = Build(3);
  for (int round = 0; round < 2; ++round) {
    // Raised by hand so that the check for false shows the offer lowered it. The second round
    // proves that a closed offer can open again.
    gameController::GamePlayOver = true;
    // The nodes are indexed from 0, so mission 3 has its marker at index 2.
    Enter(e, w.player, w.markerNodes[2]);
    EXPECT_TRUE(w.missionCanvas->activeSelf()) << "round " << round;
    EXPECT_FALSE(gameController::GamePlayOver.get()) << "round " << round;
    EXPECT_EQ(w.detail->text, "The Gate");
    Leave(e, w.player);
    EXPECT_FALSE(w.missionCanvas->activeSelf()) << "round " << round;
  }
}

TEST_F(TriggerZonesTest, WalkingThroughAThreeStageMission) {
  // The outer list has one entry per mission, so the two empty ones leave missions 1 and 2 without
  // special stages. Mission 3 gets a default stage followed by two that end when the named trigger
  // is entered.
  World w = Build(3, {{}, {}, {StageSpec{}, StageSpec{enum_options::trigger, "zeeGate"}, StageSpec{enum_options::trigger, "door"}}});
  Enter(e, w.player, w.markerNodes[2]);
  w.markers->missionYesButton(true);
  Leave(e, w.player);
  levelTransitions* stages = w.stages[2];
  // Three enemies down complete the default stage; the trigger of the next stage comes on shortly
  // afterwards, hence the short run before it is looked up.
  for (int i = 0; i < 3; ++i) stages->oneEnemyDown();
  RunFor(e, 0.2);
  SceneNode* gate = w.trigger("zeeGate");
  ASSERT_TRUE(gate->activeSelf());
  EXPECT_TRUE(w.beacon->activeSelf());

  Enter(e, w.player, gate);
  EXPECT_FALSE(gate->activeSelf());
  // The index counts from 0, so 2 is the third stage, the one that waits for the door.
  EXPECT_EQ(stages->currentLevelChunk, 2);
  Leave(e, w.player);
  RunFor(e, 0.2);
  SceneNode* door = w.trigger("door");
  ASSERT_TRUE(door->activeSelf());
  Enter(e, w.player, door);
  EXPECT_FALSE(door->activeSelf());
  // The pass is delayed: it must still be absent 2.5 s after the last trigger and present at 2.7
  // s.
  RunFor(e, 2.5);
  EXPECT_FALSE(passed());
  RunFor(e, 0.2);
  EXPECT_TRUE(passed());
}

TEST_F(TriggerZonesTest, TutorialAndRaceZonesReachTheirOwnersOnlyWhileTheyExist) {
  World w = Build(1);
  SceneNode* zones = e.CreateNode("Zones");
  // The tag decides who hears of an entry: trigger2 goes to the tutorial, trigger3 to the foot
  // race.
  SceneNode* tutorialZone = Volume(zones, "Step", "trigger2", {0, 0, 100});
  SceneNode* raceZone = Volume(zones, "Lap", "trigger3", {0, 0, 110});
  Enter(e, w.player, tutorialZone);  // nobody to tell: nothing happens
  Leave(e, w.player);
  Enter(e, w.player, raceZone);
  Leave(e, w.player);

  ZoneOwners owners;
  // The cast gives the lambda the link's own pointer type as its result and picks the right base,
  // since ZoneOwners derives from two links.
  coreLink<tutorialLink>::Provide([&] { return static_cast<tutorialLink*>(&owners); });
  coreLink<footRaceLink>::Provide([&] { return static_cast<footRaceLink*>(&owners); });
  Enter(e, w.player, tutorialZone);
  Leave(e, w.player);
  Enter(e, w.player, raceZone);
  Leave(e, w.player);
  Enter(e, w.player, raceZone);
  // The links are static while their lambdas refer to a local object, so both are cleared before
  // owners goes out of scope.
  coreLink<tutorialLink>::Provide(nullptr);
  coreLink<footRaceLink>::Provide(nullptr);
  EXPECT_EQ(owners.nexts, 1);
  // Two laps, not three: the entry made before the owner was registered is not kept and delivered
  // later.
  EXPECT_EQ(owners.laps, 2);
  EXPECT_EQ(owners.taps, 0);
}

TEST_F(TriggerZonesTest, WaterDrownsThePlayerATenthAndAFewHundredthsAfterEntry) {
  World w = Build(1);
  SoundEmitter* jingles = e.CreateNode("Jingles")->AddComponent<SoundEmitter>();
  jingles->playOnAwake = false;
  w.level->finalSoundAS = jingles;
  // The list is read by position, and drowning plays the first entry, so the order of the two
  // clips matters.
  w.level->soundsList = {e.assets.Add<SoundClip>("fail"), e.assets.Add<SoundClip>("win")};
  SceneNode* water = Volume(e.CreateNode("Lake"), "Water", "water", {0, 0, 100}, 4.f);

  // The position is set directly, so the times below count from this line: nothing at 0.1 s,
  // drowned by 0.16 s.
  w.player->SetPosition(water->position());
  RunFor(e, 0.1);
  EXPECT_FALSE(gameController::GamePlayOver.get());
  EXPECT_FLOAT_EQ(e.timeScale(), 1.f);
  RunFor(e, 0.06);
  EXPECT_TRUE(gameController::GamePlayOver.get());
  EXPECT_FLOAT_EQ(e.timeScale(), 0.f);
  EXPECT_EQ(jingles->played, std::vector<std::string>{"sound:fail"});
}

TEST_F(TriggerZonesTest, WithBothHandlersOnThePlayerEachSchedulesItsOwnDrowning) {
  World w = Build(1, {}, true);
  SoundEmitter* jingles = e.CreateNode("Jingles")->AddComponent<SoundEmitter>();
  jingles->playOnAwake = false;
  w.level->finalSoundAS = jingles;
  w.level->soundsList = {e.assets.Add<SoundClip>("fail"), e.assets.Add<SoundClip>("win")};
  SceneNode* water = Volume(e.CreateNode("Lake"), "Water", "water", {0, 0, 100}, 4.f);
  // One entry reaches both handlers and neither cancels the delayed call of the other, so the fail
  // clip is played twice.
  Enter(e, w.player, water);
  RunFor(e, 0.2);
  EXPECT_EQ(jingles->played.size(), 2u) << "two LevelFailed(drowned) calls";
}

class PortalTest : public TriggerZonesTest {
 protected:
  void SetUp() override {
    // The portal handler has to be asked for here, because mover is fetched from the player
    // further down.
    w = Build(1, {}, true);
    SceneNode* root = e.CreateNode("Portals");
    a = Volume(root, "A", "Untagged", {100, 0, 0}, 0.8f);
    b = Volume(root, "B", "Untagged", {200, 0, 0}, 0.8f);
    b->SetLocalEulerAngles({0, 90, 0});  // facing +x
    // C is put in neither list, which gives the tests a volume that looks like a portal but has no
    // partner.
    c = Volume(root, "C", "Untagged", {300, 0, 0}, 0.8f);
    script = root->AddComponent<portalScript>();
    // Partners share an index in the two lists, so A at 0 leads to B at 0 and the other way round.
    script->listFirst = {Ref<SceneNode>(a)};
    script->listSecond = {Ref<SceneNode>(b)};
    mover = w.player->GetComponent<portalsPlayer>();
  }
  static void ExpectAt(SceneNode* n, glm::vec3 p) {
    EXPECT_NEAR(n->position().x, p.x, 0.01f);
    EXPECT_NEAR(n->position().y, p.y, 0.01f);
    EXPECT_NEAR(n->position().z, p.z, 0.01f);
  }

  World w;
  SceneNode *a = nullptr, *b = nullptr, *c = nullptr;
  portalScript* script = nullptr;
  portalsPlayer* mover = nullptr;
};

TEST_F(PortalTest, PortalAPutsThePlayerOneUnitInFrontOfBAndBDoesNotSendItBackWithinThreeSeconds) {
  Enter(e, w.player, a);
  // B is turned by 90 degrees, so its forward is +x and one unit in front of x = 200 is 201.
  ExpectAt(w.player, {201, 0, 0});
  EXPECT_TRUE(mover->once);

  Enter(e, w.player, b);  // straight into the arrival portal
  // Still at B's own position, so the entry was ignored: once stays set until the delay has run
  // out.
  ExpectAt(w.player, b->position());
  Leave(e, w.player);
  RunFor(e, 2.5);
  Enter(e, w.player, b);
  ExpectAt(w.player, b->position());

  // Leaving does not unlock early; the delay does.
  Leave(e, w.player);
  // Together with the 2.5 s above this makes 3.1 s, just past the lock of three seconds.
  RunFor(e, 0.6);
  EXPECT_FALSE(mover->once);
  Enter(e, w.player, b);
  ExpectAt(w.player, a->position() + a->forward());
}

TEST_F(PortalTest, AVolumeInNoPairIsNoPortal) {
  Enter(e, w.player, c);
  ExpectAt(w.player, c->position());
  EXPECT_FALSE(mover->once);
}

TEST_F(PortalTest, FindAnotherWalksBothLists) {
  // This pair is added after the script has come to life, and the lookup must still find it. The
  // last two cases ask for a node in no pair and for null, and both give null.
  SceneNode* d = e.CreateNode("D");
  script->listFirst.push_back(Ref<SceneNode>(c));
  script->listSecond.push_back(Ref<SceneNode>(d));
  struct Case {
    SceneNode* in;
    SceneNode* out;
  };
  for (const Case& k : {Case{a, b}, Case{b, a}, Case{c, d}, Case{d, c}, Case{w.player, nullptr}, Case{nullptr, nullptr}}) {
    EXPECT_EQ(script->findAnother(k.in), k.out) << (k.in ? k.in->name : "null");
  }
}

TEST_F(PortalTest, ASecondPortalScriptRemovesItsNode) {
  SceneNode* extra = e.CreateNode("MorePortals");
  extra->AddComponent<portalScript>();
  EXPECT_EQ(portalScript::instance->Get(), script);
  // The first script stays the instance; the node of the second is gone once a frame has run.
  e.Tick(kFrame);
  EXPECT_EQ(e.FindNode("/MorePortals"), nullptr);
}

TEST_F(PortalTest, UnevenListsPairOnlyTheirCommonLengthAndSaySo) {
  // The fixture's script is removed at once, or the uneven one would count as a second script and
  // lose its node.
  e.DestroyImmediate(script);
  // Built detached so that both lists are filled before Attach brings the script to life and their
  // lengths are compared.
  auto root = e.CreateDetached("Uneven");
  auto* uneven = root->AddComponent<portalScript>();
  uneven->listFirst = {Ref<SceneNode>(a), Ref<SceneNode>(c)};
  uneven->listSecond = {Ref<SceneNode>(b)};
  const std::size_t from = Log::Size();
  e.Attach(std::move(root));
  EXPECT_EQ(portalScript::instance->Get(), uneven);
  EXPECT_TRUE(Log::Contains("portalScript /Uneven: listFirst has 2 portals and listSecond 1; only the first 1 pairs are portals", from));
  // C sits at index 1, beyond the common length of 1, so it has no partner.
  EXPECT_EQ(uneven->findAnother(c), nullptr);
  EXPECT_EQ(uneven->findAnother(a), b);
}

TEST_F(TriggerZonesTest, AGenericTriggerFiresOnceAndSwitchesItselfOff) {
  World w = Build(1);
  SceneNode* target = e.CreateNode("Target");
  auto* probe = target->AddComponent<ZoneProbe>();
  SceneNode* zone = Volume(e.CreateNode("Zones"), "Gate", "Untagged", {0, 0, 100});
  auto* generic = zone->AddComponent<genericTrigger>();
  generic->sendCallObject = target;
  // The defaults already fit the player's tag and the probe's operation, so the test sets nothing
  // but the target.
  EXPECT_EQ(generic->otherTag, "Player");
  EXPECT_EQ(generic->methodName, "triggerd");

  Enter(e, w.player, zone);
  EXPECT_EQ(probe->triggered, 1);
  EXPECT_FALSE(zone->activeSelf());
  Leave(e, w.player);
  // The zone is inactive by now, so a second entry must not reach the probe.
  Enter(e, w.player, zone);
  EXPECT_EQ(probe->triggered, 1);
}

TEST_F(TriggerZonesTest, AGenericTriggerIgnoresOtherTagsAndReportsAMissingReceiverWhenAsked) {
  World w = Build(1);
  // This node gets no component, so no message sent to it can find a receiver.
  SceneNode* target = e.CreateNode("Mute");
  SceneNode* zone = Volume(e.CreateNode("Zones"), "Gate", "Untagged", {0, 0, 100});
  auto* generic = zone->AddComponent<genericTrigger>();
  generic->sendCallObject = target;
  generic->otherTag = "Enemy";
  Enter(e, w.player, zone);
  // A zone that fires switches itself off by default, so one that is still on has not fired.
  EXPECT_TRUE(zone->activeSelf());

  Leave(e, w.player);
  generic->otherTag = "Player";
  generic->reciverMust = true;
  // With this set the zone stays on after firing, which the last check confirms.
  generic->thisObjectAfterCondition = true;
  const std::size_t from = Log::Size();
  Enter(e, w.player, zone);
  EXPECT_TRUE(Log::Contains("SendMessage triggerd has no receiver!", from));
  EXPECT_TRUE(zone->activeSelf());
}

TEST_F(TriggerZonesTest, ARaceCheckpointAdvancesItsMarkerWhenThePlayerReachesIt) {
  World w = Build(1);
  auto* marker = e.CreateNode("Marker")->AddComponent<ZoneProbe>();
  SceneNode* checkpoint = Volume(e.CreateNode("Race"), "Check1", "Untagged", {0, 0, 100});
  checkpoint->AddComponent<getTrigger>()->rc = marker;
  Enter(e, w.player, checkpoint);
  EXPECT_EQ(marker->checkpoints, 1);

  Leave(e, w.player);
  // The tag begins with the player's tag but differs from it, so the comparison has to cover the
  // whole text.
  w.player->tag = "PlayerDummy";
  Enter(e, w.player, checkpoint);
  EXPECT_EQ(marker->checkpoints, 1) << "only the player counts";
}

TEST(PlayerTriggersTest, CreationPutsThePlayerAtTheLastPoseWithNoTurn) {
  // No world is built here, so the last pose is still the initial one and the player lands on the
  // origin.
  Engine e;
  SceneNode* player = e.CreateNode("Player");
  player->SetPosition({5, 1, 5});
  player->SetEulerAngles({0, 30, 0});
  player->AddComponent<playerTriggers>();
  EXPECT_EQ(player->position(), glm::vec3(0.f));
  // A rotation without a turn has w of 1 or -1, as both signs stand for the same rotation, hence
  // the absolute value.
  EXPECT_NEAR(std::abs(player->rotation().w), 1.f, 1e-6f);
  EXPECT_FALSE(std::isnan(player->rotation().x));
}

class WorldReflectionTest : public ::testing::TestWithParam<ReflectedType> {};

TEST_P(WorldReflectionTest, FieldsAndOperationsAreReflected) { ExpectReflected(GetParam()); }

// The type name also becomes the suffix of the test name, so it must be unique in this list and
// made of characters GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(
    Components, WorldReflectionTest,
    ::testing::Values(ReflectedType{"playerTriggers", {}, {"drowned"}},
                      ReflectedType{"portalScript", {"listFirst", "listSecond"}, {"findAnother"}},
                      ReflectedType{"portalsPlayer", {"once", "delay", "frontDist"}, {"onceFalse", "drowned"}},
                      ReflectedType{"genericTrigger",
                                    {"sendCallObject", "otherTag", "methodName", "reciverMust", "thisObjectAfterCondition"},
                                    {}},
                      ReflectedType{"getTrigger", {"rc"}, {}}),
    [](const auto& info) { return std::string(info.param.type); });

}  // namespace
