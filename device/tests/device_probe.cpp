// A device program for the device's tests: it registers itself with the notification calls, and
// records every command line it is started with.
//
//   "exit N"                 ends with exit code N
//   "wait"                   runs until it is killed
//   "event APP N"            CeRunAppAtEvent(APP, N)
//   "timer APP ISO-TIME"     CeRunAppAtTime(APP, local time "YYYY-MM-DDTHH:MM:SS")
//   "verify"                 VerifyUser through the active plugin: exit 0 when it lets the user
//                            through, 1 when not
//   "watch NAME"             RegistryNotifyApp for HKLM System\State\Phone
//                            "Cellular System Available" == 0, starting device_probe.exe
//   anything else            appends the command line to HKLM Software\DeviceTests "Started"
//                            (one line each) and, when "Hold" there is N > 0, takes one
//                            (leaves N - 1) and runs until killed
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/host/notify.h"
#include "platform/lass.h"
#include "platform/host/registry.h"
#include "platform/host/strings.h"
#include "platform/host/winmain.h"

namespace {

constexpr WCHAR kTestsKey[] = u"Software\\DeviceTests";

[[noreturn]] void RunUntilKilled() {
    while (true) {
        pause();
    }
}

std::u16string ReadText(HKEY key, LPCWSTR name) {
    WCHAR text[2048] = {};
    DWORD bytes = sizeof(text) - sizeof(WCHAR);
    if (RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &bytes) !=
        ERROR_SUCCESS) {
        return {};
    }
    return text;
}

int Record(const std::u16string& line) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kTestsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        return 3;
    }
    const std::u16string all = ReadText(key, u"Started") + line + u"\n";
    RegSetValueExW(key, u"Started", 0, REG_SZ, reinterpret_cast<const BYTE*>(all.c_str()),
                   static_cast<DWORD>((all.size() + 1) * sizeof(WCHAR)));
    RegFlushKey(key);
    DWORD hold = 0;
    DWORD bytes = sizeof hold;
    RegQueryValueExW(key, u"Hold", nullptr, nullptr, reinterpret_cast<BYTE*>(&hold), &bytes);
    // A hold is taken by the first probe that finds it, so that a test need not take it back
    // before the next probe starts (which it cannot time: the tool returns once a probe started).
    if (hold > 0) {
        const DWORD left = hold - 1;
        RegSetValueExW(key, u"Hold", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&left),
                       sizeof left);
        RegFlushKey(key);
    }
    RegCloseKey(key);
    if (hold > 0) {
        RunUntilKilled();
    }
    return 0;
}

}  // namespace

int WinMain(HINSTANCE, HINSTANCE, LPWSTR command_line, int) {
    const std::string line = platform::Utf16ToUtf8(command_line);
    char word[64] = {};
    char app[64] = {};
    int number = 0;
    unsigned year, month, day, hour, minute, second;
    if (std::sscanf(line.c_str(), "exit %d", &number) == 1) {
        return number;
    }
    if (line == "wait") {
        RunUntilKilled();
    }
    if (line == "verify") {
        const GUID any_event{};
        return VerifyUser(&any_event, u"device probe", nullptr, 0, nullptr) ? 0 : 1;
    }
    if (std::sscanf(line.c_str(), "event %63s %d", app, &number) == 2) {
        return CeRunAppAtEvent(platform::Utf8ToUtf16(app).c_str(), number) ? 0 : 1;
    }
    if (std::sscanf(line.c_str(), "timer %63s %4u-%2u-%2uT%2u:%2u:%2u", app, &year, &month, &day,
                    &hour, &minute, &second) == 7) {
        const SYSTEMTIME at{static_cast<WORD>(year),
                            static_cast<WORD>(month),
                            0,
                            static_cast<WORD>(day),
                            static_cast<WORD>(hour),
                            static_cast<WORD>(minute),
                            static_cast<WORD>(second),
                            0};
        return CeRunAppAtTime(platform::Utf8ToUtf16(app).c_str(), &at) ? 0 : 1;
    }
    if (std::sscanf(line.c_str(), "watch %63s", word) == 1) {
        NOTIFICATIONCONDITION condition{REG_CT_EQUAL, 0xFFFFFFFF, 0};
        return SUCCEEDED(RegistryNotifyApp(HKEY_LOCAL_MACHINE, u"System\\State\\Phone",
                                           u"Cellular System Available",
                                           platform::Utf8ToUtf16(word).c_str(), u"device_probe.exe",
                                           nullptr, nullptr, 0, 0, &condition))
                   ? 0
                   : 1;
    }
    return Record(command_line);
}
