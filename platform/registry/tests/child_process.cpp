/*
 * Starts the registry_child program with its standard input and output connected to pipes, then
 * talks to it a line at a time. Send writes one line to its input. ReadLine splits its output into
 * whole lines, keeping any partial line in pending_ between calls. Kill and Wait end and reap the
 * child. The destructor closes both pipes first, then kills and waits if the child is still
 * running.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace registry_test {

ChildProcess::ChildProcess(const std::vector<std::string>& args) {
    int in[2], out[2];
    // Both pipes are close-on-exec so the parent's ends do not leak into the child. The dup2
    // actions give the child its own copies on fds 0 and 1, which do not keep that flag. If a pipe
    // cannot be made, pid_ stays -1 and started() is false.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(REGISTRY_CHILD));
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, REGISTRY_CHILD, &actions, nullptr, argv.data(), environ) != 0) {
        pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes the child's ends of the pipes. Then the child sees end of input once
    // to_child_ closes, and ReadLine sees end of output once the child exits.
    close(in[0]);
    close(out[1]);
    to_child_ = in[1];
    from_child_ = out[0];
}

ChildProcess::~ChildProcess() {
    if (to_child_ >= 0) {
        close(to_child_);
    }
    if (from_child_ >= 0) {
        close(from_child_);
    }
    if (pid_ > 0) {
        Kill();
        Wait();
    }
}

void ChildProcess::Send(const std::string& line) {
    const std::string text = line + "\n";
    if (write(to_child_, text.data(), text.size()) < 0) {
        // The child is gone; its exit code tells the test why.
    }
}

std::optional<std::string> ChildProcess::ReadLine() {
    for (;;) {
        // Whole lines already in pending_ are handed out before any new read. Bytes after the last
        // newline wait there for the next call.
        if (const auto end = pending_.find('\n'); end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        char buffer[4096];
        const ssize_t n = read(from_child_, buffer, sizeof buffer);
        // A read interrupted by a signal is retried. End of output (0) or any other error ends the
        // output.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return std::nullopt;
        }
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
}

void ChildProcess::Kill() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
    }
}

int ChildProcess::Wait() {
    if (pid_ <= 0) {
        return -1;
    }
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    // A normal exit gives its exit code, and death by a signal gives the negated signal number:
    // SIGKILL (9) gives -9.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

}  // namespace registry_test
