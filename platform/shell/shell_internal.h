// What the shell's files share.
#pragma once

#include "../user/window.h"
#include "platform/shell.h"

namespace platform::shell {

// The shell's data of a window, made on first use.
user::ShellInfo& ShellOf(user::Window& window);
// Routes taps on the bars and soft-key choices to the shell (once per process).
void InstallInputHooks();

}  // namespace platform::shell
