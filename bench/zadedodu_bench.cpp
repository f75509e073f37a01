// One whole Zadedodu run that ends in a lock request, against the floor of starting a program
// built the same way that does nothing.
//
//   trivial   bench_trivial.exe                    platform main, WinMain returns 0
//   zadedodu  Zadedodu.exe "AppRunAfterSync"       reads the store, writes the lock record,
//                                                  reloads and verifies through lap_pw, exits
//
// Both are real processes started with posix_spawn in one provisioned device root and reaped.
// Each program's peak resident memory is its own (VmHWM at its exit, from one more run outside the
// timing). Between Zadedodu runs the lock record is put back to "unlocked" (untimed), since lap_pw
// answers without clearing it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "bench_process.h"
#include "platform/host/device_root.h"
#include "platform/host/registry.h"
#include "tarvel/first_run_store.h"
#include "shared/settings_schema.h"

namespace {

struct Device {
    std::filesystem::path root;
    Device() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "handheld-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        root = pattern;
        platform::SetDeviceRoot(root);  // also HANDHELD_ROOT for the children
        setenv("HANDHELD_PROGRAM_PATH", HANDHELD_PROGRAM_DIR, 1);
        WriteFirstRunDefaults(u"Owner", u"owner@example.com", u"5551234", u"");
        // The platform's stock plugin answers at once, so the run measures Zadedodu alone.
        WriteRegistryText(HKEY_LOCAL_MACHINE, kLapKey, kActiveLapValue, kActiveLapPlatform, 30);
        HKEY key = nullptr;
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Comm\\Zadedodu\\LASSD\\LAP\\lap_pw", 0, nullptr, 0,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr);
        RegCloseKey(key);
        WriteRegistryText(HKEY_LOCAL_MACHINE, u"Comm\\Zadedodu\\LASSD\\LAP\\lap_pw", kLapDllValue,
                          u"lap_pw.dll", 30);
    }
    ~Device() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

Device& device() {
    static Device instance;
    return instance;
}

// Runs a program to its end, timed; false when it fails.
bool Run(const std::string& program, const std::vector<std::string>& args) {
    return bench::Run(program, args) == 0;
}

// The program's own peak resident memory, from one more run outside the timing.
void ReportPeak(benchmark::State& state, const std::string& program,
                const std::vector<std::string>& args) {
    state.counters["peak_KiB"] = static_cast<double>(bench::PeakKbOfRun(program, args));
}

const std::string kTrivial = std::string(HANDHELD_PROGRAM_DIR) + "/bench_trivial.exe";
const std::string kZadedodu = std::string(HANDHELD_PROGRAM_DIR) + "/Zadedodu.exe";

void BM_TrivialProgram(benchmark::State& state) {
    device();
    bool ok = true;
    for (auto _ : state) {
        ok = Run(kTrivial, {}) && ok;
    }
    if (!ok)
        state.SkipWithError("the trivial program did not run");
    ReportPeak(state, kTrivial, {});
}
BENCHMARK(BM_TrivialProgram)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_ZadedoduLockRequest(benchmark::State& state) {
    device();
    const auto unlocked = [] {
        WriteSettingText(settings::LockState, kNo);
        WriteSettingText(settings::TarvelLock, kNo);
    };
    bool ok = true;
    for (auto _ : state) {
        state.PauseTiming();
        unlocked();
        state.ResumeTiming();
        ok = Run(kZadedodu, {"AppRunAfterSync"}) && ok;
    }
    WCHAR lockType[40] = {};
    ReadSettingText(settings::LockType, lockType, 40);
    if (!ok || lockType[0] == 0)
        state.SkipWithError("Zadedodu did not make its request");
    unlocked();
    ReportPeak(state, kZadedodu, {"AppRunAfterSync"});
}
BENCHMARK(BM_ZadedoduLockRequest)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
