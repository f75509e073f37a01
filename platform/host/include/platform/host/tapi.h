// The host side of platform/tapi.h: what the device, its tools and tests reach beyond the
// handheld's own API.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tapi.h"

namespace platform::tapi {

inline constexpr std::u16string_view kCellularLine = u"Cellular Line";

// The device's line devices, in device-id order. Kept in the device (phone.db), so every
// process of the device sees the same; an application sees the list as it was at its
// lineInitializeEx. Names are non-empty and one line each.
std::expected<std::vector<std::u16string>, std::string> LineDevices();
std::expected<void, std::string> SetLineDevices(const std::vector<std::u16string>& names);
// Back to "Data Line" and "Cellular Line".
std::expected<void, std::string> ResetLineDevices();

// An incoming call: recorded in the call log as ringing, then offered to every line of this
// process open on the cellular line (owners may drop or accept it, monitors watch). Returns the
// call's id in the call log; its outcome is there (platform::phone::FindCall) once the lines'
// threads have handled their messages. A null caller is a withheld number.
struct IncomingCall {
    std::int64_t id = 0;
    int offered_to = 0;  // lines the call was offered to
};
std::expected<IncomingCall, std::string> RingIncomingCall(
    std::optional<std::u16string_view> caller);

// The two halves of the above, for a switch that offers the call to other processes too (the
// device's daemon): the call entered in the call log as ringing, and call `id` of the call log
// offered to this process's open cellular lines (returns how many).
std::expected<std::int64_t, std::string> LogIncomingCall(std::optional<std::u16string_view> caller);
int OfferIncomingCall(std::int64_t id, std::optional<std::u16string_view> caller);

}  // namespace platform::tapi
