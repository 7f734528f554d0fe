// Walking the player to a place: the character's own movement at its own speed, steering
// relative to the camera, trigger volumes on the way firing through the physics layer, and the
// ways a walk ends early.

#include "app/lib/walker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "app/testing/mini_components.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/packages/melee_input.h"
#include "platform/packages/third_person.h"
#include "platform/physics/colliders.h"
#include "platform/world/nav_surface.h"

namespace campus::app {
namespace {

// Every test starts with one player, whose input and controller WalkTo has to drive, and a trigger
// box two metres wide centred at x = 5. It covers x from 4 to 6 and z from -1 to 1, so a straight
// walk to (10, 0, 0) enters and leaves it.
class WalkerTest : public ::testing::Test {
 protected:
  WalkerTest() {
    player = engine.CreateNode("Player");
    player->tag = "Player";
    hero = player->AddComponent<ThirdPersonController>();
    input = player->AddComponent<MeleeInput>();
    SceneNode* zone = engine.CreateNode("Zone");
    zone->SetPosition({5, 0, 0});
    auto* box = zone->AddComponent<BoxCollider>();
    box->isTrigger = true;
    box->size = {2, 4, 2};
    zone->AddComponent<mini::MiniTriggerProbe>();
    // WalkTo moves game time through this hook alone in these tests, so the frame count tells how
    // long it ran, and a count of 0 shows that it gave its answer before the first tick.
    hooks.tick = [this] {
      engine.Tick(1.f / 60);
      ++frames;
    };
  }

  // The log belongs to the whole process, so the search begins at this test's own first entry;
  // otherwise a matching line from an earlier test would count.
  bool Logged(const std::string& line) const {
    const auto& entries = Log::Entries();
    return std::any_of(entries.begin() + static_cast<long>(logStart), entries.end(),
                       [&](const LogEntry& e) { return e.message == line; });
  }

  // Members are initialised in this order, so the log's size is taken before the engine and the
  // scene exist and can write to it.
  std::size_t logStart = Log::Size();
  Engine engine;
  SceneNode* player;
  ThirdPersonController* hero;
  MeleeInput* input;
  WalkHooks hooks;
  int frames = 0;
};

TEST_F(WalkerTest, ArrivesAtWalkingSpeedThroughTheTriggersOnTheWay) {
  const WalkResult r = WalkTo(engine, *player, {10, 0, 0}, 0.3f, hooks);
  EXPECT_EQ(r.end, WalkEnd::Arrived);
  EXPECT_NEAR(player->position().x, 10.f, 0.3f);
  EXPECT_NEAR(player->position().z, 0.f, 1e-3f);
  EXPECT_LE(r.left, 0.3f);
  EXPECT_NEAR(r.walked, 10.f, 0.3f);
  // 2.5 m/s: four seconds of game time, one frame or two of steering lag.
  EXPECT_NEAR(r.gameSeconds, 10.0 / hero->walkSpeed, 0.15);
  EXPECT_TRUE(Logged("MiniTriggerProbe Zone: entered Player"));
  EXPECT_TRUE(Logged("MiniTriggerProbe Zone: exited Player"));
  // The input is let go at the end: the player stays where it stopped.
  const glm::vec3 stopped = player->position();
  // Half a second without the walk's steering: input still held at 2.5 m/s would carry the player
  // about 1.25 m, far over the few centimetres allowed for coming to rest.
  for (int i = 0; i < 30; ++i) engine.Tick(1.f / 60);
  EXPECT_LT(glm::distance(player->position(), stopped), 0.07f);
}

TEST_F(WalkerTest, SteersRelativeToTheCameraAndSprintsWhenTold) {
  // With the camera turned, forward on the stick is not forward in the world, so the walk must
  // convert its direction or it heads off elsewhere. The target is 10 m away (6 and 8 are the
  // short sides), which makes 10 / walkSpeed the walking time: 4 s at 2.5 m/s, so sprinting must
  // take under 3 s.
  hero->cameraYaw = 135;
  input->Press("sprint");
  const WalkResult r = WalkTo(engine, *player, {-6, 0, 8}, 0.3f, hooks);
  EXPECT_EQ(r.end, WalkEnd::Arrived);
  EXPECT_NEAR(player->position().x, -6.f, 0.3f);
  EXPECT_NEAR(player->position().z, 8.f, 0.3f);
  EXPECT_LT(r.gameSeconds, 10.0 / hero->walkSpeed * 0.75) << "sprinting is faster than walking";
}

TEST_F(WalkerTest, WalksWithoutAnInputComponent) {
  // The component stays on the node but is switched off, so the walk must reach the target without
  // it.
  input->SetEnabled(false);
  const WalkResult r = WalkTo(engine, *player, {0, 0, -4}, 0.3f, hooks);
  EXPECT_EQ(r.end, WalkEnd::Arrived);
  EXPECT_NEAR(player->position().z, -4.f, 0.3f);
}

TEST_F(WalkerTest, StopsWhenAskedToLookAtSomething) {
  // An empty string lets the walk go on; the first other text ends it and becomes the result's
  // reason. The count stands at exactly 60 afterwards, so no further tick follows the
  // interruption. One second at 2.5 m/s gives the 2 to 3 m checked below.
  hooks.interrupt = [this]() -> std::string { return frames >= 60 ? "a conversation starts" : ""; };
  const WalkResult r = WalkTo(engine, *player, {10, 0, 0}, 0.3f, hooks);
  EXPECT_EQ(r.end, WalkEnd::Interrupted);
  EXPECT_EQ(r.reason, "a conversation starts");
  EXPECT_EQ(frames, 60);
  EXPECT_NEAR(r.walked + r.left, 10.f, 0.01f);
  EXPECT_GT(r.walked, 2.f);
  EXPECT_LT(r.walked, 3.f);
}

struct StuckCase {
  const char* what;
  std::function<void(Engine&, MeleeInput&)> block;
  const char* reason;
};

TEST_F(WalkerTest, GivesUpWithoutHeadway) {
  const StuckCase cases[] = {
      {"input locked", [](Engine&, MeleeInput& in) { in.lockInput = true; }, "the player cannot move"},
      {"time stopped", [](Engine& e, MeleeInput&) { e.SetTimeScale(0); }, "time stands still"},
  };
  for (const StuckCase& c : cases) {
    // The cases share one engine and one player, so the lock and the stopped clock of the previous
    // case are undone and the player is put back at the start.
    input->lockInput = false;
    engine.SetTimeScale(1);
    player->SetPosition({0, 0, 0});
    c.block(engine, *input);
    // Measured on the unscaled clock, because with a time scale of 0 the game clock would show no
    // time passing. Both cases give up after about three real seconds.
    const double realStart = engine.time.unscaledTime;
    const WalkResult r = WalkTo(engine, *player, {10, 0, 0}, 0.3f, hooks);
    EXPECT_EQ(r.end, WalkEnd::Stuck) << c.what;
    EXPECT_EQ(r.reason, c.reason) << c.what;
    EXPECT_NEAR(engine.time.unscaledTime - realStart, 3.0, 0.1) << c.what;
    EXPECT_LT(r.walked, 0.1f) << c.what;
  }
}

TEST_F(WalkerTest, APlayerWhoIsDownDoesNotWalk) {
  hero->Kill();
  const WalkResult r = WalkTo(engine, *player, {10, 0, 0}, 0.3f, hooks);
  EXPECT_EQ(r.end, WalkEnd::Down);
  EXPECT_EQ(frames, 0);
}

TEST_F(WalkerTest, ANodeWithoutACharacterCannotWalk) {
  SceneNode* crate = engine.CreateNode("Crate");
  const WalkResult r = WalkTo(engine, *crate, {10, 0, 0}, 0.3f, hooks);
  EXPECT_EQ(r.end, WalkEnd::CannotWalk);
  EXPECT_EQ(r.reason, "the player has no character controller to walk with");
}

// A walled yard: the floor is 30 m square, a wall runs across x = 5 from z = -8 to z = 8, and a
// closed room stands around (-8, 0, -8).
class WalkerOnMeshTest : public WalkerTest {
 protected:
  // The floor reaches 15 m each way from the origin, so there is room to pass the wall at either
  // end. The room's four walls stand 2 m from its centre and are 4.6 m long, ending flush with the
  // outer faces of their neighbours (-10.3 to -5.7), which leaves no gap at the corners.
  WalkerOnMeshTest() {
    auto* s = engine.CreateNode("Ground")->AddComponent<NavMeshSurface>();
    s->groundSize = {30, 30};
    s->cellSize = 0.2f;
    Solid("Wall", {5, 1.5f, 0}, {0.6f, 3, 16});
    Solid("RoomS", {-8, 1.5f, -10}, {4.6f, 3, 0.6f});
    Solid("RoomN", {-8, 1.5f, -6}, {4.6f, 3, 0.6f});
    Solid("RoomW", {-10, 1.5f, -8}, {0.6f, 3, 4.6f});
    Solid("RoomE", {-6, 1.5f, -8}, {0.6f, 3, 4.6f});
  }
  void Solid(const char* name, glm::vec3 at, glm::vec3 size) {
    SceneNode* n = engine.CreateNode(name);
    n->SetPosition(at);
    n->AddComponent<BoxCollider>()->size = size;
  }
};

TEST_F(WalkerOnMeshTest, WalksRoundAWallAlongThePath) {
  const WalkResult r = WalkTo(engine, *player, {10, 0, 0}, 0.3f, hooks);
  EXPECT_EQ(r.end, WalkEnd::Arrived) << r.reason;
  EXPECT_NEAR(player->position().x, 10.f, 0.3f);
  EXPECT_NEAR(player->position().z, 0.f, 0.3f);
  // Round the end of the wall: at least twice the hypotenuse from the start to its end.
  EXPECT_GT(r.walked, 2 * std::hypot(5.f, 8.f) - 0.5f);
  EXPECT_NEAR(r.gameSeconds, r.walked / hero->walkSpeed, 0.6);
}

TEST_F(WalkerOnMeshTest, NoPathIntoAClosedRoom) {
  const WalkResult r = WalkTo(engine, *player, {-8, 0, -8}, 0.3f, hooks);
  EXPECT_EQ(r.end, WalkEnd::NoPath);
  EXPECT_EQ(r.reason, "no path leads there");
  // The walk is refused before the first tick, and what is left is then the straight distance,
  // about 11.3 m.
  EXPECT_EQ(frames, 0);
  EXPECT_NEAR(r.left, std::hypot(8.f, 8.f), 0.01f);
}

// Built on the plain fixture, which has no NavMeshSurface, so the walk heads straight at the wall.
TEST_F(WalkerTest, WithoutAMeshAWallStopsTheWalk) {
  SceneNode* wall = engine.CreateNode("Wall");
  wall->SetPosition({5, 1.5f, 0});
  wall->AddComponent<BoxCollider>()->size = {0.6f, 3, 16};
  const WalkResult r = WalkTo(engine, *player, {10, 0, 0}, 0.3f, hooks);
  EXPECT_EQ(r.end, WalkEnd::Stuck);
  // The wall's near face is at 5 - 0.3 = 4.7, and the player's position stays another 0.3 short of
  // it, at 4.4.
  EXPECT_NEAR(player->position().x, 5 - 0.3f - 0.3f, 0.01f);
}

}  // namespace
}  // namespace campus::app
