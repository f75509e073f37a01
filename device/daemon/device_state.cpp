/*
 * Reads and writes the device's settings in the platform registry: the radio, the operator's name,
 * the owner and the defaults of a fresh device. Every write goes through Write, which creates the
 * key, sets one value and flushes it before closing the key. Text passes CheckedText first, which
 * converts it to UTF-16 and refuses an overlong value or one with a NUL. ApplyFactoryDefaults
 * writes each default only where the value is absent, so settings changed later survive every
 * start.
 */
#include "device_state.h"

#include "device_keys.h"
#include "platform/host/registry.h"
#include "platform/host/strings.h"

namespace handheld::daemon {
namespace {

// Keeps the registry's numeric code in the message returned to the caller.
std::string ErrorText(LONG rc) {
    return "the registry answered error " + std::to_string(rc);
}

// Writes one value under `root\key`, creating the key, and flushes it.
std::expected<void, std::string> Write(HKEY root, std::u16string_view key, std::u16string_view name,
                                       DWORD type, const BYTE* data, DWORD bytes) {
    HKEY handle = nullptr;
    // Copies give the registry calls NUL-terminated strings, which a string_view does not promise.
    const std::u16string key_text(key);
    const std::u16string name_text(name);
    LONG rc = RegCreateKeyExW(root, key_text.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &handle, nullptr);
    if (rc != ERROR_SUCCESS) {
        return std::unexpected(ErrorText(rc));
    }
    rc = RegSetValueExW(handle, name_text.c_str(), 0, type, data, bytes);
    // The flush runs only after a successful set; the key is closed on every path once it was
    // opened.
    if (rc == ERROR_SUCCESS) {
        rc = RegFlushKey(handle);
    }
    RegCloseKey(handle);
    if (rc != ERROR_SUCCESS) {
        return std::unexpected(ErrorText(rc));
    }
    return {};
}

std::expected<void, std::string> WriteText(HKEY root, std::u16string_view key,
                                           std::u16string_view name, std::u16string_view text) {
    // The byte count includes the terminator: "abc" gives (3 + 1) * 2 = 8 bytes.
    const std::u16string terminated(text);
    return Write(root, key, name, REG_SZ, reinterpret_cast<const BYTE*>(terminated.c_str()),
                 static_cast<DWORD>((terminated.size() + 1) * sizeof(char16_t)));
}

std::expected<std::u16string, std::string> CheckedText(std::string_view what,
                                                       std::string_view text) {
    // The limit counts UTF-16 units, not UTF-8 bytes: "é" is two bytes but one unit, and a
    // character outside the Basic Multilingual Plane counts as two.
    std::u16string wide = platform::Utf8ToUtf16(text);
    if (wide.size() > kMaxStateTextChars) {
        return std::unexpected(std::string(what) + " is longer than " +
                               std::to_string(kMaxStateTextChars) + " characters");
    }
    // An embedded NUL would cut the REG_SZ value short when it is read back.
    if (wide.find(u'\0') != std::u16string::npos) {
        return std::unexpected(std::string(what) + " contains a NUL character");
    }
    return wide;
}

// Null out-pointers ask only whether the value is there; any failure to open or query counts as
// absent, which leads ApplyFactoryDefaults to write the default.
bool ValueExists(std::u16string_view key, std::u16string_view name) {
    HKEY handle = nullptr;
    const std::u16string key_text(key);
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key_text.c_str(), 0, KEY_READ, &handle) !=
        ERROR_SUCCESS) {
        return false;
    }
    const std::u16string name_text(name);
    const LONG rc = RegQueryValueExW(handle, name_text.c_str(), nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(handle);
    return rc == ERROR_SUCCESS;
}

}  // namespace

void ApplyFactoryDefaults() {
    // The radio starts on only when the value was never written; a stored off stays off.
    if (!ValueExists(kPhoneStateKey, kCellularSystemAvailable)) {
        SetRadio(true);
    }
    // The stock entry's DLL value is written before the active value is made to name that entry,
    // each only when absent.
    const std::u16string stock_key = std::u16string(kLapKey) + u"\\" + kStockLap;
    if (!ValueExists(stock_key, kLapDllValue)) {
        WriteText(HKEY_LOCAL_MACHINE, stock_key, kLapDllValue, kStockLapDll);
    }
    if (!ValueExists(kLapKey, kActiveLapValue)) {
        WriteText(HKEY_LOCAL_MACHINE, kLapKey, kActiveLapValue, kStockLap);
    }
    // Each authentication event's key is created empty; an existing key is only opened and
    // flushed, its values untouched.
    for (LPCWSTR guid : kPlatformAuthEvents) {
        HKEY handle = nullptr;
        const std::u16string key = std::u16string(kAuthEventsKey) + u"\\" + guid;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &handle, nullptr) == ERROR_SUCCESS) {
            RegFlushKey(handle);
            RegCloseKey(handle);
        }
    }
}

std::expected<void, std::string> SetRadio(bool on) {
    // Stored as a REG_DWORD of 1 or 0.
    const DWORD value = on ? 1 : 0;
    return Write(HKEY_LOCAL_MACHINE, kPhoneStateKey, kCellularSystemAvailable, REG_DWORD,
                 reinterpret_cast<const BYTE*>(&value), sizeof value);
}

std::optional<bool> RadioOn() {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPhoneStateKey, 0, KEY_READ, &handle) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    DWORD value = 0;
    DWORD type = 0;
    DWORD bytes = sizeof value;
    const LONG rc = RegQueryValueExW(handle, kCellularSystemAvailable, nullptr, &type,
                                     reinterpret_cast<BYTE*>(&value), &bytes);
    RegCloseKey(handle);
    // A value of the wrong type or size counts as unknown, as a missing one does: nullopt, not
    // false.
    if (rc != ERROR_SUCCESS || type != REG_DWORD || bytes != sizeof value) {
        return std::nullopt;
    }
    // Any nonzero value reads as on.
    return value != 0;
}

std::expected<void, std::string> SetOperatorName(std::string_view name) {
    auto text = CheckedText("the operator name", name);
    if (!text) {
        return std::unexpected(text.error());
    }
    return WriteText(HKEY_LOCAL_MACHINE, kPhoneStateKey, kCurrentOperatorName, *text);
}

std::expected<void, std::string> SetOwner(std::string_view name, std::string_view email) {
    // Both texts are checked before anything is written, so an invalid e-mail address leaves the
    // stored name as it was; the owner lives under HKEY_CURRENT_USER, unlike the other settings.
    auto name_text = CheckedText("the owner name", name);
    if (!name_text) {
        return std::unexpected(name_text.error());
    }
    auto email_text = CheckedText("the e-mail address", email);
    if (!email_text) {
        return std::unexpected(email_text.error());
    }
    if (auto written = WriteText(HKEY_CURRENT_USER, kOwnerKey, kOwnerName, *name_text); !written) {
        return written;
    }
    return WriteText(HKEY_CURRENT_USER, kOwnerKey, kOwnerEmail, *email_text);
}

}  // namespace handheld::daemon
