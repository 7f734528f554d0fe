// Cost of the store calls the game makes most: SetInt and GetInt, in memory and in the SQLite
// file (where a SetInt outside a batch is a durable commit, so it measures the disk's sync time),
// and a frame's worth of writes: ten SetInt in one batch (one commit, as a frame does) beside the
// same ten as ten commits, the cost of every write before frames were batched.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/store/key_value_store.h"

namespace {

// A scratch folder for the file backend, removed afterwards.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "campus-store-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Keys shaped like the game's indexed progress keys.
std::vector<std::string> GameKeys() {
  std::vector<std::string> keys;
  for (int i = 0; i < 64; ++i) keys.push_back("ITEMS" + std::to_string(i));
  return keys;
}

enum class Backend { kMemory, kFile };

// Opens the backend; skips the run when the file cannot be used.
std::unique_ptr<campus::KeyValueStore> Open(benchmark::State& state, Backend backend,
                                            const ScratchDir& dir) {
  if (backend == Backend::kMemory) return campus::MakeMemoryStore();
  campus::StoreOpenResult opened = campus::OpenFileStore(dir.path() / "store.db");
  if (!opened.error.empty()) state.SkipWithError(opened.error.c_str());
  return std::move(opened.store);
}

void BM_SetInt(benchmark::State& state, Backend backend) {
  ScratchDir dir;
  auto store = Open(state, backend, dir);
  const auto keys = GameKeys();
  std::size_t i = 0;
  for (auto _ : state) {
    store->SetInt(keys[i % keys.size()], static_cast<int>(i));
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_GetInt(benchmark::State& state, Backend backend) {
  ScratchDir dir;
  auto store = Open(state, backend, dir);
  const auto keys = GameKeys();
  for (std::size_t k = 0; k < keys.size(); ++k) store->SetInt(keys[k], static_cast<int>(k));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(store->GetInt(keys[i % keys.size()]));
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}

// Ten writes as one frame makes them; `batched` false makes each its own commit.
void BM_TenWrites(benchmark::State& state, Backend backend, bool batched) {
  ScratchDir dir;
  auto store = Open(state, backend, dir);
  const auto keys = GameKeys();
  int value = 0;
  for (auto _ : state) {
    if (batched) store->BeginBatch();
    for (int k = 0; k < 10; ++k) store->SetInt(keys[static_cast<std::size_t>(k)], ++value);
    if (batched) store->EndBatch();
  }
  state.SetItemsProcessed(state.iterations() * 10);
}

BENCHMARK_CAPTURE(BM_TenWrites, file_one_commit, Backend::kFile, true);
BENCHMARK_CAPTURE(BM_TenWrites, file_ten_commits, Backend::kFile, false);
BENCHMARK_CAPTURE(BM_TenWrites, memory, Backend::kMemory, true);
BENCHMARK_CAPTURE(BM_SetInt, memory, Backend::kMemory);
BENCHMARK_CAPTURE(BM_SetInt, file, Backend::kFile);
BENCHMARK_CAPTURE(BM_GetInt, memory, Backend::kMemory);
BENCHMARK_CAPTURE(BM_GetInt, file, Backend::kFile);

}  // namespace

BENCHMARK_MAIN();
