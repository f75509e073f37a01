// From a device event to the lock screen on the device's display, against its floor, as ratios of
// 99th percentiles (and of medians) within one run:
//
//   event to lock screen   POST /api/event wake -> the daemon starts Zadedodu, which writes the
//                          lock record, reloads and asks the authentication host, whose lap_qz
//                          shows dialog 103; timed until the screen's event stream
//                          (GET /api/screen/events) brings it
//   floor                  bench_trivial.exe started and reaped, then the registry values the
//                          lock path reads (24, each opened, read and closed as the suite does)
//   handheld event wake    the same lock started by the tool, timed from its start until the
//                          lock screen is on the display and the tool has ended
//   its floor              `handheld help` started and reaped, then the floor above
//
// The two sides of a ratio run in turn inside one loop, alternating which goes first, so both see
// the same machine load. The device runs on a fake clock, so Zadedodu's wait before its request
// takes no time. Between runs the lock is answered with the password and the device is let idle
// (untimed). The peak resident memory of the daemon and of the authentication host (their own
// VmHWM) are reported once all runs are done.
//
//   host memory   the authentication host's resident memory (VmRSS) after 600 lock/unlock cycles
//                 against after the first: what each lock leaves behind in it
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "figure_table.h"
#include "bench_device.h"
#include "bench_process.h"
#include "http/client.h"
#include "platform/host/device_messages.h"
#include "platform/host/device_root.h"
#include "platform/host/registry.h"
#include "screen_stream.h"
#include "shared/settings_schema.h"

namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds kLockTimeout{30};

// The set-up device, locking at power off, with a client of its API and one page's screen stream.
struct Device {
    bench::Device device{bench::Device::Setup::kSuite};
    const std::filesystem::path& root = device.root();
    std::unique_ptr<handheld::http::Client> api;
    std::unique_ptr<bench::ScreenStream> stream;

    Device() {
        platform::SetDeviceRoot(root);
        if (device.Tool({"reg", "set", "HKLM\\SOFTWARE\\Pelmora\\Tarvel\\Settings", "AutoLock",
                         "REG_SZ", "Power off"}) != 0) {
            std::abort();
        }
        api = std::make_unique<handheld::http::Client>(
            device.port(), handheld::http::ClientTimeouts{.answer = std::chrono::seconds(30)});
        stream = std::make_unique<bench::ScreenStream>(device.port());
        if (!stream->Open()) {
            std::abort();
        }
    }

    Json Get(const std::string& path) {
        auto result = api->Get(path);
        return result ? Json::parse(result->body, nullptr, false) : Json();
    }
    Json Post(const std::string& path, const Json& body) {
        auto result = api->Post(path, body.dump());
        return result ? Json::parse(result->body, nullptr, false) : Json();
    }
};

Device& TheDevice() {
    static Device device;
    return device;
}

// The picture's caption of the lock screen (the screen's "text").
bool ShowsLockScreen(std::string_view screen) {
    return screen.find("(template 103)") != std::string_view::npos;
}

bool WaitForLockScreen(Device& device) {
    return device.stream->WaitUntil(ShowsLockScreen, kLockTimeout);
}

// The password and OK on the lock screen, then the device let idle.
bool Unlock(Device& device) {
    namespace link = platform::device_link;
    device.Post("/api/input", Json(link::DisplayInput{link::TypeInput{1008, "secret1"}}));
    device.Post("/api/input", Json(link::DisplayInput{link::MenuInput{40003}}));
    device.Get("/api/processes?wait=20000");
    return device.stream->WaitUntil([](std::string_view s) { return !ShowsLockScreen(s); },
                                    kLockTimeout);
}

// The values the lock path reads from the registry, in its order: Zadedodu, then the
// authentication host (which plugin), then lap_qz's VerifyUser and its lock screen.
void ReadLockPathValues() {
    WCHAR text[kTextReadLimitUnits];
    DWORD number = 0;
    const auto read = [&](const SettingValue& value) {
        if (value.type == REG_DWORD) {
            ReadSettingNumber(value, &number);
        } else {
            ReadSettingText(value, text);
        }
    };
    read(settings::UnAssign);
    read(settings::LockState);
    ReadRegistryText(HKEY_LOCAL_MACHINE, kLapKey, kActiveLapValue, text, kTextReadLimitUnits);
    ReadRegistryText(HKEY_LOCAL_MACHINE, kLapQzKey, kLapDllValue, text, kTextReadLimitUnits);
    for (const SettingValue* value :
         {&settings::LockType,  &settings::AutoLock,     &settings::whAuto,
          &settings::whoAuto,   &settings::TarvelLock,   &settings::ShowOwner,
          &settings::OwnerName, &settings::LockImage,    &settings::OwnerEmail,
          &settings::CallOwner, &settings::CE,           &settings::COData,
          &settings::CEData,    &settings::RLMNoteData1, &settings::LockNote,
          &settings::LockNote,  &settings::OwnerEmail,   &settings::COData,
          &settings::Clock,     &settings::LockNote}) {
        read(*value);
    }
    benchmark::DoNotOptimize(text);
    benchmark::DoNotOptimize(number);
}

bool Floor() {
    static const std::string trivial = std::string(HANDHELD_PROGRAM_DIR) + "/bench_trivial.exe";
    if (bench::Run(trivial, {}) != 0) {
        return false;
    }
    ReadLockPathValues();
    return true;
}

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs `measured` (untimed: `after`) and `floor` in turn, alternating which goes first, and
// reports both sides' medians and 99th percentiles and their ratios.
void Paired(benchmark::State& state, const std::function<bool()>& measured,
            const std::function<bool()>& after, const std::function<bool()>& floor) {
    std::vector<double> measured_ms, floor_ms;
    for (auto _ : state) {
        const bool measured_first = (measured_ms.size() & 1) == 0;
        for (int turn = 0; turn < 2; ++turn) {
            const auto start = Clock::now();
            if ((turn == 0) == measured_first) {
                const bool ok = measured();
                measured_ms.push_back(MsSince(start));
                if (!ok || !after()) {
                    state.SkipWithError("no lock screen, or it did not go");
                    return;
                }
            } else {
                if (!floor()) {
                    state.SkipWithError("the floor's program failed");
                    return;
                }
                floor_ms.push_back(MsSince(start));
            }
        }
    }
    const double m50 = bench::Quantile(measured_ms, 0.5), m99 = bench::Quantile(measured_ms, 0.99);
    const double f50 = bench::Quantile(floor_ms, 0.5), f99 = bench::Quantile(floor_ms, 0.99);
    state.counters["p50_ms"] = m50;
    state.counters["p99_ms"] = m99;
    state.counters["floor_p50_ms"] = f50;
    state.counters["floor_p99_ms"] = f99;
    state.counters["ratio_p50"] = f50 > 0 ? m50 / f50 : 0;
    state.counters["ratio_p99"] = f99 > 0 ? m99 / f99 : 0;
}

void EventToLockScreen(benchmark::State& state) {
    Device& device = TheDevice();
    Paired(
        state,
        [&] {
            device.Post("/api/event", Json{{"event", "wake"}});
            return WaitForLockScreen(device);
        },
        [&] { return Unlock(device); }, Floor);
    const Json status = device.Get("/api/status");
    state.counters["daemon_peak_kB"] =
        static_cast<double>(bench::StatusKb(status.value("pid", 0L), "VmHWM:"));
    state.counters["host_peak_kB"] =
        static_cast<double>(bench::StatusKb(status.value("auth_host_pid", 0L), "VmHWM:"));
}

void ToolEventToLockScreen(benchmark::State& state) {
    Device& device = TheDevice();
    const std::string root = device.root.string();
    Paired(
        state,
        [&] {
            const pid_t tool = bench::Start(HANDHELD_TOOL, {"--root", root, "event", "wake"});
            const bool shown = WaitForLockScreen(device);
            return bench::Reap(tool) == 0 && shown;
        },
        [&] { return Unlock(device); },
        [&] {
            return bench::Run(HANDHELD_TOOL, {"--root", root, "help"}) == 0 && Floor();
        });
}

BENCHMARK(EventToLockScreen)
    ->Name("event to lock screen / floor")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(400);
BENCHMARK(ToolEventToLockScreen)
    ->Name("handheld event wake / its floor")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(300);

// The authentication host keeps the plugin loaded from one lock to the next, so whatever a lock
// leaves behind adds up in it. Its resident memory after kLocks locks against after the first
// (which makes what the plugin keeps for as long as it is loaded).
constexpr int kLocks = 600;

void HostMemoryOverLocks(benchmark::State& state) {
    Device& device = TheDevice();
    const auto lock = [&] {
        device.Post("/api/event", Json{{"event", "wake"}});
        return WaitForLockScreen(device) && Unlock(device);
    };
    for (auto _ : state) {
        if (!lock()) {
            state.SkipWithError("no lock screen, or it did not go");
            return;
        }
        const long host = device.Get("/api/status").value("auth_host_pid", 0L);
        const long first = bench::StatusKb(host, "VmRSS:");
        for (int n = 1; n < kLocks; ++n) {
            if (!lock()) {
                state.SkipWithError("no lock screen, or it did not go");
                return;
            }
        }
        if (device.Get("/api/status").value("auth_host_pid", 0L) != host) {
            state.SkipWithError("the authentication host was restarted");
            return;
        }
        const long last = bench::StatusKb(host, "VmRSS:");
        state.counters["first_kB"] = static_cast<double>(first);
        state.counters["after_kB"] = static_cast<double>(last);
        state.counters["ratio"] = first > 0 ? static_cast<double>(last) / first : 0;
        state.counters["kB_per_lock"] = static_cast<double>(last - first) / (kLocks - 1);
    }
}
BENCHMARK(HostMemoryOverLocks)
    ->Name("host memory after 600 locks / after the first")
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

// Each figure with its goal.
void PrintFigure(const bench::RunResult& run) {
    using bench::Counter;
    const std::string name = run.run_name.function_name;
    if (run.counters.contains("ratio_p99")) {
        std::printf("%-48s %9.2f ms (p50 %5.2f) %9.2f ms (p50 %5.2f) %7.2fx <= 3x (p99)\n",
                    (name + ", p99").c_str(), Counter(run, "p99_ms"), Counter(run, "p50_ms"),
                    Counter(run, "floor_p99_ms"), Counter(run, "floor_p50_ms"),
                    Counter(run, "ratio_p99"));
    } else if (run.counters.contains("ratio")) {
        std::printf("%-48s %19.0f kB %19.0f kB %7.2fx <= 1.05x\n", name.c_str(),
                    Counter(run, "after_kB"), Counter(run, "first_kB"), Counter(run, "ratio"));
    }
}

}  // namespace

int main(int argc, char** argv) {
    return bench::RunBenchmarks(
        argc, argv,
        bench::FigureTable(
            "figure                                                         measured "
            "                 floor    ratio goal",
            PrintFigure));
}
