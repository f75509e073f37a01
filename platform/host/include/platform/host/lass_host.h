// The authentication subsystem as the device's authentication host runs it.
//
// On a running device, VerifyUser and LASSReloadConfig (lass.h) in every program are handed to the
// device, which passes them to its authentication host: one long-lived process that keeps the
// active plugin loaded and runs one verification at a time. The host itself verifies with the
// calls below, which work in the calling process as VerifyUser does when no device runs.
#pragma once

#include "platform/lap.h"
#include "platform/types.h"

namespace platform::lass {

// The platform's authentication event for the device (re)starting: the device asks each host that
// starts for it once, before any request. Unlike AE_PLATFORM_EVENT, plugins may challenge it; a
// plugin with a lock still pending shows its lock screen again.
inline constexpr GUID AE_DEVICE_START = {
    0x5B2E7D41, 0x3C9A, 0x4F0E, {0x9D, 0x61, 0x0A, 0x7C, 0x2B, 0x84, 0xE5, 0x13}};

BOOL VerifyUserInProcess(const GUID* event, LPCWSTR display_text, HWND parent, DWORD options,
                         PVOID extension);
void ReloadConfigInProcess();

}  // namespace platform::lass
