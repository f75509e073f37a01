// Whole numbers as requests and command lines give them: the digits (and, for a signed type, a
// minus sign) of a value the type holds, with nothing before or after them.
#pragma once

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

namespace handheld {

template <typename Number>
std::optional<Number> ParseWhole(std::string_view text) {
    Number value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace handheld
