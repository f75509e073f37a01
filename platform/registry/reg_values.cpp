// The registry calls on values: query, set, delete, enumerate.
#include <algorithm>
#include <mutex>
#include <span>

#include "handle_table.h"
#include "key_path.h"
#include "platform/host/registry.h"

using platform::registry::EnumCursors;
using platform::registry::ResolveHandle;

namespace {

// A null name is the key's default (unnamed) value, as is the empty name.
std::u16string_view ValueName(LPCWSTR name) {
    return name == nullptr ? std::u16string_view() : std::u16string_view(name);
}

}  // namespace

LONG RegQueryValueExW(HKEY key, LPCWSTR value_name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                      LPDWORD data_size) {
    // Reserved must be null, and a data buffer is useless without a size to say how big it is.
    // Both checks come before the handle is resolved, so such a call gets ERROR_INVALID_PARAMETER
    // even on a bad handle.
    if (reserved != nullptr || (data != nullptr && data_size == nullptr)) {
        return ERROR_INVALID_PARAMETER;
    }
    auto open = ResolveHandle(key);
    if (!open) {
        return open.error();
    }
    if (((*open)->access & KEY_QUERY_VALUE) == 0) {
        return ERROR_ACCESS_DENIED;
    }
    // With no data buffer an empty span goes to ReadValue, so only the type and size come back.
    // This is how a caller asks for the size before it allocates.
    const std::span<BYTE> buffer =
        data == nullptr ? std::span<BYTE>() : std::span<BYTE>(data, *data_size);
    auto info = (*open)->hive->ReadValue((*open)->id, ValueName(value_name), buffer);
    if (!info) {
        return info.error();
    }
    if (type != nullptr) {
        *type = info->type;
    }
    if (data_size != nullptr) {
        // Whether the value fits is decided before *data_size is overwritten with the value's full
        // size. For example, a 4-byte buffer for an 8-byte value sets *data_size to 8 and returns
        // ERROR_MORE_DATA. A size-only query (data null) always counts as fitting.
        const bool fits = data == nullptr || info->size <= *data_size;
        *data_size = info->size;
        if (!fits) {
            return ERROR_MORE_DATA;
        }
    }
    return ERROR_SUCCESS;
}

LONG RegSetValueExW(HKEY key, LPCWSTR value_name, DWORD /*reserved*/, DWORD type, const BYTE* data,
                    DWORD data_size) {
    if (data == nullptr && data_size != 0) {
        return ERROR_INVALID_PARAMETER;
    }
    const std::u16string_view name = ValueName(value_name);
    // The name length is checked before the handle is resolved, as the parameter checks above are.
    if (name.size() > platform::registry::kMaxValueNameLength) {
        return ERROR_INVALID_PARAMETER;
    }
    auto open = ResolveHandle(key);
    if (!open) {
        return open.error();
    }
    if (((*open)->access & KEY_SET_VALUE) == 0) {
        return ERROR_ACCESS_DENIED;
    }
    return (*open)->hive->WriteValue(
        (*open)->id, name, type,
        data == nullptr ? std::span<const BYTE>() : std::span<const BYTE>(data, data_size));
}

LONG RegDeleteValueW(HKEY key, LPCWSTR value_name) {
    auto open = ResolveHandle(key);
    if (!open) {
        return open.error();
    }
    if (((*open)->access & KEY_SET_VALUE) == 0) {
        return ERROR_ACCESS_DENIED;
    }
    return (*open)->hive->DeleteValue((*open)->id, ValueName(value_name));
}

LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR value_name, LPDWORD value_name_size,
                   LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD data_size) {
    if (value_name == nullptr || value_name_size == nullptr || reserved != nullptr ||
        (data != nullptr && data_size == nullptr)) {
        return ERROR_INVALID_PARAMETER;
    }
    auto open = ResolveHandle(key);
    if (!open) {
        return open.error();
    }
    if (((*open)->access & KEY_QUERY_VALUE) == 0) {
        return ERROR_ACCESS_DENIED;
    }
    // Each open handle carries its own cursors. ValueAt reads and moves cursors.values under their
    // mutex, so calls on one handle from several threads take turns over the listing place. The
    // lock covers only that lookup, and the copying below works from `found`.
    EnumCursors& cursors = *(*open)->cursors;
    std::unique_lock listing(cursors.mutex);
    auto found = (*open)->hive->ValueAt((*open)->id, index, cursors.values);
    listing.unlock();
    if (!found) {
        return found.error();
    }
    const DWORD size = static_cast<DWORD>(found->data.size());
    // Both size checks come before anything is written to the caller's name or data. On the data
    // check, *data_size is set to the needed size. On the name check, *value_name_size is left as
    // the caller passed it.
    if (data != nullptr && size > *data_size) {
        *data_size = size;
        return ERROR_MORE_DATA;
    }
    // The name needs room for its terminator: a 3-character name needs *value_name_size of at
    // least 4. The size written back at success leaves the terminator out.
    if (found->name.size() + 1 > *value_name_size) {
        return ERROR_MORE_DATA;
    }
    std::ranges::copy(found->name, value_name);
    value_name[found->name.size()] = u'\0';
    *value_name_size = static_cast<DWORD>(found->name.size());
    if (type != nullptr) {
        *type = found->type;
    }
    if (data != nullptr) {
        std::ranges::copy(found->data, data);
    }
    if (data_size != nullptr) {
        *data_size = size;
    }
    return ERROR_SUCCESS;
}
