/*
 * Implements the resource calls on top of the image table. FindEntry gives a ResourceEntry, and an
 * HRSRC is that entry's address, while the HGLOBAL and the LockResource pointer are the address of
 * its data, so loading copies nothing and nothing has to be freed. Bitmaps and icons are parsed
 * into resources::Image and registered as GDI objects along with the number of their resource
 * name. They are read back through BitmapFromHandle and IconFromHandle. Menus are parsed into a
 * tree kept in a mutex-guarded map keyed by the tree's own address, which serves as the HMENU.
 * Every failing call sets the last error and returns zero or null through Fail.
 */
#include <cstdlib>
#include <map>
#include <mutex>

#include "image_table.h"
#include "platform/host/gdi_object.h"
#include "platform/host/resources.h"
#include "platform/host/strings.h"

namespace platform {
namespace {

// A loaded bitmap. resource_id is what IdOfName gave, so it is 0 for a text name, and
// ResourceIdOfImage reads it back.
class BitmapObject : public GdiObject {
  public:
    BitmapObject(resources::Image image, int id) : image(std::move(image)), resource_id(id) {}
    resources::Image image;
    int resource_id;
};

// Kept as a type apart from BitmapObject so FindGdiObjectAs can tell icons from bitmaps, which
// DeleteObject and DestroyIcon rely on.
class IconObject : public GdiObject {
  public:
    IconObject(resources::Image image, int id) : image(std::move(image)), resource_id(id) {}
    resources::Image image;
    int resource_id;
};

// The number a resource name gives, or 0 for a text name.
int IdOfName(LPCWSTR name) {
    if (name == nullptr)
        return 0;
    if (IS_INTRESOURCE(name))
        return static_cast<int>(reinterpret_cast<UINT_PTR>(name));
    // Only "#" followed by at least one character can be a number; "#" alone or any other text
    // gives 0.
    if (name[0] != u'#' || name[1] == 0)
        return 0;
    int id = 0;
    for (LPCWSTR p = name + 1; *p != 0; ++p) {
        // Checking id before the multiply keeps the int small, at most 65535 times 10 plus 9.
        // "#104" goes 1, 10, 104. "#65640" gets through the loop and is refused by the final
        // check.
        if (*p < u'0' || *p > u'9' || id > 0xFFFF)
            return 0;
        id = id * 10 + (*p - u'0');
    }
    return id <= 0xFFFF ? id : 0;
}

// The icon size the handheld uses when none is asked for (SM_CXICON).
constexpr int kDefaultIconSize = 32;

template <typename T>
T Fail(DWORD error) {
    // Sets the last error and returns a value-initialized T: null for handles, 0 for counts, FALSE
    // for BOOL.
    SetLastError(error);
    return T{};
}

// Nearest-neighbour resize. A size of 0 or less keeps that dimension, and when both already match,
// the image comes back unchanged. Going from 3 x 2 to 6 x 4, target (5, 3) reads source x 5 * 3 /
// 6 = 2 and y 3 * 2 / 4 = 1, which is the last source pixel.
resources::Image Scale(const resources::Image& from, int cx, int cy) {
    if ((cx <= 0 || cx == from.width) && (cy <= 0 || cy == from.height))
        return from;
    resources::Image to;
    to.width = cx > 0 ? cx : from.width;
    to.height = cy > 0 ? cy : from.height;
    to.bits_per_pixel = from.bits_per_pixel;
    to.pixels.resize(static_cast<std::size_t>(to.width) * static_cast<std::size_t>(to.height));
    for (int y = 0; y < to.height; ++y) {
        const int sy = static_cast<int>(static_cast<long long>(y) * from.height / to.height);
        for (int x = 0; x < to.width; ++x) {
            const int sx = static_cast<int>(static_cast<long long>(x) * from.width / to.width);
            to.pixels[static_cast<std::size_t>(y) * to.width + x] =
                from.pixels[static_cast<std::size_t>(sy) * from.width + sx];
        }
    }
    return to;
}

std::expected<resources::Image, DWORD> LoadBitmapImage(HINSTANCE module, LPCWSTR name) {
    auto data = resources::Find(module, RT_BITMAP, name);
    if (!data)
        return std::unexpected(data.error());
    return resources::ParseDib(*data);
}

std::expected<resources::Image, DWORD> LoadIconImage(HINSTANCE module, LPCWSTR name, int cx,
                                                     int cy) {
    auto group = resources::Find(module, RT_GROUP_ICON, name);
    if (!group)
        return std::unexpected(group.error());
    auto entries = resources::ParseIconGroup(*group);
    if (!entries)
        return std::unexpected(entries.error());
    // These only steer the choice of entry; the cx and cy given are what go to Scale below.
    const int want_x = cx > 0 ? cx : kDefaultIconSize;
    const int want_y = cy > 0 ? cy : kDefaultIconSize;
    // Closest size first, then the most colours.
    const resources::IconDirEntry* best = nullptr;
    // Sum of the width and height differences. Asking for 16 x 16, a 16 x 16 entry scores 0 and a
    // 32 x 32 one scores 32. Ties keep the higher bit count, and on a full tie the earlier entry
    // stays, since the comparison is strict.
    auto distance = [&](const resources::IconDirEntry& e) {
        return std::abs(e.width - want_x) + std::abs(e.height - want_y);
    };
    for (const auto& e : *entries) {
        if (best == nullptr || distance(e) < distance(*best) ||
            (distance(e) == distance(*best) && e.bit_count > best->bit_count)) {
            best = &e;
        }
    }
    // The group entry's id names the RT_ICON resource that holds the image itself.
    auto bits = resources::Find(module, RT_ICON, MAKEINTRESOURCEW(best->id));
    if (!bits)
        return std::unexpected(bits.error());
    auto image = resources::ParseDib(*bits, /*icon=*/true);
    if (!image)
        return image;
    // With cx and cy of 0, as LoadIconW passes, Scale leaves the chosen entry at its own size.
    return Scale(*image, cx, cy);
}

// Owns every loaded menu. Each key is the address of the Menu it owns, so a handle stays unique
// while its menu lives.
struct MenuTable {
    std::mutex mutex;
    std::map<HMENU, std::unique_ptr<resources::Menu>> menus;
};

MenuTable& Menus() {
    static MenuTable table;
    return table;
}

}  // namespace

namespace resources {

std::expected<std::span<const std::byte>, DWORD> Find(HINSTANCE module, LPCWSTR type,
                                                      LPCWSTR name) {
    auto entry = images::FindEntry(module, type, name);
    if (!entry)
        return std::unexpected(entry.error());
    // A view into the entry's data held by the image table; no bytes are copied.
    return (*entry)->data;
}

}  // namespace resources

const resources::Image* BitmapFromHandle(HBITMAP bitmap) {
    auto* object = FindGdiObjectAs<BitmapObject>(bitmap);
    return object ? &object->image : nullptr;
}

const resources::Image* IconFromHandle(HICON icon) {
    auto* object = FindGdiObjectAs<IconObject>(icon);
    return object ? &object->image : nullptr;
}

// Bitmaps are tried first; a handle of neither kind gives 0.
int ResourceIdOfImage(HANDLE image) {
    if (auto* bitmap = FindGdiObjectAs<BitmapObject>(image))
        return bitmap->resource_id;
    if (auto* icon = FindGdiObjectAs<IconObject>(image))
        return icon->resource_id;
    return 0;
}

const resources::Menu* MenuFromHandle(HMENU menu) {
    MenuTable& table = Menus();
    std::lock_guard lock(table.mutex);
    auto it = table.menus.find(menu);
    // The pointer outlives the lock and stays valid until DestroyMenu erases its entry.
    return it == table.menus.end() ? nullptr : it->second.get();
}

}  // namespace platform

using namespace platform;

HRSRC FindResourceW(HINSTANCE module, LPCWSTR name, LPCWSTR type) {
    // Arguments go to FindEntry in type, name order, the reverse of this call's. On success the
    // last error is left as it was.
    auto entry = images::FindEntry(module, type, name);
    if (!entry)
        return Fail<HRSRC>(entry.error());
    return reinterpret_cast<HRSRC>(const_cast<resources::ResourceEntry*>(*entry));
}

HGLOBAL LoadResource(HINSTANCE module, HRSRC resource) {
    // The handle is checked against the loaded images before it is dereferenced, so an arbitrary
    // address fails with ERROR_INVALID_HANDLE.
    if (resource == nullptr || !images::IsKnownEntry(module, resource))
        return Fail<HGLOBAL>(ERROR_INVALID_HANDLE);
    const auto* entry = reinterpret_cast<const resources::ResourceEntry*>(resource);
    return reinterpret_cast<HGLOBAL>(const_cast<std::byte*>(entry->data.data()));
}

LPVOID LockResource(HGLOBAL data) {
    // The HGLOBAL already is the data address, so locking only changes its type.
    return reinterpret_cast<LPVOID>(data);
}

DWORD SizeofResource(HINSTANCE module, HRSRC resource) {
    if (resource == nullptr || !images::IsKnownEntry(module, resource))
        return Fail<DWORD>(ERROR_INVALID_HANDLE);
    return static_cast<DWORD>(
        reinterpret_cast<const resources::ResourceEntry*>(resource)->data.size());
}

HBITMAP LoadBitmapW(HINSTANCE module, LPCWSTR name) {
    auto image = LoadBitmapImage(module, name);
    if (!image)
        return Fail<HBITMAP>(image.error());
    return static_cast<HBITMAP>(
        AddGdiObject(std::make_unique<BitmapObject>(std::move(*image), IdOfName(name))));
}

HICON LoadIconW(HINSTANCE module, LPCWSTR name) {
    auto image = LoadIconImage(module, name, 0, 0);
    if (!image)
        return Fail<HICON>(image.error());
    return static_cast<HICON>(
        AddGdiObject(std::make_unique<IconObject>(std::move(*image), IdOfName(name))));
}

HANDLE LoadImageW(HINSTANCE module, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
    // Any flag other than these two is refused outright.
    if ((flags & ~(LR_DEFAULTCOLOR | LR_DEFAULTSIZE)) != 0)
        return Fail<HANDLE>(ERROR_NOT_SUPPORTED);
    if (type == IMAGE_BITMAP) {
        auto image = LoadBitmapImage(module, name);
        if (!image)
            return Fail<HANDLE>(image.error());
        // A cx and cy of 0 keep the stored size.
        return AddGdiObject(std::make_unique<BitmapObject>(Scale(*image, cx, cy), IdOfName(name)));
    }
    if (type == IMAGE_ICON) {
        // For icons, the size picks the group entry and then scales it, both inside LoadIconImage.
        auto image = LoadIconImage(module, name, cx, cy);
        if (!image)
            return Fail<HANDLE>(image.error());
        return AddGdiObject(std::make_unique<IconObject>(std::move(*image), IdOfName(name)));
    }
    return Fail<HANDLE>(ERROR_NOT_SUPPORTED);
}

// An icon handle is refused here and stays in the GDI table.
BOOL DeleteObject(HGDIOBJ object) {
    // Icons go with DestroyIcon, as on the handheld.
    if (object == nullptr || FindGdiObject(object) == nullptr ||
        IconFromHandle(static_cast<HICON>(object)))
        return Fail<BOOL>(ERROR_INVALID_HANDLE);
    return RemoveGdiObject(object) ? TRUE : Fail<BOOL>(ERROR_INVALID_HANDLE);
}

BOOL DestroyIcon(HICON icon) {
    if (IconFromHandle(icon) == nullptr)
        return Fail<BOOL>(ERROR_INVALID_HANDLE);
    return RemoveGdiObject(icon) ? TRUE : Fail<BOOL>(ERROR_INVALID_HANDLE);
}

int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int max) {
    if (buffer == nullptr || max <= 0)
        return Fail<int>(ERROR_INVALID_PARAMETER);
    // Cleared first, so every failure from here on leaves an empty string.
    buffer[0] = 0;
    // Strings come in blocks of 16: block n + 1 holds ids 16n to 16n + 15, each a length and text.
    auto block = resources::Find(module, RT_STRING, MAKEINTRESOURCEW((id >> 4) + 1));
    if (!block)
        return Fail<int>(block.error());
    std::size_t pos = 0;
    for (UINT i = 0; i <= (id & 15); ++i) {
        if (pos + 2 > block->size())
            return Fail<int>(ERROR_RESOURCE_NAME_NOT_FOUND);
        // A little-endian 16-bit count of UTF-16 units, not of bytes.
        const std::size_t length = static_cast<std::size_t>((*block)[pos]) |
                                   (static_cast<std::size_t>((*block)[pos + 1]) << 8);
        pos += 2;
        // The text must fit in the block before any of it is read or skipped.
        if (pos + 2 * length > block->size())
            return Fail<int>(ERROR_BAD_FORMAT);
        if (i == (id & 15)) {
            // A zero-length slot is how the block leaves an id without a string.
            if (length == 0)
                return Fail<int>(ERROR_RESOURCE_NAME_NOT_FOUND);
            // Room is kept for the terminator. With max 6 and a 15-unit string, 5 units are copied
            // and 5 is returned; with max 1, nothing is copied and 0 is returned as a success.
            const std::size_t n = std::min(length, static_cast<std::size_t>(max - 1));
            for (std::size_t k = 0; k < n; ++k) {
                buffer[k] =
                    static_cast<WCHAR>(static_cast<unsigned>((*block)[pos + 2 * k]) |
                                       (static_cast<unsigned>((*block)[pos + 2 * k + 1]) << 8));
            }
            buffer[n] = 0;
            return static_cast<int>(n);
        }
        pos += 2 * length;
    }
    return Fail<int>(ERROR_RESOURCE_NAME_NOT_FOUND);
}

HMENU LoadMenuW(HINSTANCE module, LPCWSTR name) {
    auto data = resources::Find(module, RT_MENU, name);
    if (!data)
        return Fail<HMENU>(data.error());
    auto menu = resources::ParseMenuTemplate(*data);
    if (!menu)
        return Fail<HMENU>(menu.error());
    // The tree goes on the heap so its address, used as the handle, does not move.
    auto owned = std::make_unique<resources::Menu>(std::move(*menu));
    HMENU handle = reinterpret_cast<HMENU>(owned.get());
    MenuTable& table = Menus();
    std::lock_guard lock(table.mutex);
    table.menus.emplace(handle, std::move(owned));
    return handle;
}

BOOL DestroyMenu(HMENU menu) {
    MenuTable& table = Menus();
    std::lock_guard lock(table.mutex);
    // Erasing frees the tree; a second call with the same handle finds nothing.
    if (table.menus.erase(menu) == 0)
        return Fail<BOOL>(ERROR_INVALID_HANDLE);  // ERROR_INVALID_MENU_HANDLE on the desktop
    return TRUE;
}
