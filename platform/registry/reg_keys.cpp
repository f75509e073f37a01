// The registry calls on keys: open, create, close, delete, flush, enumerate subkeys.
#include <algorithm>
#include <mutex>
#include <vector>

#include "handle_table.h"
#include "key_path.h"
#include "platform/host/registry.h"

using platform::registry::AddHandle;
using platform::registry::EnumCursors;
using platform::registry::IsPredefinedKey;
using platform::registry::OpenKey;
using platform::registry::ResolveHandle;

namespace {

// Deleting keys changes what the handle's key holds, so it needs one of the write rights.
constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY;

// A null sub_key reads as the empty path, which RegOpenKeyExW treats as reopening the handle's own
// key.
std::u16string_view View(LPCWSTR text) {
    return text == nullptr ? std::u16string_view() : std::u16string_view(text);
}

}  // namespace

LONG RegOpenKeyExW(HKEY key, LPCWSTR sub_key, DWORD /*options*/, REGSAM access, PHKEY result) {
    if (result == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    *result = nullptr;
    auto parent = ResolveHandle(key);
    if (!parent) {
        return parent.error();
    }
    const auto names = platform::registry::SplitKeyPath(View(sub_key));
    if (!names) {
        return ERROR_INVALID_PARAMETER;
    }
    // The new handle gets the access asked for, not the parent's. Its folded path grows one
    // component at a time from the parent's path, so "Software\x" below HKEY_LOCAL_MACHINE becomes
    // HKEY_LOCAL_MACHINE\SOFTWARE\X.
    OpenKey opened{(*parent)->hive, (*parent)->id, (*parent)->path, access};
    for (std::u16string_view name : *names) {
        opened.path = platform::registry::ChildPath(opened.path, name);
    }
    // With no components, only the parent key's existence is checked. Otherwise the whole folded
    // path is found in one lookup below the parent, which must still exist.
    if (names->empty()) {
        if (const LONG error = opened.hive->CheckKey(opened.id); error != ERROR_SUCCESS) {
            return error;
        }
    } else {
        auto found = opened.hive->FindKey((*parent)->id, opened.path);
        if (!found) {
            return found.error();
        }
        opened.id = *found;
    }
    *result = AddHandle(std::move(opened));
    return ERROR_SUCCESS;
}

LONG RegCreateKeyExW(HKEY key, LPCWSTR sub_key, DWORD /*reserved*/, LPWSTR /*class_name*/,
                     DWORD /*options*/, REGSAM access, LPSECURITY_ATTRIBUTES /*security*/,
                     PHKEY result, LPDWORD disposition) {
    if (result == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    *result = nullptr;
    // Unlike RegOpenKeyExW, a null sub_key is refused here rather than read as the empty path.
    if (sub_key == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    auto parent = ResolveHandle(key);
    if (!parent) {
        return parent.error();
    }
    const auto names = platform::registry::SplitKeyPath(sub_key);
    if (!names) {
        return ERROR_INVALID_PARAMETER;
    }
    const OpenKey& from = **parent;
    // Creating is allowed only when the parent handle holds KEY_CREATE_SUB_KEY. Without it an
    // existing key still opens, and a missing one gives ERROR_ACCESS_DENIED.
    auto created =
        from.hive->CreateKey(from.id, from.path, *names, (from.access & KEY_CREATE_SUB_KEY) != 0);
    if (!created) {
        return created.error();
    }
    // The path is rebuilt as in RegOpenKeyExW, so later opens and deletes through this handle can
    // look keys up by their folded path.
    OpenKey opened{from.hive, created->id, from.path, access};
    for (std::u16string_view name : *names) {
        opened.path = platform::registry::ChildPath(opened.path, name);
    }
    *result = AddHandle(std::move(opened));
    if (disposition != nullptr) {
        *disposition = created->created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    }
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
    // Predefined keys are never removed: closing one succeeds and changes nothing.
    if (IsPredefinedKey(key)) {
        return ERROR_SUCCESS;
    }
    return platform::registry::RemoveHandle(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegFlushKey(HKEY key) {
    auto open = ResolveHandle(key);
    if (!open) {
        return open.error();
    }
    // Every write was committed with a full sync before it returned, so what the key holds is
    // already on disk; what is left to report is whether the key still exists.
    return (*open)->hive->CheckKey((*open)->id);
}

LONG RegDeleteKeyW(HKEY key, LPCWSTR sub_key) {
    if (sub_key == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    auto open = ResolveHandle(key);
    if (!open) {
        return open.error();
    }
    const OpenKey& from = **open;
    // The right is checked before the path is parsed, so a malformed path on a handle without
    // write rights reports ERROR_ACCESS_DENIED.
    if ((from.access & kWriteRights) == 0) {
        return ERROR_ACCESS_DENIED;
    }
    const auto names = platform::registry::SplitKeyPath(sub_key);
    if (!names) {
        return ERROR_INVALID_PARAMETER;
    }
    // An empty sub_key deletes the handle's own key. This is refused for ids 1 to 4, the
    // predefined roots. A key opened below a root may delete itself.
    if (names->empty() && from.id <= platform::registry::kLastRootId) {
        return ERROR_ACCESS_DENIED;  // the predefined keys stay
    }
    std::u16string path = from.path;
    for (std::u16string_view name : *names) {
        path = platform::registry::ChildPath(path, name);
    }
    return from.hive->DeleteTree(from.id, path);
}

LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD name_size, LPDWORD reserved,
                   LPWSTR class_name, LPDWORD class_size, PFILETIME last_write_time) {
    if (name == nullptr || name_size == nullptr || reserved != nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    auto open = ResolveHandle(key);
    if (!open) {
        return open.error();
    }
    if (((*open)->access & KEY_ENUMERATE_SUB_KEYS) == 0) {
        return ERROR_ACCESS_DENIED;
    }
    EnumCursors& cursors = *(*open)->cursors;
    // The handle's cursor is shared by every call on it, so its lock is held only for the lookup.
    // The copy into the caller's buffer uses the returned string alone.
    std::unique_lock listing(cursors.mutex);
    auto found = (*open)->hive->SubkeyAt((*open)->id, index, cursors.subkeys);
    listing.unlock();
    if (!found) {
        return found.error();
    }
    // name_size counts characters and must leave room for the terminator: a 5-character name needs
    // at least 6. Short of that, ERROR_MORE_DATA is returned and *name_size is left unchanged.
    if (found->size() + 1 > *name_size) {
        return ERROR_MORE_DATA;
    }
    std::ranges::copy(*found, name);
    name[found->size()] = u'\0';
    *name_size = static_cast<DWORD>(found->size());
    // Keys carry no class and no time stamp here.
    if (class_size != nullptr) {
        // The class buffer gets an empty string only when it has room for one character. The
        // reported class size is 0 either way.
        if (class_name != nullptr && *class_size > 0) {
            class_name[0] = u'\0';
        }
        *class_size = 0;
    }
    if (last_write_time != nullptr) {
        *last_write_time = FILETIME{0, 0};
    }
    return ERROR_SUCCESS;
}
