// Where the campus command finds games.

#include "app/lib/game_locator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace campus::app {
namespace {

namespace fs = std::filesystem;

TEST(GameLocator, SourceTreeRootHoldsThisProgramsSources) {
  EXPECT_TRUE(fs::exists(SourceTreeRoot() / "src" / "app" / "lib" / "game_locator.cpp"));
}

TEST(GameLocator, ContentDirVariableComesFirst) {
  const fs::path dir = fs::temp_directory_path() / ("campus-locator-" + std::to_string(::getpid()));
  fs::create_directories(dir / "campus");
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // search. An empty JSON object is enough for the folder to be found.
  std::ofstream(dir / "campus" / "game.json") << "{}";
  ::setenv("CAMPUS_CONTENT_DIR", dir.c_str(), 1);
  // Only the result is kept here. The variable and the folder are cleared before the assertions,
  // since a failing ASSERT leaves the test at once and would hand both on to later tests.
  auto found = FindBundledGame();
  ::unsetenv("CAMPUS_CONTENT_DIR");
  fs::remove_all(dir);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(*found, dir / "campus");
}

TEST(GameLocator, CandidatesIncludeTheSourceTreeOnce) {
  ::unsetenv("CAMPUS_CONTENT_DIR");
  auto candidates = BundledGameCandidates();
  ASSERT_FALSE(candidates.empty());
  // Paths compare by their written elements, so the expected one is normalised before it is
  // counted among the candidates.
  const fs::path sourceGame = (SourceTreeRoot() / "content" / "campus").lexically_normal();
  EXPECT_EQ(std::count(candidates.begin(), candidates.end(), sourceGame), 1);
  EXPECT_EQ(candidates.front(), ExecutableDir() / "content" / "campus");
}

TEST(GameLocator, RelativeGamesResolveAgainstTheSourceTreeWhenAbsentHere) {
  // The working directory belongs to the whole process, so it is put back before anything is
  // checked.
  const fs::path here = fs::current_path();
  fs::current_path(fs::temp_directory_path());
  const fs::path resolved = ResolveGameFolder("tests/games/mini");
  fs::current_path(here);
  EXPECT_EQ(resolved, SourceTreeRoot() / "tests/games/mini");
  EXPECT_EQ(ResolveGameFolder("/abs/game"), fs::path("/abs/game"));
  // A relative path found in neither place comes back as it was given.
  EXPECT_EQ(ResolveGameFolder("no/such/game"), fs::path("no/such/game"));
}

}  // namespace
}  // namespace campus::app
