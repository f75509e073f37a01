/*
 * Reads watched DWORD registry values and picks which notification watches fire. ReadWatchedValue
 * turns a root abbreviation into a predefined key, opens the sub key and accepts only a 4-byte
 * REG_DWORD. WatchTracker::Check keeps, by case-folded notification name, the last value read and
 * the watched location. A watch fires only when its value differs from the last one and the new
 * value meets its condition; a first sighting or a changed location only records the value, and
 * names missing from a call are forgotten.
 */
#include "registry_watch.h"

#include <algorithm>
#include <set>

#include "platform/host/registry.h"
#include "platform/host/strings.h"

namespace handheld::daemon {
namespace {

using platform::notify::RegistryWatch;

// Only these four spellings, compared exactly; any other root yields nullptr and so nullopt.
HKEY RootKey(std::u16string_view name) {
    if (name == u"HKLM")
        return HKEY_LOCAL_MACHINE;
    if (name == u"HKCU")
        return HKEY_CURRENT_USER;
    if (name == u"HKCR")
        return HKEY_CLASSES_ROOT;
    if (name == u"HKU")
        return HKEY_USERS;
    return nullptr;
}

std::u16string Folded(std::u16string_view text) {
    std::u16string folded(text);
    std::transform(folded.begin(), folded.end(), folded.begin(), platform::FoldCase);
    return folded;
}

}  // namespace

std::optional<DWORD> ReadWatchedValue(const RegistryWatch& watch) {
    const HKEY root = RootKey(watch.root);
    if (root == nullptr) {
        return std::nullopt;
    }
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, watch.sub_key.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    DWORD value = 0;
    DWORD type = 0;
    // bytes goes in as the buffer's size and comes back as the stored size, which must be exactly
    // 4.
    DWORD bytes = sizeof value;
    const LONG result = RegQueryValueExW(key, watch.value_name.c_str(), nullptr, &type,
                                         reinterpret_cast<BYTE*>(&value), &bytes);
    // The key is closed before the result is checked, so both outcomes release it.
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || type != REG_DWORD || bytes != sizeof value) {
        return std::nullopt;
    }
    return value;
}

std::vector<RegistryWatch> WatchTracker::Check(const std::vector<RegistryWatch>& watches) {
    std::vector<RegistryWatch> firing;
    std::set<std::u16string> present;
    for (const RegistryWatch& watch : watches) {
        const std::u16string name = Folded(watch.name);
        // The location joins root, sub key and value name, for example HKLM\Software\X\\Level,
        // folded so that a case change alone is no new location.
        const std::u16string what =
            Folded(watch.root + u"\\" + watch.sub_key + u"\\\\" + watch.value_name);
        present.insert(name);
        const std::optional<DWORD> value = reader_(watch);
        auto it = seen_.find(name);
        // A new watch, or one now pointing elsewhere, only learns its value here and does not
        // fire.
        if (it == seen_.end() || it->second.what != what) {
            seen_[name] = Seen{what, value};
            continue;
        }
        // nullopt counts as a value: a value appearing or disappearing is a change, passed to
        // ConditionMet like any other.
        if (it->second.value != value) {
            it->second.value = value;
            // The value is stored even when the condition fails, so with condition 2, going 0 to 1
            // stays quiet and a later 1 to 2 fires.
            if (platform::notify::ConditionMet(watch.condition, value)) {
                firing.push_back(watch);
            }
        }
    }
    // A watch that was stopped and registered again later starts afresh.
    std::erase_if(seen_, [&](const auto& entry) { return !present.contains(entry.first); });
    return firing;
}

}  // namespace handheld::daemon
