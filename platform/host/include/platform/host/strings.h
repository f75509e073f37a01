// The host side of platform/strings.h: what the device, its tools and tests reach beyond the
// handheld's own API.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/strings.h"

namespace platform {

// Conversions for the edges (files, command lines, the tool's output). Invalid sequences become
// U+FFFD rather than failing, so that damaged data still shows.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// ASCII case folding, the way the registry compares names.
char16_t FoldCase(char16_t c);
bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b);

}  // namespace platform
