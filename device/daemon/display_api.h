// The display's input requests (POST /api/input). API.md describes the display's routes, the
// screen's JSON and every kind of input; routes.cpp registers them.
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace handheld::daemon {

// Checks an /api/input body and answers the input in its normal form (the fields of its kind
// only), or the message of a 400 answer.
std::expected<nlohmann::json, std::string> ParseInput(std::string_view body);

// The longest text `type` takes, and the longest menu label.
inline constexpr std::size_t kLongestTypedText = 1024;
inline constexpr std::size_t kLongestLabel = 256;

}  // namespace handheld::daemon
