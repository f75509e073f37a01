// One daemon per device root: the lock file that says a daemon runs, and the file that tells the
// tool where it listens.
//
//   <root>/daemon.lock   held (flock) by the running daemon for its whole life; the kernel lets go
//                        of it when the daemon ends in any way, so a crash never leaves a stale
//                        "running" behind
//   <root>/daemon.port   the port the daemon's API listens on (127.0.0.1), written once it listens
#pragma once

#include <filesystem>
#include <optional>

namespace handheld::daemon {

class RootLock {
  public:
    // Takes the root's lock without waiting; nullopt when another process holds it (or the root
    // cannot be created).
    static std::optional<RootLock> TryAcquire(const std::filesystem::path& root);

    RootLock(RootLock&& other) noexcept;
    RootLock& operator=(RootLock&& other) noexcept;
    RootLock(const RootLock&) = delete;
    RootLock& operator=(const RootLock&) = delete;
    ~RootLock();

  private:
    explicit RootLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// Whether a daemon holds the root's lock right now.
bool DaemonRunning(const std::filesystem::path& root);

std::filesystem::path PortFilePath(const std::filesystem::path& root);
// The port written by the running daemon; nullopt when there is none or it is unreadable.
std::optional<int> ReadPort(const std::filesystem::path& root);
bool WritePort(const std::filesystem::path& root, int port);
void RemovePort(const std::filesystem::path& root);

}  // namespace handheld::daemon
