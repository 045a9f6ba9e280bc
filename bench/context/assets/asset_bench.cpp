// The cost of reading the fallback page from the program's asset table: the whole get (lookup,
// decoder set-up and decompression into a fresh buffer) and the perfect-hash lookup alone.
#include "context/assets/program_asset_table.hpp"

#include <benchmark/benchmark.h>

namespace {

void BM_GetAssetFallbackPage(benchmark::State& state) {
    const tressival::EmbeddedAssetTable table = tressival::program_asset_table();
    for (auto _ : state) {
        auto page = table.get_asset("/index.html");
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(BM_GetAssetFallbackPage);

void BM_LookupFallbackPage(benchmark::State& state) {
    const tressival::EmbeddedAssetTable table = tressival::program_asset_table();
    std::string_view key = "/index.html";
    for (auto _ : state) {
        benchmark::DoNotOptimize(key);
        const auto* entry = table.asset_map().find(key);
        benchmark::DoNotOptimize(entry);
    }
}
BENCHMARK(BM_LookupFallbackPage);

} // namespace

BENCHMARK_MAIN();
