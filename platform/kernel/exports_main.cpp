// handheld_exports FILE [SYMBOL...]: lists what a module exports; with symbols, checks that it
// exports exactly those (exit code 1 and the differences otherwise).
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "elf_symbols.h"

// Exit status 2 means bad usage or an unreadable image, 1 a mismatch between the exports and the
// listed symbols, and 0 otherwise; the exports are printed before any comparison.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: handheld_exports FILE [SYMBOL...]\n");
        return 2;
    }
    auto found = platform::elf::ExportedSymbols(argv[1]);
    if (!found) {
        std::fprintf(stderr, "%s: %s\n", argv[1], found.error().c_str());
        return 2;
    }
    for (const auto& name : *found) {
        std::printf("%s\n", name.c_str());
    }
    if (argc == 2) {
        return 0;
    }
    std::vector<std::string> expected(argv + 2, argv + argc);
    // Both lists must be sorted for binary_search, and found already is. A symbol listed twice and
    // missing is reported twice.
    std::ranges::sort(expected);
    int status = 0;
    for (const auto& name : expected) {
        if (!std::ranges::binary_search(*found, name)) {
            std::fprintf(stderr, "%s: missing export %s\n", argv[1], name.c_str());
            status = 1;
        }
    }
    for (const auto& name : *found) {
        if (!std::ranges::binary_search(expected, name)) {
            std::fprintf(stderr, "%s: unexpected export %s\n", argv[1], name.c_str());
            status = 1;
        }
    }
    return status;
}
