// Where program and module names resolve (platform/process.h describes the rules).
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host/device_root.h"
#include "platform/host/process.h"
#include "platform/host/strings.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// A file of `folder` whose name equals `name`, exactly or else without regard to case.
std::optional<fs::path> FindInFolder(const fs::path& folder, const std::string& name) {
    // Errors are collected in ec rather than thrown, so a missing or unreadable folder simply
    // yields no match.
    std::error_code ec;
    const fs::path exact = folder / name;
    if (fs::is_regular_file(exact, ec)) {
        return exact;
    }
    // Falls back to a case-blind scan that compares in UTF-16. The first regular file that matches
    // in directory order wins, so when two names differ only in case, which one is picked is not
    // fixed.
    const std::u16string wanted = Utf8ToUtf16(name);
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (EqualsIgnoreCase(Utf8ToUtf16(it->path().filename().string()), wanted) &&
            it->is_regular_file(ec)) {
            return it->path();
        }
    }
    return std::nullopt;
}

std::vector<fs::path> SearchFolders() {
    // The program folder is always searched first. HANDHELD_PROGRAM_PATH entries, separated by
    // colons, follow in their given order, and empty entries such as the middle one in "a::b" are
    // skipped.
    std::vector<fs::path> folders{ProgramFolder()};
    if (const char* env = std::getenv("HANDHELD_PROGRAM_PATH"); env != nullptr) {
        std::string_view rest = env;
        while (!rest.empty()) {
            const auto colon = rest.find(':');
            const std::string_view part = rest.substr(0, colon);
            if (!part.empty()) {
                folders.emplace_back(part);
            }
            // With no colon left, the last part was all of the rest, and the loop ends.
            rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
        }
    }
    return folders;
}

}  // namespace

fs::path ProgramFolder() {
    return DeviceRoot() / "Windows";
}

std::optional<fs::path> ResolveProgram(std::u16string_view name,
                                       std::u16string_view default_extension) {
    // Backslashes become slashes so that Windows-style names split into path parts on the host.
    std::string text = Utf16ToUtf8(name);
    for (char& c : text) {
        if (c == '\\') {
            c = '/';
        }
    }
    // A name with an embedded NUL is refused outright.
    if (text.empty() || text.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    const fs::path given(text);
    std::string file = given.filename().string();
    // A name ending in a separator, or naming "." or "..", has no file to find.
    if (file.empty() || file == "." || file == "..") {
        return std::nullopt;
    }
    // "tarvel" means "tarvel.exe", as the handheld appends the default extension.
    const bool bare = file.find('.') == std::string::npos;
    // Each folder is tried with the name as given, then, only when the name has no dot, with
    // default_extension appended as is. No dot is added, so the extension must carry its own:
    // "kernel_module_b" plus ".dll" gives "kernel_module_b.dll".
    auto find = [&](const fs::path& folder) -> std::optional<fs::path> {
        if (auto found = FindInFolder(folder, file)) {
            return found;
        }
        if (bare && !default_extension.empty()) {
            return FindInFolder(folder, file + Utf16ToUtf8(default_extension));
        }
        return std::nullopt;
    };
    if (text.find('/') != std::string::npos) {
        // A device path: always inside the device root, never above it.
        fs::path folder = DeviceRoot();
        // Only the folder parts are walked, and relative_path drops any root. So "/Windows/x.exe"
        // resolves under DeviceRoot()/Windows. Any ".." refuses the whole name rather than being
        // collapsed.
        for (const auto& part : given.relative_path().parent_path()) {
            if (part == "..") {
                return std::nullopt;
            }
            if (part != ".") {
                folder /= part;
            }
        }
        return find(folder);
    }
    // A bare name is looked up folder by folder, and the first folder holding a match wins.
    for (const auto& folder : SearchFolders()) {
        if (auto found = find(folder)) {
            return found;
        }
    }
    return std::nullopt;
}

}  // namespace platform
