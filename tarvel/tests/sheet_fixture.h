// What the configuration sheet's tests share: the sheet run in process as "Configure" runs it,
// and the registry taken down value by value, so that a test can say exactly which values a click
// wrote and with which bytes.
#pragma once

#include <map>
#include <string>

#include "configuration_sheet.h"
#include "platform/prsht.h"
#include "tarvel_fixture.h"

namespace tarvel_testing {

inline constexpr WCHAR kLockCriteriaTab[] = u"Lock Criteria";
inline constexpr WCHAR kWhenLockedTab[] = u"When Locked";

// Runs the sheet with `script` as the user; the sheet's result.
inline INT_PTR RunSheet(const std::function<void(ScriptedUser&)>& script) {
    ModuleInstance = GetModuleHandleW(nullptr);
    ScriptedUser user;
    script(user);
    const INT_PTR result = RunConfigurationSheet();
    user.Finish();
    return result;
}

// The tabs of the sheet in front, with the chosen one in brackets: "[Lock Criteria] When Locked".
inline std::string Tabs(const Screen& screen) {
    const WindowNode* tabs = screen.Find(IDC_PROPSHEET_TABS);
    if (tabs == nullptr || tabs->kind != "tabs") {
        return "<no tabs>";
    }
    std::string text;
    for (std::size_t i = 0; i < tabs->items.size(); ++i) {
        const bool chosen = tabs->selection && *tabs->selection == static_cast<int>(i);
        const std::string title = platform::Utf16ToUtf8(tabs->items[i]);
        text += (i == 0 ? "" : " ") + (chosen ? "[" + title + "]" : title);
    }
    return text;
}

// --- The registry, value by value --------------------------------------------------------------

// "HKLM\path\name" -> "type:bytes" for every value under the three roots.
using RegistryValues = std::map<std::string, std::string>;

inline void CollectValues(HKEY root, const std::string& root_name, const std::u16string& path,
                          RegistryValues& out) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return;
    }
    const std::string prefix = root_name + "\\" + platform::Utf16ToUtf8(path) + "\\";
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
        out[prefix + platform::Utf16ToUtf8(name)] =
            std::to_string(type) + ":" +
            std::string(reinterpret_cast<const char*>(data), data_size);
    }
    for (DWORD i = 0;; ++i) {
        WCHAR name[256] = {};
        DWORD name_size = 256;
        if (RegEnumKeyExW(key, i, name, &name_size, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        CollectValues(root, root_name, path.empty() ? std::u16string(name) : path + u"\\" + name,
                      out);
    }
    RegCloseKey(key);
}

inline RegistryValues ReadAllValues() {
    RegistryValues values;
    CollectValues(HKEY_LOCAL_MACHINE, "HKLM", u"", values);
    CollectValues(HKEY_CURRENT_USER, "HKCU", u"", values);
    CollectValues(HKEY_CLASSES_ROOT, "HKCR", u"", values);
    return values;
}

// What changed from `before` to `after`: each value written (with what it holds now) or
// removed ("<removed>").
inline RegistryValues Changes(const RegistryValues& before, const RegistryValues& after) {
    RegistryValues changes;
    for (const auto& [name, data] : after) {
        const auto was = before.find(name);
        if (was == before.end() || was->second != data) {
            changes[name] = data;
        }
    }
    for (const auto& [name, data] : before) {
        if (after.find(name) == after.end()) {
            changes[name] = "<removed>";
        }
    }
    return changes;
}

// How a value of the store reads in RegistryValues.
inline std::string ValuePath(const SettingValue& value) {
    return "HKLM\\" + platform::Utf16ToUtf8(value.key) + "\\" + platform::Utf16ToUtf8(value.name);
}
inline std::string TextData(LPCWSTR text, DWORD bytes) {
    std::string data(bytes, '\0');
    for (int i = 0; text[i] != 0 && static_cast<DWORD>(2 * i + 1) < bytes; ++i) {
        data[2 * i] = static_cast<char>(text[i] & 0xFF);
        data[2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
    return std::to_string(REG_SZ) + ":" + data;
}
inline std::string NumberData(DWORD number) {
    std::string data(4, '\0');
    for (int i = 0; i < 4; ++i) {
        data[i] = static_cast<char>((number >> (8 * i)) & 0xFF);
    }
    return std::to_string(REG_DWORD) + ":" + data;
}

}  // namespace tarvel_testing
