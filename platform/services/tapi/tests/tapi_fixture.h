// Shared by the telephony tests: a device with the default line devices, and helpers to
// initialise the line API and pump the calling thread's messages.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/host/tapi.h"
#include "platform/user.h"
#include "temp_root.h"

namespace tapi_test {

inline constexpr DWORD kDataLine = 0;
inline constexpr DWORD kCellular = 1;
inline constexpr BYTE kFill = 0xA5;
inline constexpr DWORD kSentinel = 0xA5A5A5A5;

struct Recorded {
    DWORD device;
    DWORD message;
    DWORD_PTR instance;
    DWORD_PTR p1;
    DWORD_PTR p2;
    DWORD_PTR p3;
    bool operator==(const Recorded&) const = default;
};

inline void PumpMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageW(&msg);
    }
}

inline void NoCallback(DWORD, DWORD, DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR) {}

// lineInitializeEx with the given option; fails the test when it does not succeed.
inline HLINEAPP Initialize(DWORD options, LINECALLBACK callback = NoCallback,
                           HANDLE* event = nullptr) {
    HLINEAPP app = nullptr;
    DWORD devices = 0;
    DWORD version = 0x00020000;
    LINEINITIALIZEEXPARAMS params;
    std::memset(&params, 0, sizeof params);
    params.dwTotalSize = sizeof params;
    params.dwOptions = options;
    EXPECT_EQ(lineInitializeEx(&app, nullptr, callback, u"test", &devices, &version, &params), 0);
    if (event != nullptr) {
        *event = params.Handles.hEvent;
    }
    return app;
}

// A buffer for a structure of variable size, filled with kFill, its dwTotalSize set.
template <typename T>
struct VarBuffer {
    explicit VarBuffer(std::size_t size) : bytes(size, kFill) {
        const DWORD total = static_cast<DWORD>(size);
        std::memcpy(bytes.data(), &total, sizeof total);
    }
    T* get() { return reinterpret_cast<T*>(bytes.data()); }
    T* operator->() { return get(); }
    std::u16string Text(DWORD offset, DWORD size) const {
        std::u16string text(size / 2, u'\0');
        std::memcpy(text.data(), bytes.data() + offset, size);
        return text;
    }
    bool UntouchedFrom(std::size_t at) const {
        for (std::size_t i = at; i < bytes.size(); ++i) {
            if (bytes[i] != kFill)
                return false;
        }
        return true;
    }
    std::vector<BYTE> bytes;
};

}  // namespace tapi_test
