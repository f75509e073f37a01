/*
 * Bounds-checked readers over an ELF image held in memory. Open validates the file header once and
 * keeps a copy. Section, Symbol and Name then compute offsets from that header, or from a section
 * header the caller got from Section. Every read goes through ReadAt or an explicit size check, so
 * none touches bytes past the span's end.
 */
#include "elf_image.h"

#include <cstring>

namespace platform::elf {
namespace {

// A copy of a structure at `offset`, or nullopt when it does not lie wholly inside `bytes`.
template <typename T>
std::optional<T> ReadAt(std::span<const std::byte> bytes, std::uint64_t offset) {
    // Offset is tested first so the subtraction cannot wrap; with 100 bytes, offset 90 and a
    // 24-byte T, 10 < 24 gives nullopt.
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) {
        return std::nullopt;
    }
    T value;
    // memcpy rather than a pointer cast, since the offset need not be aligned for T.
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

}  // namespace

std::optional<ElfImage> ElfImage::Open(std::span<const std::byte> image) {
    const auto header = ReadAt<Elf64_Ehdr>(image, 0);
    // Section relies on the e_shentsize check: it reads headers at a fixed stride of
    // sizeof(Elf64_Shdr), which only matches the file when e_shentsize does.
    if (!header || std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 ||
        header->e_ident[EI_CLASS] != ELFCLASS64 || header->e_ident[EI_DATA] != ELFDATA2LSB ||
        header->e_shentsize != sizeof(Elf64_Shdr)) {
        return std::nullopt;
    }
    return ElfImage(image, *header);
}

std::optional<Elf64_Shdr> ElfImage::Section(std::uint64_t index) const {
    if (index >= header_.e_shnum) {
        return std::nullopt;
    }
    return ReadAt<Elf64_Shdr>(image_, header_.e_shoff + index * sizeof(Elf64_Shdr));
}

bool ElfImage::Holds(const Elf64_Shdr& section) const {
    return section.sh_offset <= image_.size() &&
           image_.size() - section.sh_offset >= section.sh_size;
}

std::optional<Elf64_Sym> ElfImage::Symbol(const Elf64_Shdr& table, std::uint64_t index) const {
    return ReadAt<Elf64_Sym>(image_, table.sh_offset + index * sizeof(Elf64_Sym));
}

std::expected<std::string_view, NameError> ElfImage::Name(const Elf64_Shdr& strings,
                                                          std::uint64_t offset) const {
    if (!Holds(strings)) {
        return std::unexpected(NameError::kTableOutsideImage);
    }
    if (offset >= strings.sh_size) {
        return std::unexpected(NameError::kOutsideTable);
    }
    const char* begin = reinterpret_cast<const char*>(image_.data() + strings.sh_offset + offset);
    // Bounds the terminator search to the table's end; with sh_size 16 and offset 10, at most 6
    // bytes are scanned.
    const std::size_t room = strings.sh_size - offset;
    const void* end = std::memchr(begin, 0, room);
    if (end == nullptr) {
        return std::unexpected(NameError::kUnterminated);
    }
    return std::string_view(begin, static_cast<const char*>(end) - begin);
}

}  // namespace platform::elf
