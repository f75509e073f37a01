/*
 * Keeps the process-wide switch and the rules around it: which devices count as cellular, which
 * API and extension versions are accepted, the line device names kept in the phone settings, and
 * how an incoming call reaches the open lines. RingIncomingCall first logs the call as ringing,
 * then OfferIncomingCall builds one shared CallCore and, under the switch mutex, one call handle
 * and three queued messages for each open cellular line that may own or monitor calls.
 * WaitUntilOfferHandled then sleeps on the switch's condition variable until every handle of that
 * log id has either had its outcome logged or had all its messages delivered. QueueMessage and
 * ForgetLine expect the caller to hold the mutex already.
 */
#include "line_switch.h"

#include <algorithm>

#include "phone_store.h"
#include "platform/host/device_log.h"
#include "platform/host/phone.h"
#include "platform/host/strings.h"

namespace platform::tapi {
namespace {

// Names the setting whose value holds the device names, one per line.
constexpr const char* kDevicesSetting = "line_devices";
// SetLineDevices refuses any longer list before writing anything.
constexpr std::size_t kMaxDevices = 64;
// Returned only while the setting has never been written or after ResetLineDevices deleted it; a
// stored empty list is not replaced by these.
const std::vector<std::u16string> kDefaultDevices = {u"Data Line", u"Cellular Line"};

}  // namespace

// A function-local static, so the switch is built on the first call and the language makes that
// first construction happen once across threads.
Switch& TheSwitch() {
    static Switch s;
    return s;
}

// Goes by the application's own list of device names, not the current setting, so changing the
// setting does not change an initialised application's view; an index past the list is simply not
// cellular.
bool IsCellular(const App& app, DWORD device) {
    return device < app.devices.size() && app.devices[device] == kCellularLine;
}

// Cellular devices take both voice and data modem calls; every other device takes data modem calls
// only.
DWORD DeviceMediaModes(const App& app, DWORD device) {
    return IsCellular(app, device) ? LINEMEDIAMODE_INTERACTIVEVOICE | LINEMEDIAMODE_DATAMODEM
                                   : LINEMEDIAMODE_DATAMODEM;
}

// Only these two exact versions pass; versions between or beyond them are refused.
bool SupportedApiVersion(DWORD version) {
    return version == kApiVersion14 || version == kApiVersion20;
}

// Zero means no extension and is accepted on any device; the one extension version is accepted
// only on a cellular device.
bool SupportedExtVersion(const App& app, DWORD device, DWORD version) {
    return version == 0 || (version == kExtVersion && IsCellular(app, device));
}

// A message for an unknown application is dropped without waking anyone. Each message is tagged
// with its line so that ForgetLine can later remove it.
void QueueMessage(Switch& s, DWORD app_handle, DWORD line, const LINEMESSAGE& message) {
    const auto app = s.apps.find(app_handle);
    if (app == s.apps.end()) {
        return;
    }
    app->second.queue.push_back({message, line});
    Wake(s, app->second);
}

void ForgetLine(Switch& s, DWORD line) {
    const auto found = s.lines.find(line);
    if (found == s.lines.end()) {
        return;
    }
    if (const auto app = s.apps.find(found->second.app); app != s.apps.end()) {
        std::erase_if(app->second.queue, [&](const Queued& q) { return q.line == line; });
    }
    std::erase_if(s.calls, [&](const auto& entry) { return entry.second.line == line; });
    s.lines.erase(found);
}

// A read error is passed on; a setting never written gives the defaults. The stored text is split
// at each newline: "A\nB" gives {"A", "B"}, and an empty stored text gives an empty list.
std::expected<std::vector<std::u16string>, std::string> LineDevices() {
    auto stored = phone::ReadSetting(kDevicesSetting);
    if (!stored) {
        return std::unexpected(stored.error());
    }
    if (!*stored) {
        return kDefaultDevices;
    }
    std::vector<std::u16string> names;
    const std::u16string& text = **stored;
    for (std::size_t start = 0; start < text.size();) {
        // find returns npos after the last newline, and min clamps it to the text's end so the
        // last name runs to the end.
        const std::size_t end = std::min(text.find(u'\n', start), text.size());
        names.emplace_back(text.substr(start, end - start));
        // After the last name start passes the end by one, which ends the loop; a trailing newline
        // therefore adds no empty name.
        start = end + 1;
    }
    return names;
}

// Checks every name before writing, so a failed call leaves the stored list as it was. An empty
// list is stored as an empty text and reads back as an empty list.
std::expected<void, std::string> SetLineDevices(const std::vector<std::u16string>& names) {
    if (names.size() > kMaxDevices) {
        return std::unexpected("a device has at most " + std::to_string(kMaxDevices) +
                               " line devices");
    }
    std::u16string text;
    for (const std::u16string& name : names) {
        // The view is given length 2 so that the NUL itself is in the set; a plain u"\n\0" literal
        // view would stop at the NUL and test only the newline.
        if (name.empty() ||
            name.find_first_of(std::u16string_view(u"\n\0", 2)) != std::u16string::npos) {
            return std::unexpected("a line device's name is one line of text: \"" +
                                   Utf16ToUtf8(name) + "\"");
        }
        // The separator goes only between names, matching how LineDevices splits.
        if (!text.empty()) {
            text += u'\n';
        }
        text += name;
    }
    return phone::WriteSetting(kDevicesSetting, text);
}

// After this LineDevices falls back to the default names.
std::expected<void, std::string> ResetLineDevices() {
    return phone::DeleteSetting(kDevicesSetting);
}

// Reads the own number before taking the switch mutex, and a failed read gives an empty called
// number. A line gets owner privilege only if it opened as owner and asked for interactive voice;
// otherwise monitor if it has that; otherwise it is skipped. Returns the number of handles made:
// an owner line, a monitor line and a data line give 2.
int OfferIncomingCall(std::int64_t id, std::optional<std::u16string_view> caller) {
    const std::u16string own = phone::OwnNumber().value_or(u"");
    Switch& s = TheSwitch();
    std::lock_guard lock(s.mutex);
    // One core shared by every handle, so a state change made through the owner's handle is seen
    // through the monitors' handles.
    auto core = std::make_shared<CallCore>();
    core->log_id = id;
    core->call_id = s.next_call_id++;
    // Withheld only when no caller is given at all; an empty caller string is not withheld.
    core->withheld = !caller.has_value();
    core->caller = caller.value_or(u"");
    core->called = own;
    int offered = 0;
    for (const auto& [line_handle, line] : s.lines) {
        // at() assumes every open line's application is still registered.
        const App& app = s.apps.at(line.app);
        if (!IsCellular(app, line.device)) {
            continue;
        }
        DWORD privilege;
        if ((line.privileges & LINECALLPRIVILEGE_OWNER) != 0 &&
            (line.media_modes & LINEMEDIAMODE_INTERACTIVEVOICE) != 0) {
            privilege = LINECALLPRIVILEGE_OWNER;
        } else if ((line.privileges & LINECALLPRIVILEGE_MONITOR) != 0) {
            privilege = LINECALLPRIVILEGE_MONITOR;
        } else {
            continue;
        }
        // Each line gets its own handle for the same call, so handles are not shared across lines.
        const DWORD call = s.NewHandle();
        s.calls[call] = CallHandle{line_handle, core, privilege};
        // Queued in the order new call, offering state, caller id; the new-call message names the
        // line as device and carries the call handle and privilege as its parameters.
        QueueMessage(s, line.app, line_handle,
                     {line_handle, LINE_APPNEWCALL, line.instance, 0, call, privilege});
        QueueMessage(s, line.app, line_handle,
                     {call, LINE_CALLSTATE, line.instance, LINECALLSTATE_OFFERING, 0, 0});
        QueueMessage(s, line.app, line_handle,
                     {call, LINE_CALLINFO, line.instance, LINECALLINFOSTATE_CALLERID, 0, 0});
        ++offered;
    }
    return offered;
}

// Returns true at once when no handle carries log_id, as when nothing was offered or the lines
// closed. A handle that left offering counts as handled only once its outcome is logged; one still
// offering counts as handled only when no callback is running and no queued message names it.
bool WaitUntilOfferHandled(std::int64_t log_id, std::chrono::milliseconds bound) {
    Switch& s = TheSwitch();
    std::unique_lock lock(s.mutex);
    const auto handled = [&] {
        for (const auto& [call, handle] : s.calls) {
            const CallCore& core = *handle.core;
            if (core.log_id != log_id) {
                continue;
            }
            if (core.state != LINECALLSTATE_OFFERING) {
                if (!core.outcome_logged) {
                    return false;
                }
                continue;
            }
            // Still offering: handled once its messages have all been through the callback.
            if (s.delivering > 0) {
                return false;
            }
            // The handle's line still exists because ForgetLine removes a line's handles together
            // with the line.
            const App& app = s.apps.at(s.lines.at(handle.line).app);
            const bool waiting = std::ranges::any_of(app.queue, [call](const Queued& q) {
                return q.message.hDevice == call ||
                       (q.message.dwMessageID == LINE_APPNEWCALL && q.message.dwParam2 == call);
            });
            if (waiting) {
                return false;
            }
        }
        return true;
    };
    // Rechecks the predicate on each notification and returns its last value, which is false only
    // when the bound ran out first.
    return s.changed.wait_for(lock, bound, handled);
}

// A withheld caller is logged with an empty number and the withheld flag set.
std::expected<std::int64_t, std::string> LogIncomingCall(
    std::optional<std::u16string_view> caller) {
    return phone::LogCall(phone::CallDirection::kIncoming, caller.value_or(u""),
                          !caller.has_value(), phone::CallOutcome::kRinging, u"");
}

// Logs before offering so the log id exists before any application can see the call; when logging
// fails nothing is offered. Unlike ServeOffers it does not wait for the applications, so delivery
// happens later through their own channels.
std::expected<IncomingCall, std::string> RingIncomingCall(
    std::optional<std::u16string_view> caller) {
    const auto id = LogIncomingCall(caller);
    if (!id) {
        return std::unexpected(id.error());
    }
    const int offered = OfferIncomingCall(*id, caller);
    AppendDeviceLog("Incoming call " + std::to_string(*id) + " from " +
                    (caller ? Utf16ToUtf8(*caller) : std::string("a withheld number")) +
                    ", offered to " + std::to_string(offered) + " line(s)");
    return IncomingCall{*id, offered};
}

}  // namespace platform::tapi
