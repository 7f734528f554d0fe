// Cost of the 3D physics the open world leans on: one fixed step of trigger detection with static
// trigger volumes spread over a 2 km x 2 km world and 1,000 characters (kinematic bodies with
// capsules, as the character package builds them) walking through it, at 1k, 10k and 100k
// volumes; sphere overlap queries (detection spheres) among 10k colliders; and the share of a
// step spent following every collider's node; and loading 100k static volumes.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"

namespace campus {
namespace {

constexpr float kHalfWorld = 1000.f;  // the world spans [-1000, 1000] m on X and Z
constexpr int kCharacters = 1000;
constexpr float kWalkSpeed = 5.f;  // m/s

/// Counts the trigger events a character receives, as a game component would look at them.
class TriggerCounter : public Component {
  CAMPUS_TYPE(TriggerCounter, Component)

 public:
  void TriggerEntered(Collider&) override { ++entered; }
  void TriggerExited(Collider&) override { ++exited; }
  static inline long long entered = 0;
  static inline long long exited = 0;
};
CAMPUS_DEFINE_TYPE_AS(campus::TriggerCounter, BenchTriggerCounter) {}

struct OpenWorld {
  Engine engine;
  std::vector<Ref<SceneNode>> characters;
  std::vector<glm::vec3> velocity;
  std::mt19937 rng{42};

  float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }

  /// Static trigger volumes, half boxes and half spheres, 2 to 12 m across, grouped under 64
  /// district nodes as a scene would group them.
  void AddVolumes(int count, bool triggers = true) {
    std::vector<SceneNode*> districts;
    for (int d = 0; d < 64; ++d) districts.push_back(engine.CreateNode("District"));
    for (int i = 0; i < count; ++i) {
      SceneNode* n = districts[static_cast<std::size_t>(i) % districts.size()]->CreateChild("Volume");
      n->SetPosition({Uniform(-kHalfWorld, kHalfWorld), 0.f, Uniform(-kHalfWorld, kHalfWorld)});
      Collider* c;
      if (i % 2 == 0) {
        auto* box = n->AddComponent<BoxCollider>();
        box->size = {Uniform(2, 12), Uniform(2, 6), Uniform(2, 12)};
        c = box;
      } else {
        auto* sphere = n->AddComponent<SphereCollider>();
        sphere->radius = Uniform(1, 6);
        c = sphere;
      }
      c->isTrigger = triggers;
    }
  }

  void AddCharacters(int count) {
    for (int i = 0; i < count; ++i) {
      SceneNode* n = engine.CreateNode("Character");
      n->SetPosition({Uniform(-kHalfWorld, kHalfWorld), 0.f, Uniform(-kHalfWorld, kHalfWorld)});
      n->AddComponent<Rigidbody>()->isKinematic = true;
      auto* capsule = n->AddComponent<CapsuleCollider>();
      capsule->radius = 0.4f;
      capsule->height = 1.8f;
      capsule->center = {0, 0.9f, 0};
      n->AddComponent<TriggerCounter>();
      float a = Uniform(0, 6.2831853f);
      characters.emplace_back(n);
      velocity.push_back(glm::vec3(std::cos(a), 0.f, std::sin(a)) * kWalkSpeed);
    }
  }

  /// Game code moving every character, then the physics step.
  void Step() {
    const float dt = engine.time.fixedDeltaTime;
    for (std::size_t i = 0; i < characters.size(); ++i) {
      SceneNode* n = characters[i].Get();
      glm::vec3 p = n->position() + velocity[i] * dt;
      if (p.x < -kHalfWorld || p.x > kHalfWorld) velocity[i].x = -velocity[i].x;
      if (p.z < -kHalfWorld || p.z > kHalfWorld) velocity[i].z = -velocity[i].z;
      n->SetPosition(p);
    }
    engine.GetSystem<PhysicsWorld>()->FixedStep(dt);
  }
};

void BM_TriggerStep(benchmark::State& state) {
  OpenWorld world;
  world.AddVolumes(static_cast<int>(state.range(0)));
  world.AddCharacters(kCharacters);
  for (int i = 0; i < 5; ++i) world.Step();  // first contacts made
  TriggerCounter::entered = TriggerCounter::exited = 0;
  for (auto _ : state) world.Step();
  PhysicsWorld* physics = world.engine.GetSystem<PhysicsWorld>();
  state.counters["volumes"] = static_cast<double>(state.range(0));
  state.counters["pairs"] = static_cast<double>(physics->triggerPairCount());
  state.counters["enters/step"] =
      benchmark::Counter(static_cast<double>(TriggerCounter::entered), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TriggerStep)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_OverlapSphere(benchmark::State& state) {
  OpenWorld world;
  world.AddVolumes(10000, /*triggers=*/false);
  world.engine.GetSystem<PhysicsWorld>()->FixedStep(0.02f);
  const float radius = static_cast<float>(state.range(0));
  std::vector<glm::vec3> centers;
  for (int i = 0; i < 1024; ++i)
    centers.push_back({world.Uniform(-kHalfWorld, kHalfWorld), 0.f, world.Uniform(-kHalfWorld, kHalfWorld)});
  std::size_t i = 0, found = 0;
  for (auto _ : state) {
    std::vector<Collider*> hits = Physics::OverlapSphere(centers[i++ & 1023], radius, Physics::AllLayers);
    found += hits.size();
    benchmark::DoNotOptimize(hits.data());
  }
  state.counters["hits/query"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OverlapSphere)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond);

// The part of a step that grows with every collider in the world, moving or not: following each
// collider's node (placement, scale, shape, trigger flag).
void BM_PlacementSync(benchmark::State& state) {
  OpenWorld world;
  world.AddVolumes(static_cast<int>(state.range(0)));
  world.AddCharacters(kCharacters);
  for (int i = 0; i < 5; ++i) world.Step();
  for (auto _ : state) Physics::SyncTransforms();
  state.counters["per_collider"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(state.range(0) + kCharacters),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlacementSync)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Loading 100,000 static trigger volumes (as AddVolumes spreads them) and the first physics step
// after it, which puts them in the broadphase. Argument: how the volumes come in.
enum class Load {
  NodesOnly,        // the same nodes without colliders: the reference
  SceneLoad,        // built detached with their fields set, then attached at once, as a scene loads
  FieldsAfterAdd,   // added to live nodes and their fields set afterwards, as game code does
};

void BM_AddStaticVolumes(benchmark::State& state) {
  const Load how = static_cast<Load>(state.range(0));
  constexpr int kVolumes = 100000;
  for (auto _ : state) {
    state.PauseTiming();
    auto world = std::make_unique<OpenWorld>();
    state.ResumeTiming();
    if (how == Load::FieldsAfterAdd) {
      world->AddVolumes(kVolumes);
    } else {
      std::vector<std::unique_ptr<SceneNode>> districts;
      for (int d = 0; d < 64; ++d) districts.push_back(world->engine.CreateDetached("District"));
      for (int i = 0; i < kVolumes; ++i) {
        SceneNode* n = districts[static_cast<std::size_t>(i) % districts.size()]->CreateChild("Volume");
        n->SetPosition({world->Uniform(-kHalfWorld, kHalfWorld), 0.f, world->Uniform(-kHalfWorld, kHalfWorld)});
        if (how == Load::NodesOnly) continue;
        if (i % 2 == 0) {
          auto* box = n->AddComponent<BoxCollider>();
          box->size = {world->Uniform(2, 12), world->Uniform(2, 6), world->Uniform(2, 12)};
          box->isTrigger = true;
        } else {
          auto* sphere = n->AddComponent<SphereCollider>();
          sphere->radius = world->Uniform(1, 6);
          sphere->isTrigger = true;
        }
      }
      world->engine.AttachRoots(std::move(districts));
    }
    world->engine.GetSystem<PhysicsWorld>()->FixedStep(world->engine.time.fixedDeltaTime);
    state.PauseTiming();
    state.counters["colliders"] = static_cast<double>(world->engine.GetSystem<PhysicsWorld>()->colliderCount());
    world.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AddStaticVolumes)
    ->Arg(static_cast<int>(Load::NodesOnly))
    ->Arg(static_cast<int>(Load::SceneLoad))
    ->Arg(static_cast<int>(Load::FieldsAfterAdd))
    ->ArgNames({"load"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace campus

BENCHMARK_MAIN();
