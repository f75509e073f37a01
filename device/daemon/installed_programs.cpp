/*
 * Lists the GUI programs installed in a folder for the Start screen. List scans the folder for
 * regular files ending in .exe, remembering each by inode, size and nanosecond modification time
 * so that only new or changed files have their embedded resources read again. ReadInstalledProgram
 * keeps a file only if its resources hold a dialog or an icon group, and picks as its icon the
 * lowest-numbered icon group. The result is sorted by name ignoring case.
 */
#include "installed_programs.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "module_images.h"

namespace handheld::daemon {
namespace {

namespace fs = std::filesystem;
namespace res = platform::resources;

constexpr WORD kDialogType = 5;      // RT_DIALOG
constexpr WORD kIconGroupType = 14;  // RT_GROUP_ICON

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool IsProgramName(const std::string& name) {
    // Case-insensitive, and a bare ".exe" does not count because the name must have more than the
    // suffix.
    return name.size() > 4 && Lower(name).ends_with(".exe");
}

}  // namespace

// "notes.EXE" gives "Notes"; a name without .exe keeps its suffix and only has its first letter
// raised.
std::string ProgramDisplayName(std::string_view file) {
    std::string name(file);
    if (IsProgramName(name)) {
        name.resize(name.size() - 4);
    }
    if (!name.empty()) {
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    }
    return name;
}

std::optional<InstalledProgram> ReadInstalledProgram(const fs::path& file) {
    // A file whose resources cannot be read or parsed is not listed.
    const auto bytes = ReadEmbeddedResources(file);
    if (!bytes) {
        return std::nullopt;
    }
    const auto entries = res::ParseRes(*bytes);
    if (!entries) {
        return std::nullopt;
    }
    bool windowed = false;
    int icon = 0;
    for (const res::ResourceEntry& entry : *entries) {
        // Resource types given by a string never mark a program as windowed.
        if (!entry.type.text.empty()) {
            continue;
        }
        if (entry.type.id == kIconGroupType && entry.name.text.empty()) {
            windowed = true;
            // Groups known by a name are not shown: images are asked for by number.
            icon = icon == 0 ? entry.name.id : std::min<int>(icon, entry.name.id);
        } else if (entry.type.id == kDialogType || entry.type.id == kIconGroupType) {
            windowed = true;
        }
    }
    if (!windowed) {
        return std::nullopt;
    }
    const std::string name = file.filename().string();
    return InstalledProgram{name, ProgramDisplayName(name), icon};
}

std::vector<InstalledProgram> InstalledPrograms::List() {
    std::lock_guard lock(mutex_);
    std::map<std::string, Seen> now;
    std::error_code ec;
    // An error while opening or advancing the iterator ends the scan; `seen_` is then replaced by
    // what was found so far.
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        struct stat info {};
        // stat follows symbolic links, so a link to a regular .exe file is listed, while
        // directories are skipped.
        if (!IsProgramName(name) || stat(it->path().c_str(), &info) != 0 ||
            !S_ISREG(info.st_mode)) {
            continue;
        }
        const Stamp stamp{
            static_cast<std::uint64_t>(info.st_ino), static_cast<std::uint64_t>(info.st_size),
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
        const auto known = seen_.find(name);
        // A cached entry is reused only when all three stamp parts match, including files that
        // were not programs, so those are not read again either.
        if (known != seen_.end() && known->second.stamp == stamp) {
            now.emplace(name, std::move(known->second));
        } else {
            now.emplace(name, Seen{stamp, ReadInstalledProgram(it->path())});
        }
    }
    // Files gone from the folder drop out of the cache here.
    seen_ = std::move(now);
    std::vector<InstalledProgram> listed;
    for (const auto& [name, seen] : seen_) {
        if (seen.program) {
            listed.push_back(*seen.program);
        }
    }
    // The map gives exact-name order, which stable_sort keeps among names that are equal ignoring
    // case.
    std::stable_sort(listed.begin(), listed.end(),
                     [](const InstalledProgram& a, const InstalledProgram& b) {
                         return Lower(a.name) < Lower(b.name);
                     });
    return listed;
}

}  // namespace handheld::daemon
