// Key paths as the tool's users write them: HKLM\SOFTWARE\..., HKEY_LOCAL_MACHINE\SOFTWARE\...
// (likewise HKCU, HKCR and HKU), the root alone, with or without a trailing backslash.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace handheld::reg {

struct KeyPath {
    HKEY root;
    std::u16string sub_key;  // empty: the root itself
};

std::optional<KeyPath> ParseKeyPath(std::string_view text);

// "HKEY_LOCAL_MACHINE\SOFTWARE\..." as export writes it, and "HKLM\SOFTWARE\..." as dump does.
std::string LongName(const KeyPath& path);
std::string ShortName(const KeyPath& path);

}  // namespace handheld::reg
