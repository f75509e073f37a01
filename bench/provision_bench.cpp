// `handheld provision` as a whole process, against the floor of any verb that asks the device.
//
//   floor      `handheld status`: the tool starts, finds the device and asks it one question
//   provision  `handheld provision --force ...` on a device that is already set up: the whole
//              first-run setup once more, timed from the tool's start to its exit
//
// One device (fake clock, suite installed, set up once untimed) serves every run; the tool is
// started with posix_spawn and reaped, as a script would run it.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_device.h"

namespace {

bench::Device& TheDevice() {
    static bench::Device device(bench::Device::Setup::kSuite);
    return device;
}

void BM_ToolFloor(benchmark::State& state) {
    const bench::Device& device = TheDevice();
    for (auto _ : state) {
        if (device.Tool({"status"}) != 0) {
            state.SkipWithError("handheld status failed");
            return;
        }
    }
}
BENCHMARK(BM_ToolFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_Provision(benchmark::State& state) {
    const bench::Device& device = TheDevice();
    const std::vector<std::string> args = {
        "provision",     "--password",        "secret1", "--owner-name", "Bench Owner",
        "--owner-email", "bench@example.com", "--phone", "5551234567",   "--force"};
    for (auto _ : state) {
        if (device.Tool(args) != 0) {
            state.SkipWithError("handheld provision failed");
            return;
        }
    }
}
BENCHMARK(BM_Provision)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
