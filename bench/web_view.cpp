// The web view's cost beside the game's own frame, in the same run: reading and writing one
// state frame (and handing it to the server) for the campus open world and for a full Turret
// Arena, next to one frame of the game as the view runs it. The counters give the stream's size
// per frame and the map's size (sent only when it changes).
#include <benchmark/benchmark.h>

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
/// Turret Arena in its fifth round, the boss on the way: turrets, enemies and shots on the floor.
const std::vector<std::string> kArena = {"press play",  "build 7 6",         "build 9 6",  "pickup all",
                                         "wait until Round 2", "pickup all", "build 8 8", "wait until Round 3",
                                         "pickup all", "upgrade 7 6",        "build 8 4",  "wait until Round 4",
                                         "pickup all", "upgrade 9 6",        "upgrade 8 8", "wait until Round 5",
                                         "pickup all", "build 6 6",          "wait 6"};

const std::vector<std::string>& Lines(int game) { return game == 0 ? kCampus : kArena; }
const char* Game(int game) { return game == 0 ? "" : "content/arena"; }

/// One frame of the game as the view runs it (the engine and the narration of play).
void BM_GameFrame(benchmark::State& state) {
  Played p;
  std::string error;
  if (!p.Open(Game(static_cast<int>(state.range(0))), Lines(static_cast<int>(state.range(0))), error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) {
    p.session->Idle();
    p.out.str({});
  }
}

/// The view's work for one frame: the state read and written as JSON, handed to the server.
void BM_ViewFrame(benchmark::State& state) {
  Played p;
  std::string error;
  if (!p.Open(Game(static_cast<int>(state.range(0))), Lines(static_cast<int>(state.range(0))), error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  ViewState view;
  ViewServer server;  // not listening: Publish is what the game's thread pays
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string frame = view.Frame(*p.session->engine());
    bytes = frame.size();
    server.Publish(std::move(frame), view.map(), view.mapVersion());
    server.AddPictures(view.TakeNewPictures());
  }
  state.counters["frame_bytes"] = static_cast<double>(bytes);
  state.counters["map_bytes"] = static_cast<double>(view.map().size());
  state.counters["stream_bytes_per_s_at_60fps"] = static_cast<double>(bytes) * 60;
}

}  // namespace

// 0: the campus open world; 1: a full Turret Arena.
BENCHMARK(BM_GameFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViewFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);


BENCHMARK_MAIN();
