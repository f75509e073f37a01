// The process's seat on the running device's telephone switch: the daemon rings a call, this
// process offers it to its open lines and answers once their applications have handled it, so the
// daemon can tell the caller's fate from the call log.
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "line_switch.h"
#include "platform/host/device_link.h"
#include "platform/host/strings.h"

namespace platform::tapi {
namespace {

using Json = nlohmann::json;

// An application that does not decide within this time lets the call ring.
constexpr std::chrono::seconds kOfferBound{5};
// A device that does not confirm the seat within this time is not there.
constexpr std::chrono::seconds kSeatBound{2};

std::mutex seat_mutex;
bool seated = false;

// <- {"seated": N} once; then <- {"offer": ID, "caller": "NUMBER" | null}
//                             -> {"offered": ID, "lines": N, "handled": bool}
void ServeOffers(device_link::Connection device) {
    while (const auto text = device.Receive()) {
        const Json offer = Json::parse(*text, nullptr, false);
        if (!offer.is_object() || !offer.contains("offer") || !offer["offer"].is_number_integer()) {
            continue;
        }
        const auto id = offer["offer"].get<std::int64_t>();
        std::optional<std::u16string> caller;
        if (offer.contains("caller") && offer["caller"].is_string()) {
            caller = Utf8ToUtf16(offer["caller"].get<std::string>());
        }
        const int lines = OfferIncomingCall(
            id, caller ? std::optional<std::u16string_view>(*caller) : std::nullopt);
        const bool handled = lines == 0 || WaitUntilOfferHandled(id, kOfferBound);
        if (!device.Send(Json{{"offered", id}, {"lines", lines}, {"handled", handled}}.dump())) {
            break;
        }
    }
    std::lock_guard lock(seat_mutex);
    seated = false;
}

}  // namespace

void JoinDeviceSwitch() {
    std::lock_guard lock(seat_mutex);
    if (seated) {
        return;
    }
    device_link::Connection device = device_link::Connect("line");
    if (!device.connected()) {
        return;
    }
    // The switch confirms the seat: a call rung after lineOpen returned reaches this process.
    const auto confirmed = device.Receive(kSeatBound);
    const Json seat = confirmed ? Json::parse(*confirmed, nullptr, false) : Json();
    if (!seat.is_object() || !seat.contains("seated")) {
        return;
    }
    seated = true;
    std::thread(ServeOffers, std::move(device)).detach();
}

}  // namespace platform::tapi
