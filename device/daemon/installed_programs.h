// The programs installed in the device that a person starts from the Start screen
// (start_screen.h): every "<root>/Windows/*.exe" whose image carries windows' resources, a dialog
// or an icon. A program without them (one that only runs on events and shows nothing of its own)
// is not listed. The images are read from their files, as module_images.h reads them: no code of a
// program runs in the daemon.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace handheld::daemon {

struct InstalledProgram {
    std::string file;  // as installed: "tarvel.exe"
    std::string name;  // what the Start screen calls it: "Tarvel"
    int icon = 0;      // the program's icon: its lowest-numbered icon group, 0 when it has none
    bool operator==(const InstalledProgram&) const = default;
};

// "tarvel.exe" -> "Tarvel": the file name without ".exe", its first letter upper case.
std::string ProgramDisplayName(std::string_view file);

// The program in `file` as the Start screen lists it, or nullopt when it is not listed (no
// windows' resources, not a program of the device, unreadable).
std::optional<InstalledProgram> ReadInstalledProgram(const std::filesystem::path& file);

// The listed programs of a program folder, by name. An image is read again only when its file
// changed (another file, size or time), so asking often costs a look at the folder. Safe to use
// from several threads.
class InstalledPrograms {
  public:
    explicit InstalledPrograms(std::filesystem::path folder) : folder_(std::move(folder)) {}

    std::vector<InstalledProgram> List();

  private:
    struct Stamp {
        std::uint64_t inode = 0;
        std::uint64_t size = 0;
        std::int64_t modified_ns = 0;
        bool operator==(const Stamp&) const = default;
    };
    struct Seen {
        Stamp stamp;
        std::optional<InstalledProgram> program;
    };

    std::filesystem::path folder_;
    std::mutex mutex_;
    std::map<std::string, Seen> seen_;  // by file name
};

}  // namespace handheld::daemon
