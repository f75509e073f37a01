// The .res parser and the parsers of what it yields (bitmaps, icon groups and icons, menus), as
// the platform runs them on a module's embedded resources.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/host/resources.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace platform::resources;
    const std::span bytes(reinterpret_cast<const std::byte*>(data), size);
    auto entries = ParseRes(bytes);
    if (!entries) {
        return 0;
    }
    for (const auto& entry : *entries) {
        if (!entry.type.text.empty()) {
            (void)NameMatches(entry.type, entry.type.text.c_str());
            continue;
        }
        switch (entry.type.id) {
            case 2:
                (void)ParseDib(entry.data);
                break;
            case 3:
                (void)ParseDib(entry.data, /*icon=*/true);
                break;
            case 4:
                (void)ParseMenuTemplate(entry.data);
                break;
            case 14:
                (void)ParseIconGroup(entry.data);
                break;
            default:
                break;
        }
    }
    return 0;
}
