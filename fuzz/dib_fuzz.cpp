// The device-independent bitmap parser, as bitmap and as icon image. The first byte picks the
// mode so that one corpus drives both.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/host/resources.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const bool icon = (data[0] & 1) != 0;
    const std::span bytes(reinterpret_cast<const std::byte*>(data + 1), size - 1);
    auto image = platform::resources::ParseDib(bytes, icon);
    if (image) {
        // Every pixel promised is there.
        volatile std::uint32_t sum = 0;
        for (std::uint32_t p : image->pixels)
            sum = sum + p;
        if (image->pixels.size() !=
            static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height)) {
            __builtin_trap();
        }
    }
    return 0;
}
