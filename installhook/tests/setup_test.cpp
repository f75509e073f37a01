// The setup library as the installer loads it, with a stand-in tarvel (fake_tarvel.cpp) installed
// in the device as tarvel.exe: what each hook answers for each way tarvel ends and each state of
// the registry, and what a confirmed removal leaves behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/host/device_log.h"
#include "platform/host/notify.h"
#include "platform/host/process.h"
#include "platform/host/registry.h"
#include "platform/module.h"
#include "platform/setup.h"
#include "shared/settings_schema.h"
#include "temp_root.h"

namespace {

namespace fs = std::filesystem;

constexpr WCHAR kTestsKey[] = u"Software\\InstallhookTests";

// What the stand-in tarvel does (fake_tarvel.cpp).
enum class Tarvel {
    // Each value is the "Behaviour" number fake_tarvel.cpp switches on; Install writes it as a
    // DWORD.
    kEndsWell = 0,
    kEndsWith1 = 1,
    kCancels = 2,
    kKilled = 3,
    kStillActive = 4,
    // Has no behaviour number: Install copies no program and writes nothing for it, so starting
    // tarvel fails.
    kNotInstalled
};

// How far the device was set up before the hook is called.
enum class Device { kNeverSetUp, kSetUp };

// The whole file as bytes; a file that cannot be opened reads as an empty string, so a missing
// device log simply holds no debug check.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Creates or opens the key under HKLM; a failure is recorded as a non-fatal expectation and the
// test goes on.
HKEY CreateKey(LPCWSTR sub_key) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, sub_key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    return key;
}

void SetNumber(LPCWSTR sub_key, LPCWSTR name, DWORD number) {
    HKEY key = CreateKey(sub_key);
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    RegCloseKey(key);
}

// The stored size is in bytes and counts the terminating zero.
void SetText(LPCWSTR sub_key, LPCWSTR name, const std::u16string& text) {
    HKEY key = CreateKey(sub_key);
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
    RegCloseKey(key);
}

bool KeyExists(LPCWSTR sub_key) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, sub_key, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(key);
    return true;
}

// Reads at most 511 units into a zeroed buffer, so the text stays terminated; a missing key gives
// "(no key)" and a missing value "(no value)", the texts the cases compare Started() with.
std::u16string Text(LPCWSTR sub_key, LPCWSTR name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, sub_key, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return u"(no key)";
    }
    WCHAR text[512] = {};
    DWORD bytes = sizeof(text) - sizeof(WCHAR);
    const LONG rc =
        RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &bytes);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? std::u16string(text) : u"(no value)";
}

// Empty when the value cannot be read, so a test can tell a missing number from 0.
std::optional<DWORD> Number(LPCWSTR sub_key, LPCWSTR name) {
    DWORD number = 0;
    if (ReadRegistryNumber(HKEY_LOCAL_MACHINE, sub_key, name, &number) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return number;
}

class SetupLibraryTest : public ::testing::Test {
  protected:
    // Copies the built library into the device's program folder and loads it from there, then
    // resolves the two hooks under test; any failure stops the test before a hook is called.
    void SetUp() override {
        fs::create_directories(platform::ProgramFolder());
        fs::copy_file(INSTALLHOOK_DLL, platform::ProgramFolder() / "installhook.dll");
        module_ = LoadLibraryW(u"installhook.dll");
        ASSERT_NE(module_, nullptr) << GetLastError();
        install_exit_ = reinterpret_cast<PFN_Install_Exit>(GetProcAddress(module_, "Install_Exit"));
        uninstall_init_ =
            reinterpret_cast<PFN_Uninstall_Init>(GetProcAddress(module_, "Uninstall_Init"));
        ASSERT_NE(install_exit_, nullptr);
        ASSERT_NE(uninstall_init_, nullptr);
    }
    // An assertion failure in SetUp can leave no module loaded, so the library is freed only when
    // it was loaded.
    void TearDown() override {
        if (module_ != nullptr) {
            FreeLibrary(module_);
        }
    }

    // For kNotInstalled nothing is copied and the tests key is not created; the cases delete
    // tarvel.exe beforehand, so no program is there to start.
    void Install(Tarvel tarvel) {
        if (tarvel == Tarvel::kNotInstalled) {
            return;
        }
        fs::copy_file(fs::path(HANDHELD_PROGRAM_DIR) / "installhook_fake_tarvel.exe",
                      platform::ProgramFolder() / "tarvel.exe",
                      fs::copy_options::overwrite_existing);
        SetNumber(kTestsKey, u"Behaviour", static_cast<DWORD>(tarvel));
    }

    // A device whose first run completed: the settings store, the suite's plugin active, the
    // event-trigger program registered, the radio watch, the daily lock time and the SMS rule.
    void SetUpDevice() {
        SetText(kGeneralKey, u"OwnerName", u"Owner");
        SetNumber(kGeneralKey, u"Uninstall", 0);
        // The suite's plugin as the active one; after a confirmed removal the tests expect
        // "lap_pw" here instead.
        SetText(kLapKey, kActiveLapValue, u"lap_qz");
        for (LONG event : {NOTIFICATION_EVENT_WAKEUP, NOTIFICATION_EVENT_DEVICE_CHANGE}) {
            ASSERT_TRUE(CeRunAppAtEvent(kEventTriggerProgram, event));
        }
        NOTIFICATIONCONDITION condition{REG_CT_EQUAL, 0xFFFFFFFF, 0};
        ASSERT_EQ(RegistryNotifyApp(HKEY_LOCAL_MACHINE, u"System\\State\\Phone",
                                    u"Cellular System Available", kWirelessModeNotification,
                                    kEventTriggerProgram, nullptr, nullptr, 0, 0, &condition),
                  S_OK);
        SYSTEMTIME at{};
        at.wYear = 2030;
        at.wMonth = 1;
        at.wDay = 1;
        at.wHour = 22;
        // The timed registration the removal must leave in place; the confirmed-removal test
        // expects it as the only one left.
        ASSERT_TRUE(CeRunAppAtTime(kEventTriggerProgram, &at));
        SetNumber(kSmsRulesKey, kSmsRuleClsidText, kSmsRuleEnabled);
    }

    std::u16string Started() const { return Text(kTestsKey, u"Started"); }

    platform::testing::TempRoot root_;
    HINSTANCE module_ = nullptr;
    PFN_Install_Exit install_exit_ = nullptr;
    PFN_Uninstall_Init uninstall_init_ = nullptr;
};

// The debug check's report as the device log keeps the debugger output (without its line end).
std::string DebugCheck(int line) {
    return "Unknown: DEBUGCHK failed in file setup at line " + std::to_string(line);
}

TEST_F(SetupLibraryTest, InstallExitAnswersHowTheFirstRunEnded) {
    struct Case {
        const char* name;
        Tarvel tarvel;
        codeINSTALL_EXIT answer;
        bool debug_check;
    };
    const Case cases[] = {
        {"ends with 0", Tarvel::kEndsWell, codeINSTALL_EXIT_DONE, false},
        {"ends with 1", Tarvel::kEndsWith1, codeINSTALL_EXIT_UNINSTALL, false},
        {"killed", Tarvel::kKilled, codeINSTALL_EXIT_UNINSTALL, false},
        {"not installed", Tarvel::kNotInstalled, codeINSTALL_EXIT_UNINSTALL, false},
        {"ends with the still-active code", Tarvel::kStillActive, codeINSTALL_EXIT_UNINSTALL, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no tarvel.exe, no tests key and no device log, so Started() and
        // the log show only this call.
        fs::remove(platform::ProgramFolder() / "tarvel.exe");
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, kTestsKey);
        fs::remove(platform::DeviceLogPath());
        Install(c.tarvel);
        EXPECT_EQ(install_exit_(nullptr, u"\\Windows", 0, 0, 0, 0, 0), c.answer);
        EXPECT_EQ(Started(), c.tarvel == Tarvel::kNotInstalled ? u"(no key)" : u"/register;");
        // Only kStillActive trips the check: its exit code 259 is STILL_ACTIVE, which EndedWell
        // reports before answering FALSE because the code is not 0.
        const bool checked =
            ReadFile(platform::DeviceLogPath()).find(DebugCheck(139)) != std::string::npos;
        EXPECT_EQ(checked, c.debug_check);
        // Installation touches no setting: the first run (tarvel's) writes them.
        EXPECT_FALSE(KeyExists(kPelmoraKey));
    }
}

TEST_F(SetupLibraryTest, UninstallInitAnswersTheOwnersChoice) {
    struct Case {
        const char* name;
        Device device;
        Tarvel tarvel;
        codeUNINSTALL_INIT answer;
        const char16_t* started;
        bool removed;  // the suite's settings taken away
        bool debug_check;
    };
    const Case cases[] = {
        // Never set up: no prompt, and nothing to take away.
        {"never set up", Device::kNeverSetUp, Tarvel::kEndsWell, codeUNINSTALL_INIT_CONTINUE,
         u"(no value)", false, false},
        {"confirmed (Uninstall left 1)", Device::kSetUp, Tarvel::kEndsWell,
         codeUNINSTALL_INIT_CONTINUE, u"/unregister;", true, false},
        {"cancelled (Uninstall written 0)", Device::kSetUp, Tarvel::kCancels,
         codeUNINSTALL_INIT_CANCEL, u"/unregister;", false, false},
        {"ends with 1, Uninstall left 1", Device::kSetUp, Tarvel::kEndsWith1,
         codeUNINSTALL_INIT_CANCEL, u"/unregister;", false, false},
        {"killed", Device::kSetUp, Tarvel::kKilled, codeUNINSTALL_INIT_CANCEL, u"/unregister;",
         false, false},
        {"not installed", Device::kSetUp, Tarvel::kNotInstalled, codeUNINSTALL_INIT_CANCEL,
         u"(no key)", false, false},
        {"ends with the still-active code", Device::kSetUp, Tarvel::kStillActive,
         codeUNINSTALL_INIT_CANCEL, u"/unregister;", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(platform::ProgramFolder() / "tarvel.exe");
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, kTestsKey);
        // Clears the suite's settings left by the previous case, so each case sees only what
        // SetUpDevice and the hook produce.
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, kPelmoraKey);
        fs::remove(platform::DeviceLogPath());
        if (c.device == Device::kSetUp) {
            SetUpDevice();
        }
        Install(c.tarvel);
        EXPECT_EQ(uninstall_init_(nullptr, u"\\Windows"), c.answer);
        EXPECT_EQ(Started(), c.started);
        if (c.device == Device::kNeverSetUp) {
            EXPECT_FALSE(KeyExists(kPelmoraKey));
            continue;
        }
        // A removal takes the suite's key away and sets the active plugin back to "lap_pw"; a
        // cancelled one leaves both as SetUpDevice left them.
        EXPECT_EQ(KeyExists(kPelmoraKey), !c.removed);
        EXPECT_EQ(Text(kLapKey, kActiveLapValue), c.removed ? u"lap_pw" : u"lap_qz");
        if (!c.removed) {
            // Asked with Uninstall = 1; only a cancelling owner writes 0.
            EXPECT_EQ(Number(kGeneralKey, u"Uninstall"),
                      std::optional<DWORD>(c.tarvel == Tarvel::kCancels ? 0 : 1));
            EXPECT_EQ(Text(kGeneralKey, u"OwnerName"), u"Owner");
        }
        const bool checked =
            ReadFile(platform::DeviceLogPath()).find(DebugCheck(229)) != std::string::npos;
        EXPECT_EQ(checked, c.debug_check);
    }
}

// One confirmed removal, checked across every kind of registration: the suite's own are gone,
// while the timed lock and the SMS rule stay.
TEST_F(SetupLibraryTest, AConfirmedRemovalTakesTheSuitesRegistrationsAndLeavesTheRest) {
    SetUpDevice();
    Install(Tarvel::kEndsWell);
    ASSERT_EQ(uninstall_init_(nullptr, u"\\Windows"), codeUNINSTALL_INIT_CONTINUE);

    EXPECT_FALSE(KeyExists(kPelmoraKey));
    EXPECT_EQ(Text(kLapKey, kActiveLapValue), u"lap_pw");
    // Neither the event-trigger program nor the placeholder may keep an event registration; the
    // placeholder's are cleared by the closing NOTIFICATION_EVENT_NONE call in
    // RemoveRegistrations.
    for (const auto& registration : platform::notify::EventRegistrations()) {
        EXPECT_NE(registration.app, kEventTriggerProgram) << registration.event;
        // The placeholder's registrations are made and dropped again.
        EXPECT_NE(registration.app, u"Calc.exe") << registration.event;
    }
    for (const auto& watch : platform::notify::RegistryWatches()) {
        EXPECT_NE(watch.name, kWirelessModeNotification);
    }
    // The daily lock time and the SMS rule client are not the removal's to take.
    const auto timed = platform::notify::TimedRegistrations();
    // Exactly one timed registration remains, the one SetUpDevice made for the event-trigger
    // program.
    ASSERT_EQ(timed.size(), 1u);
    EXPECT_EQ(timed[0].app, kEventTriggerProgram);
    EXPECT_EQ(Number(kSmsRulesKey, kSmsRuleClsidText), std::optional<DWORD>(kSmsRuleEnabled));
}

}  // namespace
