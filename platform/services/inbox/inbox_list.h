// The device's inbox list: the incoming messages no rule client claimed, in <root>/sms.db beside
// the outbox.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace platform::inbox {

// Records one message with the device time it arrived; returns its id.
std::expected<std::int64_t, std::string> AddToInbox(std::int64_t time_ms, std::u16string_view from,
                                                    std::u16string_view text);

}  // namespace platform::inbox
