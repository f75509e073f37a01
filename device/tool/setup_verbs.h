// Putting the suite into a device: install, uninstall, and provisioning: the configuration
// program's first run gone through on the running device's screen (first_run_driver.h).
#pragma once

#include "verbs.h"

namespace handheld {

inline constexpr std::string_view kInstallUsage = "install [--from DIR] [--wait]";
inline constexpr std::string_view kUninstallUsage = "uninstall [--password P] [--wait]";
inline constexpr std::string_view kProvisionUsage =
    "provision --password P --owner-name N --owner-email E [--phone NUMBER] [--force]";

int RunInstall(Args args);
int RunUninstall(Args args);
int RunProvision(Args args);

}  // namespace handheld
