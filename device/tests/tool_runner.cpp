/*
 * Runs the built handheld tool as a child process for each command, against a device kept in a
 * fresh temporary root, and collects its exit code and output. TestDevice builds the argument list
 * and environment for each run. Launch spawns the tool with its stdout on a pipe or
 * pseudo-terminal and its stderr on a pipe. ToolProcess owns the running child: Pump and
 * ReadErrorUntil read both outputs as they come, and Finish drains them, reaps the child and
 * checks stderr for sanitizer reports. TestDevice's destructor stops the daemon, checks its log
 * the same way and deletes the root.
 */
#include "tool_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <thread>
#include <utility>
#include <regex>

#include "http/client.h"
#include "process_table.h"

// The POSIX list of this process's environment entries, which Environment copies for each child.
extern char** environ;

namespace handheld::testing {
namespace {

// What the sanitizers write when they find a fault.
bool SanitizerReport(const std::string& text) {
    return text.find("Sanitizer") != std::string::npos ||
           text.find("runtime error:") != std::string::npos;
}

// Running; a daemon that ended is reaped here (the test inherits it, see the constructor).
bool Alive(int pid) {
    // WNOHANG reaps an exited child without blocking. When it returns the pid, that process is
    // gone and its /proc entry may already be missing.
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
        return false;
    }
    // A process that is not this test's child, or not yet reaped, is judged by the state field of
    // its /proc stat line.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return false;
    }
    // The command name sits in parentheses and may itself contain ')', so the last one is used. In
    // "1234 (handheld) S", the ')' is at index 14 and the state is line[16] = 'S'. A zombie ('Z')
    // counts as ended.
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// Builds one child's environment as "NAME=VALUE" strings. It is the test's environment minus every
// HANDHELD_ entry, plus the device's root and fake clock, and optionally the build's program
// folder.
std::vector<std::string> Environment(const std::filesystem::path& root, std::int64_t fake_ms,
                                     bool test_programs) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        // 9 is the length of "HANDHELD_", so only variables with that exact prefix are dropped and
        // cannot override the values set below.
        if (std::strncmp(*e, "HANDHELD_", 9) != 0) {
            env.emplace_back(*e);
        }
    }
    env.push_back("HANDHELD_ROOT=" + root.string());
    env.push_back("HANDHELD_FAKE_TIME=" + std::to_string(fake_ms));
    if (test_programs) {
        env.push_back(std::string("HANDHELD_PROGRAM_PATH=") + HANDHELD_PROGRAM_DIR);
    }
    return env;
}

}  // namespace

bool IsStartScreen(const std::string& screen) {
    // The leading newline makes the title bar line match only at a line start, and the window line
    // must directly follow it.
    return screen.find("\ntitle bar \"Start\"\nwindow \"Start\" @") != std::string::npos;
}

TestDevice::TestDevice(std::int64_t fake_time_ms) : fake_time_ms_(fake_time_ms) {
    // The daemons that `boot --detach` leaves behind, and the programs they leave when killed,
    // become this process's children instead of init's, so the test reaps them.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    // mkdtemp replaces the trailing XXXXXX in place, which is why the pattern is a writable
    // string. Without a root no device can run, so a failure aborts.
    std::string pattern = (std::filesystem::temp_directory_path() / "handheld-e2e-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    root_ = pattern;
}

TestDevice::~TestDevice() {
    // The pid comes from `status`; 0 means no daemon to stop.
    if (const int pid = DaemonPid(); pid != 0) {
        // A graceful stop first; SIGKILL only when the tool reports failure.
        const ToolResult stopped = Tool({"stop"});
        if (stopped.code != 0) {
            kill(pid, SIGKILL);
        }
        // The daemon lets go of the root before its last words (a leak report) are written.
        for (int i = 0; i < 500 && Alive(pid); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // Reap what the tool left to us (see the constructor).
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    // Read only after the daemon has ended or the wait ran out, so a report written at exit is
    // seen.
    std::ifstream log(root_ / "daemon.log");
    const std::string text{std::istreambuf_iterator<char>(log), {}};
    EXPECT_FALSE(SanitizerReport(text)) << text;
    // Programs a killed daemon left behind.
    daemon::EndOtherDevicePrograms(root_);
    std::error_code ignored;
    // Errors are ignored so a leftover file cannot throw from a destructor.
    std::filesystem::remove_all(root_, ignored);
}

ToolProcess::ToolProcess(int pid, int out_fd, int err_fd) : pid_(pid), fds_{out_fd, err_fd} {}

// The moved-from object gets pid and descriptors of -1, so its destructor neither kills nor closes
// anything.
ToolProcess::ToolProcess(ToolProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      fds_{std::exchange(other.fds_[0], -1), std::exchange(other.fds_[1], -1)},
      result_(std::move(other.result_)) {}

ToolProcess::~ToolProcess() {
    // A positive pid means Finish has not run yet. Killing first lets Finish's blocking drain end
    // once the outputs close, and the child is reaped instead of left as a zombie.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        Finish();
    }
}

bool ToolProcess::Pump(int timeout_ms) {
    // poll ignores entries with a negative descriptor, so an output that already ended is simply
    // skipped.
    pollfd fds[2] = {{fds_[0], POLLIN, 0}, {fds_[1], POLLIN, 0}};
    std::string* sinks[2] = {&result_.out, &result_.err};
    if (fds_[0] < 0 && fds_[1] < 0) {
        return false;
    }
    // An interrupted poll counts as "keep reading"; any other poll error stops the reading.
    if (poll(fds, 2, timeout_ms) < 0) {
        return errno == EINTR;
    }
    for (int i = 0; i < 2; ++i) {
        // POLLHUP and POLLERR also lead to a read, whose 0 or -1 result closes that side.
        if (fds_[i] >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            char buffer[4096];
            const ssize_t got = read(fds_[i], buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else {
                // A pipe's end, or EIO once a terminal's last writer has gone.
                close(fds_[i]);
                fds_[i] = -1;
            }
        }
    }
    // True while either output is still open; each call reads at most 4096 bytes per output.
    return fds_[0] >= 0 || fds_[1] >= 0;
}

std::string ToolProcess::ReadErrorUntil(const std::function<bool(const std::string&)>& done,
                                        std::chrono::milliseconds timeout) {
    // Each Pump waits only for the time left. With a 2000 ms timeout and 1500 ms left, poll waits
    // 1500 ms.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done(result_.err)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Stops when time is up or both outputs have ended, returning whatever stderr held then.
        if (left.count() <= 0 || !Pump(static_cast<int>(left.count()))) {
            break;
        }
    }
    return result_.err;
}

ToolResult ToolProcess::Finish() {
    // Blocks until both outputs are closed, so everything the tool wrote is in result_ before the
    // exit code is taken.
    while (Pump(-1)) {
    }
    if (pid_ > 0) {
        int status = 0;
        // Retries only when a signal interrupts the wait.
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        // Marks the run as finished, so a second Finish or the destructor does not wait on the pid
        // again.
        pid_ = -1;
        // A normal exit gives its status; a signal gives 128 + its number, e.g. SIGKILL (9) gives
        // 137.
        result_.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        EXPECT_FALSE(SanitizerReport(result_.err)) << result_.err;
    }
    return result_;
}

ToolResult TestDevice::Tool(std::vector<std::string> args) const {
    // The temporary ToolProcess is finished at once, so the call blocks until the tool exits.
    return Launch(std::move(args), /*terminal=*/false).Finish();
}

ToolResult TestDevice::OnTerminal(std::vector<std::string> args) const {
    return Launch(std::move(args), /*terminal=*/true).Finish();
}

ToolProcess TestDevice::Launch(std::vector<std::string> args, bool terminal) const {
    // Every command gets the tool path as argv[0] and this device's root. argv and envp point into
    // `args` and `env`, which outlive posix_spawn.
    args.insert(args.begin(), {HANDHELD_TOOL, "--root", root_.string()});
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    // Later entries from AddEnvironment go after the defaults.
    std::vector<std::string> env = Environment(root_, fake_time_ms_, test_programs_);
    env.insert(env.end(), extra_env_.begin(), extra_env_.end());
    std::vector<char*> envp;
    for (std::string& entry : env) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    // stdout is a pipe, or a pseudo-terminal in raw mode (its lines end in "\n" as written).
    int out_pipe[2];
    int err_pipe[2];
    // Raw mode turns off output processing, so "\n" is not translated to "\r\n".
    if (terminal) {
        termios raw{};
        cfmakeraw(&raw);
        // Close-on-exec keeps these descriptors out of other children. A stray copy of a write end
        // would keep the output open, and Finish would never see its end.
        if (openpty(&out_pipe[0], &out_pipe[1], nullptr, &raw, nullptr) != 0 ||
            fcntl(out_pipe[0], F_SETFD, FD_CLOEXEC) != 0 ||
            fcntl(out_pipe[1], F_SETFD, FD_CLOEXEC) != 0) {
            ADD_FAILURE() << "openpty";
            return ToolProcess(-1, -1, -1);
        }
    } else if (pipe2(out_pipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe";
        return ToolProcess(-1, -1, -1);
    }
    if (pipe2(err_pipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe";
        return ToolProcess(-1, -1, -1);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 leaves the new descriptors 1 and 2 without close-on-exec, so only these copies reach
    // the tool. stdin is inherited from the test.
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, HANDHELD_TOOL, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write ends, or reading would never see the end of output.
    close(out_pipe[1]);
    close(err_pipe[1]);
    // A failed launch gives a ToolProcess with pid -1, whose Finish returns code -1 and empty
    // output.
    if (spawned != 0) {
        close(out_pipe[0]);
        close(err_pipe[0]);
        ADD_FAILURE() << "cannot start " << HANDHELD_TOOL;
        return ToolProcess(-1, -1, -1);
    }
    // The returned object owns the child and both read ends.
    return ToolProcess(pid, out_pipe[0], err_pipe[0]);
}

void TestDevice::BootWithSuite() const {
    // ASSERT_* in a void helper returns only from this helper; the calling test keeps running
    // unless it checks for fatal failures.
    Boot();
    ASSERT_EQ(Tool({"install"}).code, 0);
    const ToolResult provisioned =
        Tool({"provision", "--password", kOwnerPassword, "--owner-name", "Ann Owner",
              "--owner-email", "ann@example.com", "--phone", "5551234567"});
    ASSERT_EQ(provisioned.code, 0) << provisioned.err;
}

void TestDevice::InstallSuite() const {
    const ToolResult installed = Tool({"install"});
    ASSERT_EQ(installed.code, 0) << installed.err;
    // The install output must show the installer waiting on tarvel's welcome page.
    ASSERT_NE(installed.out.find("Install_Exit waits: tarvel shows its first run's welcome page"),
              std::string::npos)
        << installed.out;
    // Escape closes that welcome page.
    ASSERT_EQ(Tool({"key", "escape"}).code, 0);
    // Tarvel ends, and with it the installer's wait.
    ASSERT_EQ(Tool({"ps", "--wait"}).code, 0);
    ASSERT_EQ(WaitForSetupJob(), "done");
}

std::string TestDevice::WaitForSetupJob() const {
    // Asks the daemon on the port from `status` to wait up to 20000 ms for the job. A failed
    // request or a non-200 status gives "".
    const auto job = http::Client(DaemonPort()).Get("/api/setup?wait=20000");
    if (!job || job->status != 200) {
        return "";
    }
    // Parsing does not throw; invalid JSON or a non-object body gives "", as does a missing
    // "state".
    const auto body = nlohmann::json::parse(job->body, nullptr, false);
    return body.is_object() ? body.value("state", "") : "";
}

std::string TestDevice::WaitForScreen(const std::function<bool(const std::string&)>& done) const {
    std::string text;
    // Up to 300 looks, 50 ms apart (about 15 s plus the tool runs), before failing the test.
    for (int i = 0; i < 300; ++i) {
        text = Tool({"screen"}).out;
        if (done(text)) {
            return text;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "the screen did not come to the expected state:\n" << text;
    return text;
}

void TestDevice::Boot() const {
    // The port the daemon ends up on is read later from `status` by DaemonPort.
    const ToolResult booted = Tool({"boot", "--detach", "--port", "0"});
    ASSERT_EQ(booted.code, 0) << booted.out << booted.err;
    ASSERT_NE(booted.out.find("device running in"), std::string::npos) << booted.out;
}

// "" also comes from a failed `reg get`, so it cannot be told apart from an empty value.
std::string TestDevice::RegGet(const std::string& key, const std::string& value) const {
    ToolResult got = Tool({"reg", "get", key, value});
    if (got.code != 0) {
        return "";
    }
    // Only one trailing line break is removed: "42\n" becomes "42".
    if (!got.out.empty() && got.out.back() == '\n') {
        got.out.pop_back();
    }
    return got.out;
}

void TestDevice::RegSet(const std::string& key, const std::string& value, const std::string& type,
                        const std::string& data) const {
    const ToolResult set = Tool({"reg", "set", key, value, type, data});
    ASSERT_EQ(set.code, 0) << set.err;
}

bool TestDevice::CopyProgram(const std::string& program) const {
    std::error_code ec;
    // Errors land in ec, so nothing throws; the result reflects the copy's outcome.
    std::filesystem::create_directories(root_ / "Windows", ec);
    std::filesystem::copy_file(std::filesystem::path(HANDHELD_PROGRAM_DIR) / program,
                               root_ / "Windows" / program,
                               std::filesystem::copy_options::overwrite_existing, ec);
    return !ec;
}

int TestDevice::DaemonPid() const {
    const ToolResult status = Tool({"status"});
    std::smatch match;
    // Takes the digits from "(pid N)" in the status output; 0 when status fails or the text is
    // absent.
    if (status.code == 0 && std::regex_search(status.out, match, std::regex(R"(\(pid (\d+)\))"))) {
        return std::stoi(match[1]);
    }
    return 0;
}

int TestDevice::DaemonPort() const {
    const ToolResult status = Tool({"status"});
    std::smatch match;
    if (status.code == 0 &&
        std::regex_search(status.out, match, std::regex(R"(127\.0\.0\.1:(\d+)/)"))) {
        return std::stoi(match[1]);
    }
    return 0;
}

}  // namespace handheld::testing
