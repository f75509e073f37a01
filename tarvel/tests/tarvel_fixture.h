// What tarvel's dialog tests share: a fresh device for each test, tarvel run as the platform runs
// it, and the registry as the cases need to see it.
//
// Most ways out of tarvel end the process, so a run of tarvel happens in a child process (a death
// test) with the scripted user, and the parent checks the exit code and what the registry holds
// afterwards. A step that fails in the child ends it with kScriptFailed instead of its own code,
// and its failures (with the screen) reach the parent's report on standard error.
#pragma once

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>

#include "dialog_helpers.h"
#include "platform/host/registry.h"
#include "platform/host/screen.h"
#include "platform/host/strings.h"
#include "platform/module.h"
#include "resource.h"
#include "scripted_user.h"
#include "shared/password_codec.h"
#include "shared/settings_schema.h"
#include "tarvel.h"
#include "tarvel/first_run_store.h"
#include "temp_root.h"

namespace tarvel_testing {

using platform::testing::ScriptedUser;
using platform::user::Screen;
using platform::user::WindowNode;

inline constexpr int kScriptFailed = 86;
inline constexpr WCHAR kPassword[] = u"Open Sesame 7";

inline ScriptedUser*& RunningUser() {
    static ScriptedUser* user = nullptr;
    return user;
}

// In a death test's child gtest reports to no one, so the child collects its own failures.
inline ::testing::TestPartResultArray& ChildFailures() {
    static ::testing::TestPartResultArray failures;
    return failures;
}

inline void CheckScriptAtExit() {
    if (RunningUser() != nullptr) {
        RunningUser()->Finish();
    }
    const ::testing::TestPartResultArray& failures = ChildFailures();
    if (failures.size() > 0) {
        for (int i = 0; i < failures.size(); ++i) {
            const ::testing::TestPartResult& r = failures.GetTestPartResult(i);
            std::fprintf(stderr, "%s:%d: %s\n", r.file_name() ? r.file_name() : "?",
                         r.line_number(), r.message());
        }
        _exit(kScriptFailed);
    }
}

// Runs tarvel as the platform starts it, with `script` as the user; never returns.
[[noreturn]] inline void RunTarvel(const std::function<void(ScriptedUser&)>& script) {
    new ::testing::ScopedFakeTestPartResultReporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &ChildFailures());
    ScriptedUser user;
    RunningUser() = &user;
    std::atexit(CheckScriptAtExit);
    script(user);
    WCHAR command_line[] = u"/register";
    std::exit(WinMain(GetModuleHandleW(nullptr), nullptr, command_line, SW_SHOW));
}

#define EXPECT_TARVEL_EXITS(code, ...) \
    EXPECT_EXIT(::tarvel_testing::RunTarvel(__VA_ARGS__), ::testing::ExitedWithCode(code), "")

// Runs one dialog of tarvel in this process, as the dialog that opens it would; for the ways
// through a dialog that do not end the process.
inline INT_PTR RunInProcess(int template_id, DLGPROC proc,
                            const std::function<void(ScriptedUser&)>& script) {
    ModuleInstance = GetModuleHandleW(nullptr);
    ScriptedUser user;
    script(user);
    const INT_PTR result = RunDialog(template_id, proc);
    user.Finish();
    return result;
}

// --- The registry ------------------------------------------------------------------------------

inline void CreateKey(HKEY root, LPCWSTR path) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

inline void SetNumber(LPCWSTR path, LPCWSTR name, DWORD number) {
    CreateKey(HKEY_LOCAL_MACHINE, path);
    ASSERT_EQ(WriteRegistryNumber(HKEY_LOCAL_MACHINE, path, name, number), ERROR_SUCCESS);
}

inline void SetText(HKEY root, LPCWSTR path, LPCWSTR name, LPCWSTR text) {
    CreateKey(root, path);
    ASSERT_EQ(WriteRegistryText(root, path, name, text,
                                static_cast<DWORD>((TextLength(text) + 1) * sizeof(WCHAR))),
              ERROR_SUCCESS);
}

inline void DeleteValue(LPCWSTR path, LPCWSTR name) {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_WRITE, &key), ERROR_SUCCESS);
    RegDeleteValueW(key, name);
    RegCloseKey(key);
}

// A device after its first run, with kPassword.
inline void SetUpDevice(LPCWSTR owner_name = u"Ann Example",
                        LPCWSTR owner_email = u"ann@example.com") {
    WCHAR match_id[kMatchIdBufferUnits] = {};
    ASSERT_TRUE(ComposeMatchId(kPassword, u'K', match_id, kMatchIdBufferUnits));
    WriteFirstRunDefaults(owner_name, owner_email, u"5550123", match_id);
}

inline bool TarvelKeyExists() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kTarvelKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(key);
    return true;
}

inline std::u16string ReadText(const SettingValue& value) {
    WCHAR buffer[kTextReadLimitUnits] = {};
    if (ReadSettingText(value, buffer, kTextReadLimitUnits) != ERROR_SUCCESS) {
        return u"<missing>";
    }
    return buffer;
}

// The byte count a value was stored with; 0 when it is missing.
inline DWORD StoredBytes(LPCWSTR path, LPCWSTR name) {
    HKEY key = nullptr;
    DWORD bytes = 0;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        if (RegQueryValueExW(key, name, nullptr, nullptr, nullptr, &bytes) != ERROR_SUCCESS) {
            bytes = 0;
        }
        RegCloseKey(key);
    }
    return bytes;
}
inline DWORD StoredBytes(const SettingValue& value) {
    return StoredBytes(value.key, value.name);
}

// Every key and value under the three roots, with its type and bytes: two dumps are equal only
// when nothing was written in between.
inline void DumpKey(HKEY root, const std::u16string& path, std::string& out) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return;
    }
    out += "[" + platform::Utf16ToUtf8(path) + "]\n";
    for (DWORD i = 0;; ++i) {
        WCHAR name[256] = {};
        DWORD name_size = 256;
        BYTE data[4096] = {};
        DWORD data_size = sizeof(data);
        DWORD type = 0;
        if (RegEnumValueW(key, i, name, &name_size, nullptr, &type, data, &data_size) !=
            ERROR_SUCCESS) {
            break;
        }
        out += platform::Utf16ToUtf8(name) + " " + std::to_string(type) + " " +
               std::string(reinterpret_cast<const char*>(data), data_size) + "\n";
    }
    for (DWORD i = 0;; ++i) {
        WCHAR name[256] = {};
        DWORD name_size = 256;
        if (RegEnumKeyExW(key, i, name, &name_size, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        DumpKey(root, path.empty() ? std::u16string(name) : path + u"\\" + name, out);
    }
    RegCloseKey(key);
}

inline std::string DumpRegistry() {
    std::string out;
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_CLASSES_ROOT}) {
        out += "== root\n";
        DumpKey(root, u"", out);
    }
    return out;
}

class TarvelTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { GTEST_FLAG_SET(death_test_style, "fast"); }
    void SetUp() override { ResetTarvelState(); }
    platform::testing::TempRoot root_;
};

}  // namespace tarvel_testing
