// The bundled campus open world running with every AI character active: cost of one frame at
// today's size (the reference the others are read against), with ten times the AI characters,
// the same ten times over a long run (does a frame get dearer as the world runs?), and sixteen
// times the AI characters crowded 1 m apart, where every one is inside every other's detection
// sphere.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "bundled_campus.h"
#include "platform/engine/engine.h"
#include "platform/engine/ui.h"
#include "platform/packages/ai.h"

using namespace campus;

namespace {

constexpr float kFrame = 1.f / 60;

/// How the extra AI characters are placed.
enum class Spread { Apart, Crowded };

/// The bundled campus in normal play (services served, the opening cutscene skipped, so time runs
/// at its normal scale); with `copies` > 1 every AI character is instantiated that many times in
/// all. Apart: copies 40 m from their original so they do not crowd one another's detection
/// spheres. Crowded: all of them, originals too, stand
/// on one square grid 1 m apart round the first AI character's place.
struct CampusWorld {
  bench::BundledCampus campus;
  Engine& engine = campus.engine;
  std::size_t aiCount = 0;

  bool Open(int copies, Spread spread, std::string& error) {
    if (!campus.Open(error)) return false;
    std::vector<AIController*> ais = engine.FindObjectsOfType<AIController>();
    if (ais.empty()) return error = "the campus has no AI characters", false;
    for (AIController* ai : ais) {
      SceneNode& original = ai->gameObject();
      for (int k = 1; k < copies; ++k) {
        glm::vec3 offset(static_cast<float>(k % 5) * 40.f, 0.f, static_cast<float>(k / 5 + 1) * 40.f);
        engine.Instantiate(original, original.position() + offset, original.rotation(), original.parent());
      }
    }
    if (spread == Spread::Crowded) {
      std::vector<AIController*> all = engine.FindObjectsOfType<AIController>();
      const glm::vec3 centre = all.front()->gameObject().position();
      const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(all.size()))));
      for (std::size_t i = 0; i < all.size(); ++i) {
        const int row = static_cast<int>(i) / side, col = static_cast<int>(i) % side;
        all[i]->gameObject().SetPosition(centre + glm::vec3(col - side / 2, 0.f, row - side / 2));
      }
    }
    engine.Tick(kFrame);
    aiCount = engine.FindObjectsOfType<AIController>().size();
    return true;
  }
};

void Report(benchmark::State& state, const CampusWorld& world) {
  state.counters["ai_characters"] = static_cast<double>(world.aiCount);
  state.counters["simulated_fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Argument: how many times the bundled AI characters (1: the world as shipped, the reference).
void BM_CampusWorldFrame(benchmark::State& state) {
  CampusWorld world;
  std::string error;
  if (!world.Open(static_cast<int>(state.range(0)), Spread::Apart, error)) return state.SkipWithError(error.c_str());
  for (auto _ : state) world.engine.Tick(kFrame);
  Report(state, world);
}
BENCHMARK(BM_CampusWorldFrame)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

// 16 times the AI characters (208 in the bundled world) on a grid 1 m apart.
void BM_CampusWorldCrowd(benchmark::State& state) {
  CampusWorld world;
  std::string error;
  if (!world.Open(static_cast<int>(state.range(0)), Spread::Crowded, error)) return state.SkipWithError(error.c_str());
  for (auto _ : state) world.engine.Tick(kFrame);
  Report(state, world);
}
BENCHMARK(BM_CampusWorldCrowd)->Arg(16)->Unit(benchmark::kMicrosecond);

// The 10x world over ten simulated minutes: one iteration is the whole run; the counters give
// the mean frame in its first and last simulated minute and their ratio (flat is 1).
void BM_CampusWorldLongRun(benchmark::State& state) {
  const int minutes = static_cast<int>(state.range(0));
  constexpr int kFramesPerMinute = 60 * 60;
  double first = 0, last = 0;
  std::size_t ais = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto world = std::make_unique<CampusWorld>();
    std::string error;
    if (!world->Open(10, Spread::Apart, error)) return state.SkipWithError(error.c_str());
    state.ResumeTiming();
    for (int m = 0; m < minutes; ++m) {
      const auto start = std::chrono::steady_clock::now();
      for (int f = 0; f < kFramesPerMinute; ++f) world->engine.Tick(kFrame);
      const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
                        kFramesPerMinute;
      if (m == 0) first = us;
      last = us;
    }
    state.PauseTiming();
    ais = world->aiCount;
    world.reset();
    state.ResumeTiming();
  }
  state.counters["ai_characters"] = static_cast<double>(ais);
  state.counters["first_minute_us"] = first;
  state.counters["last_minute_us"] = last;
  state.counters["last_over_first"] = first > 0 ? last / first : 0;
}
BENCHMARK(BM_CampusWorldLongRun)->Arg(10)->ArgNames({"minutes"})->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
