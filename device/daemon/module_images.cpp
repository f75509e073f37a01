/*
 * Reads a module file from disk, walks its ELF section and symbol tables to find an image name
 * that has both a begin and an end resource mark, and returns the bytes between them as .res data.
 * FindImage parses those bytes into resource entries and decodes one bitmap, or the member of an
 * icon group closest to a requested width, into pixels. EncodeBmp turns the decoded pixels into a
 * BMP file held in memory. Failures come back as ApiError, with 404 when something is absent and
 * 422 when the data does not hold together.
 */
#include "module_images.h"

#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string_view>

#include "elf_image.h"

namespace handheld::daemon {
namespace {

namespace res = platform::resources;

// No module of the device comes near this; a larger file is not read.
constexpr std::uintmax_t kLargestImage = 256u << 20;

// Status 422 marks data that is present but damaged or unsupported, as opposed to 404 for a
// missing file or entry.
ApiError Damaged(std::string what) {
    return ApiError{422, std::move(what)};
}

std::expected<std::vector<std::byte>, ApiError> ReadFile(const std::filesystem::path& file) {
    std::error_code error;
    // Sizing the file first lets an absent file report 404 before any buffer is allocated, and
    // lets the size cap apply before anything is read.
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error) {
        return std::unexpected(ApiError{404, "cannot read " + file.filename().string()});
    }
    // kLargestImage is 256 shifted left by 20 bits, i.e. 256 MiB; a larger file is reported as
    // damaged rather than read.
    if (size > kLargestImage) {
        return std::unexpected(Damaged(file.filename().string() + " is too large for an image"));
    }
    // The buffer is sized exactly, so a short read makes the read call below fail, and that
    // becomes 404.
    std::vector<std::byte> bytes(static_cast<std::size_t>(size));
    std::ifstream in(file, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
        return std::unexpected(ApiError{404, "cannot read " + file.filename().string()});
    }
    return bytes;
}

}  // namespace

std::expected<std::vector<std::byte>, ApiError> ReadEmbeddedResources(
    const std::filesystem::path& file) {
    auto read = ReadFile(file);
    if (!read) {
        return std::unexpected(read.error());
    }
    // The span views the vector owned by `read`, which lives until the function returns, so the
    // slice copied from it below stays valid.
    const std::span<const std::byte> bytes(*read);
    const std::string name = file.filename().string();
    const auto elf = platform::elf::ElfImage::Open(bytes);
    if (!elf) {
        return std::unexpected(Damaged(name + " is not a module of the device"));
    }
    // All section headers are copied up front because a symbol table names its string table, and a
    // symbol names its section, by index into this list.
    std::vector<Elf64_Shdr> sections;
    for (std::uint64_t i = 0; i < elf->SectionCount(); ++i) {
        const auto section = elf->Section(i);
        if (!section) {
            return std::unexpected(Damaged(name + ": section table cut short"));
        }
        sections.push_back(*section);
    }
    // Begin and end addresses by the image's name that follows the prefix.
    std::map<std::string, std::pair<std::optional<Elf64_Sym>, std::optional<Elf64_Sym>>> marks;
    // Only tables that are SHT_SYMTAB, link to an existing section and use 64-bit symbol entries
    // are scanned; other tables, including SHT_DYNSYM, are skipped rather than rejected.
    for (const Elf64_Shdr& table : sections) {
        if (table.sh_type != SHT_SYMTAB || table.sh_link >= sections.size() ||
            table.sh_entsize != sizeof(Elf64_Sym)) {
            continue;
        }
        const Elf64_Shdr& strings = sections[table.sh_link];
        for (std::uint64_t entry = 0; entry < table.sh_size / sizeof(Elf64_Sym); ++entry) {
            const auto symbol = elf->Symbol(table, entry);
            if (!symbol) {
                return std::unexpected(Damaged(name + ": symbol table cut short"));
            }
            // A symbol whose name cannot be read is ignored instead of failing the whole file.
            const auto symbol_name = elf->Name(strings, symbol->st_name);
            if (!symbol_name) {
                continue;
            }
            // Each symbol is tested against both prefixes, and the text after the prefix keys the
            // map: handheld_res_begin_icons and handheld_res_end_icons both fill the entry for
            // icons. A later duplicate of the same mark overwrites the earlier one.
            for (const bool begin : {true, false}) {
                const std::string_view prefix = begin ? "handheld_res_begin_" : "handheld_res_end_";
                if (symbol_name->starts_with(prefix)) {
                    auto& mark = marks[std::string(symbol_name->substr(prefix.size()))];
                    (begin ? mark.first : mark.second) = *symbol;
                }
            }
        }
    }
    // The map iterates in name order, and the first name with both marks decides the result:
    // either its bytes are returned or an error is. Names with only one mark are passed over.
    for (const auto& [image, mark] : marks) {
        const auto& [begin, end] = mark;
        if (!begin || !end) {
            continue;
        }
        // Both marks must lie in one existing section, with end not before begin, so the size
        // computed below cannot wrap.
        if (begin->st_shndx != end->st_shndx || begin->st_shndx >= sections.size() ||
            end->st_value < begin->st_value) {
            return std::unexpected(Damaged(name + ": resource marks out of place"));
        }
        const Elf64_Shdr& section = sections[begin->st_shndx];
        // The range is checked against the section's address span, and SHT_NOBITS sections are
        // refused because they occupy no bytes in the file. Example: sh_addr 0x1000 and sh_size
        // 0x200 with begin 0x1010 and end 0x1100 passes.
        if (begin->st_value < section.sh_addr ||
            end->st_value - section.sh_addr > section.sh_size || section.sh_type == SHT_NOBITS) {
            return std::unexpected(Damaged(name + ": resources outside their section"));
        }
        // Turns the begin address into a file position: with sh_offset 0x800 and the numbers
        // above, offset is 0x810 and size is 0xF0.
        const std::uint64_t offset = section.sh_offset + (begin->st_value - section.sh_addr);
        const std::uint64_t size = end->st_value - begin->st_value;
        // The test is written as size > bytes.size() - offset, after confirming that offset fits,
        // so it cannot overflow the way offset + size could.
        if (offset > bytes.size() || size > bytes.size() - offset) {
            return std::unexpected(Damaged(name + ": resources past the end of the file"));
        }
        return std::vector<std::byte>(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                                      bytes.begin() + static_cast<std::ptrdiff_t>(offset + size));
    }
    // Reached when no name has both marks, which includes a file with no symbol table.
    return std::unexpected(ApiError{404, name + " carries no resources"});
}

std::expected<res::Image, ApiError> FindImage(std::span<const std::byte> data, ImageKind kind,
                                              int id, int size) {
    // Entries are matched only by numeric type and numeric name; an entry whose type or name is
    // text never matches.
    auto entries = res::ParseRes(data);
    if (!entries) {
        return std::unexpected(Damaged("the module's resources are damaged"));
    }
    // Returns the first matching entry; the pointer stays valid because `entries` outlives every
    // use within this function.
    const auto find = [&](WORD type, int wanted) -> const res::ResourceEntry* {
        for (const res::ResourceEntry& entry : *entries) {
            if (entry.type.text.empty() && entry.type.id == type && entry.name.text.empty() &&
                entry.name.id == wanted) {
                return &entry;
            }
        }
        return nullptr;
    };
    const std::string what = (kind == ImageKind::Bitmap ? "bitmap " : "icon ") + std::to_string(id);
    // A bitmap is decoded straight from its RT_BITMAP entry; `size` plays no part for bitmaps.
    if (kind == ImageKind::Bitmap) {
        const res::ResourceEntry* bitmap = find(2, id);  // RT_BITMAP
        if (bitmap == nullptr) {
            return std::unexpected(ApiError{404, "no " + what});
        }
        auto image = res::ParseDib(bitmap->data);
        if (!image) {
            return std::unexpected(Damaged(what + " cannot be decoded"));
        }
        return std::move(*image);
    }
    const res::ResourceEntry* group = find(14, id);  // RT_GROUP_ICON
    if (group == nullptr) {
        return std::unexpected(ApiError{404, "no " + what});
    }
    // An icon group lists its member images; an unparsable or empty group is reported as damaged.
    auto icons = res::ParseIconGroup(group->data);
    if (!icons || icons->empty()) {
        return std::unexpected(Damaged(what + " has no images"));
    }
    // Picks the member whose width is closest to `size`, breaking ties by the higher bit count,
    // with the earlier member kept on a full tie. Example: for size 32, widths 16, 48 and 32 give
    // 32; widths 24 and 40 at equal bit count are both 8 away, so 24, listed first, stays.
    const res::IconDirEntry* best = &icons->front();
    for (const res::IconDirEntry& icon : *icons) {
        const int distance = std::abs(icon.width - size);
        const int best_distance = std::abs(best->width - size);
        if (distance < best_distance ||
            (distance == best_distance && icon.bit_count > best->bit_count)) {
            best = &icon;
        }
    }
    // The chosen member's id names a separate RT_ICON entry that holds its image data.
    const res::ResourceEntry* bits = find(3, best->id);  // RT_ICON
    if (bits == nullptr) {
        return std::unexpected(Damaged(what + " names a missing image"));
    }
    auto image = res::ParseDib(bits->data, true);
    if (!image) {
        return std::unexpected(Damaged(what + " cannot be decoded"));
    }
    return std::move(*image);
}

// Writes a 14-byte file header, a 124-byte info header and then each pixel as four little-endian
// bytes, so a 2x2 image yields 138 + 16 = 154 bytes.
std::string EncodeBmp(const res::Image& image) {
    constexpr std::uint32_t kFileHeader = 14;
    constexpr std::uint32_t kInfoHeader = 124;  // BITMAPV5HEADER
    const std::uint32_t pixel_bytes = static_cast<std::uint32_t>(image.pixels.size() * 4);
    std::string out;
    out.reserve(kFileHeader + kInfoHeader + pixel_bytes);
    // Both helpers emit the least significant byte first, since BMP fields are little-endian.
    const auto put16 = [&out](std::uint16_t v) {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>(v >> 8));
    };
    const auto put32 = [&out](std::uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8) {
            out.push_back(static_cast<char>((v >> shift) & 0xFF));
        }
    };
    out += "BM";
    put32(kFileHeader + kInfoHeader + pixel_bytes);
    put32(0);
    // The pixel data begins right after both headers, at byte 138.
    put32(kFileHeader + kInfoHeader);
    put32(kInfoHeader);
    put32(static_cast<std::uint32_t>(image.width));
    // A negative height marks rows stored top to bottom: a height of 16 is written as -16, i.e.
    // 0xFFFFFFF0.
    put32(static_cast<std::uint32_t>(-image.height));  // top-down, as the pixels are kept
    put16(1);                                          // planes
    put16(32);                                         // bits per pixel
    put32(3);                                          // BI_BITFIELDS
    put32(pixel_bytes);
    put32(2835);  // 72 dpi
    put32(2835);
    // Colours used and important colours are both zero, meaning no palette.
    put32(0);
    put32(0);
    put32(0x00FF0000);  // red, green, blue and alpha masks: the pixels are 0xAARRGGBB
    put32(0x0000FF00);
    put32(0x000000FF);
    put32(0xFF000000);
    put32(0x73524742);     // LCS_sRGB
    out.append(36, '\0');  // endpoints
    put32(0);              // gamma red, green, blue
    put32(0);
    put32(0);
    put32(4);  // LCS_GM_IMAGES
    put32(0);  // profile data, size, reserved
    put32(0);
    put32(0);
    for (const std::uint32_t pixel : image.pixels) {
        put32(pixel);
    }
    return out;
}

}  // namespace handheld::daemon
