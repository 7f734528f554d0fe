// The world systems across a relaunch: their state is dropped and the new scene's components
// register afresh.

#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/world/animation_system.h"
#include "platform/world/navigation.h"
#include "platform/world/tween.h"
#include "platform/world/world_fixture.h"

namespace campus {
namespace {

using test::RunFor;

TEST(WorldSystems, EveryEngineHasThem) {
  Engine e;
  EXPECT_NE(e.GetSystem<AnimationSystem>(), nullptr);
  EXPECT_NE(e.GetSystem<NavigationSystem>(), nullptr);
  EXPECT_NE(e.GetSystem<TweenSystem>(), nullptr);
}

TEST(WorldSystems, RelaunchStartsThemAfresh) {
  Engine e;
  e.SetSceneProvider(
      [](Engine& eng, int, std::string&) {
        SceneNode* n = eng.CreateNode("Runner");
        n->AddComponent<NavAgent>()->SetDestination({10, 0, 0});
        Tween::ScaleTo(n, {.x = 2, .time = 1});
        return true;
      },
      1);
  ASSERT_TRUE(e.LoadSceneNow(0));
  RunFor(e, 0.5);
  ASSERT_TRUE(e.Relaunch());
  SceneNode* runner = e.FindNode("/Runner");
  ASSERT_NE(runner, nullptr);
  EXPECT_EQ(runner->position(), glm::vec3(0.f));
  RunFor(e, 1.1);
  EXPECT_NEAR(runner->position().x, 3.85f, 0.1f);  // 3.5 units a second since the relaunch
  EXPECT_EQ(runner->localScale().x, 2.f);  // the tween too starts over
  EXPECT_EQ(Tween::Count(runner), 0u);
}

}  // namespace
}  // namespace campus
