// A fresh device for each test, and raw access to what the registry holds.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/registry.h"
#include "temp_root.h"

namespace shared_testing {

// Holds what QueryRaw found. Until a query succeeds, result stays ERROR_FILE_NOT_FOUND, type stays
// REG_NONE and bytes stays empty.
struct RawValue {
    LONG result = ERROR_FILE_NOT_FOUND;
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;

    // The stored text up to its first zero.
    std::u16string Text() const {
        // Whole UTF-16 units only, so an odd trailing byte is dropped: 7 stored bytes give 3
        // units. If there is no zero, find returns npos and substr keeps every unit.
        std::u16string text(bytes.size() / 2, 0);
        if (!text.empty()) {
            std::memcpy(text.data(), bytes.data(), text.size() * 2);
        }
        return text.substr(0, text.find(u'\0'));
    }
    // Copies at most the first four bytes, so a shorter value fills only the low bytes it has and
    // the rest stay zero. An empty value gives 0.
    DWORD Number() const {
        DWORD n = 0;
        if (!bytes.empty()) {
            std::memcpy(&n, bytes.data(), std::min<size_t>(bytes.size(), 4));
        }
        return n;
    }
    // True when every byte after the text's terminator is zero.
    bool ZeroFilledAfterText() const {
        // Scanning starts just past the terminator: "yes" in 25 bytes checks bytes 8 to 24. When
        // no terminator is stored ("abc" in 6 bytes), the start of 8 is already past the end and
        // the result is true.
        for (size_t i = (Text().size() + 1) * 2; i < bytes.size(); ++i) {
            if (bytes[i] != 0) {
                return false;
            }
        }
        return true;
    }
};

// Uses the two-call pattern: the first query passes no buffer to learn the size, then the vector
// is sized and the value read. result holds the first step that failed, and the key is closed only
// if it was opened.
inline RawValue QueryRaw(HKEY root, LPCWSTR path, LPCWSTR name) {
    RawValue raw;
    HKEY key = nullptr;
    raw.result = RegOpenKeyExW(root, path, 0, KEY_READ, &key);
    if (raw.result != ERROR_SUCCESS) {
        return raw;
    }
    DWORD size = 0;
    raw.result = RegQueryValueExW(key, name, nullptr, &raw.type, nullptr, &size);
    if (raw.result == ERROR_SUCCESS) {
        raw.bytes.resize(size);
        raw.result = RegQueryValueExW(key, name, nullptr, &raw.type, raw.bytes.data(), &size);
    }
    RegCloseKey(key);
    return raw;
}

// Opens the key read-only and closes it at once, so only the open's success matters.
inline bool KeyExists(HKEY root, LPCWSTR path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(key);
    return true;
}

// A failed ASSERT_EQ in this void helper returns from the helper only, so the calling test goes on
// with the failure already recorded.
inline void CreateKey(HKEY root, LPCWSTR path) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// Creates the key if needed and stores exactly size bytes of any type, so tests can plant values
// the production writers never make: odd counts, no terminator, a wrong type.
inline void SetRaw(HKEY root, LPCWSTR path, LPCWSTR name, DWORD type, const void* data,
                   DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// Stores `text` as REG_SZ with its terminator and nothing more.
inline void SetText(HKEY root, LPCWSTR path, LPCWSTR name, const std::u16string& text) {
    // The count is the units plus one terminator, times two: "yes" stores 8 bytes.
    SetRaw(root, path, name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * 2));
}

// gtest builds a new fixture object for each test, so root_ is constructed before each test body
// and destroyed after it.
class DeviceTest : public ::testing::Test {
  protected:
    platform::testing::TempRoot root_;
};

}  // namespace shared_testing
