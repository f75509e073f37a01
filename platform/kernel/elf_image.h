// A 64-bit little-endian ELF file read in place, without loading it: its header, its sections,
// the entries of its symbol tables and the names in its string tables. Every read is checked
// against the image's bounds, so a damaged file gives nullopt or an error, never a read past its
// end. The callers decide what a damaged part means to them (module exports, embedded resources).
#pragma once

#include <elf.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

namespace platform::elf {

// Why a name could not be read from a string table.
enum class NameError { kTableOutsideImage, kOutsideTable, kUnterminated };

class ElfImage {
  public:
    // nullopt when `image` is no 64-bit little-endian ELF file with 64-bit section headers.
    static std::optional<ElfImage> Open(std::span<const std::byte> image);

    std::uint64_t SectionCount() const { return header_.e_shnum; }
    // Section `index`, or nullopt when there is none or its header lies outside the image.
    std::optional<Elf64_Shdr> Section(std::uint64_t index) const;
    // Whether the section's bytes lie wholly inside the image.
    bool Holds(const Elf64_Shdr& section) const;
    // Entry `index` of a symbol table section (entries of sizeof(Elf64_Sym)), or nullopt when it
    // lies outside the image.
    std::optional<Elf64_Sym> Symbol(const Elf64_Shdr& table, std::uint64_t index) const;
    // The zero-terminated name at `offset` of a string table section.
    std::expected<std::string_view, NameError> Name(const Elf64_Shdr& strings,
                                                    std::uint64_t offset) const;

  private:
    ElfImage(std::span<const std::byte> image, const Elf64_Ehdr& header)
        : image_(image), header_(header) {}

    std::span<const std::byte> image_;
    Elf64_Ehdr header_;
};

}  // namespace platform::elf
