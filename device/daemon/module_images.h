// The bitmaps and icons of a device module, read from its file without loading it, as BMP images
// a browser shows (the device's page draws the modules' own artwork with them).
//
// A module's resources sit in its ELF image between the handheld_res_begin_* and handheld_res_end_*
// symbols that cmake/Modules.cmake puts there; they are found through the file's symbol table, so
// no code of the module runs in the daemon.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "api_error.h"
#include "platform/host/resources.h"

namespace handheld::daemon {

// The .res bytes embedded in an image file. Errors carry 404 (nothing there) or 422 (damaged or
// unsupported data).
std::expected<std::vector<std::byte>, ApiError> ReadEmbeddedResources(
    const std::filesystem::path& file);

enum class ImageKind { Bitmap, Icon };
// The bitmap or icon group `id` of a .res, decoded; for an icon group the entry nearest to `size`
// pixels wide.
std::expected<platform::resources::Image, ApiError> FindImage(std::span<const std::byte> res,
                                                              ImageKind kind, int id, int size);

// A 32-bit top-down BMP (BITMAPV5HEADER with an alpha mask), so icons keep their transparency.
std::string EncodeBmp(const platform::resources::Image& image);

}  // namespace handheld::daemon
