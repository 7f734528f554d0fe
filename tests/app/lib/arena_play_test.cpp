// Turret Arena in the terminal: `look` draws the floor as a grid of characters with the round
// texts beside it, and build, upgrade and pickup act through the content's own builder, which
// decides what is allowed.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "app/lib/play_session.h"
#include "platform/engine/engine.h"

namespace campus::app {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

class ArenaSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RunnerOptions options;
    options.game = "content/arena";
    session = std::make_unique<PlaySession>(options, out);
    std::string error;
    ASSERT_TRUE(session->Start(error)) << error;
    Do("press play");
    Do("wait 0.25");
  }
  std::string Do(const std::string& line, PlayOutcome want = PlayOutcome::Done) {
    out.str("");
    EXPECT_EQ(session->Run(line), want) << line << "\n" << out.str();
    return out.str();
  }

  /// The rows of the grid `look` draws, by row number (row 0 is the bottom one): the cells
  /// without the separating blanks, and what stands beside the row.
  struct Grid {
    std::vector<std::string> cells;
    std::vector<std::string> beside;
    std::string status;
    char At(int column, int row) const { return cells.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(column)); }
    int Count(char c) const {
      int n = 0;
      for (const std::string& r : cells) n += static_cast<int>(std::count(r.begin(), r.end(), c));
      return n;
    }
  };
  Grid Look() {
    std::istringstream screen(Do("look"));
    Grid g;
    std::vector<std::pair<int, std::string>> rows;
    for (std::string line; std::getline(screen, line);) {
      if (line.rfind("  Arena: ", 0) == 0) g.status = line.substr(9);
      // A grid row: two blanks of indent, the row number right-aligned in three, a blank.
      if (line.size() < 8 || line.compare(0, 2, "  ") != 0) continue;
      const std::string number = line.substr(2, 3);
      if (number.find_first_not_of(' ') == std::string::npos || number.find_first_not_of(" 0123456789") != std::string::npos)
        continue;
      const std::string rest = line.substr(6);
      std::string cells, beside;
      std::size_t i = 0;
      for (; i < rest.size() && rest[i] != ' ' && (i + 1 >= rest.size() || rest[i + 1] == ' '); i += 2) cells += rest[i];
      const std::size_t text = rest.find_first_not_of(' ', i);
      if (text != std::string::npos) beside = rest.substr(text);
      rows.emplace_back(std::stoi(number), cells);
      if (static_cast<int>(g.beside.size()) <= rows.back().first) g.beside.resize(static_cast<std::size_t>(rows.back().first) + 1);
      g.beside[static_cast<std::size_t>(rows.back().first)] = beside;
    }
    g.cells.resize(rows.size());
    for (auto& [row, cells] : rows) g.cells.at(static_cast<std::size_t>(row)) = cells;
    return g;
  }

  std::ostringstream out;
  std::unique_ptr<PlaySession> session;
};

TEST_F(ArenaSessionTest, LookDrawsTheFloorAsAGridWithTheRoundTextsBesideIt) {
  const Grid g = Look();
  EXPECT_EQ(g.status, "round 1 of 6 · turret 20/20 · supplies 6 · 0 enemies on the floor");
  // A room of 17 × 13 tiles: the enemies' band three deep on every side, your turret in the
  // middle of the inner floor, the preparation stage's crates on inner tiles.
  ASSERT_EQ(g.cells.size(), 13u);
  for (const std::string& row : g.cells) EXPECT_EQ(row.size(), 17u) << row;
  EXPECT_EQ(g.cells[0], std::string(17, ':'));
  EXPECT_EQ(g.cells[12], std::string(17, ':'));
  for (int row = 3; row <= 9; ++row) {
    EXPECT_EQ(g.cells[static_cast<std::size_t>(row)].substr(0, 3), ":::");
    EXPECT_EQ(g.cells[static_cast<std::size_t>(row)].substr(14), ":::");
  }
  EXPECT_EQ(g.At(8, 6), 'B');
  EXPECT_EQ(g.Count('B'), 1);
  EXPECT_EQ(g.Count(':'), 17 * 13 - 11 * 7);
  EXPECT_EQ(g.Count('$'), 3);
  EXPECT_EQ(g.Count('.') + g.Count('$') + g.Count('B'), 11 * 7);
  EXPECT_EQ(g.Count('e'), 0);
  EXPECT_EQ(g.beside[12], "Turret 20/20");
  EXPECT_EQ(g.beside[11], "Supplies 6");
  EXPECT_EQ(g.beside[10], "Round 1 of 6");
  EXPECT_THAT(g.beside[9], StartsWith("Get ready: "));
  EXPECT_THAT(Do("help"), HasSubstr("build COLUMN ROW"));
}

TEST_F(ArenaSessionTest, BuildUpgradeAndPickUpGoThroughTheArenasRules) {
  EXPECT_EQ(Do("build 7 6"), "  Turret placed at 7,6\n  Screen: Turret 20/20 · Supplies 3 · Round 1 of 6 · Get ready: 7 s to build\n");
  Grid g = Look();
  EXPECT_EQ(g.At(7, 6), 'T');
  EXPECT_THAT(g.status, HasSubstr("supplies 3"));

  // What the rules refuse is refused with their reason and changes nothing; so is a bad line.
  const std::pair<const char*, const char*> refused[] = {
      {"build 0 0", "Turrets stand on the inner floor, not in the enemies' band (0,0)"},
      {"build 8 6", "A turret already stands at 8,6"},  // your own, in the middle
      {"build 7 6", "A turret already stands at 7,6"},
      {"build 40 3", "There is no tile at 40,3"},
      {"upgrade 9 6", "No turret of yours stands at 9,6"},
      {"pickup 4 4", "Nothing to pick up at 4,4"},
      {"build x", "usage: build COLUMN ROW"},
      {"upgrade 7", "usage: upgrade COLUMN ROW"},
      {"pickup 1 2 3", "usage: pickup COLUMN ROW (the numbers along the grid's edges, as look shows them), or pickup all"},
      {"build 99999999999 1", "usage: build"},
  };
  for (auto [line, says] : refused) EXPECT_THAT(Do(line, PlayOutcome::Refused), HasSubstr(says)) << line;
  g = Look();
  EXPECT_EQ(g.Count('T'), 1);
  EXPECT_THAT(g.status, HasSubstr("supplies 3"));

  EXPECT_THAT(Do("upgrade 7 6"), HasSubstr("Turret at 7,6 upgraded to level 2"));
  EXPECT_EQ(Look().At(7, 6), '2');
  EXPECT_THAT(Do("pickup all"), HasSubstr("Picked up 6 supplies"));
  g = Look();
  EXPECT_EQ(g.Count('$'), 0);
  EXPECT_THAT(g.status, HasSubstr("supplies 7"));
  EXPECT_THAT(Do("pickup all", PlayOutcome::Refused), HasSubstr("Nothing to pick up"));
}

TEST_F(ArenaSessionTest, OnceTheWavesComeEnemiesAndShotsAreDrawnOnTheFloor) {
  Do("build 8 4");
  Do("wait 14");
  const Grid g = Look();
  EXPECT_THAT(g.status, HasSubstr("round 1 of 6"));
  EXPECT_GE(g.Count('e') + g.Count('*'), 1);
  EXPECT_THAT(g.beside[10], StartsWith("Waves for "));
  // Enemies come in on the band and walk at your turret; none stands on it.
  EXPECT_EQ(g.At(8, 6), 'B');
}

}  // namespace
}  // namespace campus::app
