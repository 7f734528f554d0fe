// Engine frame cost against the plain-loop limit, routine resumes against raw coroutine resumes,
// InvokeLater dispatch, memory per node.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <coroutine>

#include "platform/engine/engine.h"

using namespace campus;

namespace {

/// A component whose Frame does a trivial amount of work.
class Spinner : public Component {
  CAMPUS_TYPE(Spinner, Component)

 public:
  int counter = 0;
  void Frame() override { ++counter; }
  void Tick() { ++counter; }
  Routine Loop() {
    for (;;) co_await nextFrame();
  }
};
CAMPUS_DEFINE_TYPE(Spinner) { CAMPUS_OP(Tick); }


void BM_EngineFrame(benchmark::State& state) {
  Engine e;
  SceneNode* root = e.CreateNode("Root");
  for (int64_t i = 0; i < state.range(0); ++i) root->CreateChild("n")->AddComponent<Spinner>();
  e.Tick(1.f / 60);  // start them all
  for (auto _ : state) e.Tick(0);  // no physics steps: the frame loop itself
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EngineFrame)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

/// The limit: the same virtual call over the same component objects, with no engine around it.
void BM_PlainLoop(benchmark::State& state) {
  Engine e;
  SceneNode* root = e.CreateNode("Root");
  std::vector<Component*> objs;
  for (int64_t i = 0; i < state.range(0); ++i) objs.push_back(root->CreateChild("n")->AddComponent<Spinner>());
  for (auto _ : state) {
    for (Component* o : objs) o->Frame();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainLoop)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_EmptySceneFrame(benchmark::State& state) {
  Engine e;
  for (auto _ : state) e.Tick(0);
}
BENCHMARK(BM_EmptySceneFrame)->Unit(benchmark::kNanosecond);

void BM_RoutineResume(benchmark::State& state) {
  Engine e;
  auto* s = e.CreateNode("R")->AddComponent<Spinner>();
  for (int i = 0; i < 10000; ++i) s->StartRoutine(s->Loop());
  for (auto _ : state) e.Tick(0);
  state.SetItemsProcessed(state.iterations() * 10000);  // items/s → ns per resume
}
BENCHMARK(BM_RoutineResume)->Unit(benchmark::kMicrosecond);

/// The limit for a routine resume: a bare C++20 coroutine that suspends in a loop, 10k of them
/// resumed one after the other with nothing else around them.
struct RawTask {
  struct promise_type {
    RawTask get_return_object() { return RawTask{std::coroutine_handle<promise_type>::from_promise(*this)}; }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() {}
  };
  std::coroutine_handle<promise_type> h;
};

RawTask RawLoop(int& counter) {
  for (;;) {
    ++counter;
    co_await std::suspend_always{};
  }
}

void BM_RawCoroutineResume(benchmark::State& state) {
  int counter = 0;
  std::vector<std::coroutine_handle<RawTask::promise_type>> handles;
  for (int i = 0; i < 10000; ++i) handles.push_back(RawLoop(counter).h);
  for (auto _ : state) {
    for (auto h : handles) h.resume();
    benchmark::ClobberMemory();
  }
  for (auto h : handles) h.destroy();
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_RawCoroutineResume)->Unit(benchmark::kMicrosecond);

void BM_InvokeDispatch(benchmark::State& state) {
  Engine e;
  auto* s = e.CreateNode("I")->AddComponent<Spinner>();
  for (int i = 0; i < 10000; ++i) s->InvokeRepeating("Tick", 0, 0);
  for (auto _ : state) e.Tick(1.f / 60);
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_InvokeDispatch)->Unit(benchmark::kMicrosecond);

void BM_MemoryPerNode(benchmark::State& state) {
  for (auto _ : state) {
    Engine e;
    SceneNode* root = e.CreateNode("Root");
    struct mallinfo2 before = mallinfo2();
    const int n = 10000;
    for (int i = 0; i < n; ++i) root->CreateChild("node");
    struct mallinfo2 mid = mallinfo2();
    for (int i = 0; i < n; ++i) root->GetChild(i)->AddComponent<Spinner>();
    struct mallinfo2 after = mallinfo2();
    state.counters["bytes_per_empty_node"] = static_cast<double>(mid.uordblks - before.uordblks) / n;
    state.counters["bytes_per_component"] = static_cast<double>(after.uordblks - mid.uordblks) / n;
  }
}
BENCHMARK(BM_MemoryPerNode)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
