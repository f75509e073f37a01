#include "elf_symbols.h"

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace platform::elf {
namespace {

template <typename T>
bool ReadAt(std::span<const unsigned char> image, std::uint64_t offset, T& out) {
    if (offset > image.size() || image.size() - offset < sizeof(T)) {
        return false;
    }
    std::memcpy(&out, image.data() + offset, sizeof(T));
    return true;
}

}  // namespace

std::expected<std::vector<std::string>, std::string> ExportedSymbols(
    std::span<const unsigned char> image) {
    Elf64_Ehdr header;
    if (!ReadAt(image, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
        header.e_shentsize != sizeof(Elf64_Shdr)) {
        return std::unexpected("not a 64-bit little-endian ELF file");
    }
    auto section = [&](std::uint64_t index, Elf64_Shdr& out) {
        return index < header.e_shnum &&
               ReadAt(image, header.e_shoff + index * sizeof(Elf64_Shdr), out);
    };
    for (std::uint64_t i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr symbols;
        if (!section(i, symbols)) {
            return std::unexpected("damaged section table");
        }
        if (symbols.sh_type != SHT_DYNSYM) {
            continue;
        }
        Elf64_Shdr strings;
        if (!section(symbols.sh_link, strings) || strings.sh_offset > image.size() ||
            image.size() - strings.sh_offset < strings.sh_size) {
            return std::unexpected("damaged dynamic string table");
        }
        std::vector<std::string> names;
        for (std::uint64_t at = 0; at + sizeof(Elf64_Sym) <= symbols.sh_size;
             at += sizeof(Elf64_Sym)) {
            Elf64_Sym symbol;
            if (!ReadAt(image, symbols.sh_offset + at, symbol)) {
                return std::unexpected("damaged dynamic symbol table");
            }
            const unsigned bind = ELF64_ST_BIND(symbol.st_info);
            const unsigned type = ELF64_ST_TYPE(symbol.st_info);
            if (symbol.st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK) ||
                ELF64_ST_VISIBILITY(symbol.st_other) != STV_DEFAULT ||
                (type != STT_FUNC && type != STT_OBJECT && type != STT_GNU_IFUNC)) {
                continue;
            }
            if (symbol.st_name >= strings.sh_size) {
                return std::unexpected("symbol name outside the string table");
            }
            const char* begin =
                reinterpret_cast<const char*>(image.data()) + strings.sh_offset + symbol.st_name;
            const std::size_t room = strings.sh_size - symbol.st_name;
            const std::size_t length = strnlen(begin, room);
            if (length == room) {
                return std::unexpected("unterminated symbol name");
            }
            names.emplace_back(begin, length);
        }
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
