// The display's input parser takes any bytes a client sends: whatever it accepts must come out in
// its normal form, which it accepts again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "display_api.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const auto parsed = handheld::daemon::ParseInput(body);
    if (parsed) {
        const auto again = handheld::daemon::ParseInput(parsed->dump());
        if (!again || *again != *parsed) {
            std::abort();
        }
    }
    return 0;
}
