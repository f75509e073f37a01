// BSTRs: a 32-bit byte count, the characters, a terminator; the pointer addresses the characters.
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/pim.h"

namespace {

constexpr std::size_t kPrefix = sizeof(DWORD);

// Steps back from the character pointer to the start of the malloc'ed block, where the byte count
// lives. Only pointers made by SysAllocStringLen have that prefix.
BYTE* Block(BSTR text) {
    return reinterpret_cast<BYTE*>(text) - kPrefix;
}

}  // namespace

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    // The byte count has to fit its 32-bit prefix.
    if (length > (std::numeric_limits<DWORD>::max() - kPrefix) / sizeof(OLECHAR) - 1) {
        return nullptr;
    }
    const DWORD bytes = static_cast<DWORD>(length * sizeof(OLECHAR));
    auto* block = static_cast<BYTE*>(std::malloc(kPrefix + bytes + sizeof(OLECHAR)));
    if (block == nullptr) {
        return nullptr;
    }
    std::memcpy(block, &bytes, kPrefix);
    auto* chars = reinterpret_cast<OLECHAR*>(block + kPrefix);
    if (text != nullptr) {
        std::memcpy(chars, text, bytes);
    } else {
        std::memset(chars, 0, bytes);
    }
    // The terminator sits after the counted characters and is not part of the length.
    chars[length] = 0;
    return chars;
}

BSTR SysAllocString(LPCOLESTR text) {
    if (text == nullptr) {
        return nullptr;
    }
    UINT length = 0;
    while (text[length] != 0) {
        ++length;
    }
    return SysAllocStringLen(text, length);
}

void SysFreeString(BSTR text) {
    if (text != nullptr) {
        std::free(Block(text));
    }
}

UINT SysStringLen(BSTR text) {
    if (text == nullptr) {
        return 0;
    }
    DWORD bytes;
    std::memcpy(&bytes, Block(text), kPrefix);
    // The length comes from the prefix rather than from a scan, so embedded NULs count.
    return bytes / sizeof(OLECHAR);
}
