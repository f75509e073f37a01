// The device's SMS centre: incoming messages handed to the Inbox's rule clients in the daemon's
// process, and the outbox and inbox lists as JSON for the tool and the web page (the routes are in
// API.md).
//
// A rule client answers promptly and does any long work (a lock screen) on a thread of its own, so
// a receive request is never held up by a lock.
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/host/inbox.h"
#include "platform/host/sms.h"

namespace handheld::daemon {

struct IncomingSms {
    std::u16string from;
    std::u16string text;
};

// The body of POST /api/sms/receive, checked as the Inbox checks a message (a sender, no zero
// characters, no more than a message carries), so that a refusal is the sender's fault.
std::expected<IncomingSms, std::string> ParseIncomingSms(std::string_view body);

// Offers the message to the rule clients (the answer of POST /api/sms/receive); the device log
// names the sender and the outcome, never the text (it may hold a password).
std::expected<nlohmann::json, std::string> ReceiveSms(const IncomingSms& message);

nlohmann::json OutboxJson(const platform::sms::OutboxMessage& message);
nlohmann::json InboxJson(const platform::inbox::InboxMessage& message);

// The lists as the API answers them, read from the device's store (they work with the device off).
std::expected<nlohmann::json, std::string> OutboxListJson();
std::expected<nlohmann::json, std::string> InboxListJson();

}  // namespace handheld::daemon
