// The host side of platform/resources.h: what the device, its tools and tests reach beyond the
// handheld's own API.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/resources.h"

// For the rest of the platform (window system, shell): the same lookups as plain data.
namespace platform::resources {

// The bytes of a resource of an image. Errors: ERROR_RESOURCE_DATA_NOT_FOUND (the image has no
// resources), ERROR_RESOURCE_TYPE_NOT_FOUND, ERROR_RESOURCE_NAME_NOT_FOUND.
std::expected<std::span<const std::byte>, DWORD> Find(HINSTANCE module, LPCWSTR type, LPCWSTR name);

// One entry of a .res file.
struct ResourceName {
    WORD id = 0;          // when text is empty
    std::u16string text;  // a named resource or type, as stored (upper case from windres)
};
struct ResourceEntry {
    ResourceName type;
    ResourceName name;
    WORD language = 0;
    std::span<const std::byte> data;
};
// Parses a whole .res image (the sequence of resource headers and data). Any inconsistency
// (lengths past the end, unterminated names, misaligned headers) is ERROR_BAD_FORMAT.
std::expected<std::vector<ResourceEntry>, DWORD> ParseRes(std::span<const std::byte> res);
bool NameMatches(const ResourceName& stored, LPCWSTR wanted);

// A MENU template (the classic form, version 0) as a tree.
struct MenuItem {
    UINT flags = 0;  // MF_* without MF_END; MF_SEPARATOR for a separator, MF_POPUP for a submenu
    UINT id = 0;     // command identifier (0 for popups and separators)
    std::u16string text;
    std::vector<MenuItem> items;  // a popup's items
};
struct Menu {
    std::vector<MenuItem> items;
};
std::expected<Menu, DWORD> ParseMenuTemplate(std::span<const std::byte> data);

// A device-independent bitmap decoded to 32-bit pixels: 0xAARRGGBB, rows top to bottom.
struct Image {
    int width = 0;
    int height = 0;
    int bits_per_pixel = 0;  // of the source
    std::vector<std::uint32_t> pixels;
};
// Parses a packed DIB (BITMAPINFOHEADER or BITMAPCOREHEADER, palette, bits) as an RT_BITMAP holds
// it. Uncompressed 1/4/8/16/24/32 bits and BI_BITFIELDS; compressed forms are ERROR_NOT_SUPPORTED.
// `icon` reads an icon image: the height covers the colour bits and the AND mask that follows,
// and the mask makes pixels transparent.
std::expected<Image, DWORD> ParseDib(std::span<const std::byte> data, bool icon = false);

// An icon group (RT_GROUP_ICON): the entries and the RT_ICON id of each.
struct IconDirEntry {
    int width = 0;  // 256 when the directory says 0
    int height = 0;
    int bit_count = 0;
    DWORD bytes = 0;
    WORD id = 0;
};
std::expected<std::vector<IconDirEntry>, DWORD> ParseIconGroup(std::span<const std::byte> data);

}  // namespace platform::resources

namespace platform {

// What an HBITMAP, HICON or HMENU made here refers to. Null for a handle that is not (or no
// longer) one of ours.
const resources::Image* BitmapFromHandle(HBITMAP bitmap);
const resources::Image* IconFromHandle(HICON icon);
const resources::Menu* MenuFromHandle(HMENU menu);
// The resource id a bitmap or icon was loaded from by number (MAKEINTRESOURCEW(id) or "#id"); 0
// for an image loaded by name, made otherwise, or a handle that is not one.
int ResourceIdOfImage(HANDLE image);

}  // namespace platform
