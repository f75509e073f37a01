// Tells the daemon when the device's program folder (<root>/Windows) may have changed: a program
// installed, replaced or removed, by the installer in another process or by hand. The Start screen
// reads the folder again then, so that the page shows the change without being asked.
//
// Linux's inotify watches the folder, and the root for the folder itself coming and going. The
// callback runs on the watch's own thread.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace handheld::daemon {

class ProgramFolderWatch {
  public:
    ProgramFolderWatch(std::filesystem::path folder, std::function<void()> changed);
    ~ProgramFolderWatch();
    ProgramFolderWatch(const ProgramFolderWatch&) = delete;
    ProgramFolderWatch& operator=(const ProgramFolderWatch&) = delete;

    // Starts watching; false (with `error`) when the system refuses.
    bool Start(std::string* error);
    // Stops watching and waits for a running callback to return.
    void Stop();

  private:
    void Run();
    void WatchFolder();

    std::filesystem::path folder_;
    std::function<void()> changed_;
    int inotify_ = -1;
    int stop_ = -1;  // an eventfd: written once to stop
    int folder_watch_ = -1;
    std::thread thread_;
};

}  // namespace handheld::daemon
