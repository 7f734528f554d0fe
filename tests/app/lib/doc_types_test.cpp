// The component reference in docs/scene-format.md is generated from the type registry; this
// test fails when a type, field, default or operation changed and the document was not
// regenerated (`campus doc-types --write docs/scene-format.md`).

#include "app/lib/doc_types.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/lib/game_locator.h"

namespace campus::app {
namespace {

TEST(DocTypes, SceneFormatDocumentIsCurrent) {
  // Built from the source tree's root, so the test reads the same document whatever directory it
  // is started from.
  const auto file = SourceTreeRoot() / "docs" / "scene-format.md";
  std::ifstream in(file);
  ASSERT_TRUE(in) << "cannot read " << file;
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string doc = ss.str();
  std::string updated;
  // Puts freshly generated tables into a copy of the document. A current document comes out
  // unchanged, so any difference means that the tables have moved on. The file itself is only
  // read.
  ASSERT_TRUE(ReplaceGeneratedSection(doc, ComponentTablesMarkdown(), updated)) << "markers missing in " << file;
  // Comparing inside EXPECT_TRUE keeps a failure to this one message; EXPECT_EQ would print both
  // whole documents.
  EXPECT_TRUE(updated == doc) << file << " is out of date: run campus doc-types --write docs/scene-format.md";
}

TEST(DocTypes, TablesListFieldsKindsDefaultsAndOperations) {
  const std::string md = ComponentTablesMarkdown();
  // One unbroken piece from heading to operations, so an added, dropped or reordered field of this
  // type fails here as well as a changed default.
  EXPECT_THAT(md, ::testing::HasSubstr("### `TextLabel`\n\n| field | kind | default |\n|---|---|---|\n"
                                       "| `text` | text | `\"\"` |\n| `color` | color | `\"#FFFFFFFF\"` |\n\n"
                                       "Operations: `SetText(text)`.\n"));
  EXPECT_THAT(md, ::testing::HasSubstr("| `fillAmount` | float | `1` |"));
  EXPECT_THAT(md, ::testing::HasSubstr("| `sizeDelta` | vector2 | `[100, 100]` |"));
  // Test-only types are listed apart, after the game's.
  EXPECT_LT(md.find("### `TextLabel`"), md.find("## Test-only component types"));
  // find returns npos, the largest value, for missing text, so this line also fails when the
  // test-only heading is absent: nothing is greater than npos.
  EXPECT_GT(md.find("### `MiniCounter`"), md.find("## Test-only component types"));
}

TEST(DocTypes, TablesNameReferenceTargetsEnumValuesAndClassLevelOperations) {
  const std::string md = ComponentTablesMarkdown();
  for (const char* row : {
           "| `pathArea` | reference to WaypointArea | `null` |",
           "| `currentTarget` | reference to SceneNode | `null` |",
           "| `currentState` | enum (Idle, PatrolSubPoints, PatrolWaypoints, Chase) | `\"Idle\"` |",
           "| `targets` | array of reference to SceneNode | `[]` |",
       })
    EXPECT_THAT(md, ::testing::HasSubstr(row));
  // Class-level operations carry the type's name in front and a mark behind, unlike the plain
  // instance operations checked below.
  EXPECT_THAT(md, ::testing::HasSubstr("`MiniCounter.Note(text)` (class-level)"));
  EXPECT_THAT(md, ::testing::HasSubstr("`SetDestination(vector3)`"));
  EXPECT_THAT(md, ::testing::HasSubstr("`SetColor(color)`"));
  // No field is documented as a bare reference or enum any more.
  EXPECT_THAT(md, ::testing::Not(::testing::HasSubstr("| reference |")));
  // The bar right after the word matters: "| enum (Idle, ...) |" does not contain this text, so
  // only a kind without its values is caught.
  EXPECT_THAT(md, ::testing::Not(::testing::HasSubstr("| enum |")));
}

TEST(DocTypes, ReplacesOnlyBetweenTheMarkers) {
  const std::string doc = std::string("intro\n") + kGeneratedBegin + "\nold\n" + kGeneratedEnd + "\noutro\n";
  std::string out;
  ASSERT_TRUE(ReplaceGeneratedSection(doc, "NEW\n", out));
  // The old text goes, both markers stay, and a blank line follows the opening one. The new text
  // brings its own final newline, which puts the closing marker on a line of its own.
  EXPECT_EQ(out, std::string("intro\n") + kGeneratedBegin + "\n\nNEW\n" + kGeneratedEnd + "\noutro\n");
  EXPECT_FALSE(ReplaceGeneratedSection("no markers", "x", out));
}

TEST(DocTypes, ABuildWithoutTheTestGameKeepsItsSection) {
  const std::string section = "## Test-only component types (tests/games/mini)\n\nkept\n";
  const std::string doc = std::string("intro\n") + kGeneratedBegin + "\n\n## Component types\n\nold\n" + section +
                          kGeneratedEnd + "\n";
  // The section runs from its heading up to the closing marker, which is not part of it; the
  // ordinary component types before it are left out.
  EXPECT_EQ(TestOnlySectionOf(doc), section);
  EXPECT_EQ(TestOnlySectionOf(std::string(kGeneratedBegin) + "\nno section\n" + kGeneratedEnd), "");
  EXPECT_EQ(TestOnlySectionOf(section + kGeneratedBegin + "\n" + kGeneratedEnd), "");  // outside the markers
  EXPECT_TRUE(HasTestOnlyTypes());  // this test program links them
}

}  // namespace
}  // namespace campus::app
