// Telephony: the line API over the device's simulated cellular line.
//
// The device has line devices by name: "Data Line" and "Cellular Line" unless a test or the
// device says otherwise (platform::tapi::SetLineDevices). Incoming voice calls come on the
// "Cellular Line" (its one address carries the device's own number, platform::phone), are offered
// to every line open on it, and end up in the device's call log as dropped, accepted or left
// ringing.
//
// Notifications: with LINEINITIALIZEEXOPTION_USEHIDDENWINDOW they reach the callback from the
// message loop of the thread that called lineInitializeEx (through a hidden window of that
// thread); with LINEINITIALIZEEXOPTION_USEEVENT the application waits on the returned event and
// takes them with lineGetMessage. lineDrop and lineAccept are asynchronous: they return a request
// identifier (> 0) and complete with LINE_REPLY.
//
// API versions 1.4 and 2.0 are offered; the cellular line's extensions are version 1.0.
// Structures of variable size follow the line API's rules: dwTotalSize is the caller's buffer, a
// buffer smaller than the fixed part of the negotiated version fails with
// LINEERR_STRUCTURETOOSMALL, and variable data that does not fit is left out (its sizes and
// offsets 0) while dwNeededSize says how much is needed. Nothing past dwUsedSize is written.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

// Each handle is a distinct pointer type made by PLATFORM_DECLARE_HANDLE, so passing an HCALL
// where an HLINE is expected fails to compile instead of reaching the line API.
PLATFORM_DECLARE_HANDLE(HLINEAPP);
PLATFORM_DECLARE_HANDLE(HLINE);
PLATFORM_DECLARE_HANDLE(HCALL);
using LPHLINEAPP = HLINEAPP*;
using LPHLINE = HLINE*;
using LPHCALL = HCALL*;

using LINECALLBACK = void (*)(DWORD device, DWORD message, DWORD_PTR instance, DWORD_PTR param1,
                              DWORD_PTR param2, DWORD_PTR param3);

// Versions keep the major number in the high word and the minor in the low word:
// HIWORD(0x00020000) is 2 and LOWORD is 0, giving 2.0, while 1.4 is written 0x00010004. These are
// the kind of bounds a caller passes as api_low_version and api_high_version.
inline constexpr DWORD TAPI_CURRENT_VERSION = 0x00020000;

// ---------------------------------------------------------------------------------------------
// Messages

inline constexpr DWORD LINE_ADDRESSSTATE = 0;
// In the line API, the first parameter of LINE_CALLINFO holds LINECALLINFOSTATE_* bits for what
// changed. When LINECALLINFOSTATE_CALLERID is among them, the caller-ID members are worth fetching
// again with lineGetCallInfo.
inline constexpr DWORD LINE_CALLINFO = 1;
// In the line API, the first parameter holds the call's new LINECALLSTATE_* value, so a handler
// compares it with one state and does not test it as a mask.
inline constexpr DWORD LINE_CALLSTATE = 2;
inline constexpr DWORD LINE_CLOSE = 3;
inline constexpr DWORD LINE_DEVSPECIFIC = 4;
inline constexpr DWORD LINE_LINEDEVSTATE = 8;
// This message completes lineAccept and lineDrop. In the line API, the first parameter is the
// request identifier that call returned and the second is its result, 0 or a LINEERR_* code, so
// replies are matched to requests by identifier.
inline constexpr DWORD LINE_REPLY = 12;
// A line device added after initialization; from then on the num_devs that lineInitializeEx
// reported no longer counts every device.
inline constexpr DWORD LINE_CREATE = 19;
// Carries a call handle the application has not seen before, such as an incoming call offered on
// an open cellular line. That handle is what lineGetCallInfo, lineAccept and lineDrop take.
inline constexpr DWORD LINE_APPNEWCALL = 23;
// A line device removed after initialization; its device ID no longer names a line.
inline constexpr DWORD LINE_REMOVE = 25;

// ---------------------------------------------------------------------------------------------
// Constants

inline constexpr DWORD LINEINITIALIZEEXOPTION_USEHIDDENWINDOW = 0x00000001;
// With this option, no callback is called: lineInitializeEx hands back an event in Handles.hEvent,
// and the application waits on it and drains the queue with lineGetMessage.
inline constexpr DWORD LINEINITIALIZEEXOPTION_USEEVENT = 0x00000002;
// The value 3 has both the USEHIDDENWINDOW and the USEEVENT bits set, so dwOptions has to be
// compared as a whole value. A bit test for USEEVENT would also match this option.
inline constexpr DWORD LINEINITIALIZEEXOPTION_USECOMPLETIONPORT = 0x00000003;

// These are single bits for lineOpen's privileges argument. lineAccept and lineDrop need owner
// privilege on the call, so an application that answers calls opens its line with
// LINECALLPRIVILEGE_OWNER.
inline constexpr DWORD LINECALLPRIVILEGE_NONE = 0x00000001;
inline constexpr DWORD LINECALLPRIVILEGE_MONITOR = 0x00000002;
inline constexpr DWORD LINECALLPRIVILEGE_OWNER = 0x00000004;

// Media modes are bits that can be ORed. The same values appear in LINEDEVCAPS::dwMediaModes as a
// mask of what a line supports and in LINECALLINFO::dwMediaMode for one call.
inline constexpr DWORD LINEMEDIAMODE_UNKNOWN = 0x00000002;
inline constexpr DWORD LINEMEDIAMODE_INTERACTIVEVOICE = 0x00000004;
inline constexpr DWORD LINEMEDIAMODE_AUTOMATEDVOICE = 0x00000008;
inline constexpr DWORD LINEMEDIAMODE_DATAMODEM = 0x00000010;

// Bearer modes follow the same pattern: a mask in LINEDEVCAPS::dwBearerModes and a single value in
// LINECALLINFO::dwBearerMode.
inline constexpr DWORD LINEBEARERMODE_VOICE = 0x00000001;
inline constexpr DWORD LINEBEARERMODE_SPEECH = 0x00000002;
inline constexpr DWORD LINEBEARERMODE_DATA = 0x00000010;

// Each state is its own bit, so LINEADDRESSCAPS::dwCallStates and LINECALLINFO::dwCallStates can
// hold several states at once. Per the declarations below, lineAccept is valid only in OFFERING,
// and lineDrop is valid in any state other than IDLE.
inline constexpr DWORD LINECALLSTATE_IDLE = 0x00000001;
inline constexpr DWORD LINECALLSTATE_OFFERING = 0x00000002;
inline constexpr DWORD LINECALLSTATE_ACCEPTED = 0x00000004;
inline constexpr DWORD LINECALLSTATE_CONNECTED = 0x00000100;
inline constexpr DWORD LINECALLSTATE_DISCONNECTED = 0x00004000;

// Bit in the LINE_CALLINFO parameter and in LINEADDRESSCAPS::dwCallInfoStates that stands for the
// caller-ID members of LINECALLINFO.
inline constexpr DWORD LINECALLINFOSTATE_CALLERID = 0x00008000;

// These are bits for dwCallerIDFlags and the other *IDFlags members. ADDRESS means the number is
// at dwCallerIDOffset, and NAME means a name is at dwCallerIDNameOffset. BLOCKED, OUTOFAREA,
// UNKNOWN and UNAVAIL give the reason when there is no number.
inline constexpr DWORD LINECALLPARTYID_BLOCKED = 0x00000001;
inline constexpr DWORD LINECALLPARTYID_OUTOFAREA = 0x00000002;
inline constexpr DWORD LINECALLPARTYID_NAME = 0x00000004;
inline constexpr DWORD LINECALLPARTYID_ADDRESS = 0x00000008;
inline constexpr DWORD LINECALLPARTYID_PARTIAL = 0x00000010;
inline constexpr DWORD LINECALLPARTYID_UNKNOWN = 0x00000020;
inline constexpr DWORD LINECALLPARTYID_UNAVAIL = 0x00000040;

// Values for LINECALLINFO::dwOrigin and dwReason.
inline constexpr DWORD LINECALLORIGIN_OUTBOUND = 0x00000001;
inline constexpr DWORD LINECALLORIGIN_EXTERNAL = 0x00000004;
inline constexpr DWORD LINECALLREASON_DIRECT = 0x00000001;

inline constexpr DWORD LINEADDRESSSHARING_PRIVATE = 0x00000001;
inline constexpr DWORD LINEADDRESSMODE_ADDRESSID = 0x00000001;
inline constexpr DWORD LINEDEVCAPFLAGS_CLOSEDROP = 0x00000020;
// Bit for LINEDEVCAPS::dwLineFeatures, which exists only in the version-1.4 layout and later.
inline constexpr DWORD LINEFEATURE_MAKECALL = 0x00000008;
// Bits for dwCallFeatures in the address caps. ACCEPT and DROP correspond to lineAccept and
// lineDrop, the only two call operations declared below.
inline constexpr DWORD LINECALLFEATURE_ACCEPT = 0x00000001;
inline constexpr DWORD LINECALLFEATURE_DROP = 0x00000400;

// Value of dwStringFormat meaning that strings in the variable part are UTF-16 WCHARs. A Size
// member therefore counts bytes, so the 10 digits of a number take 20 bytes before any terminator.
inline constexpr DWORD STRINGFORMAT_UNICODE = 0x00000003;
// All bits are set, so this value can never be a real device ID; real IDs run from 0 to one less
// than num_devs.
inline constexpr DWORD LINEMAPPER = 0xFFFFFFFF;

// Results: 0 or a request identifier (> 0) for success, LINEERR_* (< 0) for failure.
inline constexpr LONG LINEERR_ALLOCATED = static_cast<LONG>(0x80000001u);
// These unsigned values exceed LONG's range, so the casts wrap them to negative numbers
// (0x80000002u becomes -2147483646). A result is therefore tested with < 0: a positive result from
// lineAccept or lineDrop is a request identifier, not an error.
inline constexpr LONG LINEERR_BADDEVICEID = static_cast<LONG>(0x80000002u);
inline constexpr LONG LINEERR_INCOMPATIBLEAPIVERSION = static_cast<LONG>(0x8000000Cu);
inline constexpr LONG LINEERR_INCOMPATIBLEEXTVERSION = static_cast<LONG>(0x8000000Du);
inline constexpr LONG LINEERR_INVALADDRESSID = static_cast<LONG>(0x80000011u);
inline constexpr LONG LINEERR_INVALAPPHANDLE = static_cast<LONG>(0x80000014u);
inline constexpr LONG LINEERR_INVALCALLHANDLE = static_cast<LONG>(0x80000018u);
inline constexpr LONG LINEERR_INVALCALLSTATE = static_cast<LONG>(0x8000001Cu);
inline constexpr LONG LINEERR_INVALLINEHANDLE = static_cast<LONG>(0x8000002Bu);
inline constexpr LONG LINEERR_INVALMEDIAMODE = static_cast<LONG>(0x8000002Fu);
inline constexpr LONG LINEERR_INVALPARAM = static_cast<LONG>(0x80000032u);
inline constexpr LONG LINEERR_INVALPOINTER = static_cast<LONG>(0x80000035u);
inline constexpr LONG LINEERR_INVALPRIVSELECT = static_cast<LONG>(0x80000036u);
inline constexpr LONG LINEERR_NOMEM = static_cast<LONG>(0x80000044u);
inline constexpr LONG LINEERR_NOTOWNER = static_cast<LONG>(0x80000046u);
inline constexpr LONG LINEERR_OPERATIONFAILED = static_cast<LONG>(0x80000048u);
inline constexpr LONG LINEERR_OPERATIONUNAVAIL = static_cast<LONG>(0x80000049u);
inline constexpr LONG LINEERR_RESOURCEUNAVAIL = static_cast<LONG>(0x8000004Bu);
// Example: a dwTotalSize of 64 fails with this error. A dwTotalSize of exactly
// sizeof(LINECALLINFO) passes this check, but any strings are left out and dwNeededSize grows past
// it.
inline constexpr LONG LINEERR_STRUCTURETOOSMALL = static_cast<LONG>(0x8000004Du);
inline constexpr LONG LINEERR_UNINITIALIZED = static_cast<LONG>(0x80000050u);
inline constexpr LONG LINEERR_USERUSERINFOTOOBIG = static_cast<LONG>(0x80000051u);

// ---------------------------------------------------------------------------------------------
// Structures

struct LINEINITIALIZEEXPARAMS {
    // The caller sets this to the size of its structure before calling lineInitializeEx. The two
    // members after it are written back.
    DWORD dwTotalSize;
    DWORD dwNeededSize;
    DWORD dwUsedSize;
    // Exactly one LINEINITIALIZEEXOPTION_* value, compared whole as noted at USECOMPLETIONPORT.
    DWORD dwOptions;
    union {
        // Only one handle of the union holds a value, chosen by dwOptions. The event is the one
        // filled for USEEVENT, and a HANDLE is pointer-sized.
        HANDLE hEvent;
        HANDLE hCompletionPort;
    } Handles;
    // Used only together with hCompletionPort.
    DWORD dwCompletionKey;
};
using LPLINEINITIALIZEEXPARAMS = LINEINITIALIZEEXPARAMS*;

// A queued notification for USEEVENT applications, whose six fields are the six LINECALLBACK
// arguments in the same order. Code written for either option can therefore share one handler
// taking these values.
struct LINEMESSAGE {
    DWORD hDevice;
    DWORD dwMessageID;
    // The callback_instance given to lineOpen, returned with every message about that line.
    DWORD_PTR dwCallbackInstance;
    DWORD_PTR dwParam1;
    DWORD_PTR dwParam2;
    DWORD_PTR dwParam3;
};
using LPLINEMESSAGE = LINEMESSAGE*;

// Four words that together name the line's device-specific extension. The versions
// lineNegotiateExtVersion settles (1.0 on the cellular line) refer to this extension.
struct LINEEXTENSIONID {
    DWORD dwExtensionID0;
    DWORD dwExtensionID1;
    DWORD dwExtensionID2;
    DWORD dwExtensionID3;
};
using LPLINEEXTENSIONID = LINEEXTENSIONID*;

// In the line API these are times in milliseconds. LINEDEVCAPS carries the minimum, maximum and
// default values.
struct LINEDIALPARAMS {
    DWORD dwDialPause;
    DWORD dwDialSpeed;
    DWORD dwDigitDuration;
    DWORD dwWaitForDialtone;
};

struct LINEDEVCAPS {
    DWORD dwTotalSize;
    DWORD dwNeededSize;
    DWORD dwUsedSize;
    DWORD dwProviderInfoSize;
    DWORD dwProviderInfoOffset;
    DWORD dwSwitchInfoSize;
    DWORD dwSwitchInfoOffset;
    DWORD dwPermanentLineID;
    // In the line API, every *Offset counts bytes from the start of the structure, so the name
    // begins at reinterpret_cast<BYTE*>(caps) + dwLineNameOffset. Both members stay 0 when the
    // name did not fit in dwTotalSize.
    DWORD dwLineNameSize;
    DWORD dwLineNameOffset;
    DWORD dwStringFormat;
    DWORD dwAddressModes;
    // The cellular line has one address, so its only valid address_id for lineGetAddressCaps is 0.
    DWORD dwNumAddresses;
    DWORD dwBearerModes;
    DWORD dwMaxRate;
    DWORD dwMediaModes;
    DWORD dwGenerateToneModes;
    DWORD dwGenerateToneMaxNumFreq;
    DWORD dwGenerateDigitModes;
    DWORD dwMonitorToneMaxNumFreq;
    DWORD dwMonitorToneMaxNumEntries;
    DWORD dwMonitorDigitModes;
    DWORD dwGatherDigitsMinTimeout;
    DWORD dwGatherDigitsMaxTimeout;
    DWORD dwMedCtlDigitMaxListSize;
    DWORD dwMedCtlMediaMaxListSize;
    DWORD dwMedCtlToneMaxListSize;
    DWORD dwMedCtlCallStateMaxListSize;
    DWORD dwDevCapFlags;
    DWORD dwMaxNumActiveCalls;
    DWORD dwAnswerMode;
    DWORD dwRingModes;
    DWORD dwLineStates;
    DWORD dwUUIAcceptSize;
    DWORD dwUUIAnswerSize;
    DWORD dwUUIMakeCallSize;
    DWORD dwUUIDropSize;
    DWORD dwUUISendUserUserInfoSize;
    DWORD dwUUICallInfoSize;
    LINEDIALPARAMS MinDialParams;
    LINEDIALPARAMS MaxDialParams;
    LINEDIALPARAMS DefaultDialParams;
    DWORD dwNumTerminals;
    DWORD dwTerminalCapsSize;
    DWORD dwTerminalCapsOffset;
    DWORD dwTerminalTextEntrySize;
    DWORD dwTerminalTextSize;
    DWORD dwTerminalTextOffset;
    DWORD dwDevSpecificSize;
    DWORD dwDevSpecificOffset;
    // By the layout above, this member starts at byte 236, so a version-1.4 fixed part ends at
    // byte 240. The 2.0 members that follow extend the fixed part to 252 bytes, ending after
    // dwDeviceClassesOffset.
    DWORD dwLineFeatures;       // 1.4
    DWORD dwSettableDevStatus;  // 2.0
    DWORD dwDeviceClassesSize;
    DWORD dwDeviceClassesOffset;
    // The 2.2 and 3.0 members lie past the fixed part of both offered versions (1.4 and 2.0).
    GUID PermanentLineGuid;  // 2.2
    DWORD dwAddressTypes;    // 3.0
    GUID ProtocolGuid;
    DWORD dwAvailableTracking;
};
using LPLINEDEVCAPS = LINEDEVCAPS*;
// Worked size: 39 DWORDs (156 bytes) plus three LINEDIALPARAMS (48) plus 12 DWORDs (48) plus a
// GUID (16), a DWORD, another GUID and a final DWORD make 292. Adding, dropping or padding a
// member stops the build.
static_assert(sizeof(LINEDEVCAPS) == 292);

struct LINEADDRESSCAPS {
    DWORD dwTotalSize;
    DWORD dwNeededSize;
    DWORD dwUsedSize;
    DWORD dwLineDeviceID;
    // On the cellular line, this address string carries the device's own number, as UTF-16 within
    // the caller's buffer when it fits.
    DWORD dwAddressSize;
    DWORD dwAddressOffset;
    DWORD dwDevSpecificSize;
    DWORD dwDevSpecificOffset;
    DWORD dwAddressSharing;
    DWORD dwAddressStates;
    DWORD dwCallInfoStates;
    DWORD dwCallerIDFlags;
    DWORD dwCalledIDFlags;
    DWORD dwConnectedIDFlags;
    DWORD dwRedirectionIDFlags;
    DWORD dwRedirectingIDFlags;
    DWORD dwCallStates;
    DWORD dwDialToneModes;
    DWORD dwBusyModes;
    DWORD dwSpecialInfo;
    DWORD dwDisconnectModes;
    DWORD dwMaxNumActiveCalls;
    DWORD dwMaxNumOnHoldCalls;
    DWORD dwMaxNumOnHoldPendingCalls;
    DWORD dwMaxNumConference;
    DWORD dwMaxNumTransConf;
    DWORD dwAddrCapFlags;
    DWORD dwCallFeatures;
    DWORD dwRemoveFromConfCaps;
    DWORD dwRemoveFromConfState;
    DWORD dwTransferModes;
    DWORD dwParkModes;
    DWORD dwForwardModes;
    DWORD dwMaxForwardEntries;
    DWORD dwMaxSpecificEntries;
    DWORD dwMinFwdNumRings;
    DWORD dwMaxFwdNumRings;
    DWORD dwMaxCallCompletions;
    DWORD dwCallCompletionConds;
    DWORD dwCallCompletionModes;
    DWORD dwNumCompletionMessages;
    DWORD dwCompletionMsgTextEntrySize;
    DWORD dwCompletionMsgTextSize;
    DWORD dwCompletionMsgTextOffset;
    // This member starts at byte 176, so the 1.4 fixed part of this structure is 180 bytes. The
    // 2.0 members through dwAvailableMediaModes add 48 bytes, for 228.
    DWORD dwAddressFeatures;               // 1.4
    DWORD dwPredictiveAutoTransferStates;  // 2.0
    DWORD dwNumCallTreatments;
    DWORD dwCallTreatmentListSize;
    DWORD dwCallTreatmentListOffset;
    DWORD dwDeviceClassesSize;
    DWORD dwDeviceClassesOffset;
    DWORD dwMaxCallDataSize;
    DWORD dwCallFeatures2;
    DWORD dwMaxNoAnswerTimeout;
    DWORD dwConnectedModes;
    DWORD dwOfferingModes;
    DWORD dwAvailableMediaModes;
};
using LPLINEADDRESSCAPS = LINEADDRESSCAPS*;

struct LINECALLINFO {
    DWORD dwTotalSize;
    DWORD dwNeededSize;
    DWORD dwUsedSize;
    // HLINE is pointer-sized, so unlike the all-DWORD structures, this one's size and member
    // offsets differ between 32-bit and 64-bit builds.
    HLINE hLine;
    DWORD dwLineDeviceID;
    DWORD dwAddressID;
    DWORD dwBearerMode;
    DWORD dwRate;
    DWORD dwMediaMode;
    DWORD dwAppSpecific;
    DWORD dwCallID;
    DWORD dwRelatedCallID;
    DWORD dwCallParamFlags;
    DWORD dwCallStates;
    DWORD dwMonitorDigitModes;
    DWORD dwMonitorMediaModes;
    LINEDIALPARAMS DialParams;
    DWORD dwOrigin;
    DWORD dwReason;
    DWORD dwCompletionID;
    DWORD dwNumOwners;
    DWORD dwNumMonitors;
    DWORD dwCountryCode;
    DWORD dwTrunk;
    DWORD dwCallerIDFlags;
    // Example: with dwTotalSize equal to sizeof(LINECALLINFO), there is no room after the fixed
    // part. dwCallerIDSize and dwCallerIDOffset stay 0, and dwNeededSize exceeds dwTotalSize, so
    // the caller allocates dwNeededSize bytes, sets dwTotalSize to that and calls again.
    DWORD dwCallerIDSize;
    DWORD dwCallerIDOffset;
    DWORD dwCallerIDNameSize;
    DWORD dwCallerIDNameOffset;
    DWORD dwCalledIDFlags;
    DWORD dwCalledIDSize;
    DWORD dwCalledIDOffset;
    DWORD dwCalledIDNameSize;
    DWORD dwCalledIDNameOffset;
    DWORD dwConnectedIDFlags;
    DWORD dwConnectedIDSize;
    DWORD dwConnectedIDOffset;
    DWORD dwConnectedIDNameSize;
    DWORD dwConnectedIDNameOffset;
    DWORD dwRedirectionIDFlags;
    DWORD dwRedirectionIDSize;
    DWORD dwRedirectionIDOffset;
    DWORD dwRedirectionIDNameSize;
    DWORD dwRedirectionIDNameOffset;
    DWORD dwRedirectingIDFlags;
    DWORD dwRedirectingIDSize;
    DWORD dwRedirectingIDOffset;
    DWORD dwRedirectingIDNameSize;
    DWORD dwRedirectingIDNameOffset;
    DWORD dwAppNameSize;
    DWORD dwAppNameOffset;
    DWORD dwDisplayableAddressSize;
    DWORD dwDisplayableAddressOffset;
    DWORD dwCalledPartySize;
    DWORD dwCalledPartyOffset;
    DWORD dwCommentSize;
    DWORD dwCommentOffset;
    DWORD dwDisplaySize;
    DWORD dwDisplayOffset;
    DWORD dwUserUserInfoSize;
    DWORD dwUserUserInfoOffset;
    DWORD dwHighLevelCompSize;
    DWORD dwHighLevelCompOffset;
    DWORD dwLowLevelCompSize;
    DWORD dwLowLevelCompOffset;
    DWORD dwChargingInfoSize;
    DWORD dwChargingInfoOffset;
    DWORD dwTerminalModesSize;
    DWORD dwTerminalModesOffset;
    DWORD dwDevSpecificSize;
    DWORD dwDevSpecificOffset;
    DWORD dwCallTreatment;  // 2.0
    DWORD dwCallDataSize;
    DWORD dwCallDataOffset;
    DWORD dwSendingFlowspecSize;
    DWORD dwSendingFlowspecOffset;
    DWORD dwReceivingFlowspecSize;
    DWORD dwReceivingFlowspecOffset;
    // Marked 3.0, past the fixed part of either offered version.
    DWORD dwAddressType;  // 3.0
};
using LPLINECALLINFO = LINECALLINFO*;

// Call parameters are taken only with LINEMAPPER, which this device does not offer.
struct LINECALLPARAMS;
using LPLINECALLPARAMS = LINECALLPARAMS*;

// ---------------------------------------------------------------------------------------------
// Functions

LONG lineInitializeEx(LPHLINEAPP line_app, HINSTANCE instance, LINECALLBACK callback,
                      LPCWSTR friendly_app_name, LPDWORD num_devs, LPDWORD api_version,
                      LPLINEINITIALIZEEXPARAMS params);
// Ends the application's use of the handle from lineInitializeEx. In the line API, lines it still
// has open are closed with it.
LONG lineShutdown(HLINEAPP line_app);
// Example: a range of 0x00010004 to 0x00020000 settles on 2.0, and 0x00010004 to 0x00010004
// settles on 1.4. A range holding neither offered version gives LINEERR_INCOMPATIBLEAPIVERSION.
// The settled version decides how large a fixed part later calls expect.
LONG lineNegotiateAPIVersion(HLINEAPP line_app, DWORD device_id, DWORD api_low_version,
                             DWORD api_high_version, LPDWORD api_version,
                             LPLINEEXTENSIONID extension_id);
// Only the cellular line's extension, version 1.0, is offered, so the range must include it. The
// api_version passed is the one settled by lineNegotiateAPIVersion.
LONG lineNegotiateExtVersion(HLINEAPP line_app, DWORD device_id, DWORD api_version,
                             DWORD ext_low_version, DWORD ext_high_version, LPDWORD ext_version);
// The device_id must be below the num_devs from lineInitializeEx. The caller sets
// caps->dwTotalSize first, and api_version determines the fixed part that must fit.
LONG lineGetDevCaps(HLINEAPP line_app, DWORD device_id, DWORD api_version, DWORD ext_version,
                    LPLINEDEVCAPS caps);
// The address_id runs from 0 to dwNumAddresses - 1 of the device's caps, so on the cellular line
// only 0 is accepted.
LONG lineGetAddressCaps(HLINEAPP line_app, DWORD device_id, DWORD address_id, DWORD api_version,
                        DWORD ext_version, LPLINEADDRESSCAPS caps);
// The handle comes back through `line`, and callback_instance is returned with that line's
// messages. Owner privilege together with media_modes such as LINEMEDIAMODE_INTERACTIVEVOICE are
// what allow an offered voice call to be accepted or dropped from this line.
LONG lineOpen(HLINEAPP line_app, DWORD device_id, LPHLINE line, DWORD api_version,
              DWORD ext_version, DWORD_PTR callback_instance, DWORD privileges, DWORD media_modes,
              LPLINECALLPARAMS call_params);
// The line handle is the one lineOpen returned through `line`.
LONG lineClose(HLINE line);
// Fills `info` by the variable-size rules, with caller ID and other strings placed after the fixed
// part when they fit. See dwCallerIDSize for how to retry with a larger buffer.
LONG lineGetCallInfo(HCALL call, LPLINECALLINFO info);
// Asynchronous: a request identifier, then LINE_REPLY. An offered call only (owner).
LONG lineAccept(HCALL call, LPCSTR user_user_info, DWORD size);
// Asynchronous: a request identifier, then LINE_REPLY. Any call not yet idle (owner).
LONG lineDrop(HCALL call, LPCSTR user_user_info, DWORD size);
// For LINEINITIALIZEEXOPTION_USEEVENT: the next message, waiting up to `timeout` ms
// (LINEERR_OPERATIONFAILED when none came).
LONG lineGetMessage(HLINEAPP line_app, LPLINEMESSAGE message, DWORD timeout);

// ---------------------------------------------------------------------------------------------
// The device's side: the line devices and the switch.
