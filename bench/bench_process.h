// Whole processes for the benchmarks: started as a script starts them and reaped, and the figures
// a benchmark takes from them (their own peak memory, the spread of many timings), and timings of
// two operations taken in turn.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

// Starts `program` with `args` (its standard output to /dev/null), without waiting; -1 on failure.
pid_t Start(const std::string& program, const std::vector<std::string>& args);
// Waits for a started process; its exit code, -1 when it did not exit normally.
int Reap(pid_t pid);
// Start and Reap.
int Run(const std::string& program, const std::vector<std::string>& args);

// Runs `program` to its end and returns its own peak resident memory (VmHWM) in kB, read at its
// exit before it is reaped; 0 on failure or a non-zero exit. Not for timings: the process is
// traced to be stopped at its exit. (wait4's ru_maxrss would not do: a child started by
// posix_spawn or fork counts the peak of the parent's memory it began with.)
long PeakKbOfRun(const std::string& program, const std::vector<std::string>& args);

// A memory figure of a running process in kB, from /proc/PID/status ("VmHWM:" its peak,
// "VmRSS:" its present); 0 when there is no such process.
long StatusKb(long pid, std::string_view field);

// The q-quantile (0 <= q <= 1, nearest rank) of the samples; 0 for none.
double Quantile(std::vector<double> samples, double q);

// Times of two operations run in turn, in ms.
struct PairedTimes {
    std::vector<double> first_ms, second_ms;
    bool ok = true;  // false once either failed
};

// Runs `first` and `second` once each per iteration of `state`, alternating which goes first so
// that both see the same disk, cache and machine load, and times each on its own.
template <typename First, typename Second>
PairedTimes Alternate(benchmark::State& state, First first, Second second) {
    using Clock = std::chrono::steady_clock;
    PairedTimes times;
    const auto timed = [&times](auto& run, std::vector<double>& into) {
        const auto start = Clock::now();
        times.ok = run() && times.ok;
        into.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    };
    for (auto _ : state) {
        if ((times.first_ms.size() & 1) == 0) {
            timed(first, times.first_ms);
            timed(second, times.second_ms);
        } else {
            timed(second, times.second_ms);
            timed(first, times.first_ms);
        }
    }
    return times;
}

}  // namespace bench
