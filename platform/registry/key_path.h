// Key paths as callers write them ("SOFTWARE\Pelmora\Tarvel", "\Software\...") and the folded
// form the hive looks them up by.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/registry.h"

namespace platform::registry {

using KeyId = std::int64_t;

// The four predefined keys. Their rows exist in every hive with these ids and folded paths.
struct RootKey {
    HKEY handle;
    KeyId id;
    std::u16string_view path;
};
inline const std::array<RootKey, 4> kRootKeys = {{
    {HKEY_CLASSES_ROOT, 1, u"HKEY_CLASSES_ROOT"},
    {HKEY_CURRENT_USER, 2, u"HKEY_CURRENT_USER"},
    {HKEY_LOCAL_MACHINE, 3, u"HKEY_LOCAL_MACHINE"},
    {HKEY_USERS, 4, u"HKEY_USERS"},
}};
inline constexpr KeyId kLastRootId = 4;

// Longest key name (one path component) and value name, in characters.
inline constexpr std::size_t kMaxKeyNameLength = 255;
inline constexpr std::size_t kMaxValueNameLength = 16383;

// Splits a relative key path into its components. One leading and one trailing backslash are
// allowed; an empty component in between or an over-long name makes the path invalid (nullopt).
// The empty path has no components: it names the key it is relative to.
std::optional<std::vector<std::u16string_view>> SplitKeyPath(std::u16string_view path);

// A name in the form the hive compares: ASCII letters upper-cased, everything else unchanged.
std::u16string FoldName(std::u16string_view name);

// `parent` + '\' + folded `component`: the folded full path of a subkey.
std::u16string ChildPath(std::u16string_view parent, std::u16string_view component);

}  // namespace platform::registry
