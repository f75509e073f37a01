// The functions and data a shared library exports: the defined, visible symbols of its ELF
// dynamic symbol table. Used by the exported-symbol checks of handheld_module.
#pragma once

#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace platform::elf {

// Sorted names; an error text when the file is no 64-bit little-endian ELF or is damaged.
std::expected<std::vector<std::string>, std::string> ExportedSymbols(
    std::span<const unsigned char> image);
std::expected<std::vector<std::string>, std::string> ExportedSymbols(
    const std::filesystem::path& file);

}  // namespace platform::elf
