/*
 * Checks cameras, particle effects and renderers through their public state and the messages they
 * log. Each test gets a fresh engine from the fixture, while the log is shared and is cleared
 * before each one. Components added to an active node wake at once, so a test that needs other
 * start settings builds a detached tree, sets the fields and then attaches it. Rejected input has
 * to leave the component as it was and name the node in the log.
 */
#include "platform/world/rendering.h"

#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/world/world_fixture.h"

namespace campus {
namespace {

using test::RunFor;

class RenderingTest : public ::testing::Test {
 protected:
  void SetUp() override { Log::Clear(); }
  Camera* MakeCamera(const std::string& name, const std::string& tag) {
    SceneNode* n = e.CreateNode(name);
    n->tag = tag;
    return n->AddComponent<Camera>();
  }
  Engine e;
};

// Each decoy fails one condition: tag, enabled flag or active node. Hidden was created before
// Game, so it wins again once reactivated; creation order decides, not the order of activation.
TEST_F(RenderingTest, MainCameraIsTheFirstEnabledTaggedOneOnAnActiveNode) {
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* untagged = MakeCamera("Free", "Untagged");
  Camera* off = MakeCamera("Off", "MainCamera");
  Camera* hidden = MakeCamera("Hidden", "MainCamera");
  Camera* game = MakeCamera("Game", "MainCamera");
  Camera* later = MakeCamera("Later", "MainCamera");
  (void)untagged;
  (void)later;
  off->SetEnabled(false);
  hidden->node()->SetActive(false);
  EXPECT_EQ(Camera::main(), game);
  hidden->node()->SetActive(true);
  EXPECT_EQ(Camera::main(), hidden);
}

TEST_F(RenderingTest, CameraKeepsItsSettings) {
  Camera* c = MakeCamera("Cam", "MainCamera");
  EXPECT_EQ(c->layerCullDistances.size(), 32u);
  c->farClipPlane = 12;
  c->fieldOfView = 35;
  std::vector<float> d(32, 0.f);
  d[0] = 50;
  d[27] = 200;
  EXPECT_TRUE(c->SetLayerCullDistances(d));
  EXPECT_EQ(c->layerCullDistances, d);
  // A list of the wrong length is refused whole, so the earlier 32 distances survive.
  EXPECT_FALSE(c->SetLayerCullDistances(std::vector<float>(31, 1.f)));
  EXPECT_EQ(c->layerCullDistances, d);
  EXPECT_TRUE(Log::Contains("Camera /Cam: layer cull distances need 32 values, got 31"));
}

TEST_F(RenderingTest, ParticleEffectPlaysOnAwakeAndStopsWithItsNode) {
  SceneNode* n = e.CreateNode("Beacon");
  auto* p = n->AddComponent<ParticleEffect>();
  EXPECT_TRUE(p->isPlaying());
  n->SetActive(false);
  EXPECT_FALSE(p->isPlaying());
  n->SetActive(true);
  EXPECT_TRUE(p->isPlaying());
  // One play from being added and one from the reactivation; no tick was needed for either.
  EXPECT_EQ(p->playCount, 2);
  p->Stop();
  EXPECT_FALSE(p->isPlaying());
}

TEST_F(RenderingTest, OneShotParticleEffectEndsAfterItsDuration) {
  auto tree = e.CreateDetached("Burst");
  auto* p = tree->AddComponent<ParticleEffect>();
  p->playOnAwake = false;
  p->loop = false;
  p->duration = 1;
  e.Attach(std::move(tree));
  EXPECT_FALSE(p->isPlaying());
  p->Play();
  RunFor(e, 0.5);
  EXPECT_TRUE(p->isPlaying());
  // 0.5 + 0.6 = 1.1 s, just past the one-second duration.
  RunFor(e, 0.6);
  EXPECT_FALSE(p->isPlaying());
}

TEST_F(RenderingTest, RenderersShareTheirBaseAndMaterials) {
  SceneNode* n = e.CreateNode("Gate");
  n->AddComponent<MeshRenderer>();
  Renderer* r = n->GetComponent<Renderer>();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->material(), nullptr);
  Material* m = e.assets.Add<Material>("hair0");
  r->SetMaterial(m);
  EXPECT_EQ(r->material(), m);
  // The list began empty, so SetMaterial had to add the first slot.
  EXPECT_EQ(r->materials.size(), 1u);
  r->SetEnabled(false);
  EXPECT_FALSE(r->enabled());
  EXPECT_EQ(TypeRegistry::Find("Renderer")->factory, nullptr);  // only concrete renderers go in scenes
}

TEST_F(RenderingTest, LineRendererPoints) {
  auto* line = e.CreateNode("Laser")->AddComponent<LineRenderer>();
  line->SetPositionCount(2);
  line->SetPosition(1, {0, 5, 0});
  EXPECT_EQ(line->positionCount(), 2);
  EXPECT_EQ(line->GetPosition(0), glm::vec3(0.f));
  EXPECT_EQ(line->GetPosition(1), glm::vec3(0, 5, 0));
  // With two points the valid indices are 0 and 1. Index 2 is logged and does not grow the line.
  line->SetPosition(2, {1, 1, 1});
  EXPECT_TRUE(Log::Contains("LineRenderer /Laser: no position 2 (the line has 2)"));
  EXPECT_EQ(line->positionCount(), 2);
  line->SetPositionCount(-1);
  EXPECT_TRUE(Log::Contains("LineRenderer /Laser: position count -1 is negative"));
  EXPECT_EQ(line->positionCount(), 2);
}

}  // namespace
}  // namespace campus
