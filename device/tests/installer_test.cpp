// The installer and its four hook points, with a recording setup library (test_installhook.cpp).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "installer.h"
#include "platform/host/process.h"
#include "platform/host/registry.h"
#include "recording_plugin.h"
#include "temp_root.h"

namespace handheld::daemon {
namespace {

namespace fs = std::filesystem;

// The recording hook library and these helpers share this key: SetAnswer leaves one DWORD answer
// per hook name, and TakeCalls reads back and clears the "Calls" record.
constexpr WCHAR kHooksKey[] = u"Software\\DeviceTests\\Hooks";

// Reads the file in binary, so contents compare byte for byte with what WriteFile wrote.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const fs::path& path, const std::string& text) {
    // Truncates, so a rewrite such as "newer Zadedodu" fully replaces the older text.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

void SetAnswer(LPCWSTR hook, DWORD answer) {
    HKEY key = nullptr;
    // ASSERT_EQ returns from this helper only, which is why it must stay void; a failed key
    // creation skips the write and the calling test carries on.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kHooksKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    // The answer is stored under the hook's own name; in the cases below a 1 from Install_Init or
    // Uninstall_Init cancels, and a 1 from Install_Exit rolls the copy back.
    RegSetValueExW(key, hook, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&answer), sizeof answer);
    RegCloseKey(key);
}

// The hooks called so far, and forgets them.
std::string TakeCalls() {
    HKEY key = nullptr;
    // With no key, no hook has recorded anything yet, so the record is empty.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kHooksKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
        return {};
    }
    WCHAR text[1024] = {};
    // The size is one WCHAR short of the buffer, so the zeroed last slot always ends the string
    // for the loop below.
    DWORD bytes = sizeof(text) - sizeof(WCHAR);
    RegQueryValueExW(key, u"Calls", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &bytes);
    // Deleting the record makes the next call return only later calls; tests call this after setup
    // steps to drop their calls.
    RegDeleteValueW(key, u"Calls");
    RegCloseKey(key);
    std::string calls;
    for (const WCHAR* c = text; *c != 0; ++c) {
        // Each WCHAR is cut to a char, which holds for the ASCII call records compared here.
        calls += static_cast<char>(*c);
    }
    return calls;
}

class InstallerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each test gets a fresh source folder holding the suite's two files.
        source_ = root_.path() / "suite";
        fs::create_directories(source_);
        WriteFile(source_ / "Zadedodu.exe", "new Zadedodu");
        WriteFile(source_ / "lap_pw.dll", "new lap_pw");
    }
    void AddHooks() {
        // Adding installhook.dll to the source is what makes the installer load the recording
        // hooks; without it `hooks` stays false.
        fs::copy_file(fs::path(HANDHELD_PROGRAM_DIR) / "test_installhook.dll",
                      source_ / "installhook.dll");
    }
    fs::path Installed(const char* name) const { return platform::ProgramFolder() / name; }

    platform::testing::TempRoot root_;
    fs::path source_;
};

TEST_F(InstallerTest, WithoutASetupLibraryInstallsAndRemovesWithoutHooks) {
    auto installed = InstallSuite(source_);
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_TRUE(installed->done);
    EXPECT_FALSE(installed->hooks);
    EXPECT_EQ(installed->files, (std::vector<std::string>{"Zadedodu.exe", "lap_pw.dll"}));
    EXPECT_EQ(ReadFile(Installed("Zadedodu.exe")), "new Zadedodu");
    EXPECT_EQ(ReadFile(Installed("lap_pw.dll")), "new lap_pw");

    auto removed = UninstallSuite();
    ASSERT_TRUE(removed) << removed.error();
    EXPECT_TRUE(removed->done);
    EXPECT_FALSE(fs::exists(Installed("Zadedodu.exe")));
    // The platform's own plugin stays: the device falls back to it.
    EXPECT_TRUE(fs::exists(Installed("lap_pw.dll")));

    auto again = UninstallSuite();
    // With nothing left installed, a second removal fails.
    EXPECT_FALSE(again);
}

TEST_F(InstallerTest, NoSuiteInTheSourceIsAnErrorThatCopiesNothing) {
    fs::remove(source_ / "Zadedodu.exe");
    auto installed = InstallSuite(source_);
    ASSERT_FALSE(installed);
    // The error names the source folder that lacked the suite, and nothing else was copied.
    EXPECT_NE(installed.error().find(source_.string()), std::string::npos);
    EXPECT_FALSE(fs::exists(Installed("lap_pw.dll")));
    EXPECT_FALSE(InstallSuite(root_.path() / "missing"));
}

TEST_F(InstallerTest, InstallHooksAtTheirPointsAndTheirAnswers) {
    AddHooks();
    struct Case {
        DWORD init_answer;
        DWORD exit_answer;
        bool done;
        bool files_after;
        const char* calls;
    };
    const Case cases[] = {
        {0, 0, true, true,
         "Install_Init(\\Windows,first=1,previous=0,files=0);"
         "Install_Exit(\\Windows,failed=0,files=1);"},
        // Install_Exit asks for the installation to be undone: the copy is rolled back.
        {0, 1, false, false,
         "Install_Init(\\Windows,first=1,previous=0,files=0);"
         "Install_Exit(\\Windows,failed=0,files=1);"},
        // Install_Init cancels: nothing is copied and Install_Exit is never called.
        {1, 0, false, false, "Install_Init(\\Windows,first=1,previous=0,files=0);"},
    };
    // The answers persist in the key between runs, so each case sets both before installing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.calls);
        SetAnswer(u"Install_Init", c.init_answer);
        SetAnswer(u"Install_Exit", c.exit_answer);
        auto installed = InstallSuite(source_);
        ASSERT_TRUE(installed) << installed.error();
        EXPECT_TRUE(installed->hooks);
        EXPECT_EQ(installed->done, c.done);
        EXPECT_EQ(TakeCalls(), c.calls);
        EXPECT_EQ(fs::exists(Installed("Zadedodu.exe")), c.files_after);
        EXPECT_EQ(fs::exists(Installed("installhook.dll")), c.files_after);
        if (c.done) {
            // Uninstalling after a completed case keeps the next case's Install_Init at first=1,
            // previous=0.
            ASSERT_TRUE(UninstallSuite());
            // Drops the uninstall's calls so they do not leak into the next case's record.
            TakeCalls();
        }
    }
}

TEST_F(InstallerTest, ARolledBackReinstallRestoresWhatItReplaced) {
    AddHooks();
    // The first install must complete so the second sees previous=1 and has a file to restore.
    SetAnswer(u"Install_Exit", 0);
    ASSERT_TRUE(InstallSuite(source_)->done);
    TakeCalls();
    WriteFile(source_ / "Zadedodu.exe", "newer Zadedodu");
    SetAnswer(u"Install_Exit", 1);
    auto again = InstallSuite(source_);
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->done);
    EXPECT_EQ(TakeCalls(),
              "Install_Init(\\Windows,first=1,previous=1,files=1);"
              "Install_Exit(\\Windows,failed=0,files=1);");
    // The rollback restored the replaced copy, not the newer source text.
    EXPECT_EQ(ReadFile(Installed("Zadedodu.exe")), "new Zadedodu");
    // Still installed as before: the removal finds it.
    SetAnswer(u"Uninstall_Init", 0);
    auto removed = UninstallSuite();
    ASSERT_TRUE(removed);
    EXPECT_TRUE(removed->done);
}

TEST_F(InstallerTest, UninstallHooksAndTheirAnswers) {
    AddHooks();
    ASSERT_TRUE(InstallSuite(source_)->done);
    TakeCalls();

    // An answer of 1 cancels the removal, so both files stay and Uninstall_Exit is not called.
    SetAnswer(u"Uninstall_Init", 1);
    auto cancelled = UninstallSuite();
    ASSERT_TRUE(cancelled);
    EXPECT_FALSE(cancelled->done);
    EXPECT_EQ(TakeCalls(), "Uninstall_Init(\\Windows,files=1);");
    EXPECT_TRUE(fs::exists(Installed("Zadedodu.exe")));
    EXPECT_TRUE(fs::exists(Installed("installhook.dll")));

    SetAnswer(u"Uninstall_Init", 0);
    auto removed = UninstallSuite();
    ASSERT_TRUE(removed);
    EXPECT_TRUE(removed->done);
    // Uninstall_Exit comes after the files are gone.
    EXPECT_EQ(TakeCalls(), "Uninstall_Init(\\Windows,files=1);Uninstall_Exit(,files=0);");
    EXPECT_FALSE(fs::exists(Installed("Zadedodu.exe")));
    EXPECT_FALSE(fs::exists(Installed("installhook.dll")));
}

}  // namespace
}  // namespace handheld::daemon
