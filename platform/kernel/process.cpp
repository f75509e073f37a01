// Processes: posix_spawn, a pidfd to wait on with a time-out, and a pipe that carries the child's
// full 32-bit exit code (the host status keeps only 8 bits).
#include "platform/host/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "handles.h"
#include "platform/host/clock_seam.h"
#include "platform/host/device_log.h"
#include "platform/host/strings.h"

extern char** environ;

namespace platform::kernel {
namespace {

// Names the variable that tells a child which descriptor is the write end of its exit pipe; its
// value is the descriptor number.
constexpr char kExitFdVariable[] = "HANDHELD_EXIT_FD";

// The innermost start watch of this thread, or null.
thread_local const std::function<void(StartedProcess)>* t_start_watcher = nullptr;

// A spawned child, held as its pid, a pidfd that becomes readable when the child ends, and the
// read end of the pipe the child writes its exit code to. The first Poll to find it ended reaps it
// and fixes exit_code_ under mutex_.
class ProcessObject : public KernelObject {
  public:
    ProcessObject(pid_t pid, int pidfd, int exit_pipe, std::string name)
        : pid_(pid), pidfd_(pidfd), exit_pipe_(exit_pipe), name_(std::move(name)) {}

    ~ProcessObject() override {
        std::lock_guard lock(mutex_);
        if (!reaped_) {
            // Nobody will wait any more; reap it when it ends so it leaves no zombie behind, and
            // still record a violent end.
            std::thread([pid = pid_, fds = std::array{pidfd_, exit_pipe_}, name = name_] {
                int status = 0;
                // Blocks this detached thread, not the caller, until the child ends; EINTR
                // restarts the wait.
                while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                }
                if (WIFSIGNALED(status)) {
                    LogSignal(name, WTERMSIG(status));
                }
                // The descriptors were copied into the thread, so it closes them once the child is
                // reaped.
                for (int fd : fds) {
                    if (fd >= 0)
                        close(fd);
                }
            }).detach();
            return;
        }
        CloseFds();
    }

    DWORD Wait(DWORD milliseconds) override {
        // A zero-time poll comes first, so an ended process answers WAIT_OBJECT_0 even under fake
        // time or a zero time-out.
        if (Poll(0)) {
            return WAIT_OBJECT_0;
        }
        if (milliseconds == 0) {
            return WAIT_TIMEOUT;
        }
        // Under fake time a finite wait does not sleep: it advances the clock by the full time-out
        // and reports WAIT_TIMEOUT at once.
        if (milliseconds != INFINITE && clock::FakeTimeActive()) {
            clock::AdvanceFakeTime(milliseconds);
            return WAIT_TIMEOUT;
        }
        return Poll(milliseconds == INFINITE ? -1 : static_cast<int>(milliseconds)) ? WAIT_OBJECT_0
                                                                                    : WAIT_TIMEOUT;
    }

    // Polls without waiting first, so a process that has just ended reports its code instead of
    // STILL_ACTIVE.
    DWORD ExitCode() {
        Poll(0);
        std::lock_guard lock(mutex_);
        return reaped_ ? exit_code_ : STILL_ACTIVE;
    }

    pid_t pid() const { return pid_; }

  private:
    // Logs the same code Poll records for a signal death, e.g. signal 9 as 2147483657
    // (0x80000009).
    static void LogSignal(const std::string& name, int signal) {
        AppendDeviceLog("process " + name + " killed by signal " + std::to_string(signal) +
                        " (exit code " + std::to_string(0x80000000u + signal) + ")");
    }

    // True once the process has ended (and is reaped); waits up to `timeout_ms` (-1: forever).
    bool Poll(int timeout_ms) {
        {
            // mutex_ is not held during poll, so a concurrent ExitCode or Wait is not blocked
            // behind a long wait.
            std::lock_guard lock(mutex_);
            if (reaped_) {
                return true;
            }
        }
        pollfd p{pidfd_, POLLIN, 0};
        int ready = 0;
        while ((ready = poll(&p, 1, timeout_ms)) < 0 && errno == EINTR) {
        }
        if (ready <= 0) {
            return false;
        }
        std::lock_guard lock(mutex_);
        if (reaped_) {
            return true;
        }
        int status = 0;
        pid_t done = 0;
        while ((done = waitpid(pid_, &status, WNOHANG)) < 0 && errno == EINTR) {
        }
        // Even after the pidfd is readable, WNOHANG can still find the child not waitable; that
        // counts as not ended.
        if (done != pid_) {
            return false;
        }
        reaped_ = true;
        std::uint8_t bytes[4];
        // The child's four bytes are read low byte first, so bytes 01 00 00 C0 give 0xC0000001.
        // The read end is non-blocking, so a child that wrote nothing gives no four-byte read and
        // the host status is used instead.
        if (read(exit_pipe_, bytes, sizeof bytes) == 4) {
            exit_code_ = static_cast<DWORD>(bytes[0]) | (static_cast<DWORD>(bytes[1]) << 8) |
                         (static_cast<DWORD>(bytes[2]) << 16) |
                         (static_cast<DWORD>(bytes[3]) << 24);
        } else if (WIFEXITED(status)) {
            exit_code_ = static_cast<DWORD>(WEXITSTATUS(status));
        } else if (WIFSIGNALED(status)) {
            // A signal death becomes 0x80000000 plus the signal number, e.g. signal 11 gives
            // 0x8000000B.
            exit_code_ = 0x80000000u + static_cast<DWORD>(WTERMSIG(status));
            LogSignal(name_, WTERMSIG(status));
        }
        return true;
    }

    void CloseFds() {
        if (pidfd_ >= 0)
            close(pidfd_);
        if (exit_pipe_ >= 0)
            close(exit_pipe_);
        pidfd_ = exit_pipe_ = -1;
    }

    std::mutex mutex_;
    pid_t pid_;
    int pidfd_;
    int exit_pipe_;
    std::string name_;
    // Guarded by mutex_ together with exit_code_; once true it never goes back.
    bool reaped_ = false;
    DWORD exit_code_ = STILL_ACTIVE;
};

// The primary thread's handle: waiting on it waits for the process.
class ThreadObject : public KernelObject {
  public:
    // Shares the ProcessObject, so the process record lives while either handle is open.
    explicit ThreadObject(std::shared_ptr<ProcessObject> process) : process_(std::move(process)) {}
    DWORD Wait(DWORD milliseconds) override { return process_->Wait(milliseconds); }

  private:
    std::shared_ptr<ProcessObject> process_;
};

DWORD ErrorFromErrno(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return ERROR_FILE_NOT_FOUND;
        case EACCES:
        case EPERM:
            return ERROR_ACCESS_DENIED;
        case ENOEXEC:
        case ELIBBAD:
            return ERROR_BAD_EXE_FORMAT;
        case ENOMEM:
        case EAGAIN:
            return ERROR_NOT_ENOUGH_MEMORY;
        default:
            return ERROR_INVALID_PARAMETER;
    }
}

// Splits "prog args" the way the handheld's shell does when no application name is given.
std::pair<std::u16string, std::u16string> SplitCommandLine(std::u16string_view line) {
    std::size_t i = 0;
    while (i < line.size() && (line[i] == u' ' || line[i] == u'\t'))
        ++i;
    std::u16string program;
    // A leading quote takes everything up to the next quote as the program, so "my app" -x y gives
    // program my app and arguments -x y; with no closing quote the rest of the line is the program
    // and the arguments are empty.
    if (i < line.size() && line[i] == u'"') {
        const std::size_t close = line.find(u'"', i + 1);
        program = line.substr(i + 1, close == std::u16string_view::npos ? close : close - i - 1);
        i = close == std::u16string_view::npos ? line.size() : close + 1;
    } else {
        // Otherwise the program ends at the first space or tab, so prog  a  b gives prog and a  b,
        // with inner spacing of the arguments kept.
        const std::size_t end = line.find_first_of(u" \t", i);
        program = line.substr(i, end == std::u16string_view::npos ? end : end - i);
        i = end == std::u16string_view::npos ? line.size() : end;
    }
    while (i < line.size() && (line[i] == u' ' || line[i] == u'\t'))
        ++i;
    return {program, std::u16string(line.substr(i))};
}

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

std::shared_ptr<ProcessObject> FindProcess(HANDLE handle) {
    return FindHandleAs<ProcessObject>(handle);
}

}  // namespace

}  // namespace platform::kernel

namespace platform {

// Installs the watcher for this thread and remembers the previous one, so nested watches form a
// stack and only the innermost is called.
ScopedProcessStartWatch::ScopedProcessStartWatch(std::function<void(StartedProcess)> watcher)
    : watcher_(std::move(watcher)), outer_(kernel::t_start_watcher) {
    kernel::t_start_watcher = &watcher_;
}

// Restores the outer watcher, so watches must end in the reverse order of their creation.
ScopedProcessStartWatch::~ScopedProcessStartWatch() {
    kernel::t_start_watcher = outer_;
}

}  // namespace platform

using namespace platform;
using namespace platform::kernel;

BOOL CreateProcessW(LPCWSTR application, LPWSTR command_line, LPSECURITY_ATTRIBUTES,
                    LPSECURITY_ATTRIBUTES, BOOL, DWORD flags, LPVOID, LPCWSTR, LPSTARTUPINFOW,
                    LPPROCESS_INFORMATION info) {
    // CREATE_NEW_CONSOLE is the only flag accepted; any other bit fails the call.
    if (info == nullptr || (flags & ~CREATE_NEW_CONSOLE) != 0) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    std::u16string program;
    std::u16string arguments;
    // With an application name the whole command line becomes the arguments, unsplit; otherwise
    // the first word of the command line names the program.
    if (application != nullptr && *application != 0) {
        program = application;
        if (command_line != nullptr)
            arguments = command_line;
    } else if (command_line != nullptr) {
        std::tie(program, arguments) = SplitCommandLine(command_line);
    }
    const auto path = ResolveProgram(program);
    if (!path) {
        return Fail(ERROR_FILE_NOT_FOUND);
    }

    int exit_pipe[2];
    // Both ends start close-on-exec so no other child spawned meanwhile inherits them, and the
    // read end stays non-blocking for Poll's read.
    if (pipe2(exit_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return Fail(ErrorFromErrno(errno));
    }
    // The write end must be blocking in the child; only the read end stays non-blocking.
    fcntl(exit_pipe[1], F_SETFL, 0);

    std::vector<std::string> env_strings;
    const std::string exit_var = std::string(kExitFdVariable) + "=";
    // Any inherited exit-pipe variable is dropped so the child sees only its own descriptor.
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, exit_var.c_str(), exit_var.size()) != 0)
            env_strings.emplace_back(*e);
    }
    env_strings.push_back(exit_var + std::to_string(exit_pipe[1]));
    std::vector<char*> envp;
    for (auto& s : env_strings)
        envp.push_back(s.data());
    envp.push_back(nullptr);

    std::string path_text = path->string();
    std::string argument_text = Utf16ToUtf8(arguments);
    // All arguments go to the child as a single argv entry after the program path; with none, argv
    // holds only the path.
    std::vector<char*> argv{path_text.data()};
    if (!argument_text.empty())
        argv.push_back(argument_text.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 onto itself clears close-on-exec for the child only.
    posix_spawn_file_actions_adddup2(&actions, exit_pipe[1], exit_pipe[1]);
    pid_t pid = 0;
    const int error =
        posix_spawn(&pid, path_text.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end is closed in every case, leaving the child as its only
    // writer.
    close(exit_pipe[1]);
    if (error != 0) {
        close(exit_pipe[0]);
        return Fail(ErrorFromErrno(error));
    }
    // Runs right after spawn while the child is not yet reaped, so the pid cannot name another
    // process.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) {
        // Cannot happen on a kernel that has pidfds; do not leave an unwaitable child behind.
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        close(exit_pipe[0]);
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    // Sets close-on-exec on the pidfd so later children do not inherit it.
    fcntl(pidfd, F_SETFD, FD_CLOEXEC);
    auto process =
        std::make_shared<ProcessObject>(pid, pidfd, exit_pipe[0], path->filename().string());
    // Two handles are made, each closed separately by CloseHandle; the thread id is the pid.
    info->hProcess = AddHandle(process);
    info->hThread = AddHandle(std::make_shared<ThreadObject>(process));
    info->dwProcessId = static_cast<DWORD>(pid);
    info->dwThreadId = static_cast<DWORD>(pid);
    // The watcher gets a third, separate handle to the same process.
    if (t_start_watcher != nullptr) {
        (*t_start_watcher)(StartedProcess{.process = AddHandle(process),
                                          .pid = static_cast<DWORD>(pid),
                                          .program = path->filename().u16string(),
                                          .arguments = arguments});
    }
    return TRUE;
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exit_code) {
    auto found = FindProcess(process);
    if (!found) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    // The handle is checked before the pointer, so a bad handle reports ERROR_INVALID_HANDLE even
    // with a null pointer.
    if (exit_code == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    *exit_code = found->ExitCode();
    return TRUE;
}

DWORD GetProcessId(HANDLE process) {
    auto found = FindProcess(process);
    if (!found) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return static_cast<DWORD>(found->pid());
}

DWORD GetCurrentProcessId() {
    return static_cast<DWORD>(getpid());
}

// std::exit runs static destructors, which the never-deleted handle and module tables outlive.
void ExitProcess(UINT exit_code) {
    std::exit(static_cast<int>(exit_code));
}
