// The device's outbox: <root>/sms.db, shared by every process of the device.
#pragma once

#include <expected>
#include <string>

#include "platform/host/sms.h"

namespace platform::sms {

// Records one sent message (its id and time are assigned here) and returns its identifier.
std::expected<SMS_MESSAGE_ID, std::string> AddToOutbox(const OutboxMessage& message);

}  // namespace platform::sms
