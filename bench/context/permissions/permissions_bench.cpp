#include "context/permissions/access_decision.hpp"
#include "context/permissions/builtin_manifests.hpp"

#include <benchmark/benchmark.h>

namespace tressival::permissions {
namespace {

// What start-up pays: all ten manifests, the empty grant set and the authority made from them.
void BuildManifestsAndAuthority(benchmark::State& state) {
    for (auto _ : state) {
        auto authority = new_command_authority(build_builtin_manifests(), ResolvedGrants{});
        benchmark::DoNotOptimize(authority);
    }
}
BENCHMARK(BuildManifestsAndAuthority);

// What each page request pays once its key matched, for the usual refusal and for the one pass.
void DecideOneRequest(benchmark::State& state, std::string_view full_name) {
    const auto authority = new_command_authority(build_builtin_manifests(), ResolvedGrants{});
    const CommandRequest request{.own_origin = false, .page_origin = "https://orlimo.com", .window = "main", .webview = "main"};
    for (auto _ : state) {
        auto decision = decide_command_access(authority, full_name, request);
        benchmark::DoNotOptimize(decision);
    }
}
BENCHMARK_CAPTURE(DecideOneRequest, RefusedWindowCommand, std::string_view("plugin:window|set_visible_on_all_workspaces"));
BENCHMARK_CAPTURE(DecideOneRequest, ChannelFetch, channel_fetch_command);

} // namespace
} // namespace tressival::permissions
