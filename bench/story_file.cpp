// Story data file speed and memory: writing and reading a full story of 15 missions × 20
// conversations × 30 lines of 80 characters, each alone and as a round trip (MB/s of file), and
// the peak memory a read takes.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "game/story/story_records.h"

// Counts the bytes held through operator new, to report the peak of a read.
namespace {
std::atomic<std::size_t> gHeld{0};
std::atomic<std::size_t> gPeak{0};

void* counted(std::size_t n) {
  void* p = std::malloc(n == 0 ? 1 : n);
  if (!p) throw std::bad_alloc();
  const std::size_t held = gHeld.fetch_add(malloc_usable_size(p), std::memory_order_relaxed) + malloc_usable_size(p);
  std::size_t peak = gPeak.load(std::memory_order_relaxed);
  while (held > peak && !gPeak.compare_exchange_weak(peak, held, std::memory_order_relaxed)) {
  }
  return p;
}

void released(void* p) noexcept {
  if (!p) return;
  gHeld.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
  std::free(p);
}
}  // namespace

void* operator new(std::size_t n) { return counted(n); }
void* operator new[](std::size_t n) { return counted(n); }
void operator delete(void* p) noexcept { released(p); }
void operator delete[](void* p) noexcept { released(p); }
void operator delete(void* p, std::size_t) noexcept { released(p); }
void operator delete[](void* p, std::size_t) noexcept { released(p); }

namespace {

using namespace campus::story;

std::vector<levelData> makeStory(std::size_t lineLength) {
  constexpr int kMissions = 15, kConversations = 20, kLines = 30;
  std::vector<levelData> all;
  int n = 0;
  for (int m = 0; m < kMissions; ++m) {
    levelData level{std::vector<storychunks>{}};
    for (int c = 0; c < kConversations; ++c) {
      storychunks chunk{std::vector<ddata>{}};
      for (int l = 0; l < kLines; ++l, ++n) {
        std::string text = "Line " + std::to_string(n) + ": ";
        while (text.size() < lineLength) text += static_cast<char>('a' + (text.size() * 7 + n) % 26);
        text.resize(lineLength);
        chunk.dialouges->push_back(ddata{static_cast<playerE>(1 + n % 14), makeText(std::move(text))});
      }
      level.story_chunks->push_back(std::move(chunk));
    }
    all.push_back(std::move(level));
  }
  return all;
}

void BM_WriteStory(benchmark::State& state) {
  const StoryArray all = makeStory(static_cast<std::size_t>(state.range(0)));
  std::size_t size = 0;
  for (auto _ : state) {
    auto bytes = writeStory(all);
    size = bytes.value().size();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.counters["file_bytes"] = static_cast<double>(size);
}

void BM_ReadStory(benchmark::State& state) {
  const auto bytes = writeStory(makeStory(static_cast<std::size_t>(state.range(0)))).value();
  std::size_t peak = 0;
  for (auto _ : state) {
    const std::size_t before = gHeld.load();
    gPeak.store(before);
    auto story = readStory(bytes);
    if (!story.ok()) state.SkipWithError(story.error().message().c_str());
    peak = std::max(peak, gPeak.load() - before);
    benchmark::DoNotOptimize(story);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.counters["file_bytes"] = static_cast<double>(bytes.size());
  state.counters["read_peak_bytes"] = static_cast<double>(peak);
  state.counters["peak_per_file_byte"] = static_cast<double>(peak) / static_cast<double>(bytes.size());
}

// A write and a read back of the same story: what a save and the next launch's load pay.
void BM_StoryRoundTrip(benchmark::State& state) {
  const StoryArray all = makeStory(static_cast<std::size_t>(state.range(0)));
  std::size_t size = 0;
  for (auto _ : state) {
    auto bytes = writeStory(all);
    size = bytes.value().size();
    auto story = readStory(bytes.value());
    if (!story.ok()) state.SkipWithError(story.error().message().c_str());
    benchmark::DoNotOptimize(story);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.counters["file_bytes"] = static_cast<double>(size);
}

// 80 characters a line is the story size asked for; 1 character a line is the worst case for
// memory per file byte.
BENCHMARK(BM_WriteStory)->Arg(80)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadStory)->Arg(80)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoryRoundTrip)->Arg(80)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
