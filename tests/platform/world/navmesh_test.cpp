/*
 * Tests agents on a navigation mesh that is built from a ground surface and the static colliders
 * standing on it. The fixture places ground, box walls and agents; SetDestination looks for a path
 * on the mesh, and ticks walk the agent along it and round other agents. Scenes are set up before
 * the first path is asked for, and later changes are followed by Rebuild. The last test works with
 * the mesh data directly and checks when a baked file takes the place of a build.
 */
#include <gtest/gtest.h>

#include <DetourNavMesh.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

#include <glm/geometric.hpp>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/physics/colliders.h"
#include "platform/physics/rigidbody.h"
#include "platform/world/nav_surface.h"
#include "platform/world/navigation.h"
#include "platform/world/navmesh_bake.h"
#include "platform/world/world_fixture.h"

#include <fstream>
#include <unistd.h>

namespace campus {
namespace {

using test::RunFor;

// A 20 m square floor with a wall across the middle (x = 0, z from -6 to 6, 3 m high).
class NavMeshTest : public ::testing::Test {
 protected:
  void SetUp() override { Log::Clear(); }

  NavMeshSurface* Floor(float size = 20) {
    auto* s = e.CreateNode("Ground")->AddComponent<NavMeshSurface>();
    s->groundSize = {size, size};
    s->cellSize = 0.2f;
    return s;
  }
  // The position is the centre of the box, so a wall 3 m high is placed at y = 1.5 to stand on the
  // floor.
  SceneNode* Wall(glm::vec3 at, glm::vec3 size, const char* name = "Wall") {
    SceneNode* n = e.CreateNode(name);
    n->SetPosition(at);
    n->AddComponent<BoxCollider>()->size = size;
    return n;
  }
  NavAgent* Agent(glm::vec3 at, float speed = 2, const char* name = "Walker") {
    SceneNode* n = e.CreateNode(name);
    n->SetPosition(at);
    auto* a = n->AddComponent<NavAgent>();
    a->speed = speed;
    return a;
  }
  Engine e;
};

TEST_F(NavMeshTest, AgentWalksAroundAWallToItsDestination) {
  Floor();
  Wall({0, 1.5f, 0}, {1, 3, 12});
  NavAgent* a = Agent({-5, 0, 0});
  ASSERT_TRUE(a->SetDestination({5, 0, 0}));
  EXPECT_TRUE(a->hasPath());
  const std::vector<glm::vec3> corners = a->pathCorners();
  // Start and destination are corners too, so three or more means at least one turn. ASSERT guards
  // the index on the next line.
  ASSERT_GE(corners.size(), 3u);
  EXPECT_GT(std::fabs(corners[1].z), 6.f) << "the first turn goes round an end of the wall";
  // The shortest way round an end of the wall is two legs of 5 m by 6 m, about 15.6 m in all; half
  // a metre is allowed for the coarseness of the mesh.
  EXPECT_GT(a->remainingDistance(), 2 * std::hypot(5.f, 6.f) - 0.5f);

  bool throughWall = false;
  // Twelve seconds at 2 m/s are 24 m, well over the length of the path.
  for (int frame = 0; frame < 60 * 12; ++frame) {
    e.Tick(1.f / 60);
    const glm::vec3 p = a->node()->position();
    // Half the wall's thickness plus 0.25 m, a little less than the agent's radius of 0.3, so
    // brushing along the wall does not count as a hit.
    if (std::fabs(p.x) < 0.5f + 0.25f && std::fabs(p.z) < 6.f) throughWall = true;
  }
  EXPECT_FALSE(throughWall);
  const glm::vec3 p = a->node()->position();
  EXPECT_NEAR(p.x, 5, 0.01);
  EXPECT_NEAR(p.z, 0, 0.01);
  EXPECT_NEAR(p.y, 0, 0.01);
  EXPECT_NEAR(a->remainingDistance(), 0, 0.01);
  // Arriving does not drop the path; it stays with a remaining distance of 0.
  EXPECT_TRUE(a->hasPath());
  EXPECT_FALSE(a->pathPending());
}

TEST_F(NavMeshTest, WalksAtItsSpeedAndStopsShortByStoppingDistance) {
  Floor();
  NavAgent* a = Agent({-5, 0, 0}, 2);
  a->stoppingDistance = 1.5f;
  ASSERT_TRUE(a->SetDestination({5, 0, 0}));
  RunFor(e, 1);
  // The tolerance leaves room for the agent to get up to speed.
  EXPECT_NEAR(a->node()->position().x, -3, 0.1) << "two metres in the first second";
  EXPECT_NEAR(glm::length(a->velocity()), 2, 0.05);
  RunFor(e, 6);
  EXPECT_NEAR(a->node()->position().x, 3.5f, 0.01);
  EXPECT_NEAR(a->node()->forward().x, 1, 1e-3) << "faces the way it walked";
}

TEST_F(NavMeshTest, UnreachableDestinationLeavesTheAgentStandingWithoutAPath) {
  Floor();
  // A closed room around (6, 0, 6).
  Wall({6, 1.5f, 3}, {6, 3, 0.6f}, "South");
  // Each wall is 6 m long and lies 3 m from the centre of the room, so the four meet at the
  // corners and leave no gap.
  Wall({6, 1.5f, 9}, {6, 3, 0.6f}, "North");
  Wall({3, 1.5f, 6}, {0.6f, 3, 6}, "West");
  Wall({9, 1.5f, 6}, {0.6f, 3, 6}, "East");
  NavAgent* a = Agent({-5, 0, 0});
  // A path that works comes first, so the failed request below has to drop an existing path and
  // stop an agent that is walking.
  ASSERT_TRUE(a->SetDestination({0, 0, -5}));
  RunFor(e, 0.5);
  EXPECT_FALSE(a->SetDestination({6, 0, 6}));
  EXPECT_FALSE(a->hasPath());
  EXPECT_FALSE(a->pathPending());
  EXPECT_EQ(a->remainingDistance(), 0.f);
  EXPECT_TRUE(a->pathCorners().empty());
  const glm::vec3 stood = a->node()->position();
  const std::string warning = "NavAgent on /Walker: no path to (6.00, 0.00, 6.00)";
  EXPECT_TRUE(Log::Contains(warning));
  // Asked again every step, as a chasing script would: it stays put and warns once.
  for (int i = 0; i < 100; ++i) {
    a->SetDestination({6, 0, 6});
    e.Tick(1.f / 60);
  }
  // Compared exactly: not even a small drift is allowed while the failing request is repeated.
  EXPECT_EQ(a->node()->position(), stood);
  int warnings = 0;
  // The comparison adds 1 for each matching entry, so the hundred repeated requests must not have
  // added to the single warning.
  for (const LogEntry& l : Log::Entries()) warnings += l.message == warning;
  EXPECT_EQ(warnings, 1);
}

TEST_F(NavMeshTest, DestinationOffTheMeshSnapsToItsNearestPoint) {
  Floor();
  Wall({0, 1.5f, 0}, {4, 3, 4});
  NavAgent* a = Agent({-8, 0, -8});
  ASSERT_TRUE(a->SetDestination({3, 0, 15}));  // beyond the floor's edge at z = 10
  EXPECT_NEAR(a->destination().x, 3, 0.3);
  EXPECT_GT(a->destination().z, 9.f);
  // The mesh ends short of the floor's edge, since an agent's centre has to keep its radius away
  // from it.
  EXPECT_LT(a->destination().z, 10.f);
  ASSERT_TRUE(a->SetDestination({0, 0, 0.5f}));  // inside the block: the nearest point beside it
  // The block reaches to 2 m, and the agent's radius of 0.3 keeps the mesh that much further out.
  // The tolerance covers the 0.2 m cells.
  EXPECT_NEAR(std::fabs(a->destination().z), 2 + 0.3f, 0.35);
  RunFor(e, 12);
  EXPECT_NEAR(glm::distance(a->node()->position(), a->destination()), 0, 0.05);
}

struct IgnoredCase {
  const char* what;
  // A plain function pointer, so the lambdas in the table cannot capture anything and get the wall
  // and the surface as arguments.
  void (*spoil)(SceneNode& wall, NavMeshSurface& surface);
};

class NavMeshIgnores : public NavMeshTest, public ::testing::WithParamInterface<IgnoredCase> {};

TEST_P(NavMeshIgnores, ColliderThatIsNoStaticObstacle) {
  NavMeshSurface* s = Floor();
  SceneNode* wall = Wall({0, 1.5f, 0}, {1, 3, 12});
  // Has to come before SetDestination, so that the mesh is built from the changed scene.
  GetParam().spoil(*wall, *s);
  NavAgent* a = Agent({-5, 0, 0});
  ASSERT_TRUE(a->SetDestination({5, 0, 0}));
  // Two corners are start and destination alone: the path runs straight through the place where
  // the wall stands, 10 m long.
  EXPECT_EQ(a->pathCorners().size(), 2u) << GetParam().what;
  EXPECT_NEAR(a->remainingDistance(), 10, 0.05) << GetParam().what;
}

// Each case changes one thing about a wall that would otherwise force a detour. The layer case
// clears bit 4 in the mask and puts the wall on layer 4; the low step is 0.3 m high and centred at
// 0.15, so it lies on the floor and can be stepped onto.
INSTANTIATE_TEST_SUITE_P(
    Cases, NavMeshIgnores,
    ::testing::Values(
        IgnoredCase{"trigger", [](SceneNode& w, NavMeshSurface&) { w.GetComponent<BoxCollider>()->isTrigger = true; }},
        IgnoredCase{"dynamic body", [](SceneNode& w, NavMeshSurface&) { w.AddComponent<Rigidbody>(); }},
        IgnoredCase{"kinematic body", [](SceneNode& w, NavMeshSurface&) { w.AddComponent<Rigidbody>()->isKinematic = true; }},
        IgnoredCase{"layer outside the mask", [](SceneNode& w, NavMeshSurface& s) { w.layer = 4; s.layerMask = ~(1 << 4); }},
        IgnoredCase{"disabled collider", [](SceneNode& w, NavMeshSurface&) { w.GetComponent<BoxCollider>()->SetEnabled(false); }},
        IgnoredCase{"low step", [](SceneNode& w, NavMeshSurface&) { w.SetPosition({0, 0.15f, 0}); auto* box = w.GetComponent<BoxCollider>(); glm::vec3 size = box->size; size.y = 0.3f; box->size = size; }}));

TEST_F(NavMeshTest, RebuildTakesUpAWallAddedAfterTheFirstBuild) {
  NavMeshSurface* s = Floor();
  NavAgent* a = Agent({-5, 0, 0});
  ASSERT_TRUE(a->SetDestination({5, 0, 0}));
  EXPECT_EQ(a->pathCorners().size(), 2u);
  Wall({0, 1.5f, 0}, {1, 3, 12});
  s->Rebuild();
  // Drops the path found on the old mesh, so the corners counted next can only come from a new
  // search.
  a->ResetPath();
  ASSERT_TRUE(a->SetDestination({5, 0, 0}));
  EXPECT_GE(a->pathCorners().size(), 3u);
  EXPECT_GT(s->polygonCount(), 0);
}

TEST_F(NavMeshTest, AgentsMeetingHeadOnStepAroundEachOther) {
  Floor();
  NavAgent* a = Agent({-5, 0, 0}, 2, "A");
  // The offset of 5 cm keeps the meeting from being exactly symmetrical.
  NavAgent* b = Agent({5, 0, 0.05f}, 2, "B");
  ASSERT_TRUE(a->SetDestination({5, 0, 0}));
  ASSERT_TRUE(b->SetDestination({-5, 0, 0}));
  float closest = 1e9f;
  for (int frame = 0; frame < 60 * 10; ++frame) {
    e.Tick(1.f / 60);
    closest = std::min(closest, glm::distance(a->node()->position(), b->node()->position()));
  }
  // The two radii add up to 0.6 m, so the check tolerates a brief overlap of up to 0.15 m.
  EXPECT_GT(closest, 0.45f) << "two agents of radius 0.3 pass without walking through each other";
  std::fprintf(stderr, "CLOSEST %f\n", closest);
  EXPECT_NEAR(a->node()->position().x, 5, 0.05);
  EXPECT_NEAR(b->node()->position().x, -5, 0.05);
}

// Steering round each other starts as soon as they are in each other's reach: they keep a wide
// berth (being pushed apart at close quarters alone lets them come within about 1.2 m), and an
// agent that meets nobody walks its straight line at its own speed.
TEST_F(NavMeshTest, AgentsInReachOfEachOtherKeepAWideBerthAndOneAloneWalksStraight) {
  Floor();
  NavAgent* a = Agent({-5, 0, 0}, 2, "A");
  NavAgent* b = Agent({5, 0, 0.05f}, 2, "B");
  NavAgent* alone = Agent({-8, 0, -8}, 2, "Alone");
  ASSERT_TRUE(a->SetDestination({5, 0, 0}));
  ASSERT_TRUE(b->SetDestination({-5, 0, 0}));
  ASSERT_TRUE(alone->SetDestination({8, 0, -8}));
  float closest = 1e9f, offLine = 0;
  // The two start 10 m apart and close in at 4 m/s, so they meet after about 2.5 s and the five
  // seconds cover the whole encounter.
  for (int frame = 0; frame < 60 * 5; ++frame) {
    e.Tick(1.f / 60);
    closest = std::min(closest, glm::distance(a->node()->position(), b->node()->position()));
    // The third agent's line runs along z = -8, so this is the furthest it ever strays sideways.
    offLine = std::max(offLine, std::fabs(alone->node()->position().z + 8));
  }
  EXPECT_GT(closest, 1.3f);
  EXPECT_LT(offLine, 1e-3f);
  EXPECT_NEAR(alone->node()->position().x, 2, 0.05) << "five seconds at 2 m/s";
}

TEST_F(NavMeshTest, AgentMovedByCodeWalksOnFromWhereItWasPut) {
  Floor();
  NavAgent* a = Agent({-5, 0, 0});
  ASSERT_TRUE(a->SetDestination({5, 0, 0}));
  RunFor(e, 1);
  // Moving the node directly keeps the path, unlike Warp further down, so the agent goes on
  // towards (5, 0, 0) from here.
  a->node()->SetPosition({0, 0, 5});
  RunFor(e, 0.5);
  EXPECT_LT(a->node()->position().z, 5.f);
  // In half a second at 2 m/s it can cover 1 m at most, so a smaller z would mean it had jumped.
  EXPECT_GT(a->node()->position().z, 3.5f) << "taken up where it was put, not where the crowd had it";
  a->Warp({-2, 0, -2});
  RunFor(e, 1);
  EXPECT_EQ(a->node()->position(), glm::vec3(-2, 0, -2));
  EXPECT_FALSE(a->hasPath());
}

TEST_F(NavMeshTest, StoppedAgentHoldsItsPathAndResumes) {
  Floor();
  NavAgent* a = Agent({-5, 0, 0});
  ASSERT_TRUE(a->SetDestination({5, 0, 0}));
  RunFor(e, 1);
  a->isStopped = true;
  RunFor(e, 0.5);  // the crowd brakes at its acceleration
  // Read only after the braking distance is over, so the next two seconds must show no movement at
  // all.
  const float x = a->node()->position().x;
  RunFor(e, 2);
  EXPECT_NEAR(a->node()->position().x, x, 1e-4);
  EXPECT_TRUE(a->hasPath());
  a->isStopped = false;
  RunFor(e, 8);
  EXPECT_NEAR(a->node()->position().x, 5, 0.01);
}

TEST_F(NavMeshTest, SurfaceWithNothingToWalkOnWarnsAndAgentsWalkStraight) {
  // The surface has no ground size set and the scene has no colliders, so the build finds nothing
  // to work on. Agents then fall back to a straight line, as in a scene without a surface.
  e.CreateNode("Ground")->AddComponent<NavMeshSurface>();
  NavAgent* a = Agent({0, 0, 0}, 1);
  ASSERT_TRUE(a->SetDestination({3, 0, 0}));
  RunFor(e, 1);
  EXPECT_NEAR(a->node()->position().x, 1, 1e-3);
  EXPECT_TRUE(Log::Contains("NavMeshSurface on /Ground: no navigation mesh: no ground and no solid colliders to build from"));
}

// A game's baked tile is the mesh only for the geometry and settings it was built from; a file
// that is not one, or a damaged tile (which Detour would read past its end), is warned about and
// the mesh is built.
TEST_F(NavMeshTest, ABakedTileServesOnlyTheBuildItWasMadeFrom) {
  namespace fs = std::filesystem;
  // The process id keeps test processes that run at the same time in separate folders.
  const fs::path dir = fs::temp_directory_path() / ("campus-baked-nav-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  e.resources.SetRoot(dir);
  // Replaces the whole file on each call. The stream is a temporary, so it is flushed and closed
  // by the end of the statement, before a Rebuild reads the file.
  const auto bake = [&](const std::string& bytes) { std::ofstream(dir / "BakedNavMesh.bin", std::ios::binary) << bytes; };
  NavMeshSurface* surface = Floor();
  SceneNode* wall = Wall({0, 1.5f, 0}, {1, 3, 12});
  // Taken while the wall is at the origin. Keys made from it later still describe that scene, even
  // after the wall has moved.
  const NavGeometry geometry = CollectNavGeometry(e, *surface);
  std::string error;
  std::unique_ptr<NavMesh> built = NavMesh::Build(geometry, surface->settings(), error);
  ASSERT_TRUE(built) << error;
  const std::string tile(reinterpret_cast<const char*>(built->tileData()), built->tileSize());
  // The entry wanted is the second one; the first has another key and content that is no tile, so
  // it has to be passed over without being read as one.
  bake(nav_bake::Write({{1, "not this one"}, {NavMesh::BuildKey(geometry, surface->settings()), tile}}));

  NavigationSystem* nav = NavigationSystem::Current();
  const NavMesh* m = nav->Mesh();
  ASSERT_TRUE(m);
  EXPECT_TRUE(m->baked());
  // Byte for byte the tile from the file, so the mesh was loaded and not built again with the same
  // result.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(m->tileData()), m->tileSize()), tile);
  EXPECT_EQ(m->polygonCount(), built->polygonCount());
  const NavPath a = m->FindPath({-5, 0, 0}, {5, 0, 0}), b = built->FindPath({-5, 0, 0}, {5, 0, 0});
  EXPECT_EQ(a.status, NavPathStatus::Complete);
  EXPECT_EQ(a.corners, b.corners);

  struct Case {
    const char* what;
    std::function<void()> change;
    const char* warning;  // nullptr: none
  };
  // Kept in a named string because the table below stores only its c_str() pointer. The extra 4
  // bytes are the "abcd" added to the tile.
  const std::string pastEnd = "resources/BakedNavMesh: entry 1: a tile of " + std::to_string(tile.size() + 4) +
                              " bytes whose header makes it " + std::to_string(tile.size()) +
                              "; the navigation mesh is built";
  // The cases run in order on one scene. The first moves the wall, the second puts it back but
  // changes the radius, and the third restores the radius; from then on scene and settings match
  // the key again, so the file alone is the reason for building. Reordering them would break this.
  const Case cases[] = {
      {"the wall moved", [&] { wall->SetPosition({1, 1.5f, 0}); }, nullptr},
      {"other settings", [&] { wall->SetPosition({0, 1.5f, 0}), surface->agentRadius = 0.35f; }, nullptr},
      {"not a baked file", [&] { surface->agentRadius = 0.3f, bake("CNAW"); },
       "resources/BakedNavMesh: not a baked navigation mesh file (no CNAV mark); the navigation mesh is built"},
      {"a cut file", [&] { bake(nav_bake::Write({{NavMesh::BuildKey(geometry, surface->settings()), tile}}).substr(0, 40)); },
       "resources/BakedNavMesh: baked navigation mesh file ends inside entry 1 of 1; the navigation mesh is built"},
      {"a tile with bytes past its end", [&] { bake(nav_bake::Write({{NavMesh::BuildKey(geometry, surface->settings()), tile + "abcd"}})); },
       pastEnd.c_str()},
      {"a polygon with a corner the tile does not have",
       [&] {
         // The first polygon's first corner, after the header and the vertices, set past them.
         std::string damaged = tile;
         dtMeshHeader header;
         // Copied out instead of cast, since the bytes of a string need not be aligned for the
         // header type.
         std::memcpy(&header, damaged.data(), sizeof header);
         // Both terms are rounded up to a multiple of 4, as the tile lays out its sections. A
         // vertex is three floats, 12 bytes, so a header of 100 bytes and 10 vertices put the
         // first polygon at byte 220.
         const std::size_t poly = ((sizeof header + 3) & ~std::size_t{3}) + ((12 * std::size_t(header.vertCount) + 3) & ~std::size_t{3});
         // Valid corner numbers run from 0 to vertCount - 1, so the count itself is the first one
         // past the end.
         const unsigned short past = static_cast<unsigned short>(header.vertCount);
         std::memcpy(damaged.data() + poly + offsetof(dtPoly, verts), &past, sizeof past);
         bake(nav_bake::Write({{NavMesh::BuildKey(geometry, surface->settings()), damaged}}));
       },
       "resources/BakedNavMesh: entry 1: polygon 0 names a corner or neighbour the tile does not have; the navigation mesh is built"},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so a warning left by the one before cannot pass for this one.
    Log::Clear();
    c.change();
    surface->Rebuild();
    const NavMesh* rebuilt = nav->Mesh();
    // A bad or unsuitable file must still leave a usable mesh, one that was built from the scene.
    ASSERT_TRUE(rebuilt) << c.what;
    EXPECT_FALSE(rebuilt->baked()) << c.what;
    if (c.warning) {
      EXPECT_TRUE(Log::Contains(c.warning)) << c.what;
    }
  }
  // The wall is back at the origin and the radius at 0.3, so the key matches, provided 0.3 is also
  // the value the surface started with. It shows that earlier refusals do not stick.
  bake(nav_bake::Write({{NavMesh::BuildKey(geometry, surface->settings()), tile}}));
  surface->Rebuild();
  EXPECT_TRUE(nav->Mesh()->baked()) << "the same scene and settings again";
  fs::remove_all(dir);
}

}  // namespace
}  // namespace campus
