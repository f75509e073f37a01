// Reads requests off a connection's bytes, as they arrive: nothing until one is whole, then the
// request with its path and query decoded, or why it is refused. A refusal is an answer the
// server sends before it closes the connection.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "message.h"

namespace handheld::http {

// A request head longer than this is not one the device's clients send.
inline constexpr std::size_t kLongestHead = 16 * 1024;
// Nor a longer path and query: the device's longest (a registry key, escaped) is well within it.
inline constexpr std::size_t kLongestTarget = 2048;

struct Refusal {
    int status;
    std::string message;
};

struct ParsedRequest {
    Request request;
    std::size_t size;  // of the request in the buffer, head and body
};

// The first request in `buffer` when it is whole, nothing while it is not; a body longer than
// `longest_body` is refused as soon as its length is known. While the head is whole and the body
// is not, `whole_size` (when given) gets the size the request will have, so that the bytes still
// to come need not be parsed again one arrival at a time.
std::expected<std::optional<ParsedRequest>, Refusal> ParseRequest(
    std::string_view buffer, std::size_t longest_body, std::size_t* whole_size = nullptr);

// Whether the request at the start of `buffer` has its head whole, asks "Expect: 100-continue" and
// has not sent its body yet: its client waits for "HTTP/1.1 100 Continue" before it sends it.
bool AwaitsContinue(std::string_view buffer);

}  // namespace handheld::http
