// Every mission component describes its fields and named operations for scenes and scenarios.
#include "game/missions/mission_fixture.h"

using missiontest::ExpectReflected;
using missiontest::ReflectedType;

namespace {

// Checks by name that the mission components are registered for reflection, without building an
// engine or a scene. Each parameter holds a type name with its expected fields and operations, and
// ExpectReflected looks them up in the type registry. An unregistered type ends its case at once,
// while missing members are reported one by one. Unlisted members are not reported, so adding one
// passes, but renaming or removing a listed one fails until the list follows.
class MissionReflectionTest : public ::testing::TestWithParam<ReflectedType> {};

TEST_P(MissionReflectionTest, FieldsAndOperationsAreReflected) { ExpectReflected(GetParam()); }

// The type name doubles as the test name, so it must be unique and a plain identifier. Empty lists
// check less: check1 only has to be registered.
INSTANTIATE_TEST_SUITE_P(
    Components, MissionReflectionTest,
    ::testing::Values(
        ReflectedType{"missionSelect",
                      {"missionCanvas", "missionFailedCanvas", "pausebtn", "miniMap", "missionDetail", "missionReward",
                       "markerUGMAP", "currentTrig"},
                      {"armCurrentMarker", "rearmMarkers", "Triggered", "Untriggered", "missionYesButton",
                       "missionNoButton", "Mission_Direct_Play", "missionFailed_f", "afterObjective"}},
        ReflectedType{"levelTransitions",
                      {"levelC", "currentLevelData", "current", "currentLevelChunk", "enemyTempCount", "enemyKilled",
                       "currentTransformTrigger", "totalNumberEnemies", "enemiesKilled", "once"},
                      {"Start1", "oneEnemyDown", "Triggered", "saferMethod", "stageKillTarget", "EnemyKilled",
                       "DealyForActive", "init_next_mission", "invokePass", "nextChunkInit1", "init_variables",
                       "setPosition", "triggerOng", "triggerOffg"}},
        ReflectedType{"particlesManager",
                      {"missionParticles", "tParticles", "miniMarkerIcon1"},
                      {"setB_MISSION_Particles", "disableB_MISSION_Particles", "setTrParticles", "disableTrParticles",
                       "setMarker1", "hideMarker1"}},
        ReflectedType{"soundFxHits",
                      {"AS_HIT", "AS_HURT", "AS_ALARM_FX", "clipsHit", "clipsHurt", "onceAlarm"},
                      {"PlayHit", "PlayHurt", "alarm2"}},
        ReflectedType{"ObjectiveMessage", {"objectiveMessage"}, {}}, ReflectedType{"check1", {}, {}}),
    [](const auto& info) { return std::string(info.param.type); });

}  // namespace
