// The device's installer: puts the suite into the device as the handheld's CAB installer does,
// calling the suite's setup library (installhook.dll) at its four points.
//
// Install: the setup library is loaded from a staging folder (<root>/Temp/setup) before anything
// is copied; Install_Init may cancel; the files are copied into <root>/Windows (files they replace
// are kept aside); Install_Exit answering codeINSTALL_EXIT_UNINSTALL rolls the copy back and
// restores what was replaced. Uninstall: Uninstall_Init may cancel; the suite's files are removed;
// Uninstall_Exit is called. A suite without a setup library is installed and removed without
// hooks. The platform's own files that come with the suite (lap_pw.dll) stay on removal: the
// device falls back to that plugin.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace handheld::daemon {

// The suite's files, by device name, and the platform's files installed with it.
inline constexpr const char* kSuiteFiles[] = {"tarvel.exe", "Zadedodu.exe", "lap_qz.dll",
                                              "installhook.dll", "sms_qz.dll"};
inline constexpr const char* kPlatformFiles[] = {"lap_pw.dll"};
inline constexpr char kSetupLibrary[] = "installhook.dll";

struct InstallOutcome {
    bool done = false;               // false: cancelled or rolled back (see `message`)
    bool hooks = false;              // whether a setup library was called
    std::vector<std::string> files;  // copied (or, after a roll-back, copied and taken back)
    std::string message;
};

// Installs the files of the suite found in `source` (a build's program folder). An error (no
// suite in `source`, a setup library that cannot be loaded, a file that cannot be copied) leaves
// the device as it was.
// `calling` is told the hook's name just before Install_Exit or Uninstall_Init is called: those
// two may wait for a person (the suite's setup library runs tarvel on the device's screen).
using HookCalling = std::function<void(const std::string& hook)>;

std::expected<InstallOutcome, std::string> InstallSuite(const std::filesystem::path& source,
                                                        const HookCalling& calling = {});

// Removes the installed suite. An error when nothing is installed.
std::expected<InstallOutcome, std::string> UninstallSuite(const HookCalling& calling = {});

}  // namespace handheld::daemon
