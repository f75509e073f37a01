// A setup library for the installer's tests. Each hook appends its name and what it found to
// HKLM Software\DeviceTests\Hooks "Calls" ("Install_Init(\Windows,first=1,previous=0,files=0);"),
// where files says whether Zadedodu.exe was in the device's program folder at that moment, and
// answers the DWORD of the same name there (0 when absent).
#include <string>
#include <system_error>

#include "platform/module.h"
#include "platform/host/process.h"
#include "platform/host/registry.h"
#include "platform/host/strings.h"
#include "platform/setup.h"

namespace {

// Under HKEY_LOCAL_MACHINE; created by the first hook call if missing, it holds both the Calls
// record and the DWORD answers.
constexpr WCHAR kHooksKey[] = u"Software\\DeviceTests\\Hooks";

// Reads a string value into a 1024-character buffer, leaving the last character free so the result
// stays terminated; an absent value reads as empty, so the first hook starts the record.
std::u16string Text(HKEY key, LPCWSTR name) {
    WCHAR text[1024] = {};
    DWORD bytes = sizeof(text) - sizeof(WCHAR);
    if (RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &bytes) !=
        ERROR_SUCCESS) {
        return {};
    }
    return text;
}

int Call(const std::u16string& call, LPCWSTR answer_name) {
    std::error_code ec;
    // Checked before anything is written, with the error_code overload so a failed check counts as
    // no file instead of throwing.
    const bool files = std::filesystem::exists(platform::ProgramFolder() / "Zadedodu.exe", ec);
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kHooksKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        return 0;
    }
    // Appends to what earlier hooks wrote, closing each record with files and a semicolon; the
    // size written includes the terminator.
    const std::u16string calls =
        Text(key, u"Calls") + call + u",files=" + (files ? u"1" : u"0") + u");";
    RegSetValueExW(key, u"Calls", 0, REG_SZ, reinterpret_cast<const BYTE*>(calls.c_str()),
                   static_cast<DWORD>((calls.size() + 1) * sizeof(WCHAR)));
    // Flushed so the record is stored before the hook returns.
    RegFlushKey(key);
    // Stays 0 when no DWORD of the hook's name is set, so the hook then answers 0.
    DWORD answer = 0;
    DWORD bytes = sizeof answer;
    RegQueryValueExW(key, answer_name, nullptr, nullptr, reinterpret_cast<BYTE*>(&answer), &bytes);
    RegCloseKey(key);
    return static_cast<int>(answer);
}

// A null directory is recorded as (null), so the record still shows the call.
std::u16string Dir(LPCWSTR dir) {
    return dir != nullptr ? std::u16string(dir) : u"(null)";
}

}  // namespace

extern "C" PLATFORM_EXPORT codeINSTALL_INIT Install_Init(HWND, BOOL first_call,
                                                         BOOL previously_installed, LPCWSTR dir) {
    return static_cast<codeINSTALL_INIT>(Call(u"Install_Init(" + Dir(dir) + u",first=" +
                                                  (first_call ? u"1" : u"0") + u",previous=" +
                                                  (previously_installed ? u"1" : u"0"),
                                              u"Install_Init"));
}

// Of the counts only failed_files is recorded, as failed=N.
extern "C" PLATFORM_EXPORT codeINSTALL_EXIT Install_Exit(HWND, LPCWSTR dir, WORD, WORD failed_files,
                                                         WORD, WORD, WORD) {
    return static_cast<codeINSTALL_EXIT>(
        Call(u"Install_Exit(" + Dir(dir) + u",failed=" +
                 platform::Utf8ToUtf16(std::to_string(failed_files)),
             u"Install_Exit"));
}

extern "C" PLATFORM_EXPORT codeUNINSTALL_INIT Uninstall_Init(HWND, LPCWSTR dir) {
    return static_cast<codeUNINSTALL_INIT>(Call(u"Uninstall_Init(" + Dir(dir), u"Uninstall_Init"));
}

// With nothing else to report, the record reads Uninstall_Exit(,files=0); or
// Uninstall_Exit(,files=1);.
extern "C" PLATFORM_EXPORT codeUNINSTALL_EXIT Uninstall_Exit(HWND) {
    return static_cast<codeUNINSTALL_EXIT>(Call(u"Uninstall_Exit(", u"Uninstall_Exit"));
}
