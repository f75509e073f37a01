// Resources: the dialogs, menus, bitmaps, icons and strings a program or module carries.
//
// Each image embeds the .res that windres made from its .rc (cmake/Modules.cmake); the instance
// handle names the image (null means the program). Lookups go by type and name, where a name is
// either MAKEINTRESOURCEW(id), "#id", or a text compared without regard to case. Damaged or
// truncated resource data makes the call fail; nothing reads outside the resource.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/types.h"

#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_ACCELERATOR MAKEINTRESOURCEW(9)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_GROUP_CURSOR MAKEINTRESOURCEW(12)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)
#define RT_VERSION MAKEINTRESOURCEW(16)

// LoadImageW types and flags.
inline constexpr UINT IMAGE_BITMAP = 0;
inline constexpr UINT IMAGE_ICON = 1;
inline constexpr UINT IMAGE_CURSOR = 2;
inline constexpr UINT LR_DEFAULTCOLOR = 0x0000;
inline constexpr UINT LR_DEFAULTSIZE = 0x0040;

// Menu item flags, as MENU templates store them (MF_END marks the last item of a level).
inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_MENUBARBREAK = 0x0020;
inline constexpr UINT MF_MENUBREAK = 0x0040;
inline constexpr UINT MF_END = 0x0080;
inline constexpr UINT MF_SEPARATOR = 0x0800;

HRSRC FindResourceW(HINSTANCE module, LPCWSTR name, LPCWSTR type);
HGLOBAL LoadResource(HINSTANCE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HINSTANCE module, HRSRC resource);

// Bitmaps and icons are GDI objects (platform/gdi_object.h): DeleteObject and DestroyIcon free
// them. The icon loaded is the group's entry closest to 32 x 32 (LoadImageW: to cx x cy).
HBITMAP LoadBitmapW(HINSTANCE module, LPCWSTR name);
HICON LoadIconW(HINSTANCE module, LPCWSTR name);
HANDLE LoadImageW(HINSTANCE module, LPCWSTR name, UINT type, int cx, int cy, UINT flags);
BOOL DeleteObject(HGDIOBJ object);
BOOL DestroyIcon(HICON icon);
// A string of a STRINGTABLE; returns its length (truncated to max - 1 and terminated).
int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int max);

// The menu built from a MENU template; see platform::MenuFromHandle.
HMENU LoadMenuW(HINSTANCE module, LPCWSTR name);
BOOL DestroyMenu(HMENU menu);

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
