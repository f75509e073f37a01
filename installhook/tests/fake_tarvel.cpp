// Stands in for tarvel in the setup library's tests: copied into the device as tarvel.exe, it
// appends its command line to HKLM Software\InstallhookTests "Started" and then does what the
// DWORD "Behaviour" there says:
//   0 (or absent)  ends with 0, leaving Uninstall as it found it (the owner confirmed)
//   1              ends with 1 (a first run or a dialog that did not end well)
//   2              writes Uninstall = 0 and ends with 0 (the owner cancelled the removal)
//   3              is killed by a signal
//   4              ends with 259, the code that says a process still runs
#include <csignal>
#include <string>

#include "platform/host/registry.h"
#include "platform/host/winmain.h"

namespace {

constexpr WCHAR kTestsKey[] = u"Software\\InstallhookTests";
constexpr WCHAR kGeneralKey[] = u"SOFTWARE\\Pelmora\\Tarvel\\General";

DWORD Record(const std::u16string& command_line) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kTestsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        return 0;
    }
    WCHAR started[512] = {};
    DWORD bytes = sizeof(started) - sizeof(WCHAR);
    RegQueryValueExW(key, u"Started", nullptr, nullptr, reinterpret_cast<BYTE*>(started), &bytes);
    const std::u16string all = std::u16string(started) + command_line + u";";
    RegSetValueExW(key, u"Started", 0, REG_SZ, reinterpret_cast<const BYTE*>(all.c_str()),
                   static_cast<DWORD>((all.size() + 1) * sizeof(WCHAR)));
    DWORD behaviour = 0;
    bytes = sizeof behaviour;
    RegQueryValueExW(key, u"Behaviour", nullptr, nullptr, reinterpret_cast<BYTE*>(&behaviour),
                     &bytes);
    RegFlushKey(key);
    RegCloseKey(key);
    return behaviour;
}

}  // namespace

int WinMain(HINSTANCE, HINSTANCE, LPWSTR command_line, int) {
    switch (Record(command_line)) {
        case 1:
            return 1;
        case 2: {
            HKEY general = nullptr;
            if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kGeneralKey, 0, KEY_WRITE, &general) ==
                ERROR_SUCCESS) {
                const DWORD cancelled = 0;
                RegSetValueExW(general, u"Uninstall", 0, REG_DWORD,
                               reinterpret_cast<const BYTE*>(&cancelled), sizeof cancelled);
                RegFlushKey(general);
                RegCloseKey(general);
            }
            return 0;
        }
        case 3:
            std::raise(SIGKILL);
            return 0;
        case 4:
            return 259;
        default:
            return 0;
    }
}
