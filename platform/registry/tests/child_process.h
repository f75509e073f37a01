// Runs registry_child with pipes to its stdin and stdout.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace registry_test {

class ChildProcess {
  public:
    explicit ChildProcess(const std::vector<std::string>& args);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    void Send(const std::string& line);
    // The next whole line, or nullopt once the child's output ended (a cut-off last line counts
    // as ended: its writer died before finishing it).
    std::optional<std::string> ReadLine();
    void Kill();
    // The exit code, or -signal when it was killed.
    int Wait();

  private:
    pid_t pid_ = -1;
    int to_child_ = -1;
    int from_child_ = -1;
    std::string pending_;
};

}  // namespace registry_test
