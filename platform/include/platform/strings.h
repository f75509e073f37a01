// UTF-16 string helpers.
//
// WCHAR is char16_t, so the C library's wcs* functions (which take 32-bit wchar_t on Linux) do
// not apply. The suite uses the platform's own lstr* family instead, and the device's tools
// convert at the boundary to UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "platform/types.h"

// Length in characters, without the terminator. A null string has length 0.
int lstrlenW(LPCWSTR text);
// Ordinal comparison (<0, 0, >0); null sorts as the empty string.
int lstrcmpW(LPCWSTR a, LPCWSTR b);
// Ordinal comparison ignoring the case of ASCII letters.
int lstrcmpiW(LPCWSTR a, LPCWSTR b);
// Copies at most max-1 characters and always terminates (when max > 0). Returns dest.
LPWSTR lstrcpynW(LPWSTR dest, LPCWSTR src, int max);

namespace platform {

// Conversions for the edges (files, command lines, the tool's output). Invalid sequences become
// U+FFFD rather than failing, so that damaged data still shows.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// ASCII case folding, the way the registry compares names.
char16_t FoldCase(char16_t c);
bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b);

}  // namespace platform
