/*
 * Tests VerifyUser against LAP plugins named in the registry of a temporary device root. A test
 * writes the plugin's Dll value and the ActiveLap value, calls LASSReloadConfig, then calls
 * VerifyUser. It then inspects the recording plugin's exported state or checks which modules are
 * loaded. SetUp points HANDHELD_PROGRAM_PATH at the build's program folder, where the plugins are
 * modules. TearDown deletes the configuration and verifies once more, so that no plugin stays
 * loaded for the next test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/lass.h"
#include "platform/module.h"
#include "platform/registry.h"
#include "temp_root.h"
#include "test_lap.h"

namespace {

// The event passed to every VerifyUser call here; the recording plugin's copy of it is compared
// with this value.
constexpr GUID kSuiteEvent = {
    0xCA62EB83, 0xCA36, 0x4950, {0x86, 0xD5, 0xBE, 0x3B, 0x4C, 0xA2, 0x51, 0x6B}};

// Creates the key under HKEY_LOCAL_MACHINE if needed and writes text as REG_SZ. The size counts
// the terminator at two bytes per UTF-16 unit, so u"lap_pw" is stored as 14 bytes. A failed ASSERT
// returns only from this helper, not from the calling test.
void SetText(const std::u16string& key, LPCWSTR name, const std::u16string& text) {
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &handle, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>((text.size() + 1) * 2)),
              ERROR_SUCCESS);
    RegCloseKey(handle);
}

// Names `plugin` (a module of the build's program folder) as the active one.
void Activate(const std::u16string& plugin, const std::u16string& dll) {
    SetText(u"Comm\\Zadedodu\\LASSD\\LAP\\" + plugin, u"Dll", dll);
    SetText(u"Comm\\Zadedodu\\LASSD\\LAP", u"ActiveLap", plugin);
    // The written values take effect only after this reload, as
    // ReloadSwitchesToANewlyNamedPluginAndReleasesTheOld shows.
    LASSReloadConfig();
}

class Lass : public ::testing::Test {
  protected:
    void SetUp() override { setenv("HANDHELD_PROGRAM_PATH", HANDHELD_PROGRAM_DIR, 1); }
    void TearDown() override {
        // Leave no plugin loaded for the next test: with ActiveLap gone, a verification after a
        // reload unloads the one that was active.
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Comm");
        LASSReloadConfig();
        VerifyUser(&kSuiteEvent, u"", nullptr, 2, nullptr);
        EXPECT_EQ(GetModuleHandleW(u"test_lap.dll"), nullptr);
        unsetenv("HANDHELD_PROGRAM_PATH");
    }

    // The recording plugin's state, shared with the loaded copy.
    TestLapState* Recorded() {
        // Returns null when the plugin is not loaded or lacks the export. Otherwise the pointer is
        // into the loaded module's own state.
        HINSTANCE module = GetModuleHandleW(u"test_lap.dll");
        if (module == nullptr)
            return nullptr;
        auto get = reinterpret_cast<PFN_TestLapState>(GetProcAddress(module, "TestLapGetState"));
        return get != nullptr ? get() : nullptr;
    }

    // A member, so its directory is the device root through SetUp, the test body and TearDown, and
    // is removed only after TearDown.
    platform::testing::TempRoot root;
};

TEST_F(Lass, HandsTheFiveArgumentsToTheActivePluginAndReturnsItsAnswer) {
    Activate(u"test_lap", u"test_lap.dll");
    // The plugin only records this handle, so any value shows whether it is passed through
    // unchanged.
    auto parent = reinterpret_cast<HWND>(0x1234);
    int extension = 0;
    EXPECT_TRUE(VerifyUser(&kSuiteEvent, u"Cvx Ssragsqy", parent, 2, &extension));

    TestLapState* state = Recorded();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->inits, 1);
    EXPECT_EQ(state->verifies, 1);
    EXPECT_TRUE(state->event == kSuiteEvent);
    EXPECT_EQ(std::u16string(state->displayText), u"Cvx Ssragsqy");
    EXPECT_EQ(state->parent, parent);
    EXPECT_EQ(state->options, 2u);
    EXPECT_EQ(state->extension, &extension);

    auto set_answer = reinterpret_cast<PFN_TestLapSetAnswer>(
        GetProcAddress(GetModuleHandleW(u"test_lap.dll"), "TestLapSetAnswer"));
    // Makes the loaded plugin answer FALSE to show that VerifyUser returns the plugin's answer,
    // then restores TRUE.
    set_answer(FALSE);
    EXPECT_FALSE(VerifyUser(&kSuiteEvent, u"", nullptr, 2, nullptr));
    set_answer(TRUE);

    // The plugin stays loaded between verifications: one InitLAP for both.
    EXPECT_EQ(state->inits, 1);
    EXPECT_EQ(state->verifies, 2);
}

TEST_F(Lass, ReloadSwitchesToANewlyNamedPluginAndReleasesTheOld) {
    Activate(u"test_lap", u"test_lap.dll");
    ASSERT_TRUE(VerifyUser(&kSuiteEvent, u"", nullptr, 2, nullptr));
    ASSERT_NE(GetModuleHandleW(u"test_lap.dll"), nullptr);

    // Without a reload the change is not seen yet.
    SetText(u"Comm\\Zadedodu\\LASSD\\LAP\\lap_pw", u"Dll", u"lap_pw.dll");
    SetText(u"Comm\\Zadedodu\\LASSD\\LAP", u"ActiveLap", u"lap_pw");
    // The old plugin still answers, so its count reaches 2.
    EXPECT_TRUE(VerifyUser(&kSuiteEvent, u"", nullptr, 2, nullptr));
    EXPECT_EQ(Recorded()->verifies, 2);

    LASSReloadConfig();
    EXPECT_TRUE(VerifyUser(&kSuiteEvent, u"", nullptr, 2, nullptr));  // lap_pw answers TRUE
    EXPECT_EQ(GetModuleHandleW(u"test_lap.dll"), nullptr);            // DeinitLAP, then freed
    EXPECT_NE(GetModuleHandleW(u"lap_pw.dll"), nullptr);
}

TEST_F(Lass, FailsWhenNoPluginCanBeLoaded) {
    // The first two cases expect ERROR_FILE_NOT_FOUND for a missing registry value, the third
    // ERROR_MOD_NOT_FOUND for a named module that does not exist.
    struct Case {
        const char* what;
        std::u16string active;  // empty: no ActiveLap value
        std::u16string dll;     // empty: no Dll value
        DWORD error;
    } cases[] = {
        {"no ActiveLap", u"", u"", ERROR_FILE_NOT_FOUND},
        {"plugin key without Dll", u"ghost", u"", ERROR_FILE_NOT_FOUND},
        {"module missing", u"ghost", u"ghost.dll", ERROR_MOD_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own empty device root, so values from earlier cases are not seen.
        platform::testing::TempRoot fresh;
        if (!c.active.empty()) {
            if (!c.dll.empty()) {
                SetText(u"Comm\\Zadedodu\\LASSD\\LAP\\" + c.active, u"Dll", c.dll);
            }
            SetText(u"Comm\\Zadedodu\\LASSD\\LAP", u"ActiveLap", c.active);
        }
        LASSReloadConfig();
        // Presets the last error, so the check below shows that VerifyUser set it rather than
        // leaving an old value.
        SetLastError(0xDEADBEEF);
        EXPECT_FALSE(VerifyUser(&kSuiteEvent, u"", nullptr, 2, nullptr));
        EXPECT_EQ(GetLastError(), c.error);
    }
}

}  // namespace
