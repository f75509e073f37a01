/*
 * Lists a shared library's exported names from its dynamic symbol table. The span overload opens
 * the image, scans section headers for the first SHT_DYNSYM section, reads its string table
 * through sh_link, filters the entries and returns them sorted. The path overload only reads the
 * file into memory and calls the span overload. An image without a dynamic symbol table yields an
 * empty list, not an error.
 */
#include "elf_symbols.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "elf_image.h"

namespace platform::elf {

std::expected<std::vector<std::string>, std::string> ExportedSymbols(
    std::span<const unsigned char> image) {
    const auto elf = ElfImage::Open(std::as_bytes(image));
    if (!elf) {
        return std::unexpected("not a 64-bit little-endian ELF file");
    }
    for (std::uint64_t i = 0; i < elf->SectionCount(); ++i) {
        const auto symbols = elf->Section(i);
        if (!symbols) {
            return std::unexpected("damaged section table");
        }
        if (symbols->sh_type != SHT_DYNSYM) {
            continue;
        }
        const auto strings = elf->Section(symbols->sh_link);
        // Holds is checked once here, so a string table outside the image fails the whole call
        // even when no name would be read from it.
        if (!strings || !elf->Holds(*strings)) {
            return std::unexpected("damaged dynamic string table");
        }
        std::vector<std::string> names;
        // The entry count rounds down, so a trailing partial entry is ignored.
        for (std::uint64_t entry = 0; entry < symbols->sh_size / sizeof(Elf64_Sym); ++entry) {
            const auto symbol = elf->Symbol(*symbols, entry);
            if (!symbol) {
                return std::unexpected("damaged dynamic symbol table");
            }
            const unsigned bind = ELF64_ST_BIND(symbol->st_info);
            const unsigned type = ELF64_ST_TYPE(symbol->st_info);
            // Imports, local symbols, non-default visibility and any type other than function,
            // object or indirect function are skipped without reading their names.
            if (symbol->st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK) ||
                ELF64_ST_VISIBILITY(symbol->st_other) != STV_DEFAULT ||
                (type != STT_FUNC && type != STT_OBJECT && type != STT_GNU_IFUNC)) {
                continue;
            }
            const auto name = elf->Name(*strings, symbol->st_name);
            if (!name) {
                return std::unexpected(name.error() == NameError::kUnterminated
                                           ? "unterminated symbol name"
                                           : "symbol name outside the string table");
            }
            names.emplace_back(*name);
        }
        // Sorted so callers such as handheld_exports can binary_search the result; duplicate names
        // are kept.
        std::ranges::sort(names);
        return names;
    }
    return std::vector<std::string>{};
}

std::expected<std::vector<std::string>, std::string> ExportedSymbols(
    const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::unexpected("cannot open " + file.string());
    }
    const std::vector<unsigned char> image(std::istreambuf_iterator<char>(in), {});
    return ExportedSymbols(image);
}

}  // namespace platform::elf
