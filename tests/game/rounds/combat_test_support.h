#pragma once
// Fixtures for the kit's floor, spawners and fighters: an engine with the "Enemy" layer, a
// round manager, and builders for enemies, turrets and projectile templates.

#include <gtest/gtest.h>

#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/physics/physics_2d.h"
#include "platform/world/rendering.h"
#include "game/rounds/enemies.h"
#include "game/rounds/environment.h"
#include "game/rounds/projectiles.h"
#include "game/rounds/round_manager.h"
#include "game/rounds/spawners.h"
#include "game/rounds/turrets.h"

namespace combat_test {

using namespace campus;
using namespace campus::rounds;

class CombatTest : public ::testing::Test {
 protected:
  static constexpr float kStep = 0.02f;

  CombatTest() {
    Log::Clear();
    engine.layerNames = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI", "Enemy"};
    engine.device.Seed(11);
    Physics2D::SetGravity({0.f, 0.f});
    manager = engine.CreateNode("Rounds")->AddComponent<RoundManager>();
    manager->ShowDebugMessages = true;
    templates = engine.CreateNode("Templates");
    templates->SetActive(false);
  }

  /// A template under the switched-off holder (itself switched on, as an asset would be).
  SceneNode* Template(const std::string& name) {
    SceneNode* n = engine.CreateNode(name, templates);
    return n;
  }

  /// An enemy: kinematic body, circle collider, tag and layer "Enemy", health.
  SceneNode* Enemy(glm::vec2 at, int health = 10, SceneNode* parent = nullptr) {
    std::unique_ptr<SceneNode> n = engine.CreateDetached("Grunt");
    FillEnemy(*n, health);
    n->SetPosition({at, 0.f});
    return engine.Attach(std::move(n), parent);
  }
  static void FillEnemy(SceneNode& n, int health) {
    n.tag = "Enemy";
    n.layer = 6;
    n.AddComponent<Rigidbody2D>()->bodyType = RigidbodyType2D::Kinematic;
    n.AddComponent<CircleCollider2D>()->radius = 0.3f;
    n.AddComponent<EnemyHealth>()->MaxHealth = health;
  }

  /// A projectile template: dynamic body without gravity, trigger circle.
  SceneNode* BulletTemplate(float lifetime = 2.f) {
    SceneNode* b = Template("Bullet");
    auto* rb = b->AddComponent<Rigidbody2D>();
    rb->gravityScale = 0;
    auto* c = b->AddComponent<CircleCollider2D>();
    c->radius = 0.1f;
    c->isTrigger = true;
    b->AddComponent<StandardGunProjectile>()->MaxTimeAlive = lifetime;
    return b;
  }

  /// A turret of type T at `at` with a sight circle and a muzzle child, firing `bullet`.
  template <class T>
  T* MakeTurret(glm::vec2 at, SceneNode* bullet, float sight = 5.f) {
    std::unique_ptr<SceneNode> n = engine.CreateDetached("Turret");
    n->tag = "Turret";
    n->SetPosition({at, 0.f});
    n->AddComponent<CircleCollider2D>()->isTrigger = true;
    SceneNode* muzzle = n->CreateChild("Muzzle");
    muzzle->SetLocalPosition({0.5f, 0.f, 0.f});
    T* t = n->AddComponent<T>();
    t->SightRadius = sight;
    t->BulletTemplate = Ref<SceneNode>(bullet);
    SceneNode* live = engine.Attach(std::move(n));
    return live->GetComponent<T>();
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine.Tick(kStep);
  }
  void RunFor(double seconds) {
    const double until = engine.time.time + seconds - 1e-6;
    while (engine.time.time < until) engine.Tick(kStep);
  }
  /// Live nodes named NAME anywhere in the scene.
  int CountNamed(const std::string& name) const {
    int n = 0;
    for (auto& r : engine.roots()) n += CountIn(*r, name);
    return n;
  }
  static int CountIn(const SceneNode& n, const std::string& name) {
    int c = (n.name == name && n.activeInHierarchy()) ? 1 : 0;
    for (auto& ch : n.children()) c += CountIn(*ch, name);
    return c;
  }

  Engine engine;
  RoundManager* manager = nullptr;
  SceneNode* templates = nullptr;
};

}  // namespace combat_test
