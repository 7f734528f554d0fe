// Mission markers: arming the current marker, the offer, acceptance with and without the
// interstitial, direct play, the failed panel and re-arming after each ending.
#include "game/missions/mission_fixture.h"

using namespace campus;
using namespace missiontest;

namespace {

// Drives the mission markers by calling the dispatcher, the level controller and the HUD directly
// instead of walking a player into the volumes. A test builds a world, usually ticks one frame so
// that the start-up routine arms the current marker, then opens an offer and accepts it, or uses
// direct play. Results are read back from node visibility, label texts, stored progress, the
// completer's current stage controller and the service recorder. The in-mission and play-over
// flags are statics, so the tests read them without going through the world.
class MissionSelectTest : public ::testing::Test {
 protected:
  Engine e;
  ServiceRecorder services;
  // Declared after the recorder it points to: members are destroyed in reverse order, so the link
  // goes before the recorder does.
  LinkedServices linked{&services};
};

// The mission number counts from 1 and the child index from 0, so mission 3 expects child 2.
struct ArmCase {
  int mission;
  int armedChild;  // -1: none
};

// Plugs in no service recorder, since arming is judged from nodes and components alone.
class ArmingTest : public ::testing::TestWithParam<ArmCase> {
 protected:
  Engine e;
};

TEST_P(ArmingTest, OnlyTheCurrentMissionsMarkerIsArmedWithItsIconAndParticles) {
  const ArmCase c = GetParam();
  World w = BuildWorld(e, {.currentMission = c.mission});
  // Turned before the first frame, so when marker 0 is armed the rotation check below compares a
  // real 90 degree turn and not two identity rotations.
  w.markerNodes[0]->SetLocalEulerAngles({0, 90, 0});
  e.Tick(kFrame);  // Started: the start-up routine

  EXPECT_FALSE(missionSelect::currentlyInMission.get());
  for (int i = 0; i < static_cast<int>(w.markerNodes.size()); ++i) {
    SceneNode* marker = w.markerNodes[static_cast<std::size_t>(i)];
    EXPECT_EQ(marker->activeSelf(), i == c.armedChild) << "marker " << i;
  }
  // With -1 the loop above has already required every marker to be off. Returning here also keeps
  // -1 from being cast to a huge unsigned index.
  if (c.armedChild < 0) {
    EXPECT_FALSE(w.missionParticles->activeSelf());
    return;
  }
  SceneNode* armed = w.markerNodes[static_cast<std::size_t>(c.armedChild)];
  EXPECT_FALSE(armed->GetComponent<MeshRenderer>()->enabled()) << "the volume stays invisible";
  EXPECT_EQ(w.markerMap->position(), armed->position());
  EXPECT_TRUE(w.markerIcon->shown);
  EXPECT_TRUE(w.missionParticles->activeSelf());
  EXPECT_EQ(w.missionParticles->position(), armed->position());
  // The dot product of two equal unit quaternions is 1; the tolerance absorbs float rounding.
  EXPECT_NEAR(glm::dot(w.missionParticles->rotation(), armed->rotation()), 1.f, 1e-5f);
}

// The default world has five markers, children 0 to 4, so the cases cover the first, a middle and
// the last one plus a mission number beyond each end.
INSTANTIATE_TEST_SUITE_P(Missions, ArmingTest,
                         ::testing::Values(ArmCase{1, 0}, ArmCase{3, 2}, ArmCase{5, 4},
                                           ArmCase{6, -1},  // past the last marker: all off
                                           ArmCase{0, 0}));  // the level controller stores 1 first

TEST_F(MissionSelectTest, EveryEntryOpensTheOfferAndClearsGamePlayOverAndLeavingClosesIt) {
  World w = BuildWorld(e, {.currentMission = 3});
  e.Tick(kFrame);
  SceneNode* marker = w.markerNodes[2];

  for (int round = 0; round < 2; ++round) {
    // Set again in each round, so the second round proves that a repeated entry clears the flag
    // too, not just the first.
    gameController::GamePlayOver = true;
    w.markers->Triggered(marker);
    EXPECT_TRUE(w.missionCanvas->activeSelf()) << "round " << round;
    EXPECT_FALSE(gameController::GamePlayOver.get()) << "round " << round;
    EXPECT_EQ(w.markers->currentTrig.Get(), marker);
    // Mission 3 reads the third catalogue entry of the default world, {200, "The Gate"}.
    EXPECT_EQ(w.detail->text, "The Gate");
    EXPECT_EQ(w.reward->text, "200");

    w.markers->Untriggered(marker);
    EXPECT_FALSE(w.missionCanvas->activeSelf()) << "round " << round;
  }
}

TEST_F(MissionSelectTest, OtherMarkersOfferNothing) {
  World w = BuildWorld(e, {.currentMission = 3});
  e.Tick(kFrame);
  gameController::GamePlayOver = true;
  // The null needs its cast because a braced list in a range-for must have one element type. For
  // all three inputs the flag must stay true, so a refused entry leaves the play state alone.
  for (SceneNode* other : {w.markerNodes[0], w.markerNodes[3], static_cast<SceneNode*>(nullptr)}) {
    w.markers->Triggered(other);
    EXPECT_FALSE(w.missionCanvas->activeSelf());
    EXPECT_TRUE(gameController::GamePlayOver.get());
    EXPECT_FALSE(w.markers->currentTrig);
  }
  // Leaving another marker does not close an open offer.
  w.markers->Triggered(w.markerNodes[2]);
  w.markers->Untriggered(w.markerNodes[1]);
  EXPECT_TRUE(w.missionCanvas->activeSelf());
}

TEST_F(MissionSelectTest, AMissionMissingFromTheCatalogueShowsEmptyTexts) {
  World w = BuildWorld(e, {.currentMission = 2, .catalogue = {{100, "Only"}}});
  e.Tick(kFrame);
  // Filled beforehand so that the empty texts must come from the offer and not from labels that
  // were never written.
  w.detail->SetText("stale");
  w.reward->SetText("stale");
  w.markers->Triggered(w.markerNodes[1]);
  EXPECT_TRUE(w.missionCanvas->activeSelf());
  EXPECT_EQ(w.detail->text, "");
  EXPECT_EQ(w.reward->text, "");
}

TEST_F(MissionSelectTest, AcceptingAtThePanelStartsTheMissionAndShowsTheInterstitial) {
  World w = BuildWorld(e, {.currentMission = 3});
  e.Tick(kFrame);
  w.markers->Triggered(w.markerNodes[2]);
  // Passing true is the panel's path, which ends in one interstitial; direct play, tested below,
  // ends in none.
  w.markers->missionYesButton(true);

  EXPECT_TRUE(missionSelect::currentlyInMission.get());
  EXPECT_FALSE(w.missionCanvas->activeSelf());
  EXPECT_FALSE(w.markerNodes[2]->activeSelf());
  EXPECT_FALSE(w.markerIcon->shown);
  EXPECT_FALSE(w.missionParticles->activeSelf());
  // The completer hands the mission to mission 3's stage controller.
  EXPECT_EQ(w.completer->currentMissionObject.Get(), w.stages[2]);
  EXPECT_TRUE(w.stages[2]->node()->activeSelf());
  EXPECT_FALSE(w.stages[1]->node()->activeSelf());
  // The default stage is an enemyCount stage, and its 3 comes from the enemies BuildWorld puts
  // under the mission's own node.
  EXPECT_EQ(w.stages[2]->enemyTempCount, 3);
  EXPECT_EQ(services.countEvent("mission_3_accept_yes"), 1);
  EXPECT_EQ(services.count("interstitial:Location4"), 1);
}

TEST_F(MissionSelectTest, DirectPlayOfTheCurrentMissionSkipsPanelAndInterstitial) {
  World w = BuildWorld(e, {.currentMission = 1});
  e.Tick(kFrame);
  w.markers->Mission_Direct_Play(1);

  EXPECT_EQ(Store().GetInt("OLDLEVEL"), 1);
  EXPECT_TRUE(missionSelect::currentlyInMission.get());
  EXPECT_FALSE(w.missionCanvas->activeSelf());
  EXPECT_FALSE(w.markerNodes[0]->activeSelf());
  EXPECT_EQ(w.completer->currentMissionObject.Get(), w.stages[0]);
  EXPECT_EQ(services.countEvent("mission_1_accept_yes"), 1);
  EXPECT_EQ(services.count("interstitial:Location4"), 0);
}

TEST_F(MissionSelectTest, DirectPlayOfAnotherMissionOffersNothing) {
  World w = BuildWorld(e, {.currentMission = 2});
  e.Tick(kFrame);
  w.markers->Mission_Direct_Play(4);
  // Holds the current mission, 2, and not the requested 4.
  EXPECT_EQ(Store().GetInt("OLDLEVEL"), 2);
  EXPECT_FALSE(w.markers->currentTrig);
  EXPECT_FALSE(w.missionCanvas->activeSelf());
  EXPECT_FALSE(w.markerNodes[3]->activeSelf());
  // The acceptance step still runs, for the current mission.
  EXPECT_EQ(w.completer->currentMissionObject.Get(), w.stages[1]);
  EXPECT_EQ(services.count("interstitial:Location4"), 0);
}

TEST_F(MissionSelectTest, DecliningLogsAndLeavesThePanelOpen) {
  World w = BuildWorld(e, {.currentMission = 2});
  e.Tick(kFrame);
  w.markers->Triggered(w.markerNodes[1]);
  w.markers->missionNoButton();
  EXPECT_EQ(services.countEvent("mission_2_accept_no"), 1);
  // The button does not close the offer; leaving the marker does, through Untriggered.
  EXPECT_TRUE(w.missionCanvas->activeSelf());
  EXPECT_FALSE(missionSelect::currentlyInMission.get());
}

TEST_F(MissionSelectTest, TheFailedPanelHidesTheHudAndTheBanner) {
  World w = BuildWorld(e, {.currentMission = 2});
  e.Tick(kFrame);
  w.markers->missionFailed_f();
  EXPECT_FALSE(w.miniMap->activeSelf());
  EXPECT_TRUE(w.failedCanvas->activeSelf());
  // BuildWorld gives the controls to the HUD alone, as GP_things, so this shows that the HUD was
  // hidden along with the markers' own panels.
  EXPECT_FALSE(w.controls->activeSelf());
  EXPECT_FALSE(w.pauseBtn->activeSelf());
  EXPECT_EQ(services.count("hideBanner"), 1);
}

TEST_F(MissionSelectTest, AfterAFailureTheSameMarkerIsArmedAgainAndAfterAPassTheNext) {
  World w = BuildWorld(e, {.currentMission = 2});
  e.Tick(kFrame);

  // Fail mission 2 through the level controller; continue from the failed panel.
  w.markers->Triggered(w.markerNodes[1]);
  w.markers->missionYesButton(true);
  w.level->LevelFailed_openWorld();
  EXPECT_TRUE(w.failedCanvas->activeSelf()) << "the level controller opens the open-world mission's failed panel";
  EXPECT_FALSE(missionSelect::currentlyInMission.get());
  // The failure leaves the stored mission at 2, so continuing must arm index 1 again.
  w.hud->openWorld_missionFailed();
  EXPECT_TRUE(w.markerNodes[1]->activeSelf());
  EXPECT_TRUE(w.missionParticles->activeSelf());
  EXPECT_TRUE(w.markerIcon->shown);

  // Pass it this time; continue from the complete panel.
  w.markers->Triggered(w.markerNodes[1]);
  w.markers->missionYesButton(true);
  EXPECT_FALSE(w.missionParticles->activeSelf());
  w.level->LevelPassed_openWorld();
  w.hud->openWorld_missionComplete();
  // Passing moves the stored mission from 2 to 3, which makes index 2 the marker to arm.
  EXPECT_EQ(playerPrefz::getCurrentLevel(1), 3);
  EXPECT_FALSE(w.markerNodes[1]->activeSelf());
  EXPECT_TRUE(w.markerNodes[2]->activeSelf());
  EXPECT_EQ(w.missionParticles->position(), w.markerNodes[2]->position());
  EXPECT_FALSE(missionSelect::currentlyInMission.get());
}

TEST_F(MissionSelectTest, TheFirstDispatcherStaysTheInstance) {
  World w = BuildWorld(e, {.currentMission = 1});
  SceneNode* other = e.CreateNode("OtherMarkers");
  // Added while the first dispatcher is alive; neither the instance nor the link may move to it.
  auto* second = other->AddComponent<missionSelect>();
  EXPECT_EQ(missionSelect::instance->Get(), w.markers);
  EXPECT_NE(missionSelect::instance->Get(), second);
  EXPECT_EQ(coreLink<missionMarkersLink>::Find(), static_cast<missionMarkersLink*>(w.markers));
}

TEST_F(MissionSelectTest, WithoutMarkersTheLevelControllerSkipsThem) {
  // No dispatcher in the scene: an ending and its continue still work.
  World w = BuildWorld(e, {.currentMission = 1});
  // Destroys the marker volumes too, as they are children of this node, so w.markers and
  // w.markerNodes must not be used afterwards.
  e.DestroyImmediate(w.markers->node());
  EXPECT_EQ(coreLink<missionMarkersLink>::Find(), nullptr);
  w.level->LevelFailed_openWorld();
  w.hud->openWorld_missionFailed();
  EXPECT_EQ(playerPrefz::getCurrentLevel(1), 1);
}

}  // namespace
