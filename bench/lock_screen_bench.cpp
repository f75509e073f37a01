// From a device event to the lock screen on the device's display, against the floor of starting
// one program and reading one registry value.
//
//   floor        bench_trivial.exe started and reaped, then one setting read from the registry
//   lock screen  POST /api/event wake -> the daemon starts Zadedodu, which writes the lock record,
//                reloads and asks the authentication host, whose lap_qz shows dialog 103; timed
//                until GET /api/screen shows it
//
// The device runs on a fake clock, so Zadedodu's wait before its request takes no time. Between
// lock-screen runs the lock is answered with the password and the device is let idle (untimed).
// The peak resident memory of the daemon and of the authentication host are reported as counters
// (kB, from /proc/PID/status VmHWM) once all runs are done.
//
//   host memory  the authentication host's resident memory (VmRSS) after 600 lock/unlock cycles
//                against after the first: what each lock leaves behind in it
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/device_messages.h"
#include "platform/host/device_root.h"
#include "platform/host/registry.h"

extern char** environ;

namespace {

using Json = nlohmann::json;

int Spawn(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

// A memory figure of /proc/PID/status, in kB ("VmHWM:" the peak, "VmRSS:" the present).
long StatusKb(long pid, std::string_view field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field)) {
            return std::stol(line.substr(field.size()));
        }
    }
    return 0;
}

long PeakKb(long pid) {
    return StatusKb(pid, "VmHWM:");
}

long ResidentKb(long pid) {
    return StatusKb(pid, "VmRSS:");
}

struct Device {
    std::filesystem::path root;
    std::unique_ptr<httplib::Client> api;

    Device() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "handheld-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        root = pattern;
        platform::SetDeviceRoot(root);
        setenv("HANDHELD_PROGRAM_PATH", HANDHELD_PROGRAM_DIR, 1);
        setenv("HANDHELD_FAKE_TIME", "1900000000000", 1);
        const auto tool = [&](std::vector<std::string> args) {
            args.insert(args.begin(), {"--root", root.string()});
            if (Spawn(HANDHELD_TOOL, args) != 0) {
                std::abort();
            }
        };
        tool({"boot", "--detach", "--port", "0"});
        tool({"install"});
        tool({"provision", "--password", "secret1", "--owner-name", "Bench Owner", "--owner-email",
              "bench@example.com"});
        tool({"reg", "set", "HKLM\\SOFTWARE\\Pelmora\\Tarvel\\Settings", "AutoLock", "REG_SZ",
              "Power off"});
        std::ifstream port_file(root / "daemon.port");
        int port = 0;
        port_file >> port;
        api = std::make_unique<httplib::Client>("127.0.0.1", port);
        api->set_read_timeout(30, 0);
    }

    ~Device() {
        api->Post("/api/stop", "{}", "application/json");
        for (int i = 0; i < 500 && std::filesystem::exists(root / "daemon.port"); ++i) {
            usleep(10000);
        }
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    Json Get(const std::string& path) {
        auto result = api->Get(path);
        return result ? Json::parse(result->body, nullptr, false) : Json();
    }
    Json Post(const std::string& path, const Json& body) {
        auto result = api->Post(path, body.dump(), "application/json");
        return result ? Json::parse(result->body, nullptr, false) : Json();
    }
};

Device& TheDevice() {
    static Device device;
    return device;
}

void BM_Floor(benchmark::State& state) {
    TheDevice();
    const std::string trivial = std::string(HANDHELD_PROGRAM_DIR) + "/bench_trivial.exe";
    for (auto _ : state) {
        if (Spawn(trivial, {}) != 0) {
            state.SkipWithError("bench_trivial.exe failed");
            return;
        }
        HKEY key = nullptr;
        WCHAR text[64] = {};
        DWORD bytes = sizeof(text) - sizeof(WCHAR);
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Pelmora\\Tarvel\\General", 0, KEY_READ, &key);
        RegQueryValueExW(key, u"LockState", nullptr, nullptr, reinterpret_cast<BYTE*>(text),
                         &bytes);
        RegCloseKey(key);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

bool ShowsLockScreen(const Json& screen) {
    return screen.is_object() && screen["text"].is_string() &&
           screen["text"].get<std::string>().find("(template 103)") != std::string::npos;
}

void WakeUntilLockScreen(Device& device) {
    device.Post("/api/event", Json{{"event", "wake"}});
    while (!ShowsLockScreen(device.Get("/api/screen"))) {
    }
}

// The password and OK on the lock screen, then the device let idle.
void Unlock(Device& device) {
    namespace link = platform::device_link;
    device.Post("/api/input", Json(link::DisplayInput{link::TypeInput{1008, "secret1"}}));
    device.Post("/api/input", Json(link::DisplayInput{link::MenuInput{40003}}));
    device.Get("/api/processes?wait=20000");
}

void BM_EventToLockScreen(benchmark::State& state) {
    Device& device = TheDevice();
    for (auto _ : state) {
        WakeUntilLockScreen(device);
        state.PauseTiming();
        Unlock(device);
        state.ResumeTiming();
    }
    const Json status = device.Get("/api/status");
    state.counters["daemon_peak_kB"] = static_cast<double>(PeakKb(status.value("pid", 0L)));
    state.counters["host_peak_kB"] = static_cast<double>(PeakKb(status.value("auth_host_pid", 0L)));
}
BENCHMARK(BM_EventToLockScreen)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The authentication host keeps the plugin loaded from one lock to the next, so whatever a lock
// leaves behind adds up in it. Its resident memory after kLocks locks against after the first
// (which makes what the plugin keeps for as long as it is loaded).
constexpr int kLocks = 600;

void BM_HostMemoryOverLocks(benchmark::State& state) {
    Device& device = TheDevice();
    for (auto _ : state) {
        WakeUntilLockScreen(device);
        Unlock(device);
        const long host = device.Get("/api/status").value("auth_host_pid", 0L);
        const long first = ResidentKb(host);
        for (int lock = 1; lock < kLocks; ++lock) {
            WakeUntilLockScreen(device);
            Unlock(device);
        }
        if (device.Get("/api/status").value("auth_host_pid", 0L) != host) {
            state.SkipWithError("the authentication host was restarted");
            return;
        }
        const long last = ResidentKb(host);
        state.counters["host_first_kB"] = static_cast<double>(first);
        state.counters["host_after_kB"] = static_cast<double>(last);
        state.counters["ratio"] = first > 0 ? static_cast<double>(last) / first : 0;
        state.counters["kB_per_lock"] = static_cast<double>(last - first) / (kLocks - 1);
    }
}
BENCHMARK(BM_HostMemoryOverLocks)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
