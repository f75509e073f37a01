// The contract of a Local Authentication Plugin, as the authentication subsystem calls it.
//
// A plugin exports InitLAP, DeinitLAP and VerifyUser by name (C linkage). This header only
// describes them; it declares no function, so that a plugin can define its own VerifyUser next to
// the platform's VerifyUser of lass.h.
#pragma once

#include "platform/types.h"

// The structure InitLAP receives: its first field is its size (8).
struct InitLap {
    DWORD size;
    DWORD flags;
};

using PFN_InitLAP = BOOL (*)(InitLap* init);
using PFN_DeinitLAP = void (*)();
using PFN_VerifyUser = BOOL (*)(const GUID* event, LPCWSTR display_text, HWND parent, DWORD options,
                                PVOID extension);

// The platform's authentication event that plugins never challenge.
inline constexpr GUID AE_PLATFORM_EVENT = {
    0x8E6B0AF7, 0x9295, 0x45B4, {0x8B, 0x73, 0x55, 0xD9, 0x53, 0x04, 0x14, 0x4E}};
