/*
 * Parses ring requests, formats the call log and runs the switch that offers an incoming call to
 * every connected seat. A program registers a seat with AddSeat and a send callback, reports its
 * answer through SeatAnswer and leaves with RemoveSeat. Ring logs the call with the platform,
 * sends each seat an offer line, waits up to kAnswerBound for the answers on a condition variable
 * and then reads the call's outcome back from the call log. All seat state sits behind mutex_,
 * while ringing_ keeps rings one at a time so each seat's call field belongs to a single call.
 */
#include "telephone_switch.h"

#include <vector>

#include "device_time.h"
#include "platform/host/device_log.h"
#include "platform/host/strings.h"
#include "platform/host/tapi.h"

namespace handheld::daemon {

using Json = nlohmann::json;

std::expected<std::optional<std::u16string>, std::string> ParseIncomingCall(std::string_view body) {
    const Json request = Json::parse(body, nullptr, false);
    if (!request.is_object()) {
        return std::unexpected(
            "the body is a JSON object: {\"number\": \"...\"} or "
            "{\"withheld\": true}");
    }
    // Withheld needs the literal true, and a null "number" counts as absent, so {"withheld":
    // false, "number": "5"} is a numbered call and {"number": null} alone is refused.
    const bool withheld = request.contains("withheld") && request["withheld"] == true;
    const bool numbered = request.contains("number") && !request["number"].is_null();
    // Equal flags mean both or neither were given, and each case is refused.
    if (withheld == numbered) {
        return std::unexpected("a call comes either from a number or withheld");
    }
    if (withheld) {
        return std::optional<std::u16string>();
    }
    if (!request["number"].is_string()) {
        return std::unexpected("the number is a text");
    }
    std::u16string number = platform::Utf8ToUtf16(request["number"].get<std::string>());
    // An empty number or one of only spaces is refused before the platform check; otherwise the
    // number is kept as typed, spaces included.
    if (number.find_first_not_of(u' ') == std::u16string::npos) {
        return std::unexpected("the number is empty");
    }
    if (auto checked = platform::phone::CheckNumber(number); !checked) {
        return std::unexpected(checked.error());
    }
    return std::optional<std::u16string>(std::move(number));
}

Json CallJson(const platform::phone::CallRecord& call) {
    using platform::phone::CallDirection;
    return Json{{"id", call.id},
                {"time", FormatDeviceTime(call.time_ms)},
                {"time_ms", call.time_ms},
                {"direction", call.direction == CallDirection::kIncoming ? "incoming" : "outgoing"},
                {"number", platform::Utf16ToUtf8(call.number)},
                {"withheld", call.withheld},
                {"outcome", std::string(platform::phone::OutcomeName(call.outcome))},
                {"called_party", platform::Utf16ToUtf8(call.called_party)}};
}

std::expected<Json, std::string> CallLogJson() {
    auto log = platform::phone::CallLog();
    if (!log) {
        return std::unexpected(log.error());
    }
    Json calls = Json::array();
    for (const auto& call : *log) {
        calls.push_back(CallJson(call));
    }
    return Json{{"calls", calls}};
}

std::uint64_t TelephoneSwitch::AddSeat(Sender send) {
    std::lock_guard lock(mutex_);
    // Seat numbers start at 1 and are never reused, so an answer from a removed seat cannot land
    // on a newer one.
    const std::uint64_t number = next_seat_++;
    seats_[number] = Seat{std::move(send)};
    return number;
}

void TelephoneSwitch::SeatAnswer(std::uint64_t seat,
                                 const platform::device_link::CallOffered& answer) {
    std::lock_guard lock(mutex_);
    const auto found = seats_.find(seat);
    // An answer counts only while its seat exists and names the call last offered to it; Ring sets
    // call to 0 once it stops waiting, so answers after that are dropped.
    if (found == seats_.end() || found->second.call != answer.call) {
        return;  // an answer that came after its ring gave up
    }
    found->second.answered = true;
    found->second.lines = answer.lines;
    changed_.notify_all();
}

void TelephoneSwitch::RemoveSeat(std::uint64_t seat) {
    std::lock_guard lock(mutex_);
    seats_.erase(seat);
    // Removing a seat also wakes Ring, whose wait treats a vanished seat as answered.
    changed_.notify_all();
}

std::expected<Json, std::string> TelephoneSwitch::Ring(
    const std::optional<std::u16string>& caller) {
    // Held through the whole ring, so a second ring waits instead of overwriting the seats' call
    // ids while the first still waits.
    std::lock_guard ring(ringing_);
    const auto view = caller ? std::optional<std::u16string_view>(*caller) : std::nullopt;
    // The call is logged first because its id is what the offer carries and what each answer must
    // echo.
    const auto id = platform::tapi::LogIncomingCall(view);
    if (!id) {
        return std::unexpected(id.error());
    }
    const std::string offer = platform::device_link::ToLine(platform::device_link::CallOffer{
        *id, caller ? std::optional(platform::Utf16ToUtf8(*caller)) : std::nullopt});
    // Senders are copied under the lock and called after it is released, so SeatAnswer and
    // RemoveSeat can run while the offers go out.
    std::vector<std::pair<std::uint64_t, Sender>> asked;
    {
        std::lock_guard lock(mutex_);
        for (auto& [number, seat] : seats_) {
            seat.call = *id;
            // Reset so a seat that never answers stays pending in the wait and contributes no
            // lines.
            seat.answered = false;
            seat.lines = 0;
            asked.emplace_back(number, seat.send);
        }
    }
    for (const auto& [number, send] : asked) {
        // A failed send removes the seat at once, which also spares the wait below from waiting on
        // it.
        if (!send(offer)) {
            RemoveSeat(number);  // its program has gone
        }
    }
    int offered = 0;
    {
        std::unique_lock lock(mutex_);
        // Only seats in the snapshot count; a seat added after the offers went out is not waited
        // for.
        const auto all_answered = [&] {
            for (const auto& [number, send] : asked) {
                const auto seat = seats_.find(number);
                if (seat != seats_.end() && !seat->second.answered) {
                    return false;
                }
            }
            return true;
        };
        // On timeout the ring still completes and only notes it in the log; unanswered seats add
        // zero lines.
        if (!changed_.wait_for(lock, kAnswerBound, all_answered)) {
            platform::AppendDeviceLog("call " + std::to_string(*id) +
                                      ": a program holding the line did not answer in time");
        }
        for (const auto& [number, send] : asked) {
            if (const auto seat = seats_.find(number); seat != seats_.end()) {
                offered += seat->second.lines;
                // Clearing call makes SeatAnswer ignore any later answer to this call.
                seat->second.call = 0;
            }
        }
    }
    // The outcome is read back from the stored call after the answers, not worked out here.
    const auto call = platform::phone::FindCall(*id);
    if (!call) {
        return std::unexpected(call.error());
    }
    const std::string outcome(platform::phone::OutcomeName(call->outcome));
    platform::AppendDeviceLog(
        "Incoming call " + std::to_string(*id) + " from " +
        (caller ? platform::Utf16ToUtf8(*caller) : std::string("a withheld number")) +
        ": offered to " + std::to_string(offered) + " line(s), " + outcome);
    // A withheld caller gives an empty "number" and "withheld" true.
    return Json{{"id", *id},
                {"number", caller ? platform::Utf16ToUtf8(*caller) : std::string()},
                {"withheld", !caller.has_value()},
                {"offered", offered},
                {"outcome", outcome}};
}

}  // namespace handheld::daemon
