// The display's input parser takes any bytes a client sends: whatever it accepts must come out in
// its normal form, which it accepts again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/host/device_messages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const auto parsed = platform::device_link::ParseDisplayInput(body);
    if (parsed) {
        const auto again = platform::device_link::ParseDisplayInput(nlohmann::json(*parsed).dump());
        if (!again || *again != *parsed) {
            std::abort();
        }
    }
    return 0;
}
