/*
 * Times the preference store: writing an integer, writing and saving it, and reading one among a
 * thousand keys. The store is reached through static calls, so each benchmark opens it on a new
 * temporary folder through a guard object, which closes it and deletes the folder at the end.
 */
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/storage/PlayerPrefs.h"

namespace {

// A store in a fresh temporary directory, removed afterwards.
class BenchStore {
public:
    BenchStore() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pitlane-bench-XXXXXX").string();
        // mkdtemp fills in the real name in place. If it fails, dir_ stays empty and the store is
        // never opened.
        if (mkdtemp(pattern.data())) dir_ = pattern;
        open_ = !dir_.empty() && PlayerPrefs::Open(dir_);
    }
    ~BenchStore() {
        // The store is closed before the folder under it is removed.
        PlayerPrefs::Close();
        std::error_code ignored;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
    }
    BenchStore(const BenchStore&) = delete;
    BenchStore& operator=(const BenchStore&) = delete;

    bool open() const { return open_; }

private:
    std::string dir_;
    bool open_ = false;
};

// What the game does after a purchase: one value, then Save.
void BM_SetIntSave(benchmark::State& state) {
    BenchStore store;
    if (!store.open()) {
        state.SkipWithError("could not open a store");
        return;
    }
    // Counts up so that each write carries a new value rather than repeating the stored one.
    int value = 0;
    for (auto _ : state) {
        if (!PlayerPrefs::SetInt("Currency", ++value) || !PlayerPrefs::Save()) {
            state.SkipWithError("write failed");
            break;
        }
    }
}
BENCHMARK(BM_SetIntSave)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same write without Save, so the difference from BM_SetIntSave is the cost of saving.
void BM_SetInt(benchmark::State& state) {
    BenchStore store;
    if (!store.open()) {
        state.SkipWithError("could not open a store");
        return;
    }
    int value = 0;
    for (auto _ : state) {
        if (!PlayerPrefs::SetInt("Currency", ++value)) {
            state.SkipWithError("write failed");
            break;
        }
    }
}
BENCHMARK(BM_SetInt)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_GetInt(benchmark::State& state) {
    BenchStore store;
    constexpr int kKeys = 1000;
    for (int i = 0; i < kKeys; ++i) {
        // The first pass also catches a store that did not open.
        if (!store.open() || !PlayerPrefs::SetInt("key" + std::to_string(i), i)) {
            state.SkipWithError("could not fill a store");
            return;
        }
    }
    // Keys made up front, so that the loop measures the lookup and not string building.
    std::vector<std::string> keys(kKeys);
    for (int i = 0; i < kKeys; ++i) keys[i] = "key" + std::to_string(i);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(PlayerPrefs::GetInt(keys[i]));
        // Cycles through the keys in order, going from 999 back to 0.
        i = (i + 1) % kKeys;
    }
}
BENCHMARK(BM_GetInt)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
