/*
 * Tests VerifyUser's handoff to the plugin named by the ActiveLap registry value, whose key's Dll
 * value gives the module to load. Each test gets a fresh temporary root. TearDown unloads the
 * active plugin, then requires test_lap.dll to be gone from the process. The loaded plugin keeps
 * answering across verifications until LASSReloadConfig rereads the registry and switches to the
 * newly named module. When nothing can be loaded, VerifyUser fails and sets a last error that
 * tells which step failed.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/lass.h"
#include "platform/module.h"
#include "platform/host/registry.h"
#include "temp_root.h"
#include "recording_plugin.h"

namespace {

constexpr GUID kSuiteEvent = {
    0xCA62EB83, 0xCA36, 0x4950, {0x86, 0xD5, 0xBE, 0x3B, 0x4C, 0xA2, 0x51, 0x6B}};

using platform::testing::ActivateRecordingPlugin;
using platform::testing::RecordingPluginState;
using platform::testing::SetMachineText;
using platform::testing::SetRecordingPluginAnswer;

class Lass : public ::testing::Test {
  protected:
    void SetUp() override { platform::testing::UseBuiltPrograms(); }
    void TearDown() override {
        platform::testing::UnloadActivePlugin();
        EXPECT_EQ(GetModuleHandleW(u"test_lap.dll"), nullptr);
    }

    platform::testing::TempRoot root;
};

TEST_F(Lass, HandsTheFiveArgumentsToTheActivePluginAndReturnsItsAnswer) {
    ActivateRecordingPlugin();
    auto parent = reinterpret_cast<HWND>(0x1234);
    int extension = 0;
    // All five arguments must reach the plugin unchanged, the extension pointer included, and the
    // plugin's answer is returned.
    EXPECT_TRUE(VerifyUser(&kSuiteEvent, u"Cvx Ssragsqy", parent, 2, &extension));

    TestLapState* state = RecordingPluginState();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->inits, 1);
    EXPECT_EQ(state->verifies, 1);
    EXPECT_TRUE(state->event == kSuiteEvent);
    EXPECT_EQ(std::u16string(state->displayText), u"Cvx Ssragsqy");
    EXPECT_EQ(state->parent, parent);
    EXPECT_EQ(state->options, 2u);
    EXPECT_EQ(state->extension, &extension);

    // A FALSE answer from the plugin makes VerifyUser return false; the answer is then set back to
    // TRUE.
    SetRecordingPluginAnswer(FALSE);
    EXPECT_FALSE(VerifyUser(&kSuiteEvent, u"", nullptr, 2, nullptr));
    SetRecordingPluginAnswer(TRUE);

    // The plugin stays loaded between verifications: one InitLAP for both.
    EXPECT_EQ(state->inits, 1);
    EXPECT_EQ(state->verifies, 2);
}

TEST_F(Lass, ReloadSwitchesToANewlyNamedPluginAndReleasesTheOld) {
    ActivateRecordingPlugin();
    ASSERT_TRUE(VerifyUser(&kSuiteEvent, u"", nullptr, 2, nullptr));
    ASSERT_NE(GetModuleHandleW(u"test_lap.dll"), nullptr);

    // Without a reload the change is not seen yet.
    SetMachineText(u"Comm\\Zadedodu\\LASSD\\LAP\\lap_pw", u"Dll", u"lap_pw.dll");
    SetMachineText(u"Comm\\Zadedodu\\LASSD\\LAP", u"ActiveLap", u"lap_pw");
    EXPECT_TRUE(VerifyUser(&kSuiteEvent, u"", nullptr, 2, nullptr));
    // The count rising to 2 shows that test_lap.dll still answered after the registry change.
    EXPECT_EQ(RecordingPluginState()->verifies, 2);

    LASSReloadConfig();
    EXPECT_TRUE(VerifyUser(&kSuiteEvent, u"", nullptr, 2, nullptr));  // lap_pw answers TRUE
    EXPECT_EQ(GetModuleHandleW(u"test_lap.dll"), nullptr);            // DeinitLAP, then freed
    EXPECT_NE(GetModuleHandleW(u"lap_pw.dll"), nullptr);
}

TEST_F(Lass, FailsWhenNoPluginCanBeLoaded) {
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
        // A fresh root for each case, so registry values from an earlier case cannot carry over.
        platform::testing::TempRoot fresh;
        if (!c.active.empty()) {
            if (!c.dll.empty()) {
                SetMachineText(u"Comm\\Zadedodu\\LASSD\\LAP\\" + c.active, u"Dll", c.dll);
            }
            SetMachineText(u"Comm\\Zadedodu\\LASSD\\LAP", u"ActiveLap", c.active);
        }
        LASSReloadConfig();
        // A sentinel, so the check below proves VerifyUser itself set the error: file-not-found
        // when a registry value is absent, and module-not-found when the Dll names no loadable
        // module.
        SetLastError(0xDEADBEEF);
        EXPECT_FALSE(VerifyUser(&kSuiteEvent, u"", nullptr, 2, nullptr));
        EXPECT_EQ(GetLastError(), c.error);
    }
}

}  // namespace
