/*
 * Reads and writes the suite's registry settings as texts and numbers, and tests flag texts
 * against kYes and kNo exactly. Each setting helper checks the type declared in its SettingValue,
 * then calls a registry helper under HKEY_LOCAL_MACHINE. That helper opens an existing key, reads
 * or writes through a local buffer and closes the key again. Writes go through SetTextAndFlush or
 * SetNumberAndFlush, which flush the key after each successful set. Reads leave the caller's
 * output untouched on any failure, so a zero-filled buffer reads as empty.
 */
#include "shared/settings_schema.h"

#include <cstring>

namespace {

// Exact, case-sensitive comparison of the whole text, never reading past `capacity` units.
BOOL HoldsExactly(LPCWSTR buffer, int capacity, LPCWSTR expected) {
    if (buffer == nullptr || capacity < kFlagMinUnits) {
        return FALSE;
    }
    // The terminator is compared too, so that "no" matches but "nope" fails at 'p' against the
    // zero. The scan stops at the expected text's terminator, so it never reads past it.
    for (int i = 0; i < capacity; ++i) {
        if (buffer[i] != expected[i]) {
            return FALSE;
        }
        if (expected[i] == 0) {
            return TRUE;
        }
    }
    return FALSE;  // no terminator inside the buffer
}

}  // namespace

BOOL IsYesFlag(LPCWSTR buffer, int capacity) {
    return HoldsExactly(buffer, capacity, kYes);
}

BOOL IsNoFlag(LPCWSTR buffer, int capacity) {
    return HoldsExactly(buffer, capacity, kNo);
}

LONG ReadRegistryText(HKEY root, LPCWSTR key, LPCWSTR name, LPWSTR buffer, int capacity) {
    if (buffer == nullptr || capacity <= 0) {
        return ERROR_INVALID_PARAMETER;
    }
    HKEY opened = nullptr;
    LONG result = RegOpenKeyExW(root, key, 0, KEY_READ, &opened);
    if (result != ERROR_SUCCESS) {
        return result;
    }
    // Read into a buffer of our own at the read limit, so that the caller's buffer is only
    // touched once the value is known to be good, and a small caller buffer is never overrun.
    WCHAR data[kTextReadLimitUnits];
    DWORD type = REG_NONE;
    DWORD size = sizeof(data);
    // A value bigger than the read limit fails here, and the registry's error is returned before
    // the type is checked.
    result = RegQueryValueExW(opened, name, nullptr, &type, reinterpret_cast<LPBYTE>(data), &size);
    RegCloseKey(opened);
    if (result != ERROR_SUCCESS) {
        return result;
    }
    if (type != REG_SZ) {
        return ERROR_BAD_FORMAT;
    }
    // The text ends at the first zero or with the data (an odd last byte is no character).
    const int units = static_cast<int>(size / sizeof(WCHAR));
    // For example, 7 bytes holding "abc" with no terminator give 3 units, and the length stops at
    // 3.
    int length = 0;
    while (length < units && data[length] != 0) {
        ++length;
    }
    result = ERROR_SUCCESS;
    // A capacity of 4 with "abcdef" yields "abc" and ERROR_INSUFFICIENT_BUFFER, so the buffer is
    // still filled and terminated.
    if (length > capacity - 1) {
        length = capacity - 1;
        result = ERROR_INSUFFICIENT_BUFFER;
    }
    std::memcpy(buffer, data, length * sizeof(WCHAR));
    buffer[length] = 0;
    return result;
}

LONG ReadRegistryNumber(HKEY root, LPCWSTR key, LPCWSTR name, DWORD* number) {
    if (number == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    HKEY opened = nullptr;
    LONG result = RegOpenKeyExW(root, key, 0, KEY_READ, &opened);
    if (result != ERROR_SUCCESS) {
        return result;
    }
    DWORD data = 0;
    DWORD type = REG_NONE;
    DWORD size = kNumberBytes;
    result = RegQueryValueExW(opened, name, nullptr, &type, reinterpret_cast<LPBYTE>(&data), &size);
    RegCloseKey(opened);
    if (result != ERROR_SUCCESS) {
        return result;
    }
    // Both the type and the exact size must match, so a value of another size is rejected and
    // *number keeps its old value.
    if (type != REG_DWORD || size != kNumberBytes) {
        return ERROR_BAD_FORMAT;
    }
    *number = data;
    return ERROR_SUCCESS;
}

LONG SetTextAndFlush(HKEY key, LPCWSTR name, LPCWSTR text, DWORD bytes) {
    if (bytes > kTextWriteLimitBytes) {
        return ERROR_INVALID_PARAMETER;
    }
    // The stored bytes come from a zero-filled buffer of exactly the count, so a count larger
    // than the text never reads past the caller's text, and the text always keeps a terminator.
    WCHAR data[kTextWriteLimitBytes / sizeof(WCHAR)] = {};
    // One unit is kept for the terminator. For example, 8 bytes give room for 3 characters, so
    // "yesno" is stored as "yes" followed by a zero.
    const int room = static_cast<int>(bytes / sizeof(WCHAR)) - 1;
    for (int i = 0; text != nullptr && i < room && text[i] != 0; ++i) {
        data[i] = text[i];
    }
    const LONG result =
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data), bytes);
    if (result != ERROR_SUCCESS) {
        return result;
    }
    return RegFlushKey(key);
}

LONG SetNumberAndFlush(HKEY key, LPCWSTR name, DWORD number) {
    const LONG result = RegSetValueExW(key, name, 0, REG_DWORD,
                                       reinterpret_cast<const BYTE*>(&number), kNumberBytes);
    if (result != ERROR_SUCCESS) {
        return result;
    }
    return RegFlushKey(key);
}

LONG WriteRegistryText(HKEY root, LPCWSTR key, LPCWSTR name, LPCWSTR text, DWORD bytes) {
    // An oversized count is rejected before the key is opened.
    if (bytes > kTextWriteLimitBytes) {
        return ERROR_INVALID_PARAMETER;
    }
    HKEY opened = nullptr;
    LONG result = RegOpenKeyExW(root, key, 0, KEY_WRITE, &opened);
    if (result != ERROR_SUCCESS) {
        return result;
    }
    result = SetTextAndFlush(opened, name, text, bytes);
    RegCloseKey(opened);
    return result;
}

LONG WriteRegistryNumber(HKEY root, LPCWSTR key, LPCWSTR name, DWORD number) {
    HKEY opened = nullptr;
    LONG result = RegOpenKeyExW(root, key, 0, KEY_WRITE, &opened);
    if (result != ERROR_SUCCESS) {
        return result;
    }
    result = SetNumberAndFlush(opened, name, number);
    RegCloseKey(opened);
    return result;
}

LONG ReadSettingText(const SettingValue& value, LPWSTR buffer, int capacity) {
    // A setting declared as a number cannot be read as text, and the reverse check guards
    // ReadSettingNumber.
    if (value.type != REG_SZ) {
        return ERROR_INVALID_PARAMETER;
    }
    return ReadRegistryText(HKEY_LOCAL_MACHINE, value.key, value.name, buffer, capacity);
}

LONG ReadSettingNumber(const SettingValue& value, DWORD* number) {
    if (value.type != REG_DWORD) {
        return ERROR_INVALID_PARAMETER;
    }
    return ReadRegistryNumber(HKEY_LOCAL_MACHINE, value.key, value.name, number);
}

LONG WriteSettingText(const SettingValue& value, LPCWSTR text) {
    return WriteSettingTextBytes(value, text, value.bytes);
}

LONG WriteSettingTextBytes(const SettingValue& value, LPCWSTR text, DWORD bytes) {
    if (value.type != REG_SZ) {
        return ERROR_INVALID_PARAMETER;
    }
    return WriteRegistryText(HKEY_LOCAL_MACHINE, value.key, value.name, text, bytes);
}

LONG WriteSettingNumber(const SettingValue& value, DWORD number) {
    if (value.type != REG_DWORD) {
        return ERROR_INVALID_PARAMETER;
    }
    return WriteRegistryNumber(HKEY_LOCAL_MACHINE, value.key, value.name, number);
}

BOOL SettingIsYes(const SettingValue& value) {
    WCHAR buffer[kTextReadLimitUnits] = {};
    // The read result is ignored. Any failure leaves the zero-filled buffer empty, which is
    // neither kYes nor kNo, so SettingIsYes and SettingIsNo are both FALSE for a missing or
    // non-text value.
    ReadSettingText(value, buffer, kTextReadLimitUnits);
    return IsYesFlag(buffer, kTextReadLimitUnits);
}

BOOL SettingIsNo(const SettingValue& value) {
    WCHAR buffer[kTextReadLimitUnits] = {};
    ReadSettingText(value, buffer, kTextReadLimitUnits);
    return IsNoFlag(buffer, kTextReadLimitUnits);
}
