// The line API: applications, lines and calls of this process.
#include <cstddef>
#include <string>

#include "line_switch.h"
#include "phone_store.h"
#include "var_struct.h"
#include "platform/host/device_log.h"
#include "platform/host/strings.h"

namespace platform::tapi {
namespace {

// Which call messages a call's holders get when its state changes. Holds the mutex.
void AnnounceState(Switch& s, const std::shared_ptr<CallCore>& core) {
    // Each entry in s.calls is one application's handle on a shared call core. Every handle on
    // this core, owner or monitor alike, gets LINE_CALLSTATE carrying the core's new state, sent
    // to its line's application with that line's callback instance.
    for (const auto& [call, handle] : s.calls) {
        if (handle.core != core)
            continue;
        // This relies on each call handle's line still being present in s.lines; at throws
        // otherwise.
        const Line& line = s.lines.at(handle.line);
        QueueMessage(s, line.app, handle.line,
                     {call, LINE_CALLSTATE, line.instance, core->state, 0, 0});
    }
}

// lineAccept and lineDrop: checks, the new state, the reply and the announcement; the call log
// is written after the mutex is released.
LONG Settle(HCALL call, LPCSTR user_user_info, DWORD size, bool accept) {
    // The mutex is held for the checks, the state change and the queued messages. It is released
    // for the call-log write and then taken again only to mark that write done.
    Switch& s = TheSwitch();
    std::shared_ptr<CallCore> core;
    LONG request = 0;
    {
        std::lock_guard lock(s.mutex);
        const auto handle = s.calls.find(FromHandle(call));
        if (handle == s.calls.end()) {
            return LINEERR_INVALCALLHANDLE;
        }
        // Any non-empty user-user information is refused; a null pointer or a zero size passes.
        if (user_user_info != nullptr && size != 0) {
            return LINEERR_USERUSERINFOTOOBIG;  // the cellular network carries none
        }
        if (handle->second.privilege != LINECALLPRIVILEGE_OWNER) {
            return LINEERR_NOTOWNER;
        }
        core = handle->second.core;
        // Accept is allowed only from OFFERING. Drop is allowed from any state except IDLE, so
        // dropping an ACCEPTED or CONNECTED call sets it to IDLE, and dropping an idle one fails.
        const bool allowed =
            accept ? core->state == LINECALLSTATE_OFFERING : core->state != LINECALLSTATE_IDLE;
        if (!allowed) {
            return LINEERR_INVALCALLSTATE;
        }
        core->state = accept ? LINECALLSTATE_ACCEPTED : LINECALLSTATE_IDLE;
        // Cleared here under the mutex and set to true only after SetCallOutcome returns, followed
        // by notify_all, so code reading the core under the mutex can tell that the log write is
        // still pending.
        core->outcome_logged = false;
        // The request ID goes out in LINE_REPLY and is also the return value. The reply is queued
        // before the state announcements.
        request = s.NewRequest();
        const Line& line = s.lines.at(handle->second.line);
        QueueMessage(s, line.app, handle->second.line,
                     {0, LINE_REPLY, line.instance, static_cast<DWORD_PTR>(request), 0, 0});
        AnnounceState(s, core);
    }
    const auto outcome = accept ? phone::CallOutcome::kAccepted : phone::CallOutcome::kDropped;
    // This runs without the mutex. The shared_ptr keeps the core alive even if its call handles
    // are removed meanwhile.
    const auto logged = phone::SetCallOutcome(core->log_id, outcome);
    {
        std::lock_guard lock(s.mutex);
        core->outcome_logged = true;
    }
    s.changed.notify_all();
    // For example "Call 42 " plus the outcome name, with the error appended when the log write
    // failed. The request still succeeds in that case.
    AppendDeviceLog("Call " + std::to_string(core->log_id) + " " +
                    std::string(phone::OutcomeName(outcome)) +
                    (logged ? std::string() : " (not in the call log: " + logged.error() + ")"));
    return request;
}

}  // namespace
}  // namespace platform::tapi

using namespace platform::tapi;

// The checks run in a fixed order. The device list is fetched before the mutex is taken, and the
// application is stored under a new handle only once its delivery channel has opened.
LONG lineInitializeEx(LPHLINEAPP line_app, HINSTANCE /*instance*/, LINECALLBACK callback,
                      LPCWSTR friendly_app_name, LPDWORD num_devs, LPDWORD api_version,
                      LPLINEINITIALIZEEXPARAMS params) {
    if (line_app == nullptr || num_devs == nullptr || api_version == nullptr || params == nullptr) {
        return LINEERR_INVALPOINTER;
    }
    // The caller's dwTotalSize must cover at least the whole parameter structure.
    if (params->dwTotalSize < sizeof(LINEINITIALIZEEXPARAMS)) {
        return LINEERR_STRUCTURETOOSMALL;
    }
    // Requests below 2.0 are refused; any higher request is answered with 2.0 below.
    if (*api_version < kApiVersion20) {
        return LINEERR_INCOMPATIBLEAPIVERSION;
    }
    // Exactly one of the two delivery options is accepted; any other value or combination is
    // rejected.
    const DWORD options = params->dwOptions;
    if (options != LINEINITIALIZEEXOPTION_USEHIDDENWINDOW &&
        options != LINEINITIALIZEEXOPTION_USEEVENT) {
        return LINEERR_INVALPARAM;  // completion ports are not offered on the handheld
    }
    if (options == LINEINITIALIZEEXOPTION_USEHIDDENWINDOW && callback == nullptr) {
        return LINEERR_INVALPOINTER;
    }
    auto devices = LineDevices();
    if (!devices) {
        platform::AppendDeviceLog("lineInitializeEx: " + devices.error());
        return LINEERR_OPERATIONFAILED;
    }
    Switch& s = TheSwitch();
    std::lock_guard lock(s.mutex);
    // The handle is drawn before the channel opens because both channels identify the application
    // by it: the hidden window stores it as its user data, and the MessageEvent keeps it for its
    // waits.
    const DWORD handle = s.NewHandle();
    App app;
    app.options = options;
    // The callback is kept only for window delivery; event-mode applications collect their
    // messages through lineGetMessage.
    app.callback = options == LINEINITIALIZEEXOPTION_USEHIDDENWINDOW ? callback : nullptr;
    app.name = friendly_app_name != nullptr ? friendly_app_name : u"";
    app.devices = std::move(*devices);
    const bool opened = options == LINEINITIALIZEEXOPTION_USEHIDDENWINDOW
                            ? OpenHiddenWindow(s, handle, app)
                            : OpenEvent(s, handle, app);
    // On failure nothing is stored and the caller's outputs are left untouched.
    if (!opened) {
        return LINEERR_RESOURCEUNAVAIL;
    }
    *line_app = ToHandle<HLINEAPP>(handle);
    *num_devs = static_cast<DWORD>(app.devices.size());
    *api_version = kApiVersion20;
    params->dwNeededSize = sizeof(LINEINITIALIZEEXPARAMS);
    params->dwUsedSize = sizeof(LINEINITIALIZEEXPARAMS);
    // The event handle is passed to the caller only in event mode.
    if (options == LINEINITIALIZEEXOPTION_USEEVENT) {
        params->Handles.hEvent = app.event;
    }
    // The application is moved into the map last, after its fields have been read for the outputs.
    s.apps.emplace(handle, std::move(app));
    return 0;
}

LONG lineShutdown(HLINEAPP line_app) {
    Switch& s = TheSwitch();
    HWND window = nullptr;
    std::thread::id thread;
    HANDLE event = nullptr;
    {
        std::lock_guard lock(s.mutex);
        const DWORD handle = FromHandle(line_app);
        const auto app = s.apps.find(handle);
        if (app == s.apps.end()) {
            return LINEERR_INVALAPPHANDLE;
        }
        // The application's lines are gathered first and forgotten afterwards, keeping the loop
        // over s.lines apart from ForgetLine's work on the switch.
        std::vector<DWORD> lines;
        for (const auto& [line, open] : s.lines) {
            if (open.app == handle)
                lines.push_back(line);
        }
        for (DWORD line : lines) {
            ForgetLine(s, line);
        }
        // The channel is copied out and closed after the mutex is released. A waiter in
        // WaitForMessage then finds the application gone and stops waiting.
        window = app->second.window;
        thread = app->second.thread;
        event = app->second.event;
        s.apps.erase(app);
    }
    CloseChannel(window, thread, event);
    return 0;
}

// Picks the highest of 2.0 and 1.4 that lies within the caller's range, trying 2.0 first, so a
// range that contains only 1.4 gets 1.4. Cellular devices also report kCellularExtension.
LONG lineNegotiateAPIVersion(HLINEAPP line_app, DWORD device_id, DWORD api_low_version,
                             DWORD api_high_version, LPDWORD api_version,
                             LPLINEEXTENSIONID extension_id) {
    Switch& s = TheSwitch();
    std::lock_guard lock(s.mutex);
    const auto app = s.apps.find(FromHandle(line_app));
    if (app == s.apps.end()) {
        return LINEERR_INVALAPPHANDLE;
    }
    // Device IDs index the list captured by lineInitializeEx for this application.
    if (device_id >= app->second.devices.size()) {
        return LINEERR_BADDEVICEID;
    }
    if (api_version == nullptr || extension_id == nullptr) {
        return LINEERR_INVALPOINTER;
    }
    DWORD version = 0;
    for (DWORD offered : {kApiVersion20, kApiVersion14}) {
        if (api_low_version <= offered && offered <= api_high_version) {
            version = offered;
            break;
        }
    }
    if (version == 0) {
        return LINEERR_INCOMPATIBLEAPIVERSION;
    }
    *api_version = version;
    *extension_id = IsCellular(app->second, device_id) ? kCellularExtension : LINEEXTENSIONID{};
    return 0;
}

// Only cellular devices have an extension, and the single kExtVersion must lie within the caller's
// range.
LONG lineNegotiateExtVersion(HLINEAPP line_app, DWORD device_id, DWORD api_version,
                             DWORD ext_low_version, DWORD ext_high_version, LPDWORD ext_version) {
    Switch& s = TheSwitch();
    std::lock_guard lock(s.mutex);
    const auto app = s.apps.find(FromHandle(line_app));
    if (app == s.apps.end()) {
        return LINEERR_INVALAPPHANDLE;
    }
    if (device_id >= app->second.devices.size()) {
        return LINEERR_BADDEVICEID;
    }
    if (ext_version == nullptr) {
        return LINEERR_INVALPOINTER;
    }
    if (!SupportedApiVersion(api_version)) {
        return LINEERR_INCOMPATIBLEAPIVERSION;
    }
    if (!IsCellular(app->second, device_id)) {
        return LINEERR_OPERATIONUNAVAIL;  // a line without extensions
    }
    if (ext_low_version > kExtVersion || kExtVersion > ext_high_version) {
        return LINEERR_INCOMPATIBLEEXTVERSION;
    }
    *ext_version = kExtVersion;
    return 0;
}

LONG lineOpen(HLINEAPP line_app, DWORD device_id, LPHLINE line, DWORD api_version,
              DWORD ext_version, DWORD_PTR callback_instance, DWORD privileges, DWORD media_modes,
              LPLINECALLPARAMS /*call_params*/) {
    Switch& s = TheSwitch();
    // A unique_lock is used so it can be released before JoinDeviceSwitch.
    std::unique_lock lock(s.mutex);
    const DWORD app_handle = FromHandle(line_app);
    const auto app = s.apps.find(app_handle);
    if (app == s.apps.end()) {
        return LINEERR_INVALAPPHANDLE;
    }
    if (device_id >= app->second.devices.size()) {
        return LINEERR_BADDEVICEID;  // LINEMAPPER included: there is no mapper here
    }
    if (line == nullptr) {
        return LINEERR_INVALPOINTER;
    }
    if (!SupportedApiVersion(api_version)) {
        return LINEERR_INCOMPATIBLEAPIVERSION;
    }
    if (!SupportedExtVersion(app->second, device_id, ext_version)) {
        return LINEERR_INCOMPATIBLEEXTVERSION;
    }
    // Four privilege sets are accepted: none, monitor, owner, or owner and monitor together.
    const DWORD kOwnerMonitor = LINECALLPRIVILEGE_OWNER | LINECALLPRIVILEGE_MONITOR;
    if (privileges != LINECALLPRIVILEGE_NONE && privileges != LINECALLPRIVILEGE_MONITOR &&
        privileges != LINECALLPRIVILEGE_OWNER && privileges != kOwnerMonitor) {
        return LINEERR_INVALPRIVSELECT;
    }
    // An owner must name at least one media mode, and only modes the device offers; bits outside
    // DeviceMediaModes are refused.
    if ((privileges & LINECALLPRIVILEGE_OWNER) != 0 &&
        (media_modes == 0 || (media_modes & ~DeviceMediaModes(app->second, device_id)) != 0)) {
        return LINEERR_INVALMEDIAMODE;
    }
    const DWORD handle = s.NewHandle();
    // The call parameters are ignored; the line record keeps what later queries and deliveries
    // need.
    s.lines[handle] = Line{app_handle,        device_id,  api_version, ext_version,
                           callback_instance, privileges, media_modes};
    *line = ToHandle<HLINE>(handle);
    // Only cellular lines opened with monitor or owner privilege take part in calls; a line opened
    // with no privilege never does.
    const bool takes_calls =
        IsCellular(app->second, device_id) && privileges != LINECALLPRIVILEGE_NONE;
    // The lock is released before JoinDeviceSwitch runs, so the new line is already visible to
    // other threads while it runs.
    lock.unlock();
    if (takes_calls) {
        JoinDeviceSwitch();
    }
    return 0;
}

LONG lineClose(HLINE line) {
    Switch& s = TheSwitch();
    std::lock_guard lock(s.mutex);
    const DWORD handle = FromHandle(line);
    if (!s.lines.contains(handle)) {
        return LINEERR_INVALLINEHANDLE;
    }
    // ForgetLine runs under the same lock as the check, so no other thread can remove the line in
    // between.
    ForgetLine(s, handle);
    return 0;
}

LONG lineGetCallInfo(HCALL call, LPLINECALLINFO info) {
    Switch& s = TheSwitch();
    LINECALLINFO fixed{};
    DWORD fixed_size = 0;
    CallCore core;
    {
        std::lock_guard lock(s.mutex);
        const auto handle = s.calls.find(FromHandle(call));
        if (handle == s.calls.end()) {
            return LINEERR_INVALCALLHANDLE;
        }
        const Line& line = s.lines.at(handle->second.line);
        // The core is copied under the mutex, so every field below is read from a single snapshot
        // without holding the lock.
        core = *handle->second.core;
        // fixed_size is passed to FillVarStruct as the size of the fixed part. For 2.0 lines it
        // ends before dwAddressType; for 1.4 lines it ends before dwCallTreatment.
        fixed_size = line.api_version == kApiVersion20 ? offsetof(LINECALLINFO, dwAddressType)
                                                       : offsetof(LINECALLINFO, dwCallTreatment);
        fixed.hLine = ToHandle<HLINE>(handle->second.line);
        fixed.dwLineDeviceID = line.device;
        // Every handle on this core is counted, including the caller's own. Owners go to
        // dwNumOwners, and every other privilege counts as a monitor.
        for (const auto& [other, holder] : s.calls) {
            if (holder.core != handle->second.core)
                continue;
            (holder.privilege == LINECALLPRIVILEGE_OWNER ? fixed.dwNumOwners
                                                         : fixed.dwNumMonitors)++;
        }
    }
    fixed.dwAddressID = 0;
    fixed.dwBearerMode = LINEBEARERMODE_VOICE;
    fixed.dwMediaMode = LINEMEDIAMODE_INTERACTIVEVOICE;
    fixed.dwCallID = core.call_id;
    fixed.dwCallStates = LINECALLSTATE_IDLE | LINECALLSTATE_OFFERING | LINECALLSTATE_ACCEPTED |
                         LINECALLSTATE_CONNECTED | LINECALLSTATE_DISCONNECTED;
    fixed.dwOrigin = LINECALLORIGIN_EXTERNAL;
    fixed.dwReason = LINECALLREASON_DIRECT;
    // A withheld number reports BLOCKED even when a caller number is present. An empty number
    // reports UNKNOWN.
    fixed.dwCallerIDFlags = core.withheld         ? LINECALLPARTYID_BLOCKED
                            : core.caller.empty() ? LINECALLPARTYID_UNKNOWN
                                                  : LINECALLPARTYID_ADDRESS;
    fixed.dwCalledIDFlags = core.called.empty() ? LINECALLPARTYID_UNKNOWN : LINECALLPARTYID_ADDRESS;
    fixed.dwConnectedIDFlags = LINECALLPARTYID_UNKNOWN;
    fixed.dwRedirectionIDFlags = LINECALLPARTYID_UNKNOWN;
    fixed.dwRedirectingIDFlags = LINECALLPARTYID_UNKNOWN;
    // Text carries its terminating null only when there is an address to report; otherwise the
    // string is empty and its size field stays zero.
    const std::u16string caller =
        fixed.dwCallerIDFlags == LINECALLPARTYID_ADDRESS ? core.caller + u'\0' : u"";
    const std::u16string called = core.called.empty() ? u"" : core.called + u'\0';
    return FillVarStruct<LINECALLINFO>(
        info, fixed, fixed_size,
        {{&LINECALLINFO::dwCallerIDSize, &LINECALLINFO::dwCallerIDOffset, TextBytes(caller)},
         {&LINECALLINFO::dwCalledIDSize, &LINECALLINFO::dwCalledIDOffset, TextBytes(called)}});
}

LONG lineAccept(HCALL call, LPCSTR user_user_info, DWORD size) {
    return Settle(call, user_user_info, size, true);
}

LONG lineDrop(HCALL call, LPCSTR user_user_info, DWORD size) {
    return Settle(call, user_user_info, size, false);
}
