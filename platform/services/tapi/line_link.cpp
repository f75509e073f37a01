// The process's seat on the running device's telephone switch: the daemon rings a call, this
// process offers it to its open lines and answers once their applications have handled it, so the
// daemon can tell the caller's fate from the call log.
#include <mutex>
#include <thread>

#include "line_switch.h"
#include "platform/host/device_link.h"
#include "platform/host/device_messages.h"
#include "platform/host/strings.h"

namespace platform::tapi {
namespace {

// An application that does not decide within this time lets the call ring.
constexpr std::chrono::seconds kOfferBound{5};
// A device that does not confirm the seat within this time is not there.
constexpr std::chrono::seconds kSeatBound{2};

std::mutex seat_mutex;
bool seated = false;

// <- Seated once; then <- CallOffer  -> CallOffered (platform/host/device_messages.h)
void ServeOffers(device_link::Connection device) {
    while (const auto text = device.Receive()) {
        const auto offer = device_link::ParseMessage<device_link::CallOffer>(*text);
        if (!offer) {
            continue;
        }
        const auto id = offer->call;
        std::optional<std::u16string> caller;
        if (offer->caller) {
            caller = Utf8ToUtf16(*offer->caller);
        }
        const int lines = OfferIncomingCall(
            id, caller ? std::optional<std::u16string_view>(*caller) : std::nullopt);
        const bool handled = lines == 0 || WaitUntilOfferHandled(id, kOfferBound);
        if (!device.Send(device_link::ToLine(device_link::CallOffered{id, lines, handled}))) {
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
    device_link::Connection device = device_link::Connect(device_link::Role::kLine);
    if (!device.connected()) {
        return;
    }
    // The switch confirms the seat: a call rung after lineOpen returned reaches this process.
    const auto confirmed = device.Receive(kSeatBound);
    if (!confirmed || !device_link::ParseMessage<device_link::Seated>(*confirmed)) {
        return;
    }
    seated = true;
    std::thread(ServeOffers, std::move(device)).detach();
}

}  // namespace platform::tapi
