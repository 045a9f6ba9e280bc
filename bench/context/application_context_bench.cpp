// The cost of making the application context: on the calling thread, and the way the program makes it,
// on its own 8 MiB thread that the caller waits for.
#include "context/application_context.hpp"
#include "context/assets/program_asset_table.hpp"
#include "startup/context_build_thread.hpp"

#include <benchmark/benchmark.h>
#include <malloc.h>

namespace {

using tressival::ApplicationContext;

void build_application_context(benchmark::State& state) {
    for (auto _ : state) {
        std::optional<ApplicationContext> storage;
        tressival::build_application_context(storage, tressival::program_asset_table());
        benchmark::DoNotOptimize(storage);
    }
}
BENCHMARK(build_application_context)->Unit(benchmark::kMicrosecond);

void build_context_on_its_thread(benchmark::State& state) {
    for (auto _ : state) {
        ApplicationContext context =
            tressival::startup::build_context_on_its_thread(tressival::program_asset_table());
        benchmark::DoNotOptimize(context);
    }
}
BENCHMARK(build_context_on_its_thread)->Unit(benchmark::kMicrosecond);

// The heap that one finished context holds, in bytes and blocks.
void context_heap_footprint(benchmark::State& state) {
    double bytes = 0;
    for (auto _ : state) {
        const std::size_t before = mallinfo2().uordblks;
        std::optional<ApplicationContext> storage;
        tressival::build_application_context(storage, tressival::program_asset_table());
        bytes = static_cast<double>(mallinfo2().uordblks - before);
        benchmark::DoNotOptimize(storage);
    }
    state.counters["heap_bytes"] = bytes;
}
BENCHMARK(context_heap_footprint)->Unit(benchmark::kMicrosecond)->Iterations(20);

} // namespace

BENCHMARK_MAIN();
