// A device in a temporary root, driven only through the built handheld tool, run as a process of
// its own for each command. The device's clock is a fake one (HANDHELD_FAKE_TIME) that moves only
// when a test sets it, and programs resolve to the build's program folder (HANDHELD_PROGRAM_PATH),
// where the tests' own programs are, unless the test asks for a device as a person gets it.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace handheld::testing {

struct ToolResult {
    int code = -1;
    std::string out;
    std::string err;
};

inline constexpr char kOwnerPassword[] = "secret1";

// A run of the tool that goes on while the test acts: what it writes is read as it comes.
class ToolProcess {
  public:
    ToolProcess(int pid, int out_fd, int err_fd);
    ToolProcess(ToolProcess&& other) noexcept;
    ToolProcess& operator=(ToolProcess&&) = delete;
    // A run not finished is killed.
    ~ToolProcess();

    // Reads until `done` holds for what the tool wrote on stderr so far, the tool ends, or
    // `timeout` passes; what it wrote on stderr.
    std::string ReadErrorUntil(const std::function<bool(const std::string&)>& done,
                               std::chrono::milliseconds timeout);
    // Reads to the end and waits for the tool's exit.
    ToolResult Finish();

  private:
    // Reads what is there (waiting up to `timeout_ms`, -1: until something comes); false once
    // both outputs have ended.
    bool Pump(int timeout_ms);

    int pid_;
    int fds_[2];
    ToolResult result_;
};

// Whether `screen` (what `handheld screen` prints) is the shell's Start screen: what the device
// shows when no program's window is in front.
bool IsStartScreen(const std::string& screen);

class TestDevice {
  public:
    // The fake host time every process of the device starts from (unix ms).
    explicit TestDevice(std::int64_t fake_time_ms);
    ~TestDevice();
    TestDevice(const TestDevice&) = delete;
    TestDevice& operator=(const TestDevice&) = delete;

    // The tool, and the daemon it boots, without the build's program folder on the program path:
    // the device runs its installed programs and the platform's own only. Before Boot.
    void WithoutTestPrograms() { test_programs_ = false; }

    // Runs `handheld --root ROOT ARGS...` and returns its exit code and output.
    ToolResult Tool(std::vector<std::string> args) const;
    // The same with its stdout on a terminal, as a person at a shell runs it: the verbs that act
    // on the screen then print the screen they leave.
    ToolResult OnTerminal(std::vector<std::string> args) const;
    // Starts `handheld --root ROOT ARGS...` and returns while it runs.
    ToolProcess Launch(std::vector<std::string> args, bool terminal = false) const;
    // `boot --detach --port 0`; fails the test when the device does not come up.
    void Boot() const;
    // `reg get` of one value, its output without the line break ("" when missing).
    std::string RegGet(const std::string& key, const std::string& value) const;
    void RegSet(const std::string& key, const std::string& value, const std::string& type,
                const std::string& data) const;
    // Boots the device, installs the suite and sets it up through tarvel's first run (`provision`)
    // with the owner the tests use: "Ann Owner", ann@example.com, phone 5551234567, password
    // kOwnerPassword.
    void BootWithSuite() const;
    // Installs the suite on the running device and closes the welcome page of the first run the
    // installation starts, as an owner who sets the device up later does; returns once the
    // installer is done (the suite stays installed, nothing set up).
    void InstallSuite() const;
    // The installer ends a job in its own time after the programs it waited for: waits (bounded)
    // for the latest installation or removal to end, and answers its state ("done", "cancelled",
    // ...; "" when the device cannot say).
    std::string WaitForSetupJob() const;
    // Real processes answer in their own time: looks at `screen` again (bounded) until `done`
    // holds for its text; fails the test when it never does. Returns the last text seen.
    std::string WaitForScreen(const std::function<bool(const std::string&)>& done) const;

    // The daemon's pid and port, from `status`; 0 when it does not run.
    int DaemonPid() const;
    int DaemonPort() const;

    // An environment entry ("NAME=VALUE") every later command of the device gets, the daemon
    // included (the HANDHELD_ ones of the test's own environment are not passed on).
    void AddEnvironment(std::string entry) { extra_env_.push_back(std::move(entry)); }

    const std::filesystem::path& root() const { return root_; }
    // Puts a program of the build into the device's program folder, as a person copies one onto
    // the device; false when it cannot.
    bool CopyProgram(const std::string& program) const;

  private:
    std::filesystem::path root_;
    std::int64_t fake_time_ms_;
    bool test_programs_ = true;
    std::vector<std::string> extra_env_;
};

}  // namespace handheld::testing
