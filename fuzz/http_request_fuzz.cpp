// The daemon reads requests off any bytes a local client sends: whatever it takes as a request
// must lie within those bytes, and be read the same from exactly its own bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "http/request_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using handheld::http::ParseRequest;
    constexpr std::size_t kLongestBody = 64 * 1024;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto parsed = ParseRequest(bytes, kLongestBody);
    if (!parsed || !*parsed) {
        return 0;
    }
    const auto& [request, taken] = **parsed;
    if (taken > size || request.body.size() > kLongestBody || !request.path.starts_with('/')) {
        std::abort();
    }
    const auto again = ParseRequest(bytes.substr(0, taken), kLongestBody);
    if (!again || !*again || (*again)->size != taken || (*again)->request.body != request.body ||
        (*again)->request.path != request.path || (*again)->request.query != request.query) {
        std::abort();
    }
    return 0;
}
