/*
 * Watches one folder with Linux inotify on its own thread and calls the callback when the folder's
 * files may have changed. Start opens a nonblocking inotify descriptor and an eventfd, watches the
 * parent for entries coming and going, then the folder itself, and only then starts Run. Run waits
 * on both descriptors, reads every queued event, and calls the callback once per batch that
 * touched the folder or named it in the parent, watching the folder again in that case. Stop wakes
 * Run through the eventfd, joins it and closes both descriptors; the destructor calls it.
 */
#include "program_folder_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace handheld::daemon {
namespace {

// What changes the folder's programs: a file coming, going, renamed into place or rewritten.
constexpr std::uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                        IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
// The parent gets only entry events, which is enough to see the folder itself created, deleted or
// renamed in or out.
constexpr std::uint32_t kRootEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

}  // namespace

ProgramFolderWatch::ProgramFolderWatch(std::filesystem::path folder, std::function<void()> changed)
    : folder_(std::move(folder)), changed_(std::move(changed)) {}

ProgramFolderWatch::~ProgramFolderWatch() {
    Stop();
}

bool ProgramFolderWatch::Start(std::string* error) {
    // IN_NONBLOCK lets the read loop in Run end with -1 once the queue is empty instead of
    // blocking there.
    inotify_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    stop_ = eventfd(0, EFD_CLOEXEC);
    if (inotify_ < 0 || stop_ < 0 ||
        inotify_add_watch(inotify_, folder_.parent_path().c_str(), kRootEvents | IN_ONLYDIR) < 0) {
        *error = "cannot watch " + folder_.string() + ": " + std::strerror(errno);
        // Closes whichever descriptors did open; no thread exists yet, so nothing is joined.
        Stop();
        return false;
    }
    // A folder that is missing now is no error: folder_watch_ stays -1 until the parent reports
    // the folder.
    WatchFolder();
    // The thread starts last because Run reads inotify_, stop_ and folder_watch_ without a lock.
    thread_ = std::thread([this] { Run(); });
    return true;
}

void ProgramFolderWatch::Stop() {
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        // Any write makes the eventfd readable, so the poll in Run returns with fds[1] set.
        const ssize_t written = write(stop_, &one, sizeof one);
        (void)written;
        thread_.join();
    }
    // Closed only after the join, so Run never polls a closed descriptor; resetting to -1 makes a
    // second Stop, such as the destructor's, do nothing.
    for (int* fd : {&inotify_, &stop_}) {
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
    }
}

void ProgramFolderWatch::WatchFolder() {
    // The same folder gives the same watch back; a folder that is not there yet is watched once
    // the root says it came.
    folder_watch_ = inotify_add_watch(inotify_, folder_.c_str(), kFolderEvents | IN_ONLYDIR);
}

void ProgramFolderWatch::Run() {
    alignas(inotify_event) char buffer[4096];
    while (true) {
        pollfd fds[2] = {{inotify_, POLLIN, 0}, {stop_, POLLIN, 0}};
        // Waits without a timeout; a signal retries, any other poll failure ends the thread and
        // the callback no longer runs.
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // The stop is checked before reading, so events still queued at stop are dropped.
        if (fds[1].revents != 0) {
            return;
        }
        bool changed = false;
        ssize_t got = 0;
        while ((got = read(inotify_, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // Each record is the fixed header plus len bytes of padded name, so the next one
                // starts that far on.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if (event->wd == folder_watch_) {
                    changed = true;
                } else if (event->len > 0 && folder_.filename() == event->name) {
                    changed = true;
                    WatchFolder();
                }
            }
        }
        // Many events in one wakeup give one callback.
        if (changed) {
            changed_();
        }
    }
}

}  // namespace handheld::daemon
