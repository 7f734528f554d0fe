// The web view's cost beside the game's own frame, in the same run: the same 20 s of play from
// the same moment, once alone and once with the view reading and writing a state frame after
// every game frame and handing it to the server, for the campus open world and for a busy
// Turret Arena. The counters give the stream's size per frame and the map's size (sent only when
// it changes).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <sstream>

#include "app/lib/play_session.h"
#include "app/lib/web_state.h"
#include "app/lib/web_view.h"
#include "platform/engine/engine.h"

using namespace campus;
using namespace campus::app;

namespace {

/// A game played up to a busy moment by the play commands a person would type.
struct Played {
  std::ostringstream out;
  std::unique_ptr<PlaySession> session;

  bool Open(const std::string& game, const std::vector<std::string>& lines, std::string& error) {
    RunnerOptions options;
    options.game = game;
    session = std::make_unique<PlaySession>(options, out);
    if (!session->Start(error)) return false;
    for (const std::string& l : lines)
      if (session->Run(l) != PlayOutcome::Done) return error = "could not: " + l + "\n" + out.str(), false;
    return true;
  }
};

/// The campus with mission 1 under way: the player at the bus stop, every character about.
const std::vector<std::string> kCampus = {"wait until play", "press play", "skip", "wait 2", "press ok", "tap all"};
/// Turret Arena late in its fifth round: three turrets, an enemy in, shots and thirty supplies
/// on the floor (the rounds send their enemies a few at a time).
const std::vector<std::string> kArena = {"press play", "build 7 6", "build 9 6", "wait until Round 5", "wait 16"};

/// The frames measured: 20 s of play from the busy moment, the same for both variants.
constexpr int kFrames = 1200;

/// One frame of the game as the view runs it (the engine and the narration of play), alone
/// (range 1 = 0) or with the view's work for it (range 1 = 1): the state read and written as
/// JSON and handed to the server. Range 0: the campus (0) or the arena (1).
void BM_Frame(benchmark::State& state) {
  const bool arena = state.range(0) == 1;
  const bool withView = state.range(1) == 1;
  Played p;
  std::string error;
  if (!p.Open(arena ? "content/arena" : "", arena ? kArena : kCampus, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  ViewState view;
  ViewServer server;  // not listening: Publish is what the game's thread pays
  std::size_t bytes = 0, most = 0;
  for (auto _ : state) {
    p.session->Idle();
    p.out.str({});
    if (!withView) continue;
    std::string frame = view.Frame(*p.session->engine());
    bytes += frame.size();
    most = std::max(most, frame.size());
    server.Publish(std::move(frame), view.map(), view.mapVersion());
    server.AddPictures(view.TakeNewPictures());
  }
  if (!withView) return;
  state.counters["frame_bytes"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
  state.counters["frame_bytes_max"] = static_cast<double>(most);
  state.counters["map_bytes"] = static_cast<double>(view.map().size());
}

}  // namespace

BENCHMARK(BM_Frame)
    ->ArgNames({"arena", "view"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Iterations(kFrames)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
