// The host side of platform/sms.h: what the device, its tools and tests reach beyond the
// handheld's own API.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "platform/sms.h"

namespace platform::sms {

// A message of the outbox, with the parameters it was sent with.
struct OutboxMessage {
    SMS_MESSAGE_ID id = 0;
    std::int64_t time_ms = 0;  // device clock, milliseconds since 1970 UTC
    std::u16string protocol;
    SMS_ADDRESS_TYPE address_type = SMSAT_UNKNOWN;
    std::u16string address;
    bool default_service_centre = true;  // no service-centre address was given
    SMS_ADDRESS_TYPE service_centre_type = SMSAT_UNKNOWN;
    std::u16string service_centre;
    std::optional<SYSTEMTIME> validity;
    std::vector<BYTE> data;  // exactly the bytes sent
    std::u16string text;     // the data read as UTF-16 text
    SMS_DATA_ENCODING encoding = SMSDE_OPTIMAL;
    DWORD options = 0;
    DWORD message_options = 0;
    PROVIDER_SPECIFIC_MESSAGE_CLASS message_class = PS_MESSAGE_CLASS0;
    PROVIDER_SPECIFIC_REPLACE_OPTION replace_option = PSRO_NONE;
    std::vector<BYTE> header;
};

// Every sent message, oldest first. The error names the outbox file.
std::expected<std::vector<OutboxMessage>, std::string> Outbox();

// Test seam: make this process's SmsOpen or SmsClose fail with `error` (S_OK restores them).
// A failing close leaves the handle open.
struct Faults {
    HRESULT open = S_OK;
    HRESULT close = S_OK;
};
void SetFaults(const Faults& faults);

}  // namespace platform::sms
