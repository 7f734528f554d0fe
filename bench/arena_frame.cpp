// One frame of a wave-kit arena at full strength: 500 enemies walking at the base, 50 machine
// guns tracking and shooting them through their firing animations, 1,000 pooled projectiles in
// flight (every gun keeps 20 in the air), on the engine's Box2D world, on a floor of 64 × 34
// units with the guns 6 units apart (sight 4.5). Beside it, as the reference, Box2D's own step
// for the same bodies (500 kinematic circles, 1,000 dynamic sensor circles, 50 static sensor
// circles) in a bare b2World.
//
// The enemies come as a steady stream: each walks a stretch of one unit towards the base and is
// then put back where it came in, as the next enemy of the wave, so the crowd in every sight
// circle stays as dense frame after frame instead of piling up at the base.
//
// Allocations are counted with a replaced global operator new: after warm-up (longer than one
// stretch of the stream) a frame must allocate nothing ("allocs_per_frame"), however many shots
// are fired and returned and enemies come and go through the sight circles.

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/physics/physics_2d.h"
#include "platform/world/animator.h"
#include "game/rounds/enemies.h"
#include "game/rounds/projectiles.h"
#include "game/rounds/turrets.h"

namespace {
long long gAllocations = 0;
}

// The replacements pair malloc with free; GCC cannot see that once they are inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  ++gAllocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  ++gAllocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace campus {
namespace {

using namespace campus::rounds;

constexpr int kEnemies = 500;
constexpr int kTurrets = 50;
constexpr int kShotsInFlight = 20;     // per gun: 10 shots a second, 2 seconds each
constexpr float kShotLifetime = 2.f;
constexpr float kFrame = 0.02f;        // one physics step per frame
constexpr float kSight = 4.5f;
constexpr float kShotSpeed = 2.f;      // units a second
constexpr float kEnemySpeed = 0.05f;
constexpr float kStretch = 1.f;        // units an enemy walks before the next one takes its place
constexpr int kShotsLayer = 7;
constexpr int kGunsLayer = 8;

/// The floor: 64 × 34 units. The guns stand in a 10 × 5 grid 6 units apart in its middle;
/// enemies are spread over the whole floor, so every gun has some in sight.
glm::vec2 EnemySpot(std::mt19937& rng) {
  std::uniform_real_distribution<float> x(-32.f, 32.f), y(-17.f, 17.f);
  return {x(rng), y(rng)};
}

/// Where an enemy that came in at `entry` stands after walking `walked` units towards the base.
glm::vec2 AlongTheWay(glm::vec2 entry, float walked) { return entry - glm::normalize(entry) * walked; }

glm::vec2 TurretSpot(int i) { return {-27.f + 6.f * static_cast<float>(i % 10), -12.f + 6.f * static_cast<float>(i / 10)}; }

struct Arena {
  Engine engine;
  std::vector<SceneNode*> enemies;
  std::vector<glm::vec2> entries;
  std::vector<MachineGun*> guns;

  Arena() {
    engine.layerNames = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI", "Enemy", "Shots", "Guns"};
    Physics2D::SetGravity({0.f, 0.f});
    // Shots fly through the guns' sight circles and past each other without pairing (the
    // arena's layer collision matrix); they meet only enemies.
    Physics2D::IgnoreLayerCollision(kShotsLayer, kGunsLayer);
    Physics2D::IgnoreLayerCollision(kShotsLayer, kShotsLayer);
    Turret::POOL_AMOUNT = kShotsInFlight + 2;

    // The guns' animation: "shoot" loops every 0.1 s and fires at its start while "firing" holds.
    AnimatorController* gun = engine.assets.Add<AnimatorController>("gun");
    gun->parameters = {{"firing", AnimatorController::ParamType::Bool}};
    AnimatorController::State idle("idle", 1.f, true), shoot("shoot", 0.1f, true);
    idle.transitions = {{"shoot", "firing", true}};
    shoot.events = {{0.f, "Fire"}};
    shoot.transitions = {{"idle", "firing", false}};
    gun->layers = {{{idle, shoot}}};

    SceneNode* templates = engine.CreateNode("Templates");
    templates->SetActive(false);
    SceneNode* bullet = engine.CreateNode("Bullet", templates);
    bullet->layer = kShotsLayer;
    bullet->AddComponent<Rigidbody2D>()->gravityScale = 0;
    auto* hitbox = bullet->AddComponent<CircleCollider2D>();
    hitbox->radius = 0.1f;
    hitbox->isTrigger = true;
    auto* projectile = bullet->AddComponent<StandardGunProjectile>();
    projectile->MaxTimeAlive = kShotLifetime;
    projectile->DestroyOnEnemyImpact = false;  // every shot stays in the air its whole life

    engine.CreateNode("Base")->tag = "Turret";
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> walked(0.f, kStretch);
    for (int i = 0; i < kEnemies; ++i) {
      std::unique_ptr<SceneNode> n = engine.CreateDetached("Enemy");
      n->tag = "Enemy";
      n->layer = 6;
      entries.push_back(EnemySpot(rng));
      n->SetPosition({AlongTheWay(entries.back(), walked(rng)), 0.f});
      n->AddComponent<Rigidbody2D>()->bodyType = RigidbodyType2D::Kinematic;
      n->AddComponent<CircleCollider2D>()->radius = 0.35f;
      n->AddComponent<EnemyHealth>()->MaxHealth = 1 << 30;  // nobody dies: the frame stays the same
      auto* ai = n->AddComponent<EnemyAI>();
      ai->MoveSpeed = kEnemySpeed;
      enemies.push_back(engine.Attach(std::move(n)));
      enemies.back()->GetComponent<EnemyAI>()->SpawnComplete();
    }
    for (int i = 0; i < kTurrets; ++i) {
      std::unique_ptr<SceneNode> n = engine.CreateDetached("Gun");
      n->layer = kGunsLayer;
      n->SetPosition({TurretSpot(i), 0.f});
      auto* sight = n->AddComponent<CircleCollider2D>();
      sight->isTrigger = true;
      n->AddComponent<AnimatorHandle>()->controller = Ref<AnimatorController>(gun);
      auto* mg = n->AddComponent<MachineGun>();
      mg->ShootSpeed = 1;
      mg->TurnSpeed = 10;
      mg->SightRadius = kSight;
      mg->ProjectileLauchSpeed = kShotSpeed / kFrame;  // mass 1: one step of force gives the speed
      mg->BulletTemplate = Ref<SceneNode>(bullet);
      n->CreateChild("Muzzle")->SetLocalPosition({0.4f, 0.f, 0.f});
      guns.push_back(engine.Attach(std::move(n))->GetComponent<MachineGun>());
    }
  }

  /// One frame, then the enemies at the end of their stretch make way for the next ones.
  void Frame() {
    engine.Tick(kFrame);
    for (std::size_t i = 0; i < enemies.size(); ++i) {
      const glm::vec2 at(enemies[i]->position());
      if (glm::distance(at, entries[i]) >= kStretch) enemies[i]->SetPosition({entries[i], 0.f});
    }
  }

  int LiveProjectiles() const {
    int live = 0;
    for (const auto& r : engine.roots())
      if (r->activeSelf() && r->GetComponent<Projectile>()) ++live;
    return live;
  }
};

void BM_ArenaFrame(benchmark::State& state) {
  Arena arena;
  // Warm-up: every gun turns to its target and fills the air; pools, lists and Box2D's blocks
  // reach their working sizes.
  for (int i = 0; i < 1500; ++i) arena.Frame();
  const long long before = gAllocations;
  long long frames = 0;
  for (auto _ : state) {
    arena.Frame();
    ++frames;
  }
  const long long allocations = gAllocations - before;
  state.counters["allocs_per_frame"] = frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0;
  state.counters["live_projectiles"] = arena.LiveProjectiles();
  state.counters["enemies"] = static_cast<double>(arena.enemies.size());
  state.counters["turrets"] = static_cast<double>(arena.guns.size());
}
BENCHMARK(BM_ArenaFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

/// The same bodies in a bare Box2D world: the enemies' kinematic circles walking in (each back at
/// its entry after its stretch, as in the arena), the shots'
/// dynamic sensor circles flying out of the guns (each back at its gun after its lifetime, as
/// the pool does), and the guns' static sight sensors.
void BM_Box2DStepSameBodies(benchmark::State& state) {
  b2World world(b2Vec2(0.f, 0.f));
  std::mt19937 rng(7);
  std::vector<b2Body*> shots, walkers;
  std::vector<glm::vec2> entries;
  std::uniform_real_distribution<float> walked(0.f, kStretch);
  b2CircleShape circle;
  for (int i = 0; i < kTurrets; ++i) {
    b2BodyDef def;
    def.type = b2_staticBody;
    def.position = b2Vec2(TurretSpot(i).x, TurretSpot(i).y);
    circle.m_radius = kSight;
    b2FixtureDef fd;
    fd.shape = &circle;
    fd.isSensor = true;
    fd.filter.categoryBits = 1u << kGunsLayer;
    fd.filter.maskBits = static_cast<std::uint16_t>(~(1u << kShotsLayer));
    world.CreateBody(&def)->CreateFixture(&fd);
  }
  for (int i = 0; i < kEnemies; ++i) {
    b2BodyDef def;
    def.type = b2_kinematicBody;
    entries.push_back(EnemySpot(rng));
    const glm::vec2 p = AlongTheWay(entries.back(), walked(rng));
    def.position = b2Vec2(p.x, p.y);
    const glm::vec2 v = -glm::normalize(entries.back()) * kEnemySpeed;
    def.linearVelocity = b2Vec2(v.x, v.y);
    circle.m_radius = 0.35f;
    b2FixtureDef fd;
    fd.shape = &circle;
    fd.density = 1;
    walkers.push_back(world.CreateBody(&def));
    walkers.back()->CreateFixture(&fd);
  }
  std::uniform_real_distribution<float> angle(0.f, 6.2831853f);
  for (int i = 0; i < kTurrets * kShotsInFlight; ++i) {
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.gravityScale = 0;
    const glm::vec2 from = TurretSpot(i % kTurrets);
    const float a = angle(rng);
    const float flown = kShotSpeed * kShotLifetime * static_cast<float>(i / kTurrets) / kShotsInFlight;
    def.position = b2Vec2(from.x + std::cos(a) * flown, from.y + std::sin(a) * flown);
    def.linearVelocity = b2Vec2(std::cos(a) * kShotSpeed, std::sin(a) * kShotSpeed);
    circle.m_radius = 0.1f;
    b2FixtureDef fd;
    fd.shape = &circle;
    fd.density = 1;
    fd.isSensor = true;
    fd.filter.categoryBits = 1u << kShotsLayer;
    fd.filter.maskBits = static_cast<std::uint16_t>(~((1u << kGunsLayer) | (1u << kShotsLayer)));
    shots.push_back(world.CreateBody(&def));
    shots.back()->CreateFixture(&fd);
  }
  const int stepsPerLife = static_cast<int>(kShotLifetime / kFrame);
  long long step = 0;
  auto frame = [&] {
    world.Step(kFrame, 8, 3);
    // The shots fired this step: back to their gun, as the pool hands them out again.
    const std::size_t slot = static_cast<std::size_t>(step++ % stepsPerLife);
    for (std::size_t k = slot; k < shots.size(); k += static_cast<std::size_t>(stepsPerLife)) {
      const glm::vec2 from = TurretSpot(static_cast<int>(k % kTurrets));
      shots[k]->SetTransform(b2Vec2(from.x, from.y), 0.f);
    }
    for (std::size_t k = 0; k < walkers.size(); ++k) {
      const b2Vec2 at = walkers[k]->GetPosition();
      if (glm::distance(glm::vec2(at.x, at.y), entries[k]) >= kStretch)
        walkers[k]->SetTransform(b2Vec2(entries[k].x, entries[k].y), 0.f);
    }
  };
  for (int i = 0; i < 400; ++i) frame();
  for (auto _ : state) frame();
  state.counters["bodies"] = world.GetBodyCount();
}
BENCHMARK(BM_Box2DStepSameBodies)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace campus

BENCHMARK_MAIN();
