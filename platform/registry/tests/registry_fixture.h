// Shared set-up for the registry conformance tests: a fresh device, sentinels, small helpers.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/registry.h"
#include "platform/host/strings.h"
#include "temp_root.h"

namespace registry_test {

inline constexpr BYTE kFill = 0xA5;
inline constexpr DWORD kSentinelError = 0xDEADBEEF;
inline constexpr DWORD kSentinelSize = 0xCAFEF00D;
inline constexpr DWORD kSentinelType = 0x5EA7;
inline const HKEY kSentinelKey = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0xBADC0DE0));

// Runs a registry call with a sentinel last error and checks that the call left it alone: the
// registry reports through return codes only.
template <typename Call>
LONG Checked(Call call) {
    SetLastError(kSentinelError);
    const LONG rc = call();
    EXPECT_EQ(GetLastError(), kSentinelError) << "the call changed the last error";
    return rc;
}

inline std::vector<BYTE> TextBytes(std::u16string_view text, std::size_t count) {
    std::vector<BYTE> bytes(count, 0);
    const auto* raw = reinterpret_cast<const BYTE*>(text.data());
    std::copy(raw, raw + std::min(count, text.size() * sizeof(char16_t)), bytes.begin());
    return bytes;
}

class RegistryTest : public ::testing::Test {
  protected:
    // A writable key under HKLM, closed at the end.
    HKEY Create(LPCWSTR path, REGSAM access = KEY_ALL_ACCESS) {
        HKEY key = nullptr;
        DWORD disposition = 0;
        EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, access, nullptr, &key,
                                  &disposition),
                  ERROR_SUCCESS);
        opened_.push_back(key);
        return key;
    }
    HKEY Open(LPCWSTR path, REGSAM access) {
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, access, &key), ERROR_SUCCESS);
        opened_.push_back(key);
        return key;
    }
    void Set(HKEY key, LPCWSTR name, DWORD type, const std::vector<BYTE>& data) {
        ASSERT_EQ(RegSetValueExW(key, name, 0, type, data.data(), static_cast<DWORD>(data.size())),
                  ERROR_SUCCESS);
    }
    void SetText(HKEY key, LPCWSTR name, std::u16string_view text) {
        Set(key, name, REG_SZ, TextBytes(text, (text.size() + 1) * sizeof(char16_t)));
    }
    // The value's bytes, or the error code as the only byte count (empty data).
    struct Read {
        LONG rc;
        DWORD type;
        std::vector<BYTE> data;
    };
    Read Get(HKEY key, LPCWSTR name) {
        Read read{0, kSentinelType, std::vector<BYTE>(1024, kFill)};
        DWORD size = static_cast<DWORD>(read.data.size());
        read.rc = RegQueryValueExW(key, name, nullptr, &read.type, read.data.data(), &size);
        read.data.resize(read.rc == ERROR_SUCCESS ? size : 0);
        return read;
    }
    std::u16string GetText(HKEY key, LPCWSTR name) {
        const Read read = Get(key, name);
        std::u16string text(read.data.size() / 2, u'\0');
        std::memcpy(text.data(), read.data.data(), text.size() * 2);
        return text.substr(0, text.find(u'\0'));
    }

    void TearDown() override {
        for (HKEY key : opened_) {
            RegCloseKey(key);
        }
    }

    platform::testing::TempRoot root_;
    std::vector<HKEY> opened_;
};

}  // namespace registry_test
