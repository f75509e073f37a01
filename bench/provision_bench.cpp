// `handheld provision` as a whole process, against the floor of any verb that asks the device.
//
//   floor      `handheld status`: the tool starts, finds the device and asks it one question
//   provision  `handheld provision --force ...` on a device that is already set up: the whole
//              first-run setup once more, timed from the tool's start to its exit
//
// One device (fake clock, suite installed, set up once untimed) serves every run; the tool is
// started with posix_spawn and reaped, as a script would run it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

int Spawn(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

const std::vector<std::string> kProvision = {"provision",         "--password",  "secret1",
                                             "--owner-name",      "Bench Owner", "--owner-email",
                                             "bench@example.com", "--phone",     "5551234567"};

struct Device {
    std::filesystem::path root;

    Device() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "handheld-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        root = pattern;
        setenv("HANDHELD_PROGRAM_PATH", HANDHELD_PROGRAM_DIR, 1);
        setenv("HANDHELD_FAKE_TIME", "1900000000000", 1);
        if (Tool({"boot", "--detach", "--port", "0"}) != 0 || Tool({"install"}) != 0 ||
            Tool(kProvision) != 0) {
            std::abort();
        }
    }

    ~Device() {
        Tool({"stop"});
        for (int i = 0; i < 500 && std::filesystem::exists(root / "daemon.port"); ++i) {
            usleep(10000);
        }
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    int Tool(std::vector<std::string> args) const {
        args.insert(args.begin(), {"--root", root.string()});
        return Spawn(HANDHELD_TOOL, args);
    }
};

Device& TheDevice() {
    static Device device;
    return device;
}

void BM_ToolFloor(benchmark::State& state) {
    const Device& device = TheDevice();
    for (auto _ : state) {
        if (device.Tool({"status"}) != 0) {
            state.SkipWithError("handheld status failed");
            return;
        }
    }
}
BENCHMARK(BM_ToolFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_Provision(benchmark::State& state) {
    const Device& device = TheDevice();
    std::vector<std::string> args = kProvision;
    args.push_back("--force");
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
