// Filling the line API's structures of variable size: a fixed part of the negotiated version's
// size, then variable parts (texts and the like) that go in only when all of them fit.
#pragma once

#include <cstring>
#include <initializer_list>
#include <span>
#include <string_view>

#include "platform/host/tapi.h"

namespace platform::tapi {

template <typename T>
struct VarPart {
    DWORD T::*size;
    DWORD T::*offset;
    std::span<const BYTE> bytes;  // empty: left out
};

// A text with its terminator, as the line API stores strings.
inline std::span<const BYTE> TextBytes(std::u16string_view terminated) {
    return {reinterpret_cast<const BYTE*>(terminated.data()), terminated.size() * sizeof(char16_t)};
}

// Writes `fixed` (whose first `fixed_size` bytes are the negotiated version's fixed part) and the
// parts into `out`, whose dwTotalSize the caller set. Never writes past dwUsedSize.
template <typename T>
LONG FillVarStruct(T* out, T fixed, DWORD fixed_size, std::initializer_list<VarPart<T>> parts) {
    if (out == nullptr) {
        return LINEERR_INVALPOINTER;
    }
    const DWORD total = out->dwTotalSize;
    if (total < fixed_size) {
        return LINEERR_STRUCTURETOOSMALL;
    }
    const auto align = [](DWORD at) { return (at + 3u) & ~3u; };
    DWORD needed = fixed_size;
    for (const VarPart<T>& part : parts) {
        if (!part.bytes.empty()) {
            needed = align(needed) + static_cast<DWORD>(part.bytes.size());
        }
    }
    fixed.dwTotalSize = total;
    fixed.dwNeededSize = needed;
    auto* base = reinterpret_cast<BYTE*>(out);
    if (needed <= total) {
        DWORD at = fixed_size;
        for (const VarPart<T>& part : parts) {
            if (part.bytes.empty()) {
                fixed.*part.size = 0;
                fixed.*part.offset = 0;
                continue;
            }
            at = align(at);
            std::memcpy(base + at, part.bytes.data(), part.bytes.size());
            fixed.*part.size = static_cast<DWORD>(part.bytes.size());
            fixed.*part.offset = at;
            at += static_cast<DWORD>(part.bytes.size());
        }
        fixed.dwUsedSize = needed;
    } else {
        for (const VarPart<T>& part : parts) {
            fixed.*part.size = 0;
            fixed.*part.offset = 0;
        }
        fixed.dwUsedSize = fixed_size;
    }
    std::memcpy(base, &fixed, fixed_size);
    return 0;
}

}  // namespace platform::tapi
