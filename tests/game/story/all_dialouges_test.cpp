// The story holder: selection by the stored mission, the conversation counter's log lines, the
// story file round trip through the component, and damaged files leaving ALL as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/engine/engine.h"
#include "game/story/all_dialouges.h"
#include "game/story/dialogue_controller.h"

using namespace campus;

namespace {

// Builds a mission from conversations, each a list of speaker and text pairs. The chunk list and
// each line list are optional, so they are created before anything is pushed; a default levelData
// has neither.
story::levelData Mission(std::vector<std::vector<std::pair<story::playerE, std::string>>> chunks) {
  story::levelData lev;
  lev.story_chunks.emplace();
  for (auto& lines : chunks) {
    story::storychunks c;
    c.dialouges.emplace();
    for (auto& [who, text] : lines) c.dialouges->push_back({who, story::makeText(text)});
    lev.story_chunks->push_back(std::move(c));
  }
  return lev;
}

class AllDialougesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep runs side by side out of each other's files, and the
    // folder is removed first in case an aborted run left one behind.
    dir = std::filesystem::temp_directory_path() /
          ("campus-story-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    e.persistentDataPath = dir.string();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // The node is built detached so that ALL is filled before Attach. The holder picks its current
  // conversation on entering the scene and would otherwise find no story.
  allDialouges* Holder(story::StoryArray all) {
    auto node = e.CreateDetached("Story");
    auto* h = node->AddComponent<allDialouges>();
    h->ALL = std::move(all);
    e.Attach(std::move(node));
    return h;
  }

  Engine e;
  std::filesystem::path dir;
};

TEST_F(AllDialougesTest, SelectsTheStoredMissionAndCountsConversations) {
  // Stored missions count from 1, so 2 selects the second entry of the vector, whose first
  // conversation becomes current.
  e.Store().SetInt("CURRENTLEVEL1", 2);
  story::StoryArray all = std::vector<story::levelData>{
      Mission({{{story::playerE::player, "one"}}}),
      Mission({{{story::playerE::nerd1, "first"}}, {{story::playerE::villain, "second"}}}),
  };
  allDialouges* h = Holder(all);
  ASSERT_TRUE(h->currentChunk.dialouges);
  EXPECT_EQ(*h->currentChunk.dialouges->front().dialouge, "first");

  // Remembers the log's length so that only lines written by the two nextStoryChunk calls are
  // compared.
  std::size_t mark = Log::Size();
  story::storychunks next = h->nextStoryChunk();
  ASSERT_TRUE(next.dialouges);
  EXPECT_EQ(*next.dialouges->front().dialouge, "second");
  story::storychunks past = h->nextStoryChunk();
  EXPECT_FALSE(past.dialouges) << "past the last conversation: an empty chunk";
  EXPECT_EQ(*h->currentChunk.dialouges->front().dialouge, "second") << "and the current one stays";
  std::vector<std::string> lines;
  for (std::size_t i = mark; i < Log::Size(); ++i) lines.push_back(Log::Entries()[i].message);
  // The counter reaches 2 although there is no third conversation: it advances and is logged even
  // when the returned chunk is empty.
  EXPECT_EQ(lines, (std::vector<std::string>{"1    ***", "Story", "2    ***", "Story"}));
}

// The accented text and the dash check that multi-byte characters survive the file, and the
// default mission checks that unset optionals come back unset.
TEST_F(AllDialougesTest, SaveThenLoadReproducesTheStory) {
  story::StoryArray all = std::vector<story::levelData>{
      Mission({{{story::playerE::seniorGirl1, "Welcome to Hollowbrook — ça va?"}, {story::playerE::player, "Hi"}}}),
      story::levelData{},
  };
  allDialouges* h = Holder(all);
  h->SaveData();
  EXPECT_TRUE(std::filesystem::exists(dir / "Data.dat"));
  EXPECT_TRUE(Log::Contains(dir.string()));
  // Emptied first, so a story found afterwards can only have come from the file.
  h->ALL.reset();
  h->LoadData();
  ASSERT_TRUE(h->ALL);
  EXPECT_EQ(*h->ALL, *all);
}

TEST_F(AllDialougesTest, MissingOrDamagedFilesLeaveTheStoryAsItWas) {
  story::StoryArray all = std::vector<story::levelData>{Mission({{{story::playerE::guard, "Halt"}}})};
  allDialouges* h = Holder(all);
  h->LoadData();  // no file yet
  EXPECT_EQ(*h->ALL, *all);

  struct Case {
    const char* name;
    // The truncated header is built with an explicit length because its first byte is zero and
    // would end a plain C string.
    std::string bytes;
  } cases[] = {{"empty", ""}, {"garbage", "not a story file"}, {"truncated header", std::string("\0\1\0\0\0", 5)}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // LoadData opens the file.
    std::ofstream(dir / "Data.dat", std::ios::binary) << c.bytes;
    // A fresh mark for each case keeps an earlier case's error from counting for this one.
    std::size_t mark = Log::Size();
    h->LoadData();
    EXPECT_EQ(*h->ALL, *all);
    bool logged = false;
    for (std::size_t i = mark; i < Log::Size(); ++i)
      logged = logged || (Log::Entries()[i].level == LogLevel::Error &&
                          Log::Entries()[i].message.find("could not read") != std::string::npos);
    EXPECT_TRUE(logged);
  }
}

// Three missions meet two holders: children "1" and "2" receive the first and second mission, and
// the third has nowhere to go, which must not disturb the others.
TEST_F(AllDialougesTest, DistributesMissionsToTheHoldersThatExist) {
  story::StoryArray all = std::vector<story::levelData>{
      Mission({{{story::playerE::player, "m1"}}}),
      Mission({{{story::playerE::player, "m2"}}}),
      Mission({{{story::playerE::player, "m3"}}}),
  };
  auto root = e.CreateDetached("Missions");
  auto* first = root->CreateChild("1")->AddComponent<dialoguesSimplePerMission>();
  auto* second = root->CreateChild("2")->AddComponent<dialoguesSimplePerMission>();
  SceneNode* rootNode = e.Attach(std::move(root));
  allDialouges* h = Holder(all);
  h->ANOTHER_OBJECT = Ref<SceneNode>(rootNode);
  h->setDIALSTOANOTHERSCRIPT();
  EXPECT_EQ(first->ALL, (*all)[0]);
  EXPECT_EQ(second->ALL, (*all)[1]);
}

}  // namespace
