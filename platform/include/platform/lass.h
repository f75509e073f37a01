// The Local Authentication Subsystem: verifying the user through the active plugin.
//
// The active plugin is named by HKLM Comm\Zadedodu\LASSD\LAP ActiveLap; its module is the Dll
// value of HKLM Comm\Zadedodu\LASSD\LAP\<name>. A plugin exports InitLAP, DeinitLAP and
// VerifyUser (and the enrollment calls, which the subsystem itself never makes).
#pragma once

#include "platform/lap.h"
#include "platform/types.h"

// Hands the five arguments to the active plugin's VerifyUser and returns its answer once it has
// returned. FALSE (with GetLastError set) when no plugin can be loaded.
BOOL VerifyUser(const GUID* event, LPCWSTR display_text, HWND parent, DWORD options,
                PVOID extension);

// Makes a changed ActiveLap take effect at the next VerifyUser.
BOOL LASSReloadConfig();
