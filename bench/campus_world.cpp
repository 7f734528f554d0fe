// The bundled campus open world running with every AI character active: cost of one frame, and
// how it grows with ten times the AI characters.
#include <benchmark/benchmark.h>

#include "app/lib/game_locator.h"
#include "platform/engine/engine.h"
#include "platform/engine/ui.h"
#include "platform/packages/ai.h"
#include "platform/scene/game.h"

using namespace campus;

namespace {

constexpr float kFrame = 1.f / 60;

/// Loads content/campus, presses Play and lets the world settle; with `copies` > 1 every AI
/// character is instantiated that many times in all, 40 m apart so the copies do not crowd one
/// another's detection spheres.
struct CampusWorld {
  Engine engine;
  std::shared_ptr<Game> game;
  std::size_t aiCount = 0;

  bool Open(int copies, std::string& error) {
    auto folder = app::FindBundledGame();
    if (!folder) return error = "content/campus not found", false;
    game = Game::Open(*folder, error);
    if (!game) return false;
    game->Install(engine);
    if (!engine.LoadSceneNow(0, &error)) return false;
    for (int i = 0; i < 60 * 5 && engine.activeSceneIndex() != 1; ++i) engine.Tick(kFrame);
    SceneNode* play = engine.FindNode("/Menu/Main/Play");
    if (!play || !play->GetComponent<ButtonWidget>()) return error = "no Play button at /Menu/Main/Play", false;
    play->GetComponent<ButtonWidget>()->Press();
    for (int i = 0; i < 60 * 3; ++i) engine.Tick(kFrame);
    std::vector<AIController*> ais = engine.FindObjectsOfType<AIController>();
    for (AIController* ai : ais) {
      SceneNode& original = ai->gameObject();
      for (int k = 1; k < copies; ++k) {
        glm::vec3 offset(static_cast<float>(k % 5) * 40.f, 0.f, static_cast<float>(k / 5 + 1) * 40.f);
        engine.Instantiate(original, original.position() + offset, original.rotation(), original.parent());
      }
    }
    engine.Tick(kFrame);
    aiCount = engine.FindObjectsOfType<AIController>().size();
    return true;
  }
};

void BM_CampusWorldFrame(benchmark::State& state) {
  CampusWorld world;
  std::string error;
  if (!world.Open(static_cast<int>(state.range(0)), error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) world.engine.Tick(kFrame);
  state.counters["ai_characters"] = static_cast<double>(world.aiCount);
  state.counters["simulated_fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CampusWorldFrame)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
