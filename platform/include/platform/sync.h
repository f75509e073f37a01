// Named mutexes, visible to every process of the device.
//
// A named mutex exists while some process holds a handle to it: creating one that exists opens
// it and answers ERROR_ALREADY_EXISTS; OpenMutexW finds only an existing one. When its last handle
// is closed, or the last process holding one ends (even killed), it is gone. Names are
// case-sensitive, at most 260 characters (MAX_PATH). Ownership (WaitForSingleObject, ReleaseMutex)
// is per thread and recursive, across processes too; a mutex whose owner died is simply free again.
//
// Kept as lock files in <root>/objects/: each holder keeps a shared lock on the object's file,
// so the kernel releases it with the holder, and creating, opening and the last close happen
// under a device-wide guard lock so that "exists" has one answer at a time.
#pragma once

#include "platform/types.h"

inline constexpr DWORD MUTEX_ALL_ACCESS = 0x1F0001;
inline constexpr DWORD SYNCHRONIZE = 0x00100000;
inline constexpr LONG ERROR_NOT_OWNER = 288;
inline constexpr LONG ERROR_FILENAME_EXCED_RANGE = 206;

struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// Last error: ERROR_ALREADY_EXISTS when the name existed (initial ownership is then not taken),
// else ERROR_SUCCESS.
HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initial_owner, LPCWSTR name);
// Null and ERROR_FILE_NOT_FOUND when no such mutex exists.
HANDLE OpenMutexW(DWORD access, BOOL inherit, LPCWSTR name);
BOOL ReleaseMutex(HANDLE mutex);
