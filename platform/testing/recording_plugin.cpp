/*
 * Test helpers that point the subsystem at the recording plugin through HKLM registry values, and
 * that reach the plugin's exported state and answer functions through test_lap.dll once it is
 * loaded. ActivateRecordingPlugin writes the configuration and reloads it. RecordingPluginState
 * and SetRecordingPluginAnswer only find the plugin after the subsystem has loaded the module.
 */
#include "recording_plugin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/lass.h"
#include "platform/module.h"
#include "platform/host/registry.h"

namespace platform::testing {

void UseBuiltPrograms() {
    // The last argument 1 replaces any value already in the environment.
    setenv("HANDHELD_PROGRAM_PATH", HANDHELD_PROGRAM_DIR, 1);
}

void SetMachineText(const std::u16string& key, LPCWSTR name, const std::u16string& text) {
    HKEY handle = nullptr;
    // ASSERT_EQ returns from this function on failure, so a failed create skips the write.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &handle, nullptr),
              ERROR_SUCCESS);
    // The byte count includes the terminating null: "test_lap.dll" has 12 characters and is
    // written as 26 bytes.
    ASSERT_EQ(RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR))),
              ERROR_SUCCESS);
    RegCloseKey(handle);
}

void ActivateRecordingPlugin() {
    UseBuiltPrograms();
    // The plugin's own key with its Dll value is written before ActiveLap names it, and the reload
    // comes last so that the subsystem reads both.
    SetMachineText(u"Comm\\Zadedodu\\LASSD\\LAP\\test_lap", u"Dll", u"test_lap.dll");
    SetMachineText(u"Comm\\Zadedodu\\LASSD\\LAP", u"ActiveLap", u"test_lap");
    LASSReloadConfig();
}

TestLapState* RecordingPluginState() {
    // GetModuleHandleW does not load the module; it only finds one that is already loaded, hence
    // the null result otherwise.
    HINSTANCE module = GetModuleHandleW(u"test_lap.dll");
    if (module == nullptr)
        return nullptr;
    // Null is also returned when the module has no TestLapGetState export.
    auto get = reinterpret_cast<PFN_TestLapState>(GetProcAddress(module, "TestLapGetState"));
    return get != nullptr ? get() : nullptr;
}

void SetRecordingPluginAnswer(BOOL answer) {
    HINSTANCE module = GetModuleHandleW(u"test_lap.dll");
    ASSERT_NE(module, nullptr);
    auto set = reinterpret_cast<PFN_TestLapSetAnswer>(GetProcAddress(module, "TestLapSetAnswer"));
    ASSERT_NE(set, nullptr);
    set(answer);
}

void UnloadActivePlugin() {
    // With ActiveLap gone, a verification after a reload unloads the plugin that was active.
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Comm\\Zadedodu\\LASSD\\LAP");
    LASSReloadConfig();
    constexpr GUID kAnyEvent{};
    VerifyUser(&kAnyEvent, u"", nullptr, 0, nullptr);
}

}  // namespace platform::testing
