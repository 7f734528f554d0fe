// The bundled campus playing its demo script (what `campus play --demo` runs), in the process:
// a fresh data folder and store file each time, the script's 13,700 frames, every step narrated
// into a discarded stream. The whole command costs this plus process start-up and exit.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>
#include <string>

#include <unistd.h>

#include "app/lib/demo.h"
#include "platform/engine/log.h"

using namespace campus;

namespace {

void BM_PlayDemo(benchmark::State& state) {
  Log::SetEcho(false);
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("campus-bench-demo-" + std::to_string(::getpid()));
  int run = 0;
  for (auto _ : state) {
    const fs::path data = folder / std::to_string(run++);
    std::ostringstream out;
    const int status = app::RunDemo("", data, out, app::DemoScript(), 3);
    if (status != 0) {
      state.SkipWithError(("the demo did not pass: " + out.str().substr(out.str().size() > 400 ? out.str().size() - 400 : 0)).c_str());
      break;
    }
    state.PauseTiming();
    std::error_code ec;
    fs::remove_all(data, ec);
    state.ResumeTiming();
  }
  std::error_code ec;
  fs::remove_all(folder, ec);
}
BENCHMARK(BM_PlayDemo)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
BENCHMARK_MAIN();
