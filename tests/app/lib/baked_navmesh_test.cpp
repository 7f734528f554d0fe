// The bundled campus's baked navigation mesh: the main scene starts with it, and it is the tile a
// build of the scene makes now. With CAMPUS_WRITE_BAKED_NAVMESH set the test writes the file
// afresh instead (after a change of the scene or of Recast).

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/lib/game_locator.h"
#include "app/lib/play_session.h"
#include "platform/engine/engine.h"
#include "platform/world/nav_surface.h"
#include "platform/world/navigation.h"
#include "platform/world/navmesh_bake.h"

namespace campus::app {
namespace {

namespace fs = std::filesystem;

TEST(BakedNavMeshTest, TheBundledCampusStartsWithItsBakedMeshWhichIsWhatABuildMakesNow) {
  const std::optional<fs::path> game = FindBundledGame();
  ASSERT_TRUE(game);
  std::ostringstream out;
  RunnerOptions options;
  PlaySession session(options, out);
  std::string error;
  ASSERT_TRUE(session.Start(error)) << error;
  ASSERT_EQ(session.Run("wait until play"), PlayOutcome::Done) << out.str();
  Engine& e = *session.engine();
  NavigationSystem* nav = e.GetSystem<NavigationSystem>();
  auto* surface = e.FindObjectOfType<NavMeshSurface>();
  ASSERT_TRUE(nav && surface);
  const NavMesh* used = nav->Mesh();
  ASSERT_TRUE(used);

  const NavGeometry geometry = CollectNavGeometry(e, *surface);
  std::unique_ptr<NavMesh> built = NavMesh::Build(geometry, surface->settings(), error);
  ASSERT_TRUE(built) << error;
  const std::string tile(reinterpret_cast<const char*>(built->tileData()), built->tileSize());
  const fs::path file = *game / "resources" / (std::string(nav_bake::kResourceName) + ".bin");
  if (std::getenv("CAMPUS_WRITE_BAKED_NAVMESH")) {
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        << nav_bake::Write({{NavMesh::BuildKey(geometry, surface->settings()), tile}});
    GTEST_SKIP() << "wrote " << file;
  }
  EXPECT_TRUE(used->baked()) << file << " has no mesh for the main scene as it is now; run this test with "
                             << "CAMPUS_WRITE_BAKED_NAVMESH=1 to bake it again";
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(used->tileData()), used->tileSize()), tile)
      << "the baked mesh is not what a build makes now; bake it again";
  EXPECT_EQ(used->polygonCount(), built->polygonCount());
}

}  // namespace
}  // namespace campus::app
