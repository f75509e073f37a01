/*
 * Spawns and reaps the benchmarks' child processes, measures one run's peak memory by tracing it
 * to its exit, reads memory figures from /proc, and picks quantiles from timings. Run is Start
 * then Reap; PeakKbOfRun forks its own child so it can be traced from the exec on.
 */
#include "bench_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>

extern char** environ;

namespace bench {
namespace {

// The pointers borrow the buffers of program and args, so the result is usable only while those
// live; the trailing null ends the list as exec requires.
std::vector<char*> Argv(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    return argv;
}

}  // namespace

pid_t Start(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv = Argv(program, args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Because Reap rejects a pid of -1, Run of a program that cannot be spawned returns -1.
    return spawned == 0 ? pid : -1;
}

int Reap(pid_t pid) {
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

int Run(const std::string& program, const std::vector<std::string>& args) {
    return Reap(Start(program, args));
}

long PeakKbOfRun(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv = Argv(program, args);
    const pid_t pid = fork();
    if (pid < 0) {
        return 0;
    }
    if (pid == 0) {
        // Stops at the exec, where the parent asks to be told of the exit too.
        const int null_fd = open("/dev/null", O_WRONLY);
        if (null_fd >= 0) {
            dup2(null_fd, STDOUT_FILENO);
        }
        // With TRACEME set, the exec stops the child with SIGTRAP, the stop that the parent's
        // first waitpid expects.
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        execve(program.c_str(), argv.data(), environ);
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) {
        return 0;
    }
    // TRACEEXIT stops the child at its exit while its memory is still mapped; EXITKILL kills the
    // child if the tracer dies first.
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
    ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    long peak = 0;
    while (waitpid(pid, &status, 0) == pid) {
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            break;
        }
        if (!WIFSTOPPED(status)) {
            continue;
        }
        // Other stops are signals meant for the child and are handed back to it on continuing; the
        // exit-event trap is swallowed.
        int signal = WSTOPSIG(status);
        if ((status >> 8) == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
            // Exiting, its memory not yet given back.
            peak = StatusKb(pid, "VmHWM:");
            signal = 0;
        }
        ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? peak : 0;
}

long StatusKb(long pid, std::string_view field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field)) {
            // stol skips the padding after the field name and stops at the " kB" unit.
            return std::stol(line.substr(field.size()));
        }
    }
    return 0;
}

double Quantile(std::vector<double> samples, double q) {
    if (samples.empty()) {
        return 0;
    }
    // Nearest rank: with 400 samples and q = 0.99, ceil(396) gives rank 396, the 396th smallest;
    // with 5 samples and q = 0.5, ceil(2.5) gives rank 3, the median.
    const auto rank =
        static_cast<std::size_t>(std::clamp(std::ceil(q * static_cast<double>(samples.size())), 1.0,
                                            static_cast<double>(samples.size())));
    auto at = samples.begin() + static_cast<std::ptrdiff_t>(rank - 1);
    std::nth_element(samples.begin(), at, samples.end());
    return *at;
}

}  // namespace bench
