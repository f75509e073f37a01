// Processes: starting the device's programs, waiting for them, their exit codes.
//
// Where programs and modules live. A device keeps its installed programs and modules in
// <root>/Windows/, under their device names ("tarvel.exe", "lap_qz.dll"; names compare without
// regard to case, as on the handheld). A name is resolved:
//   - with a path ("\Windows\tarvel.exe", "/Windows/tarvel.exe"): relative to the device root;
//   - as a bare name: in <root>/Windows/, then in each folder of HANDHELD_PROGRAM_PATH
//     (colon-separated; the build's programs folder, <build>/programs, for tests; a running device
//     adds the folder of the platform's own programs, <build>/platform_programs).
// A name that resolves nowhere fails with ERROR_FILE_NOT_FOUND.
//
// Every process started in a device is recorded in the device log (platform/host/device_log.h): the
// program's own start-up records its command line and its exit code; a process killed by a
// signal is recorded by the parent that waits for it.
//
// Exit codes are full 32-bit values: the child's platform main hands the code to its parent
// beside the 8-bit host status. A process killed by signal n ends with code 0x80000000 + n.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/types.h"

inline constexpr DWORD STILL_ACTIVE = 259;
inline constexpr LONG ERROR_BAD_EXE_FORMAT = 193;
inline constexpr DWORD INFINITE = 0xFFFFFFFF;
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_ABANDONED = 0x80;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

// Creation flags the suite may pass; others are refused with ERROR_INVALID_PARAMETER.
inline constexpr DWORD CREATE_NEW_CONSOLE = 0x00000010;
inline constexpr DWORD CREATE_SUSPENDED = 0x00000004;

struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

struct STARTUPINFOW {
    DWORD cb;
};
using LPSTARTUPINFOW = STARTUPINFOW*;

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

// `application` names the program; `command_line` is what its WinMain receives. With no
// application, the first word of the command line (quoted or up to a blank) names the program
// and the rest is its command line. Security attributes, inheritance, environment, current folder
// and start-up information are accepted and ignored, as on the handheld; CREATE_SUSPENDED is not
// supported.
BOOL CreateProcessW(LPCWSTR application, LPWSTR command_line, LPSECURITY_ATTRIBUTES process_sa,
                    LPSECURITY_ATTRIBUTES thread_sa, BOOL inherit_handles, DWORD flags,
                    LPVOID environment, LPCWSTR current_directory, LPSTARTUPINFOW startup,
                    LPPROCESS_INFORMATION info);

// Waits for a process (or its primary thread) to end, or for a mutex to be owned (sync.h).
// With the fake clock (clock_seam.h), a time-out that expires advances it instead of waiting.
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
// STILL_ACTIVE while the process runs.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exit_code);
DWORD GetProcessId(HANDLE process);
DWORD GetCurrentProcessId();
BOOL CloseHandle(HANDLE object);
[[noreturn]] void ExitProcess(UINT exit_code);
