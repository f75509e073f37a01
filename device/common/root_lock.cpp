/*
 * Lets one daemon run per root: it holds an flock on daemon.lock, and it publishes its listening
 * port in daemon.port. RootLock owns the locked descriptor, so the lock lasts exactly as long as
 * the descriptor stays open and moves with the object. DaemonRunning probes by trying the same
 * lock, and WritePort replaces the port file by rename.
 */
#include "root_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <system_error>

#include "whole_number.h"

namespace handheld::daemon {
namespace {

namespace fs = std::filesystem;

int OpenLockFile(const fs::path& root) {
    std::error_code ec;
    // A failure here is not checked; open then fails and reports it.
    fs::create_directories(root, ec);
    // O_CLOEXEC keeps programs the daemon starts from inheriting a descriptor that would keep the
    // lock held after the daemon ends.
    return open((root / "daemon.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

}  // namespace

std::optional<RootLock> RootLock::TryAcquire(const fs::path& root) {
    const int fd = OpenLockFile(root);
    if (fd < 0) {
        return std::nullopt;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return std::nullopt;
    }
    return RootLock(fd);
}

RootLock::RootLock(RootLock&& other) noexcept : fd_(other.fd_) {
    // The moved-from object no longer closes the descriptor, so the lock stays with this one.
    other.fd_ = -1;
}

RootLock& RootLock::operator=(RootLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            close(fd_);
        }
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

RootLock::~RootLock() {
    if (fd_ >= 0) {
        close(fd_);  // closing the last descriptor releases the flock
    }
}

bool DaemonRunning(const fs::path& root) {
    std::error_code ec;
    if (!fs::exists(root / "daemon.lock", ec)) {
        return false;
    }
    // Without O_CREAT, so probing never creates the lock file.
    const int fd = open((root / "daemon.lock").c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // When the probe gets the lock, no daemon holds it, and closing the descriptor gives the lock
    // straight back.
    const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
    close(fd);
    return held;
}

fs::path PortFilePath(const fs::path& root) {
    return root / "daemon.port";
}

std::optional<int> ReadPort(const fs::path& root) {
    std::ifstream in(PortFilePath(root));
    std::string text;
    // Only the first line counts.
    if (!in || !std::getline(in, text)) {
        return std::nullopt;
    }
    const auto port = ParseWhole<int>(text);
    if (!port || *port <= 0 || *port > 65535) {
        return std::nullopt;
    }
    return port;
}

bool WritePort(const fs::path& root, int port) {
    // Written aside and renamed, so the tool never reads half a number.
    const fs::path temp = root / ("daemon.port." + std::to_string(getpid()));
    {
        std::ofstream out(temp, std::ios::trunc);
        out << port << '\n';
        if (!out.flush()) {
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temp, PortFilePath(root), ec);
    return !ec;
}

void RemovePort(const fs::path& root) {
    std::error_code ec;
    fs::remove(PortFilePath(root), ec);
}

}  // namespace handheld::daemon
