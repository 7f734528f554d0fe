// The profile statistics' counting and the profile panel.

#include <memory>

#include "game/core/characterProfile.h"
#include "game/economy/economy_fixture.h"
#include "game/economy/profile.h"
#include "platform/packages/melee_input.h"
#include "platform/packages/third_person.h"

using namespace campus;
using namespace economytest;

namespace {

// Borrowed pointers into the panel's tree. The engine owns the nodes once BuildPanel has attached
// them, so a Panel must not outlive the Engine it was built in.
struct Panel {
  characterProfileUI* ui = nullptr;
  TextLabel* lev = nullptr;
  ImageWidget* levBar = nullptr;
  std::vector<ImageWidget*> bars;
  std::vector<TextLabel*> nums;
};

// Wires the panel completely before attaching it. The tests read the labels straight after this
// call without running a frame, so the statistics have to be in the store beforehand.
Panel BuildPanel(Engine& e) {
  Panel p;
  auto root = e.CreateDetached("Profile");
  p.ui = root->AddComponent<characterProfileUI>();
  // A statistic of 4 fills its own bar and a sum of 12, three times 4, fills the level bar.
  // Strength 3, stamina 2 and charm 2 give 3/4 and 7/12.
  p.ui->barLevel = 4;
  p.ui->barLevelCollective = 12;
  p.lev = Label(root.get(), "Level");
  p.levBar = Image(root.get(), "LevelBar");
  p.ui->lev = p.lev;
  p.ui->levBar = p.levBar;
  for (int i = 0; i < 3; ++i) {
    p.bars.push_back(Image(root.get(), "Bar" + std::to_string(i)));
    p.nums.push_back(Label(root.get(), "Num" + std::to_string(i)));
    p.ui->detBars.emplace_back(p.bars.back());
    p.ui->detNums.emplace_back(p.nums.back());
  }
  // The roots are move-only, so they are pushed in one by one. Moving the owner leaves the nodes
  // where they are, and the pointers in p stay valid.
  std::vector<std::unique_ptr<SceneNode>> roots;
  roots.push_back(std::move(root));
  e.AttachRoots(std::move(roots));
  return p;
}

class ProfileTest : public ::testing::Test {
 protected:
  Engine e;
  Recorder rec;
  Linked linked{&rec};
};

}  // namespace

TEST_F(ProfileTest, LevelAndBarsFromTheStatistics) {
  struct Case {
    int strength, stamina, charm, level;
  };
  // The sums 0, 2, 3, 6, 7 and 9 give levels 1, 1, 2, 3, 3 and 4, that is 1 + sum / 3 in whole
  // numbers. The last case shows that one statistic alone can raise the level.
  for (const Case c : {Case{0, 0, 0, 1}, Case{1, 1, 0, 1}, Case{1, 1, 1, 2}, Case{2, 2, 2, 3}, Case{3, 2, 2, 3},
                       Case{9, 0, 0, 4}}) {
    SCOPED_TRACE(testing::Message() << c.strength << "," << c.stamina << "," << c.charm);
    Engine fresh;
    fresh.Store().SetInt("cpe_strength", c.strength);
    fresh.Store().SetInt("cpe_stamina", c.stamina);
    fresh.Store().SetInt("cpe_charm", c.charm);
    // Respect must not count towards the level. Added to the sum, 50 would turn the first case's
    // level 1 into 17.
    fresh.Store().SetInt("cpe_respect", 50);
    Panel p = BuildPanel(fresh);
    const int sum = c.strength + c.stamina + c.charm;
    EXPECT_EQ(p.lev->text, "Lv." + std::to_string(c.level));
    EXPECT_FLOAT_EQ(p.levBar->fillAmount, sum / 12.f);
    EXPECT_EQ(p.nums[0]->text, std::to_string(c.strength));
    EXPECT_EQ(p.nums[1]->text, std::to_string(c.stamina));
    EXPECT_EQ(p.nums[2]->text, std::to_string(c.charm));
    // Above the scene's full value a bar stays full.
    EXPECT_FLOAT_EQ(p.bars[0]->fillAmount, std::min(c.strength / 4.f, 1.f));
  }
}

TEST_F(ProfileTest, OpeningThePanelLogsItAndRefreshes) {
  Panel p = BuildPanel(e);
  EXPECT_EQ(rec.countEvent("character_profile_button"), 1);
  characterProfile::increase_charm();
  // Switching the node off and on stands for closing and reopening. The second opening has to log
  // again and pick up the charm gained in between.
  p.ui->node()->SetActive(false);
  p.ui->node()->SetActive(true);
  EXPECT_EQ(rec.countEvent("character_profile_button"), 2);
  EXPECT_EQ(p.nums[2]->text, "1");
}

TEST_F(ProfileTest, StrengthNeedsTwentyFiveThenFortyFiveAttacksAndStaminaTwentyTwoThenFortyOne) {
  int iFlg = 0;
  for (int i = 0; i < 24; ++i) characterProfile::recAtk(iFlg);
  EXPECT_EQ(characterProfile::get_strength(), 0);
  characterProfile::recAtk(iFlg);
  EXPECT_EQ(characterProfile::get_strength(), 1);
  // The caller's counter starts over when a point is gained, so the second point takes 45 further
  // attacks, 70 in all.
  EXPECT_EQ(iFlg, 0);
  for (int i = 0; i < 44; ++i) characterProfile::recAtk(iFlg);
  EXPECT_EQ(characterProfile::get_strength(), 1);
  characterProfile::recAtk(iFlg);
  EXPECT_EQ(characterProfile::get_strength(), 2);

  int iFlgS = 0;
  // The first 22 sprints earn one point and the next 40 fall one short of the 41 needed for the
  // second.
  for (int i = 0; i < 22 + 40; ++i) characterProfile::recSprint(iFlgS);
  EXPECT_EQ(characterProfile::get_stamina(), 1);
  characterProfile::recSprint(iFlgS);
  EXPECT_EQ(characterProfile::get_stamina(), 2);
  EXPECT_EQ(characterProfile::get_respect(), 0);
}

TEST_F(ProfileTest, TheInputComponentCountsTheAttacksAndSprintsItStarts) {
  auto player = e.CreateDetached("Player");
  auto* controller = player->AddComponent<ThirdPersonController>();
  // The recovery has to outlast the single frame between the two attack taps, or the second attack
  // would start and be counted too.
  controller->attackRecovery = 0.1f;
  auto* input = player->AddComponent<MeleeInput>();
  std::vector<std::unique_ptr<SceneNode>> roots;
  roots.push_back(std::move(player));
  e.AttachRoots(std::move(roots));
  RunFrames(e, 1);
  input->Tap("attack");
  RunFrames(e, 1);
  EXPECT_EQ(input->iFlg, 1);
  // An attack refused while the last one recovers is not counted.
  input->Tap("attack");
  RunFrames(e, 1);
  EXPECT_EQ(controller->attackCount, 1);
  EXPECT_EQ(input->iFlg, 1);
  input->Tap("sprint");
  RunFrames(e, 1);
  EXPECT_EQ(input->iFlgS, 1);
}
