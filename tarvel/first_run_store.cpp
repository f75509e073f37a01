/*
 * Writes the suite's first-run registry state. It first writes three keys of defaults taken from
 * the settings schema tables, then the registrations the platform reads. WriteFirstRunDefaults
 * packs its four texts into a CallerTexts that WriteKeyDefaults passes down. For each text value,
 * FirstRunText picks the content and FirstRunBytes picks the byte count. Each key is closed before
 * the next step, and a key that cannot be opened or created skips only its own writes.
 */
#include "tarvel/first_run_store.h"

#include <iterator>

#include "platform/strings.h"
#include "shared/settings_schema.h"

namespace {

// Creates (or opens) a key with full access; null when the registry refuses.
HKEY CreateKey(HKEY root, LPCWSTR path) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        return nullptr;
    }
    return key;
}

struct CallerTexts {
    LPCWSTR ownerName;
    LPCWSTR ownerEmail;
    LPCWSTR phoneNumber;
    LPCWSTR matchId;
};

// The byte count of a text value's first-run write. The owner page accepts an e-mail address of
// up to 49 characters, but the first-run count (70 bytes) holds only 34: an address that would be
// cut is written with the count of the owner details dialog instead, so that nothing typed is lost.
DWORD FirstRunBytes(const SettingValue& value, LPCWSTR text) {
    // The count includes the terminator. A 40-character address needs (40 + 1) * 2 = 82 bytes,
    // which is more than 70, so value.bytes is returned. Only OwnerEmail gets this widening; every
    // other value keeps firstRunBytes.
    const DWORD needed = static_cast<DWORD>((lstrlenW(text) + 1) * sizeof(WCHAR));
    if (&value == &settings::OwnerEmail && needed > value.firstRunBytes) {
        return value.bytes;
    }
    return value.firstRunBytes;
}

// Entries are matched by address, not by name, so only the schema's own objects match. Any other
// text value, including one of these read through a copy, gets its schema default.
LPCWSTR FirstRunText(const SettingValue& value, const CallerTexts& caller) {
    if (&value == &settings::OwnerName) {
        return caller.ownerName;
    }
    if (&value == &settings::OwnerEmail) {
        return caller.ownerEmail;
    }
    if (&value == &settings::PhoneNumber) {
        return caller.phoneNumber;
    }
    if (&value == &settings::MatchID) {
        return caller.matchId;
    }
    return value.defaultText;
}

// N is deduced from the table, so every entry is written in table order. REG_DWORD values take
// their default number and every other type is written as text.
template <int N>
void WriteKeyDefaults(LPCWSTR path, const SettingValue* const (&values)[N],
                      const CallerTexts& caller) {
    HKEY key = CreateKey(HKEY_LOCAL_MACHINE, path);
    if (key == nullptr) {
        return;
    }
    for (const SettingValue* value : values) {
        if (value->type == REG_DWORD) {
            SetNumberAndFlush(key, value->name, value->defaultNumber);
        } else {
            LPCWSTR text = FirstRunText(*value, caller);
            SetTextAndFlush(key, value->name, text, FirstRunBytes(*value, text));
        }
    }
    RegCloseKey(key);
}

void RegisterSmsRuleClient() {
    // The two registrations are independent: if the first key fails, the second is still written.
    if (HKEY key = CreateKey(HKEY_LOCAL_MACHINE, kSmsRulesKey)) {
        SetNumberAndFlush(key, kSmsRuleClsidText, kSmsRuleEnabled);
        RegCloseKey(key);
    }
    if (HKEY key = CreateKey(HKEY_CLASSES_ROOT, kSmsRuleServerKey)) {
        SetTextAndFlush(key, nullptr, kSmsRuleDll, kSmsRuleDllBytes);
        RegCloseKey(key);
    }
}

void RegisterPlugin() {
    if (HKEY key = CreateKey(HKEY_LOCAL_MACHINE, kLapQzKey)) {
        SetTextAndFlush(key, kLapDllValue, kLapQzDll, kLapTextBytes);
        RegCloseKey(key);
    }
    // This key is opened rather than created, so the active suite is set only where kLapKey
    // already exists, even though the Dll key above was created.
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kLapKey, 0, KEY_WRITE, &key) == ERROR_SUCCESS) {
        SetTextAndFlush(key, kActiveLapValue, kActiveLapSuite, kLapTextBytes);
        RegCloseKey(key);
    }
}

void RegisterSuiteEvent() {
    HKEY key = CreateKey(HKEY_LOCAL_MACHINE, kSuiteEventKey);
    if (key == nullptr) {
        return;
    }
    SetNumberAndFlush(key, kAEFrequencyValue, kSuiteEventFrequencyValue);
    SetNumberAndFlush(key, kAEFrequencyType, kSuiteEventFrequencyType);
    SetTextAndFlush(key, kAEDisplayText, kAEEveryTime, kAETextBytes);
    SetTextAndFlush(key, kAEFriendlyName, kAEEveryTime, kAETextBytes);
    RegCloseKey(key);
}

// The platform's own events are configured only where the platform has them: their keys are
// opened, never created.
void SetPlatformEventPolicy() {
    const int prefix = lstrlenW(kAuthEventsKey);
    for (LPCWSTR guid : kPlatformEventGuids) {
        // The array holds the prefix's characters and terminator plus 40 more units. That leaves
        // room for the backslash and up to 39 characters of the identifier.
        WCHAR path[sizeof(kAuthEventsKey) / sizeof(WCHAR) + 40];
        // Copying prefix + 1 units brings the terminator along, and the next line overwrites it
        // with the separator.
        lstrcpynW(path, kAuthEventsKey, prefix + 1);
        path[prefix] = u'\\';
        // The count left after the separator keeps a longer identifier cut at 39 characters,
        // within the buffer.
        lstrcpynW(path + prefix + 1, guid, static_cast<int>(std::size(path)) - prefix - 1);
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_WRITE, &key) != ERROR_SUCCESS) {
            continue;
        }
        SetNumberAndFlush(key, kAEFrequencyValue, kPlatformEventFrequencyValue);
        SetNumberAndFlush(key, kAEFrequencyType, kPlatformEventFrequencyType);
        RegCloseKey(key);
    }
}

}  // namespace

void WriteFirstRunDefaults(LPCWSTR ownerName, LPCWSTR ownerEmail, LPCWSTR phoneNumber,
                           LPCWSTR matchId) {
    const CallerTexts caller{ownerName, ownerEmail, phoneNumber, matchId};
    WriteKeyDefaults(kGeneralKey, settings::kGeneralValues, caller);
    WriteKeyDefaults(kSettingsKey, settings::kSettingsValues, caller);
    WriteKeyDefaults(kConfigurationKey, settings::kConfigurationValues, caller);
    RegisterSmsRuleClient();
    RegisterPlugin();
    RegisterSuiteEvent();
    SetPlatformEventPolicy();
}
