// The installation or removal of the suite the device is going through. The setup library's
// Install_Exit and Uninstall_Init run tarvel on the device's screen and wait for a person, so the
// installer runs on a thread of its own: a request starts it and is answered once the hook has
// been called (or the job has ended), and the job's outcome is asked for separately.
//
// A job's state: "waiting" (a hook waits, named in "hook"), then one of "done" (installed or
// removed), "rolled back" (Install_Exit undid the installation), "cancelled" (Install_Init or
// Uninstall_Init said no) or "failed" (the installer's error, in "message").
#pragma once

#include <chrono>
#include <filesystem>

#include "api_error.h"
#include "process_table.h"

namespace handheld::daemon {

enum class SetupKind { kInstall, kUninstall };

// Starts installing the suite from `source` or removing it; 409 while another job waits. The
// programs the hooks start are recorded and watched in `processes`.
ApiAnswer StartSetupJob(SetupKind kind, const std::filesystem::path& source,
                        ProcessTable& processes);

// The latest job, after waiting up to `wait` for it to end; {"state": "none"} when there was none.
nlohmann::json SetupJobJson(std::chrono::milliseconds wait);

}  // namespace handheld::daemon
