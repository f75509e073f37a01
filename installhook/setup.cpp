// installhook, the suite's setup library: the CAB installer calls it around installation and
// removal. After installation it runs tarvel's first run and waits for the owner to finish it; a
// first run that does not end well rolls the installation back. Before removal it asks tarvel for
// the owner's password (`Uninstall` carries the answer) and, once the owner confirmed, takes the
// suite's registrations and settings away.
#include "platform/debug.h"
#include "platform/lass.h"
#include "platform/module.h"
#include "platform/notify.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/setup.h"
#include "platform/strings.h"
#include "shared/settings_schema.h"

namespace {

HINSTANCE ModuleInstance = nullptr;

constexpr WCHAR kConfigurationProgram[] = u"tarvel.exe";
// A program that is never installed: its registrations are made and dropped at the end of a
// removal, as the removal always did (the notification database is written once more).
constexpr WCHAR kPlaceholderProgram[] = u"Calc.exe";
constexpr LONG kPlaceholderEvents[] = {
    NOTIFICATION_EVENT_SYNC_END, NOTIFICATION_EVENT_NET_DISCONNECT,
    NOTIFICATION_EVENT_DEVICE_CHANGE, NOTIFICATION_EVENT_RS232_DETECTED, NOTIFICATION_EVENT_WAKEUP};
const HKEY kRoots[] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS};
constexpr int kCommandLineUnits = 16;

// Starts tarvel with `command_line` and waits for it to end, without a time-out. FALSE when it
// cannot be started or waited for; the process's handles are the caller's to close either way.
BOOL RunConfigurationProgram(LPCWSTR command_line, PROCESS_INFORMATION* process) {
    WCHAR arguments[kCommandLineUnits] = {};
    lstrcpynW(arguments, command_line, kCommandLineUnits);
    if (!CreateProcessW(kConfigurationProgram, arguments, nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, nullptr, process)) {
        return FALSE;
    }
    return WaitForSingleObject(process->hProcess, INFINITE) == WAIT_OBJECT_0;
}

// Tarvel's exit code: TRUE only when it could be read and is 0.
BOOL EndedWell(const PROCESS_INFORMATION& process, int check_line) {
    DWORD exit_code = 0;
    if (!GetExitCodeProcess(process.hProcess, &exit_code)) {
        return FALSE;
    }
    // The wait has no time-out: a program still running here is a broken platform.
    DEBUGCHK_AT(exit_code != STILL_ACTIVE, u"setup", check_line);
    return exit_code == 0;
}

void CloseProcess(PROCESS_INFORMATION* process) {
    if (process->hThread != nullptr) {
        CloseHandle(process->hThread);
    }
    if (process->hProcess != nullptr) {
        CloseHandle(process->hProcess);
    }
}

void FlushRoots() {
    for (HKEY root : kRoots) {
        RegFlushKey(root);
    }
}

// The removal proper, each step whatever became of the one before. The timed lock registration
// and the SMS rule client's registration are not the removal's to take.
void RemoveRegistrations() {
    CeRunAppAtEvent(kEventTriggerProgram, NOTIFICATION_EVENT_NONE);
    RegistryStopNotification(kWirelessModeNotification);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kPelmoraKey);
    HKEY lap = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kLapKey, 0, KEY_WRITE, &lap) == ERROR_SUCCESS) {
        SetTextAndFlush(lap, kActiveLapValue, kActiveLapPlatform,
                        static_cast<DWORD>((lstrlenW(kActiveLapPlatform) + 1) * sizeof(WCHAR)));
        RegCloseKey(lap);
    }
    LASSReloadConfig();
    FlushRoots();
    for (LONG event : kPlaceholderEvents) {
        CeRunAppAtEvent(kPlaceholderProgram, event);
    }
    CeRunAppAtEvent(kPlaceholderProgram, NOTIFICATION_EVENT_NONE);
    FlushRoots();
}

}  // namespace

extern "C" BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        ModuleInstance = module;
    }
    return TRUE;
}

extern "C" {

PLATFORM_EXPORT codeINSTALL_INIT Install_Init(HWND, BOOL, BOOL, LPCWSTR) {
    return codeINSTALL_INIT_CONTINUE;
}

PLATFORM_EXPORT codeINSTALL_EXIT Install_Exit(HWND, LPCWSTR, WORD, WORD, WORD, WORD, WORD) {
    PROCESS_INFORMATION process = {};
    const BOOL done = RunConfigurationProgram(u"/register", &process) && EndedWell(process, 139);
    CloseProcess(&process);
    return done ? codeINSTALL_EXIT_DONE : codeINSTALL_EXIT_UNINSTALL;
}

PLATFORM_EXPORT codeUNINSTALL_INIT Uninstall_Init(HWND, LPCWSTR) {
    HKEY general = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kGeneralKey, 0, KEY_READ, &general) != ERROR_SUCCESS) {
        return codeUNINSTALL_INIT_CONTINUE;  // never set up: nothing to ask or to remove
    }
    RegCloseKey(general);
    WriteSettingNumber(settings::Uninstall, 1);

    PROCESS_INFORMATION process = {};
    if (!RunConfigurationProgram(u"/unregister", &process)) {
        CloseProcess(&process);
        return codeUNINSTALL_INIT_CANCEL;
    }
    // Left at 1 means the owner confirmed; an answer that cannot be read confirms nothing.
    DWORD answer = 0;
    ReadSettingNumber(settings::Uninstall, &answer);
    const BOOL ended_well = EndedWell(process, 229);
    CloseProcess(&process);
    if (!ended_well || answer == 0) {
        return codeUNINSTALL_INIT_CANCEL;
    }
    RemoveRegistrations();
    return codeUNINSTALL_INIT_CONTINUE;
}

PLATFORM_EXPORT codeUNINSTALL_EXIT Uninstall_Exit(HWND) {
    return codeUNINSTALL_EXIT_DONE;
}

}  // extern "C"
