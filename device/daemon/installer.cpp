/*
 * Installs and removes the suite on the device's file system around the setup library's four
 * hooks. InstallSuite collects the suite and platform files present in the source, stages and
 * loads the setup library, and asks Install_Init. It then copies each file through a Copier that
 * keeps replaced files aside, writes the manifest and asks Install_Exit, which can make the Copier
 * roll the copy back. UninstallSuite takes its list from the manifest or the program folder, asks
 * Uninstall_Init, deletes the files and the manifest, then calls Uninstall_Exit. The SetupLibrary
 * lives until either call returns, so its hooks stay loaded throughout.
 */
#include "installer.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <system_error>

#include "platform/host/device_log.h"
#include "platform/host/device_root.h"
#include "platform/module.h"
#include "platform/host/process.h"
#include "platform/host/strings.h"
#include "platform/setup.h"

namespace handheld::daemon {
namespace {

namespace fs = std::filesystem;

// The install folder the hooks are told, as a device path; the next constant names, also as a
// device path, the file that Load copies to StagingFolder() / kSetupLibrary.
constexpr char16_t kInstallDir[] = u"\\Windows";
constexpr char16_t kStagedSetupLibrary[] = u"\\Temp\\setup\\installhook.dll";

fs::path StagingFolder() {
    return platform::DeviceRoot() / "Temp" / "setup";
}

// Which suite files are installed, so that removal takes exactly those.
fs::path ManifestPath() {
    return platform::DeviceRoot() / "suite.manifest";
}

// A missing manifest leaves the stream failed, so the loop never runs and the list comes back
// empty; UninstallSuite then scans the program folder, and InstallSuite's roll-back deletes the
// manifest instead of rewriting it.
std::vector<std::string> ReadManifest() {
    std::vector<std::string> files;
    std::ifstream in(ManifestPath());
    for (std::string line; std::getline(in, line);) {
        // Only names the installer itself writes; anything else in the file is ignored.
        if (std::find(std::begin(kSuiteFiles), std::end(kSuiteFiles), line) !=
            std::end(kSuiteFiles)) {
            files.push_back(line);
        }
    }
    return files;
}

// Truncates and rewrites the whole manifest, one name per line; the result is the stream's state
// after flushing, so a file that could not be opened or written gives false.
bool WriteManifest(const std::vector<std::string>& files) {
    std::ofstream out(ManifestPath(), std::ios::trunc);
    for (const std::string& file : files) {
        out << file << '\n';
    }
    return static_cast<bool>(out.flush());
}

// The filter that keeps platform files such as lap_pw.dll out of the manifest, so that removal
// leaves them in place.
bool IsSuiteFile(const std::string& name) {
    return std::find(std::begin(kSuiteFiles), std::end(kSuiteFiles), name) != std::end(kSuiteFiles);
}

// The setup library, loaded from the staging folder; unloaded when this goes.
class SetupLibrary {
  public:
    // nullopt-like: no library at `file` means no hooks; an error means it exists but is unusable.
    static std::expected<SetupLibrary, std::string> Load(const fs::path& file) {
        // An absent file gives a library with no module: loaded() is false, and each hook method
        // answers its continue or done code without calling anything.
        SetupLibrary library;
        std::error_code ec;
        if (!fs::exists(file, ec)) {
            return library;
        }
        // The library is copied into the staging folder and loaded from there, so the module the
        // hooks run from is the staged copy, not the file in the source or program folder.
        fs::create_directories(StagingFolder(), ec);
        fs::copy_file(file, StagingFolder() / kSetupLibrary, fs::copy_options::overwrite_existing,
                      ec);
        if (ec) {
            return std::unexpected("cannot stage the setup library: " + ec.message());
        }
        // Once module_ is set, the destructor of `library` frees it and deletes the staged copy,
        // on the error returns below as well.
        library.module_ = LoadLibraryW(kStagedSetupLibrary);
        if (library.module_ == nullptr) {
            return std::unexpected("cannot load the setup library " + file.string() + " (error " +
                                   std::to_string(GetLastError()) + ")");
        }
        library.install_init_ =
            reinterpret_cast<PFN_Install_Init>(GetProcAddress(library.module_, "Install_Init"));
        library.install_exit_ =
            reinterpret_cast<PFN_Install_Exit>(GetProcAddress(library.module_, "Install_Exit"));
        library.uninstall_init_ =
            reinterpret_cast<PFN_Uninstall_Init>(GetProcAddress(library.module_, "Uninstall_Init"));
        library.uninstall_exit_ =
            reinterpret_cast<PFN_Uninstall_Exit>(GetProcAddress(library.module_, "Uninstall_Exit"));
        // All four entry points must resolve; a library with only some of them is refused rather
        // than run with hooks missing.
        if (!library.install_init_ || !library.install_exit_ || !library.uninstall_init_ ||
            !library.uninstall_exit_) {
            return std::unexpected("the setup library " + file.string() +
                                   " lacks one of Install_Init, Install_Exit, Uninstall_Init, "
                                   "Uninstall_Exit");
        }
        return library;
    }

    SetupLibrary() = default;
    // Moves swap every member, so the moved-from object ends with the target's previous values;
    // from a default-constructed target that means no module, and its destructor does nothing.
    SetupLibrary(SetupLibrary&& other) noexcept { *this = std::move(other); }
    SetupLibrary& operator=(SetupLibrary&& other) noexcept {
        std::swap(module_, other.module_);
        std::swap(install_init_, other.install_init_);
        std::swap(install_exit_, other.install_exit_);
        std::swap(uninstall_init_, other.uninstall_init_);
        std::swap(uninstall_exit_, other.uninstall_exit_);
        return *this;
    }
    // Only a loaded library owns the staged file, so an unloaded one leaves the staging folder
    // alone.
    ~SetupLibrary() {
        if (module_ != nullptr) {
            FreeLibrary(module_);
            std::error_code ec;
            fs::remove(StagingFolder() / kSetupLibrary, ec);
        }
    }

    bool loaded() const { return module_ != nullptr; }

    // The hook gets a null parent, TRUE as the first-call flag, the previously-installed flag and
    // the install folder; its answer is logged and returned as is.
    codeINSTALL_INIT InstallInit(bool previously_installed) const {
        if (!loaded())
            return codeINSTALL_INIT_CONTINUE;
        const auto code =
            install_init_(nullptr, TRUE, previously_installed ? TRUE : FALSE, kInstallDir);
        platform::AppendDeviceLog("install: Install_Init answered " + std::to_string(code));
        return code;
    }
    // Install_Exit is told failed_files and zeros for its other counts; without a library the
    // answer is codeINSTALL_EXIT_DONE, so InstallSuite commits.
    codeINSTALL_EXIT InstallExit(WORD failed_files) const {
        if (!loaded())
            return codeINSTALL_EXIT_DONE;
        const auto code = install_exit_(nullptr, kInstallDir, 0, failed_files, 0, 0, 0);
        platform::AppendDeviceLog("install: Install_Exit answered " + std::to_string(code));
        return code;
    }
    // Without a library removal goes on, since UninstallSuite compares this answer against
    // codeUNINSTALL_INIT_CONTINUE.
    codeUNINSTALL_INIT UninstallInit() const {
        if (!loaded())
            return codeUNINSTALL_INIT_CONTINUE;
        const auto code = uninstall_init_(nullptr, kInstallDir);
        platform::AppendDeviceLog("uninstall: Uninstall_Init answered " + std::to_string(code));
        return code;
    }
    // Uninstall_Exit's answer is only logged: the files are already deleted by the time it is
    // called.
    void UninstallExit() const {
        if (!loaded())
            return;
        const auto code = uninstall_exit_(nullptr);
        platform::AppendDeviceLog("uninstall: Uninstall_Exit answered " + std::to_string(code));
    }

  private:
    HINSTANCE module_ = nullptr;
    PFN_Install_Init install_init_ = nullptr;
    PFN_Install_Exit install_exit_ = nullptr;
    PFN_Uninstall_Init uninstall_init_ = nullptr;
    PFN_Uninstall_Exit uninstall_exit_ = nullptr;
};

// Files copied into the program folder, with what each replaced kept aside until the
// installation is done.
class Copier {
  public:
    // Replaced files are kept in the staging folder's backup subfolder until Commit or RollBack
    // deletes it.
    Copier() : backup_(StagingFolder() / "backup") {}

    // Copies `from` to the program folder; false (with `error`) when it cannot.
    bool Copy(const fs::path& from, std::string* error) {
        // `to` is the final name and `temp` a sibling with ".new" appended: lap_qz.dll is written
        // as lap_qz.dll.new, then renamed over.
        const fs::path to = platform::ProgramFolder() / from.filename();
        const fs::path temp = platform::ProgramFolder() / (from.filename().string() + ".new");
        std::error_code ec;
        fs::create_directories(platform::ProgramFolder(), ec);
        fs::create_directories(backup_, ec);
        // Copied aside and renamed into place: a program of the device that runs the old file
        // keeps running it, and nobody sees half a file.
        fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            *error = "cannot copy " + from.string() + ": " + ec.message();
            fs::remove(temp, ec);
            return false;
        }
        // An existing file is moved into the backup folder before the rename and recorded in the
        // entry, so that RollBack and the failure path below can put it back.
        Entry entry{to, std::nullopt};
        if (fs::exists(to, ec)) {
            const fs::path kept = backup_ / from.filename();
            fs::rename(to, kept, ec);
            if (ec) {
                *error = "cannot replace " + to.string() + ": " + ec.message();
                fs::remove(temp, ec);
                return false;
            }
            entry.replaced = kept;
        }
        fs::rename(temp, to, ec);
        if (ec) {
            *error = "cannot install " + to.string() + ": " + ec.message();
            if (entry.replaced) {
                // The original is returned to its place before the temporary copy is deleted, so a
                // failed Copy leaves this file as it was.
                fs::rename(*entry.replaced, to, ec);
            }
            fs::remove(temp, ec);
            return false;
        }
        // Only a fully installed file gets an entry, so RollBack never touches a file whose Copy
        // failed.
        entries_.push_back(entry);
        return true;
    }

    // Undoes the copies in reverse order, deleting each installed file and renaming its kept
    // original back, then deletes the backup folder; errors are not checked, so every entry is
    // tried.
    void RollBack() {
        std::error_code ec;
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
            fs::remove(it->path, ec);
            if (it->replaced) {
                fs::rename(*it->replaced, it->path, ec);
            }
        }
        entries_.clear();
        fs::remove_all(backup_, ec);
    }

    // Keeps the installed files and discards the originals kept aside; after this RollBack has
    // nothing to undo.
    void Commit() {
        entries_.clear();
        std::error_code ec;
        fs::remove_all(backup_, ec);
    }

  private:
    struct Entry {
        fs::path path;
        std::optional<fs::path> replaced;
    };
    fs::path backup_;
    std::vector<Entry> entries_;
};

}  // namespace

std::expected<InstallOutcome, std::string> InstallSuite(const fs::path& source,
                                                        const HookCalling& calling) {
    std::vector<std::string> files;
    std::error_code ec;
    // Suite files come first, in table order, and only those present in the source; platform files
    // alone are not enough, so a source holding only lap_pw.dll is refused.
    for (const char* name : kSuiteFiles) {
        if (fs::is_regular_file(source / name, ec)) {
            files.emplace_back(name);
        }
    }
    if (files.empty()) {
        return std::unexpected("no program or module of the suite in " + source.string());
    }
    for (const char* name : kPlatformFiles) {
        if (fs::is_regular_file(source / name, ec)) {
            files.emplace_back(name);
        }
    }

    // Loading fails only when the library exists but cannot be staged, loaded or resolved; nothing
    // has been copied yet, so the device is unchanged.
    auto setup = SetupLibrary::Load(source / kSetupLibrary);
    if (!setup) {
        return std::unexpected(setup.error());
    }
    InstallOutcome outcome;
    outcome.hooks = setup->loaded();
    // A manifest left by an earlier install is what the hook learns as previously installed.
    const bool previously_installed = fs::exists(ManifestPath(), ec);
    // A cancel from Install_Init is not an error: the outcome comes back with done false and no
    // files.
    if (setup->InstallInit(previously_installed) != codeINSTALL_INIT_CONTINUE) {
        outcome.message = "the setup library's Install_Init cancelled the installation";
        platform::AppendDeviceLog("install: cancelled");
        return outcome;
    }

    Copier copier;
    for (const std::string& name : files) {
        std::string error;
        // The first file that cannot be copied undoes all the earlier ones, so the device never
        // keeps part of the suite.
        if (!copier.Copy(source / name, &error)) {
            copier.RollBack();
            platform::AppendDeviceLog("install: " + error + "; nothing installed");
            return std::unexpected(error + "; nothing was installed");
        }
    }
    std::vector<std::string> suite;
    // Only suite files are recorded: copying tarvel.exe, lap_qz.dll and lap_pw.dll writes just the
    // first two.
    std::copy_if(files.begin(), files.end(), std::back_inserter(suite), IsSuiteFile);
    // The old manifest is read before it is overwritten, so a roll-back asked for by Install_Exit
    // can restore it.
    const std::vector<std::string> previous_manifest = ReadManifest();
    if (!WriteManifest(suite)) {
        copier.RollBack();
        return std::unexpected("cannot write " + ManifestPath().string() + "; nothing installed");
    }
    outcome.files = files;

    // The caller hears of Install_Exit before it runs, since the hook may wait for a person; with
    // no library nothing is announced.
    if (calling && setup->loaded()) {
        calling("Install_Exit");
    }
    // codeINSTALL_EXIT_UNINSTALL undoes the copies and restores the manifest: deleted when the old
    // one held no suite names, rewritten otherwise; outcome.files still lists the copied files.
    if (setup->InstallExit(0) == codeINSTALL_EXIT_UNINSTALL) {
        copier.RollBack();
        if (previous_manifest.empty()) {
            fs::remove(ManifestPath(), ec);
        } else {
            WriteManifest(previous_manifest);
        }
        outcome.message =
            "the setup library's Install_Exit asked for the installation to be "
            "undone; it was rolled back";
        platform::AppendDeviceLog("install: rolled back");
        return outcome;
    }
    // Committing only after Install_Exit accepts keeps the originals available until that answer.
    copier.Commit();
    outcome.done = true;
    std::string list;
    for (const std::string& name : files) {
        list += (list.empty() ? "" : ", ") + name;
    }
    outcome.message = "installed " + list;
    platform::AppendDeviceLog("install: " + list);
    return outcome;
}

std::expected<InstallOutcome, std::string> UninstallSuite(const HookCalling& calling) {
    std::vector<std::string> files = ReadManifest();
    std::error_code ec;
    if (files.empty()) {
        // Installed before the manifest existed, or by hand: take the suite's files that are there.
        for (const char* name : kSuiteFiles) {
            if (fs::is_regular_file(platform::ProgramFolder() / name, ec)) {
                files.emplace_back(name);
            }
        }
    }
    if (files.empty()) {
        return std::unexpected("the suite is not installed in " + platform::DeviceRoot().string());
    }
    // The hooks run from a staged copy, so the loop below can delete the installed installhook.dll
    // along with the other files while its hooks are loaded.
    auto setup = SetupLibrary::Load(platform::ProgramFolder() / kSetupLibrary);
    if (!setup) {
        return std::unexpected(setup.error());
    }
    InstallOutcome outcome;
    outcome.hooks = setup->loaded();
    if (calling && setup->loaded()) {
        calling("Uninstall_Init");
    }
    if (setup->UninstallInit() != codeUNINSTALL_INIT_CONTINUE) {
        outcome.message = "the setup library's Uninstall_Init cancelled the removal";
        platform::AppendDeviceLog("uninstall: cancelled");
        return outcome;
    }
    std::string list;
    for (const std::string& name : files) {
        // Removal errors are not checked, so a file that cannot be deleted does not stop the rest;
        // the list names every file tried.
        fs::remove(platform::ProgramFolder() / name, ec);
        list += (list.empty() ? "" : ", ") + name;
    }
    // With the manifest gone, the next install is not reported as previously installed.
    fs::remove(ManifestPath(), ec);
    setup->UninstallExit();
    outcome.done = true;
    outcome.files = files;
    outcome.message = "removed " + list;
    platform::AppendDeviceLog("uninstall: " + list);
    return outcome;
}

}  // namespace handheld::daemon
