// Naming buttons and places the way a player types them: whole names before starts of names
// before starts of words, case and blanks ignored, ambiguity reported with every choice.

#include "app/lib/label_match.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace campus::app {
namespace {

using ::testing::ElementsAreArray;

// The expected results are positions in these lists, counted from 0, so inserting or reordering a
// name means updating the table below.
const std::vector<std::string> kPlaces = {"North Gate",  "The Quad",      "Library", "Principal's Office",
                                          "Mill Street", "Market Square", "Gym"};
// "Main menu" stands before "Main" on purpose for the table: the query "main" must give 2, which
// taking the first name that starts so would miss.
const std::vector<std::string> kButtons = {"Continue", "Main menu",    "Main",  "Accept",
                                           "Not now",  "Heavy attack", "Attack"};

struct MatchCase {
  const char* what;
  const std::vector<std::string>* names;
  std::string query;
  std::vector<std::size_t> found;
  // GoogleTest finds this by argument lookup and shows the description for a case instead of its
  // raw bytes.
  friend void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.what; }
};

class MatchNameTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatchNameTest, FindsWhatAPlayerMeans) {
  const MatchCase& c = GetParam();
  // ElementsAreArray checks order as well as content, so several matches must come in list order,
  // and an empty expectation means no match at all.
  EXPECT_THAT(MatchName(c.query, *c.names).indices, ElementsAreArray(c.found)) << c.what;
}

// Each rank hides the ones after it. "att" starts "Attack" (6), so "Heavy attack" (5), which only
// has a later word starting so, is left out. "ma" is no whole name but starts both "Main menu" and
// "Main", which gives 1 and 2.
INSTANTIATE_TEST_SUITE_P(
    Table, MatchNameTest,
    ::testing::Values(MatchCase{"whole name, any case", &kPlaces, "north gate", {0}},
                      MatchCase{"blanks and underscores do not count", &kPlaces, "  North__gate ", {0}},
                      MatchCase{"start of the name", &kPlaces, "lib", {2}},
                      MatchCase{"start of a later word", &kPlaces, "quad", {1}},
                      MatchCase{"a word after an apostrophe word", &kPlaces, "office", {3}},
                      MatchCase{"two names start alike", &kPlaces, "m", {4, 5}},
                      MatchCase{"never inside a word", &kPlaces, "brary", {}},
                      MatchCase{"nothing", &kPlaces, "swimming pool", {}},
                      MatchCase{"empty query", &kPlaces, "   ", {}},
                      MatchCase{"a whole name wins over a longer one it starts", &kButtons, "main", {2}},
                      MatchCase{"a whole name wins over a word of another", &kButtons, "attack", {6}},
                      MatchCase{"a start of a name wins over a word", &kButtons, "att", {6}},
                      MatchCase{"a word when no name starts so", &kButtons, "now", {4}},
                      MatchCase{"several starts are ambiguous", &kButtons, "ma", {1, 2}}));

TEST(ListChoicesTest, QuotesAndJoinsTheNames) {
  EXPECT_EQ(ListChoices({}), "");
  EXPECT_EQ(ListChoices({"Yes"}), "\"Yes\"");
  EXPECT_EQ(ListChoices({"Yes", "No"}), "\"Yes\" or \"No\"");
  // Commas separate all but the last pair, which is joined by "or"; with two names no comma
  // appears.
  EXPECT_EQ(ListChoices({"A", "B", "C"}), "\"A\", \"B\" or \"C\"");
}

TEST(NormalizeNameTest, LowerCaseSingleBlanks) {
  // Underscores count as blanks, runs shrink to one and the ends are trimmed; the next case shows
  // tabs and newlines treated alike.
  EXPECT_EQ(NormalizeName("  Mission_Complete   Panel "), "mission complete panel");
  EXPECT_EQ(NormalizeName("\tOK\n"), "ok");
  EXPECT_EQ(NormalizeName(""), "");
}

}  // namespace
}  // namespace campus::app
