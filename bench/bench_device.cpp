/*
 * Owns one throwaway device: the constructor makes a temporary root and boots its daemon, the
 * destructor stops it and deletes the root, and Tool aims each call at that root.
 */
#include "bench_device.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "bench_process.h"

namespace bench {

Device::Device(Setup setup) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "handheld-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    root_ = pattern;
    // Set before the first Tool call so that every process spawned afterwards inherits them.
    setenv("HANDHELD_PROGRAM_PATH", HANDHELD_PROGRAM_DIR, 1);
    setenv("HANDHELD_FAKE_TIME", "1900000000000", 1);
    if (Tool({"boot", "--detach", "--port", "0"}) != 0) {
        std::abort();
    }
    // The installation puts the first run on the screen; provision goes through it.
    if (setup == Setup::kSuite &&
        (Tool({"install"}) != 0 ||
         Tool({"provision", "--password", "secret1", "--owner-name", "Bench Owner", "--owner-email",
               "bench@example.com", "--phone", "5551234567"}) != 0)) {
        std::abort();
    }
    // Port 0 lets the daemon choose its port; it is read back from the file the daemon writes, and
    // a missing file leaves port_ at 0.
    std::ifstream(root_ / "daemon.port") >> port_;
    if (port_ <= 0) {
        std::abort();
    }
}

Device::~Device() {
    Tool({"stop"});
    // The daemon lets go of the root last.
    for (int i = 0; i < 500 && std::filesystem::exists(root_ / "daemon.port"); ++i) {
        usleep(10000);
    }
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

int Device::Tool(std::vector<std::string> args) const {
    args.insert(args.begin(), {"--root", root_.string()});
    return Run(HANDHELD_TOOL, args);
}

}  // namespace bench
