// Navigation: building the bundled campus's navigation mesh, a path query across the campus,
// and 200 agents walking at once on a mesh (one Detour crowd) beside the same 200 walking in
// straight lines without one.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "bundled_campus.h"
#include "platform/physics/colliders.h"
#include "platform/world/nav_surface.h"
#include "platform/world/navigation.h"

using namespace campus;

namespace {

/// The bundled campus in play (see bundled_campus.h), with its navigation surface.
struct Campus : bench::BundledCampus {
  NavMeshSurface* surface = nullptr;

  bool Open(std::string& error) {
    if (!BundledCampus::Open(error)) return false;
    SceneNode* ground = engine.FindNode("/Environment/Ground");
    surface = ground ? ground->GetComponent<NavMeshSurface>() : nullptr;
    if (!surface) return error = "no NavMeshSurface at /Environment/Ground", false;
    return true;
  }
};

// Recast and Detour building the campus's mesh from its geometry (collected once outside).
void BM_CampusNavMeshBuild(benchmark::State& state) {
  Campus c;
  std::string error;
  if (!c.Open(error)) return state.SkipWithError(error.c_str());
  const NavGeometry geometry = CollectNavGeometry(c.engine, *c.surface);
  int polygons = 0;
  for (auto _ : state) {
    std::unique_ptr<NavMesh> mesh = NavMesh::Build(geometry, c.surface->settings(), error);
    if (!mesh) return state.SkipWithError(error.c_str());
    polygons = mesh->polygonCount();
    benchmark::DoNotOptimize(mesh);
  }
  state.counters["polygons"] = polygons;
  state.counters["triangles"] = static_cast<double>(geometry.triangleCount());
}
BENCHMARK(BM_CampusNavMeshBuild)->Unit(benchmark::kMillisecond);

// The same with the scene walk that gathers the colliders: what a scene load pays.
void BM_CampusNavMeshBuildFromScene(benchmark::State& state) {
  Campus c;
  std::string error;
  if (!c.Open(error)) return state.SkipWithError(error.c_str());
  for (auto _ : state) {
    std::unique_ptr<NavMesh> mesh = NavMesh::Build(CollectNavGeometry(c.engine, *c.surface), c.surface->settings(), error);
    if (!mesh) return state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(mesh);
  }
}
BENCHMARK(BM_CampusNavMeshBuildFromScene)->Unit(benchmark::kMillisecond);

// A path across the campus: from the bus stop outside the gate to the dorms' far corner, round
// the fence and the buildings on the way; the straight-line distance is the reference length.
void BM_CampusPathAcross(benchmark::State& state) {
  Campus c;
  std::string error;
  if (!c.Open(error)) return state.SkipWithError(error.c_str());
  NavigationSystem* nav = NavigationSystem::Current();
  const NavMesh* mesh = nav ? nav->Mesh() : nullptr;
  if (!mesh) return state.SkipWithError("the campus has no navigation mesh");
  const glm::vec3 from(0, 0, 75), to(-70, 0, -50);
  NavPath path;
  for (auto _ : state) {
    path = mesh->FindPath(from, to);
    benchmark::DoNotOptimize(path);
  }
  if (path.status != NavPathStatus::Complete) return state.SkipWithError("no path across the campus");
  state.counters["corners"] = static_cast<double>(path.corners.size());
  state.counters["path_m"] = path.Length();
  state.counters["straight_m"] = glm::distance(from, to);
}
BENCHMARK(BM_CampusPathAcross)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

// 200 agents on a 120 m square with a row of pillars across it, walking back and forth between
// two sides. Argument 1: on a navigation mesh (paths and one crowd); 0: the straight-line
// movement without a mesh, as the reference. One iteration is one physics step.
void BM_Agents200(benchmark::State& state) {
  const bool onMesh = state.range(0) == 1;
  Engine engine;
  if (onMesh) {
    auto* s = engine.CreateNode("Ground")->AddComponent<NavMeshSurface>();
    s->groundSize = {120, 120};
    s->cellSize = 0.3f;
    for (int i = 0; i < 10; ++i) {
      SceneNode* pillar = engine.CreateNode("Pillar");
      pillar->SetPosition({-45.f + static_cast<float>(i) * 10.f, 1.5f, 0});
      pillar->AddComponent<BoxCollider>()->size = {4, 3, 4};
    }
  }
  std::vector<NavAgent*> agents;
  for (int i = 0; i < 200; ++i) {
    SceneNode* n = engine.CreateNode("Agent");
    const float x = -50.f + static_cast<float>(i % 20) * 5.f;
    const float z = -40.f + static_cast<float>(i / 20) * 2.f;
    n->SetPosition({x, 0, z});
    auto* a = n->AddComponent<NavAgent>();
    a->speed = 3;
    agents.push_back(a);
  }
  engine.Tick(0.02f);  // the mesh is built at the first step
  for (std::size_t i = 0; i < agents.size(); ++i) {
    const glm::vec3 p = agents[i]->node()->position();
    agents[i]->SetDestination({-p.x, 0, 40.f + (p.z + 40.f) * 0.5f});
  }
  int steps = 0;
  for (auto _ : state) {
    engine.Tick(0.02f);  // one fixed step per tick
    // Every 20 s of walking the agents turn back the way they came.
    if (++steps % 1000 == 0)
      for (NavAgent* a : agents) {
        const glm::vec3 p = a->node()->position();
        a->SetDestination({-p.x, 0, -p.z});
      }
  }
  state.counters["agents"] = static_cast<double>(agents.size());
  state.counters["per_agent_us"] = benchmark::Counter(static_cast<double>(state.iterations()) * 200,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Agents200)->Arg(0)->Arg(1)->ArgNames({"mesh"})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
