// Whole-process measure of the start: the time from starting the process to the hand-over to the
// shell, beside the time from starting a program on the same libraries to its main.
//
//   tressival_startup_bench [--benchmark_repetitions=5]
#include <benchmark/benchmark.h>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

long long monotonic_nanoseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

struct ProbeReport {
    double seconds;        // from just before the start to the clock reading it reports
    double resident_bytes; // its resident memory at that moment
};

// Starts `program` and takes its report.
ProbeReport run_probe(const char* program) {
    int out[2];
    if (::pipe(out) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* argv[] = {const_cast<char*>(program), nullptr};
    pid_t child = 0;
    const long long started = monotonic_nanoseconds();
    const int error = ::posix_spawn(&child, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (error != 0) {
        ::close(out[0]);
        throw std::runtime_error("cannot start " + std::string(program));
    }
    std::string text;
    char buffer[64];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno != EINTR) {
            break;
        }
        if (n > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.empty()) {
        throw std::runtime_error(std::string(program) + " did not reach its report");
    }
    long long reported = 0;
    long long resident = 0;
    if (std::sscanf(text.c_str(), "%lld %lld", &reported, &resident) != 2) {
        throw std::runtime_error(std::string(program) + " wrote no report");
    }
    return ProbeReport{static_cast<double>(reported - started) / 1e9, static_cast<double>(resident)};
}

// Each iteration starts both programs, one right after the other, so that whatever else the machine is
// doing falls on both alike. The iteration's time is the program's; the counters give the engine's
// share (loading the same libraries, to main) and the program's own share beyond it, in time and in
// resident memory.
void process_start_to_shell_hand_over(benchmark::State& state) {
    double engine_seconds = 0;
    double own_seconds = 0;
    double engine_bytes = 0;
    double own_bytes = 0;
    for (auto _ : state) {
        const ProbeReport engine = run_probe(TRESSIVAL_ENGINE_BASELINE_PROBE);
        const ProbeReport program = run_probe(TRESSIVAL_STARTUP_PROBE);
        engine_seconds += engine.seconds;
        own_seconds += program.seconds - engine.seconds;
        engine_bytes += engine.resident_bytes;
        own_bytes += program.resident_bytes - engine.resident_bytes;
        state.SetIterationTime(program.seconds);
    }
    using benchmark::Counter;
    state.counters["engine_ms"] = Counter(engine_seconds * 1e3, Counter::kAvgIterations);
    state.counters["own_ms"] = Counter(own_seconds * 1e3, Counter::kAvgIterations);
    state.counters["engine_rss_MiB"] = Counter(engine_bytes / 1048576, Counter::kAvgIterations);
    state.counters["own_rss_KiB"] = Counter(own_bytes / 1024, Counter::kAvgIterations);
}
BENCHMARK(process_start_to_shell_hand_over)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(5.0);

} // namespace

BENCHMARK_MAIN();
