// The handheld tool's own cost and the daemon's memory over time, as ratios within one run:
//
//   verb / help   `handheld status` (the tool starts, finds the device, asks it one question)
//                 against `handheld help` (the tool starts and prints), both whole processes
//                 started with posix_spawn and reaped, in turn inside one loop, alternating which
//                 goes first; medians
//   daemon memory the daemon's resident memory (VmRSS) after 300 programs started through
//                 `handheld run` (each a connection of its own and a program that ends) against
//                 just after boot
//
// One device (fake clock, nothing installed) serves both; bench_trivial.exe is found through
// HANDHELD_PROGRAM_PATH. bench/README.md has the figures.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "figure_table.h"
#include "bench_device.h"
#include "bench_process.h"
#include "http/client.h"

namespace {

// The device, and its daemon's process id (from the API's status) for its memory figures.
struct Device {
    bench::Device device{bench::Device::Setup::kBare};
    long pid = 0;

    Device() {
        const handheld::http::Client api(device.port());
        const auto status = api.Get("/api/status");
        pid = status ? nlohmann::json::parse(status->body, nullptr, false).value("pid", 0L) : 0;
        if (pid == 0) {
            std::abort();
        }
    }
    int Tool(std::vector<std::string> args) const { return device.Tool(std::move(args)); }
};

Device& TheDevice() {
    static Device device;
    return device;
}

void VerbOverHelp(benchmark::State& state) {
    Device& device = TheDevice();
    const bench::PairedTimes times = bench::Alternate(
        state, [&] { return device.Tool({"status"}) == 0; },
        [&] { return device.Tool({"help"}) == 0; });
    if (!times.ok) {
        state.SkipWithError("the tool failed");
    }
    const double v = bench::Quantile(times.first_ms, 0.5),
                 h = bench::Quantile(times.second_ms, 0.5);
    state.counters["measured"] = v;
    state.counters["floor"] = h;
    state.counters["ratio"] = h > 0 ? v / h : 0;
}
BENCHMARK(VerbOverHelp)
    ->Name("handheld status / handheld help (ms)")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(300);

constexpr int kPrograms = 300;

void DaemonMemoryOverPrograms(benchmark::State& state) {
    Device& device = TheDevice();
    for (auto _ : state) {
        // Once the daemon has answered a request and started one program, so that what every
        // daemon holds after its first program (its threads' stacks, the reaper) counts as fresh.
        if (device.Tool({"run", "bench_trivial.exe"}) != 0) {
            state.SkipWithError("bench_trivial.exe did not run");
            return;
        }
        const long fresh = bench::StatusKb(device.pid, "VmRSS:");
        for (int n = 1; n < kPrograms; ++n) {
            if (device.Tool({"run", "bench_trivial.exe"}) != 0) {
                state.SkipWithError("bench_trivial.exe did not run");
                return;
            }
        }
        const long after = bench::StatusKb(device.pid, "VmRSS:");
        state.counters["measured"] = static_cast<double>(after);
        state.counters["floor"] = static_cast<double>(fresh);
        state.counters["ratio"] = fresh > 0 ? static_cast<double>(after) / fresh : 0;
        state.counters["peak"] = static_cast<double>(bench::StatusKb(device.pid, "VmHWM:"));
    }
}
BENCHMARK(DaemonMemoryOverPrograms)
    ->Name("daemon memory after 300 programs / fresh (kB)")
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

// Each figure with its ratio (the figure's name says its unit).
int main(int argc, char** argv) {
    return bench::RunBenchmarks(
        argc, argv,
        bench::RatioTable("figure", 48, {"measured", "measured"}, {"floor", "floor"}, ""));
}
