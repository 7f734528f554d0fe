// A race frame beside the open-world frame: the bundled campus world in play at the normal time
// scale with the car race of mission 12 on (four cars driving the lap, the ranking updated every
// frame) and the foot race's rival running her loop, against the same world with no race on.
#include <benchmark/benchmark.h>

#include "bundled_campus.h"
#include "game/races/carRaceMissionFlowScript.h"
#include "game/races/humanRaceController.h"
#include "game/races/raceRank.h"
#include "platform/packages/vehicle.h"

using namespace campus;

namespace {

constexpr float kFrame = bench::BundledCampus::kFrame;

/// The bundled campus in play (see bundled_campus.h); with `race` the car race set is switched
/// on, every car (the player's too) drives the track without end, and Jordan runs.
struct CampusRace : bench::BundledCampus {
  int cars = 0;

  bool Open(bool race, std::string& error) {
    if (!BundledCampus::Open(error)) return false;
    if (race) {
      carRaceMissionFlowScript* flow = carRaceMissionFlowScript::instance->Get();
      humanRaceController* foot = humanRaceController::instance->Get();
      if (!flow || !foot) return error = "the campus has no car race flow or foot race", false;
      flow->carScene();
      flow->RaceObject(true);
      SceneNode* track = engine.FindNode("/World/CarRace/Track");
      for (VehicleController* car : engine.FindObjectsOfType<VehicleController>()) {
        VehicleAI* driver = car->GetComponent<VehicleAI>();
        if (!driver) driver = car->node()->AddComponent<VehicleAI>();
        driver->track = track;
        driver->lapsToDrive = 0;
        car->playerControlled = false;
        ++cars;
      }
      foot->init_start();
      foot->firstStep();
      foot->secondStep();
      if (!engine.FindObjectOfType<raceRank>()) return error = "no race ranking is running", false;
    }
    for (int i = 0; i < 60; ++i) engine.Tick(kFrame);
    return true;
  }
};

void RunFrames(benchmark::State& state, bool race) {
  CampusRace world;
  std::string error;
  if (!world.Open(race, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) world.engine.Tick(kFrame);
  if (world.engine.timeScale() != 1.f) return state.SkipWithError("time stopped during the run");
  state.counters["cars"] = world.cars;
  state.counters["simulated_fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_OpenWorldFrame(benchmark::State& state) { RunFrames(state, false); }
void BM_RaceFrame(benchmark::State& state) { RunFrames(state, true); }
BENCHMARK(BM_OpenWorldFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RaceFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
