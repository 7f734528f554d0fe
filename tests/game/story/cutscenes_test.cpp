// Cutscenes: the current mission's sequence at a quarter speed, the skip at one and a half, the
// objective panel at the end whose OK brings time back; straight to play without a cutscene; and
// the short camera shots.
#include "game/story/cutscenes.h"

#include <gtest/gtest.h>

#include "game/core/gameUIController.h"
#include "game/core/playerPrefz.h"
#include "platform/engine/engine.h"
#include "platform/world/rendering.h"
#include "platform/world/timeline.h"

using namespace campus;

namespace {

constexpr float kFrame = 1.f / 60;

void RunFor(Engine& e, double seconds) {
  // Measured on unscaled time because cutscenes slow the game clock. The small tolerance keeps
  // accumulated rounding from adding a frame.
  const double end = e.time.unscaledTime + seconds - 1e-9;
  while (e.time.unscaledTime < end) e.Tick(kFrame);
}

// Builds a canvas and a world whose cutscenes hang under one node, child index 0 being mission 1,
// and wires the controller to both.
class CutsceneTest : public ::testing::Test {
 protected:
  /// Mission `mission`'s scene with cutscenes of the given lengths for missions 1, 2, ...
  void Build(int mission, std::vector<double> lengths) {
    // The mission is stored before the scene is attached because the controller selects its
    // cutscene on entering.
    playerPrefz::setCurrentLevel(1, mission);
    auto canvas = e.CreateDetached("Canvas");
    objective = canvas->CreateChild("ObjectivePanel");
    objective->SetActive(false);
    skip = canvas->CreateChild("Skip");
    skip->SetActive(false);
    hud = canvas->AddComponent<gameUIController>();
    hud->objectivePanel = objective;
    auto world = e.CreateDetached("World");
    SceneNode* cameraNode = world->CreateChild("MainCamera");
    camera = cameraNode->AddComponent<Camera>();
    camera->farClipPlane = 500;
    rig = world->CreateChild("CutsceneCamera");
    levels = world->CreateChild("Cutscenes");
    for (std::size_t i = 0; i < lengths.size(); ++i) {
      // GCC 12 at -O2 and above reports an impossible overlap in the inlined copy of
      // "literal" + std::string (GCC bug 105329); silenced for this statement only.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
      SceneNode* c = levels->CreateChild("M" + std::to_string(i + 1));
#pragma GCC diagnostic pop
      // Durations are in game seconds, so the real length depends on the time scale.
      c->AddComponent<TimelinePlayer>()->duration = lengths[i];
    }
    controller = world->CreateChild("Director")->AddComponent<cutscenes>();
    controller->allLevels = levels;
    controller->cameraTimeline = rig;
    controller->skipButton1 = skip;
    controller->mainGamePlayCamera = cameraNode;
    // Both trees are attached in one call, after all pointers are set, so neither enters the scene
    // without the other.
    std::vector<std::unique_ptr<SceneNode>> roots;
    roots.push_back(std::move(canvas));
    roots.push_back(std::move(world));
    e.AttachRoots(std::move(roots));
  }
  /// Real seconds until the objective panel opens.
  double RunUntilObjective(double limit) {
    // If the panel never opens, the loop stops at the limit and the returned time misses the
    // expected value instead of hanging the test.
    const double start = e.time.unscaledTime;
    while (!objective->activeSelf() && e.time.unscaledTime - start < limit) e.Tick(kFrame);
    return e.time.unscaledTime - start;
  }

  Engine e;
  SceneNode* objective = nullptr;
  SceneNode* skip = nullptr;
  SceneNode* rig = nullptr;
  SceneNode* levels = nullptr;
  Camera* camera = nullptr;
  gameUIController* hud = nullptr;
  cutscenes* controller = nullptr;
};

TEST_F(CutsceneTest, ACutsceneRunsSlowUntilItsEndThenTheObjectivePanelsOkRestoresTime) {
  Build(1, {10});
  e.Tick(kFrame);
  EXPECT_FLOAT_EQ(e.timeScale(), cutscenes::playingTimeScale);
  EXPECT_TRUE(skip->activeSelf());
  // The camera rig is moved under the current mission's cutscene node.
  EXPECT_EQ(rig->parent(), levels->GetChild(0));
  EXPECT_DOUBLE_EQ(controller->origTime, 10);
  // At quarter speed, 8.1 real seconds are about 2 seconds of the cutscene.
  RunFor(e, 8.1);
  EXPECT_FLOAT_EQ(camera->farClipPlane, cutscenes::cutsceneFarClip);
  // RunUntilObjective counts from its own start, so the time already run is added. Ten game
  // seconds at a quarter speed make 40 real ones.
  const double took = 8.1 + RunUntilObjective(60);
  EXPECT_NEAR(took, 40, 0.1);
  EXPECT_FALSE(levels->GetChild(0)->activeSelf());
  EXPECT_FALSE(rig->activeSelf());
  EXPECT_FALSE(skip->activeSelf());
  EXPECT_FLOAT_EQ(camera->farClipPlane, cutscenes::gameplayFarClip);
  EXPECT_FLOAT_EQ(e.timeScale(), cutscenes::playingTimeScale) << "time stays slow behind the panel";
  hud->OK();
  EXPECT_FLOAT_EQ(e.timeScale(), 1);
  EXPECT_FALSE(objective->activeSelf());
}

TEST_F(CutsceneTest, SkippingAtOnceEndsATenSecondCutsceneAfterAboutSixAndTwoThirdsSeconds) {
  Build(1, {10});
  e.Tick(kFrame);
  controller->skipButton();
  EXPECT_FLOAT_EQ(e.timeScale(), cutscenes::skipTimeScale);
  // One slow frame ran before the skip, which advanced the cutscene by only about 0.004 s; the
  // tolerance covers it.
  EXPECT_NEAR(RunUntilObjective(60), 10 / 1.5, 0.1);
  hud->OK();
  EXPECT_FLOAT_EQ(e.timeScale(), 1);
}

// Mission 3 is child index 2. No frame is run, so the selection is already made when the scene is
// attached.
TEST_F(CutsceneTest, OnlyTheCurrentMissionsCutsceneIsShown) {
  Build(3, {2, 2, 2, 2});
  for (int i = 0; i < 4; ++i) EXPECT_EQ(levels->GetChild(i)->activeSelf(), i == 2) << i;
  EXPECT_EQ(controller->currentObj.Get(), levels->GetChild(2));
}

// Mission 5 has no child among the two cutscenes, so the far plane keeps the 500 given in Build
// and time runs at full speed.
TEST_F(CutsceneTest, AMissionWithoutACutsceneGoesStraightToPlay) {
  Build(5, {2, 2});
  RunFor(e, 3);
  EXPECT_FLOAT_EQ(e.timeScale(), 1);
  EXPECT_FALSE(skip->activeSelf());
  EXPECT_FALSE(objective->activeSelf());
  EXPECT_DOUBLE_EQ(controller->origTime, 0);
  EXPECT_FLOAT_EQ(camera->farClipPlane, 500);
  EXPECT_TRUE(controller->once);
}

TEST(ModuleCutsCameraTest, TheFirstShotsCloseHidesTheCamera) {
  Engine e;
  SceneNode* holder = e.CreateNode("Shots");
  SceneNode* cam = holder->CreateChild("Cam");
  // Starts inactive, so the first shot has to turn it on.
  cam->SetActive(false);
  auto* shots = holder->AddComponent<moduleCutsCamera>();
  SceneNode* a = e.CreateNode("A");
  a->SetPosition({1, 2, 3});
  SceneNode* b = e.CreateNode("B");
  b->SetPosition({-4, 0, 9});
  shots->showOnThisTransform(a);
  EXPECT_TRUE(cam->activeSelf());
  EXPECT_EQ(cam->position(), a->position());
  RunFor(e, 1);
  shots->showOnThisTransform(b);
  EXPECT_EQ(cam->position(), b->position());
  // This ends 2.95 s after shot A and 1.95 s after shot B. The camera goes off within the next 0.1
  // s, about 3 s after A, so the second shot moves the camera without putting off the first one's
  // close.
  RunFor(e, 1.95);
  EXPECT_TRUE(cam->activeSelf());
  RunFor(e, 0.1);
  EXPECT_FALSE(cam->activeSelf());
  // This variant takes its own length; the check comes 0.05 s after the half second is over.
  shots->showOnThisTransform2(a, 0.5f);
  RunFor(e, 0.55);
  EXPECT_FALSE(cam->activeSelf());
}

}  // namespace
