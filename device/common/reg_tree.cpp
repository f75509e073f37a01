/*
 * Reads registry keys through the Win32 calls and writes saved subtrees back. ReadValues and
 * ReadSubkeys enumerate an open key by index until ERROR_NO_MORE_ITEMS. WalkTree first has
 * StoredSpelling resolve a typed path, one name at a time, to the case the registry stores, and
 * then Walk visits that key and everything below it, parents first. Walk closes each handle before
 * it calls the visitor or goes down into children, so only one handle from the walk is open at a
 * time. SaveTree keeps that parent-first list, and RestoreTree replays it in the same order.
 */
#include "reg_tree.h"

#include <algorithm>
#include <expected>

#include "platform/host/strings.h"

namespace handheld::reg {
namespace {

// Long enough for any key or value name the registry accepts, plus the terminator.
constexpr DWORD kMaxName = 16384;

}  // namespace

// Enumerates by index and advances the index only after a value has been read. When the value is
// larger than the buffer, the buffer grows and the same index is asked again. For example, a
// 1000-byte value first returns ERROR_MORE_DATA with data_size 1000, the buffer is resized to
// 1000, and the retry succeeds.
LONG ReadValues(HKEY key, std::vector<ValueEntry>& values) {
    std::u16string name(kMaxName, u'\0');
    std::vector<BYTE> data(256);
    for (DWORD index = 0;;) {
        // Both sizes are in-out, and the previous call overwrote them, so they are reset on every
        // pass. name_size counts characters, not bytes.
        DWORD name_size = kMaxName, type = 0;
        DWORD data_size = static_cast<DWORD>(data.size());
        const LONG rc = RegEnumValueW(key, index, name.data(), &name_size, nullptr, &type,
                                      data.data(), &data_size);
        if (rc == ERROR_NO_MORE_ITEMS) {
            return ERROR_SUCCESS;
        }
        if (rc == ERROR_MORE_DATA && data_size > data.size()) {
            data.resize(data_size);  // and ask again for the same index
            continue;
        }
        if (rc != ERROR_SUCCESS) {
            return rc;
        }
        // name_size comes back without the terminator, and data_size is the value's real byte
        // count, so only those parts are copied.
        values.push_back({name.substr(0, name_size), type,
                          std::vector<BYTE>(data.begin(), data.begin() + data_size)});
        ++index;
    }
}

LONG ReadSubkeys(HKEY key, std::vector<std::u16string>& names) {
    std::u16string name(kMaxName, u'\0');
    for (DWORD index = 0;; ++index) {
        // The call overwrites size with the name's length, so it is reset to the full buffer each
        // time.
        DWORD size = kMaxName;
        const LONG rc =
            RegEnumKeyExW(key, index, name.data(), &size, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) {
            return ERROR_SUCCESS;
        }
        if (rc != ERROR_SUCCESS) {
            return rc;
        }
        names.push_back(name.substr(0, size));
    }
}

namespace {

// `path` with every name spelled as the registry stores it (paths may be typed in any case).
std::expected<KeyPath, LONG> StoredSpelling(const KeyPath& path) {
    // Starts from the root with an empty sub_key, which opens the root itself. Each pass lists the
    // subkeys of the part resolved so far and takes the first name that matches ignoring case. For
    // example, "software\foo" becomes "SOFTWARE", then "SOFTWARE\Foo".
    KeyPath stored{path.root, u""};
    std::u16string_view rest = path.sub_key;
    while (!rest.empty()) {
        const std::size_t cut = rest.find(u'\\');
        const std::u16string_view name = rest.substr(0, cut);
        // Without another backslash, this was the last name, and the loop ends. A trailing
        // backslash also leaves rest empty.
        rest = cut == std::u16string_view::npos ? u"" : rest.substr(cut + 1);
        HKEY key = nullptr;
        LONG rc = RegOpenKeyExW(stored.root, stored.sub_key.c_str(), 0, KEY_READ, &key);
        std::vector<std::u16string> names;
        if (rc == ERROR_SUCCESS) {
            rc = ReadSubkeys(key, names);
            RegCloseKey(key);
        }
        if (rc != ERROR_SUCCESS) {
            return std::unexpected(rc);
        }
        const auto found = std::ranges::find_if(
            names, [&](const std::u16string& n) { return platform::EqualsIgnoreCase(n, name); });
        if (found == names.end()) {
            return std::unexpected(ERROR_FILE_NOT_FOUND);
        }
        // The backslash goes only between names, never before the first.
        stored.sub_key += (stored.sub_key.empty() ? u"" : u"\\") + *found;
    }
    return stored;
}

LONG Walk(const KeyPath& path, const KeyVisitor& visit) {
    HKEY key = nullptr;
    LONG rc = RegOpenKeyExW(path.root, path.sub_key.c_str(), 0, KEY_READ, &key);
    if (rc != ERROR_SUCCESS) {
        return rc;
    }
    std::vector<ValueEntry> values;
    std::vector<std::u16string> subkeys;
    rc = ReadValues(key, values);
    if (rc == ERROR_SUCCESS) {
        rc = ReadSubkeys(key, subkeys);
    }
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) {
        return rc;
    }
    // Called after the handle is closed and before any child is walked, which gives the
    // parents-first order.
    visit(path, values);
    for (const std::u16string& name : subkeys) {
        KeyPath child{path.root, path.sub_key.empty() ? name : path.sub_key + u"\\" + name};
        rc = Walk(child, visit);
        // A key deleted by another process while we walk is simply no longer there.
        if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) {
            return rc;
        }
    }
    return ERROR_SUCCESS;
}

}  // namespace

LONG WalkTree(const KeyPath& path, const KeyVisitor& visit) {
    const auto stored = StoredSpelling(path);
    // A path that fails to resolve returns StoredSpelling's error unchanged, for example
    // ERROR_FILE_NOT_FOUND for a missing name.
    return stored ? Walk(*stored, visit) : stored.error();
}

LONG SaveTree(const KeyPath& path, std::vector<SavedKey>& keys) {
    // Appends to keys without clearing it, so entries gathered before a failure stay there.
    return WalkTree(path, [&](const KeyPath& key, const std::vector<ValueEntry>& values) {
        keys.push_back({key, values});
    });
}

// Stops at the first key that fails, leaving the keys before it written. Values and subkeys that
// exist now but were not saved are left in place.
LONG RestoreTree(const std::vector<SavedKey>& keys) {
    for (const SavedKey& saved : keys) {
        HKEY key = nullptr;
        LONG rc = RegCreateKeyExW(saved.path.root, saved.path.sub_key.c_str(), 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr);
        if (rc != ERROR_SUCCESS) {
            return rc;
        }
        for (const ValueEntry& value : saved.values) {
            rc = RegSetValueExW(key, value.name.c_str(), 0, value.type, value.data.data(),
                                static_cast<DWORD>(value.data.size()));
            if (rc != ERROR_SUCCESS) {
                // Stops at this key's first failing value, but the key is still closed before the
                // error is returned.
                break;
            }
        }
        if (rc == ERROR_SUCCESS) {
            rc = RegFlushKey(key);
        }
        RegCloseKey(key);
        if (rc != ERROR_SUCCESS) {
            return rc;
        }
    }
    return ERROR_SUCCESS;
}

}  // namespace handheld::reg
