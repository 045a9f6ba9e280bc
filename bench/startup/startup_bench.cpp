// Whole-process measure of the start: the time from starting the process to the hand-over to the
// shell, beside the time from starting a program on the same libraries to its main.
//
//   tressival_startup_bench [--benchmark_repetitions=5]
#include <benchmark/benchmark.h>
#include <cerrno>
#include <cstdlib>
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

// Starts `program` and gives the time from just before the start to the clock reading it reports.
double seconds_to_report(const char* program) {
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
    return static_cast<double>(std::atoll(text.c_str()) - started) / 1e9;
}

// Each iteration starts both programs, one right after the other, so that whatever else the machine is
// doing falls on both alike. The iteration's time is the program's; the counters give the engine's
// share (loading the same libraries, to main) and the program's own share beyond it.
void process_start_to_shell_hand_over(benchmark::State& state) {
    double engine_seconds = 0;
    double own_seconds = 0;
    for (auto _ : state) {
        const double engine = seconds_to_report(TRESSIVAL_ENGINE_BASELINE_PROBE);
        const double program = seconds_to_report(TRESSIVAL_STARTUP_PROBE);
        engine_seconds += engine;
        own_seconds += program - engine;
        state.SetIterationTime(program);
    }
    state.counters["engine_ms"] =
        benchmark::Counter(engine_seconds * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["own_ms"] = benchmark::Counter(own_seconds * 1e3, benchmark::Counter::kAvgIterations);
}
BENCHMARK(process_start_to_shell_hand_over)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(5.0);

} // namespace

BENCHMARK_MAIN();
