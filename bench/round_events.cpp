// Cost of raising a round event, next to the floor it is measured against: a plain loop calling
// the same number of std::functions doing the same work. The scene also has one hook listening
// to each event of the kit's catalogue, as a game scene would, so the type lookup is not free.

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include "platform/engine/engine.h"
#include "game/rounds/round_event_catalogue.h"
#include "game/rounds/round_events.h"
#include "game/rounds/round_hooks.h"

namespace {

using namespace campus;
using namespace campus::rounds;

class BenchEvent : public RoundEvent {
 public:
  int value = 1;
};

/// A listening component whose handler does a token amount of work.
class BenchCounter : public Component {
  CAMPUS_TYPE(BenchCounter, Component)

 public:
  int hits = 0;
  void OnBench(const BenchEvent& e) { hits += e.value; }
};

/// An engine whose scene holds one hook per kit event and `n` counters.
struct BenchScene {
  Engine engine;
  std::vector<BenchCounter*> counters;

  explicit BenchScene(int n) {
    SceneNode* hooks = engine.CreateNode("Hooks");
    hooks->AddComponent<FirstRound>();
    hooks->AddComponent<LastRound>();
    hooks->AddComponent<FinishedRounds>();
    hooks->AddComponent<RoundStart>();
    hooks->AddComponent<RoundEnd>();
    hooks->AddComponent<PreperationStart>();
    hooks->AddComponent<PreperationEnd>();
    hooks->AddComponent<CheckpointStart>();
    hooks->AddComponent<CheckpointEnd>();
    hooks->AddComponent<BossCountdownBegun>();
    hooks->AddComponent<BossSpawned>();
    hooks->AddComponent<BossKilled>();
    hooks->AddComponent<BossSpawnRequest>();
    hooks->AddComponent<EnemySpawnRequest>();
    hooks->AddComponent<ObjectSpawnRequest>();
    hooks->AddComponent<DestroyCurrentEnemiesRequest>();
    SceneNode* node = engine.CreateNode("Counters");
    for (int i = 0; i < n; ++i) counters.push_back(node->AddComponent<BenchCounter>());
  }
  std::function<void(const BenchEvent&)> WorkOf(BenchCounter* c) {
    return [c](const BenchEvent& e) { c->hits += e.value; };
  }
};

void BM_RaiseMemberListeners(benchmark::State& state) {
  BenchScene scene(static_cast<int>(state.range(0)));
  RoundEvents& bus = RoundEvents::Instance();
  for (BenchCounter* c : scene.counters) bus.AddListener<&BenchCounter::OnBench>(c);
  const BenchEvent e;
  for (auto _ : state) {
    bus.Raise(e);
    benchmark::ClobberMemory();
  }
}

void BM_RaiseCallableListeners(benchmark::State& state) {
  BenchScene scene(static_cast<int>(state.range(0)));
  RoundEvents& bus = RoundEvents::Instance();
  for (BenchCounter* c : scene.counters)
    bus.AddListener(EventDelegate<BenchEvent>([c](const BenchEvent& e) { c->hits += e.value; }));
  const BenchEvent e;
  for (auto _ : state) {
    bus.Raise(e);
    benchmark::ClobberMemory();
  }
}

void BM_PlainFunctionLoop(benchmark::State& state) {
  BenchScene scene(static_cast<int>(state.range(0)));
  std::vector<std::function<void(const BenchEvent&)>> functions;
  for (BenchCounter* c : scene.counters) functions.push_back(scene.WorkOf(c));
  const BenchEvent e;
  for (auto _ : state) {
    for (const auto& f : functions) f(e);
    benchmark::ClobberMemory();
  }
}

}  // namespace

CAMPUS_DEFINE_TYPE(BenchCounter) { CAMPUS_FIELD(hits); }

BENCHMARK(BM_RaiseMemberListeners)->Arg(0)->Arg(1)->Arg(10)->Arg(100);
BENCHMARK(BM_RaiseCallableListeners)->Arg(0)->Arg(1)->Arg(10)->Arg(100);
BENCHMARK(BM_PlainFunctionLoop)->Arg(0)->Arg(1)->Arg(10)->Arg(100);

BENCHMARK_MAIN();
