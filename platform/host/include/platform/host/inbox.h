// The host side of platform/inbox.h: what the device, its tools and tests reach beyond the
// handheld's own API.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "platform/inbox.h"

namespace platform::inbox {

// A message of the inbox list.
struct InboxMessage {
    std::int64_t id = 0;
    std::int64_t time_ms = 0;  // device clock when it arrived, milliseconds since 1970 UTC
    std::u16string from;
    std::u16string text;
};

struct Delivery {
    // The class id ("{...}") of the client that claimed the message; empty when none did.
    std::u16string claimed_by;
    // The message's id in the inbox list when no client claimed it; 0 otherwise.
    std::int64_t inbox_id = 0;
    // One line per client that was skipped and why (also in the device log).
    std::vector<std::string> skipped;
};

// Offers one incoming message to the rule clients, then keeps it in the inbox list unless a
// client claimed it. One message at a time per process. Refused, with nothing delivered or
// stored: an empty sender, a zero character in the sender or the text, more text than
// SMS_MAX_MESSAGE_DATA bytes carry. The error also covers an inbox list that cannot be written.
std::expected<Delivery, std::string> DeliverIncoming(std::u16string_view from,
                                                     std::u16string_view text);

// The inbox list, oldest first. The error names the file.
std::expected<std::vector<InboxMessage>, std::string> Inbox();

// Frees every rule client module kept loaded after a message whose DllCanUnloadNow now answers
// S_OK. Returns how many are still loaded.
int FreeUnusedRuleClients();

}  // namespace platform::inbox
