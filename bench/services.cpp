// The whole cross-promotion fetch of the bundled game against the loopback services server that
// serves content/campus/services: the group and switch questions, the list, then one picture per
// promoted game in each of the three formats (3 × 4 pictures), decoded into sprites and handed to
// the menu's views. Frames run while the transfers do, as on a device: each frame polls them
// without blocking (nothing is settled).
//
// One iteration is one fetch, started on the main menu by a fresh CrossPromotionServerController
// and ended when its third list has arrived. Its wall time is the iteration's time; the counters
// give the frames it spanned, the mean, median and dearest frame while it ran (a frame in which a
// picture arrives also decodes it and hands it on), the mean of the frames in which no transfer
// completed (they only poll the transfers in flight), and the mean idle frame of the same menu
// measured just before it (the reference).
//   paced:1  frames at 60 per second, as the game runs;
//   paced:0  frames back to back: the fetch's own latency through the frame loop.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "bundled_campus.h"
#include "game/services/cross_promo_server.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/web/web_request.h"

using namespace campus;
using Clock = std::chrono::steady_clock;

namespace {

constexpr float kFrame = 1.f / 60;
constexpr auto kFramePeriod = std::chrono::microseconds(16667);

/// The bundled game on its main menu, its services served on loopback, its own start-up
/// fetches done over the wire.
struct ServedMenu {
  bench::BundledCampus campus;
  Engine& engine = campus.engine;

  bool Open(std::string& error) { return campus.OpenMenu(error, /*settleEachFrame=*/false); }
  /// One frame; its cost in microseconds.
  double Frame() {
    const auto start = Clock::now();
    engine.Tick(kFrame);
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
  }
};

void BM_CrossPromoFetch(benchmark::State& state) {
  const bool paced = state.range(0) != 0;
  ServedMenu menu;
  std::string error;
  if (!menu.Open(error)) return state.SkipWithError(error.c_str());

  int lists = 0;
  std::size_t pictures = 0;
  auto count = [&](const AppDetailsList& list) {
    ++lists;
    pictures += list.size();
  };
  const HookId hooks[] = {CrossPromotionServerController::onCrossPromoIconLoaded->Add(count),
                          CrossPromotionServerController::onInterstitialLoaded->Add(count),
                          CrossPromotionServerController::onCrossPromoBannerLoaded->Add(count)};

  double idleSum = 0;
  std::vector<double> fetchCosts;
  // Frames of the fetch in which no transfer completed: they only poll the transfers in flight.
  double pollSum = 0;
  long pollFrames = 0;
  long idleFrames = 0, fetchFrames = 0;
  std::size_t fetchPictures = 0;
  auto next = Clock::now();
  auto pace = [&] {
    if (!paced) return;
    next += kFramePeriod;
    std::this_thread::sleep_until(next);
  };
  for (auto _ : state) {
    // The reference: the same menu, idle.
    next = Clock::now();
    for (int i = 0; i < 30; ++i) {
      idleSum += menu.Frame();
      ++idleFrames;
      pace();
    }
    lists = 0;
    pictures = 0;
    const auto start = Clock::now();
    SceneNode* fetcher = menu.engine.CreateNode("Fetch");
    fetcher->AddComponent<CrossPromotionServerController>();
    next = Clock::now();
    int frames = 0;
    const auto deadline = start + std::chrono::seconds(30);
    while (lists < 3 && Clock::now() < deadline) {
      const std::size_t completed = WebClient::Records().size();
      const double us = menu.Frame();
      fetchCosts.push_back(us);
      if (WebClient::Records().size() == completed) pollSum += us, ++pollFrames;
      ++frames;
      if (lists < 3) pace();
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (lists < 3) return state.SkipWithError("the fetch did not finish within 30 s");
    fetchFrames += frames;
    fetchPictures = pictures;
    menu.engine.Destroy(fetcher);
    menu.Frame();
    WebClient::ClearRecords();
    Log::Clear();
  }
  CrossPromotionServerController::onCrossPromoIconLoaded->Remove(hooks[0]);
  CrossPromotionServerController::onInterstitialLoaded->Remove(hooks[1]);
  CrossPromotionServerController::onCrossPromoBannerLoaded->Remove(hooks[2]);
  const double n = static_cast<double>(state.iterations());
  state.counters["frames_spanned"] = static_cast<double>(fetchFrames) / n;
  state.counters["pictures"] = static_cast<double>(fetchPictures);
  double sum = 0;
  for (double us : fetchCosts) sum += us;
  std::sort(fetchCosts.begin(), fetchCosts.end());
  state.counters["fetch_frame_us"] = fetchCosts.empty() ? 0 : sum / static_cast<double>(fetchCosts.size());
  state.counters["fetch_frame_median_us"] = fetchCosts.empty() ? 0 : fetchCosts[fetchCosts.size() / 2];
  state.counters["fetch_frame_max_us"] = fetchCosts.empty() ? 0 : fetchCosts.back();
  state.counters["poll_only_frame_us"] = pollFrames ? pollSum / static_cast<double>(pollFrames) : 0;
  state.counters["poll_only_frames"] = static_cast<double>(pollFrames) / n;
  state.counters["idle_frame_us"] = idleFrames ? idleSum / static_cast<double>(idleFrames) : 0;
}
BENCHMARK(BM_CrossPromoFetch)->ArgName("paced")->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
