// PhoneMakeCall: the device has no radio to dial with; the call is recorded in the call log.
#include <string>

#include "phone_store.h"
#include "platform/host/device_log.h"
#include "platform/host/phone.h"
#include "platform/host/strings.h"

// Nothing is dialled: success means one row with outcome dialled was added to the call log. Every
// argument check runs before anything is logged, and any failure there gives E_INVALIDARG.
LONG PhoneMakeCall(PHONEMAKECALLINFO* info) {
    if (info == nullptr || info->cbSize != sizeof(PHONEMAKECALLINFO) ||
        (info->dwFlags & ~(PMCF_DEFAULT | PMCF_PROMPTBEFORECALLING)) != 0 ||
        info->pszDestAddress == nullptr || info->pszAppName != nullptr ||
        info->pszComment != nullptr) {
        return E_INVALIDARG;
    }
    const int length = lstrlenW(info->pszDestAddress);
    // The length must leave room for a terminator inside TAPIMAXDESTADDRESSSIZE; an empty
    // destination is refused too.
    if (length == 0 || static_cast<std::size_t>(length) >= TAPIMAXDESTADDRESSSIZE) {
        return E_INVALIDARG;
    }
    // Checked after the argument checks, so a malformed request that also asks for a prompt still
    // gets E_INVALIDARG.
    if ((info->dwFlags & PMCF_PROMPTBEFORECALLING) != 0) {
        return E_NOTIMPL;
    }
    std::u16string called_party;
    if (info->pszCalledParty != nullptr) {
        called_party = info->pszCalledParty;
        // An over-long called party is cut to leave room for a terminator rather than refused.
        if (called_party.size() >= TAPIMAXCALLEDPARTYSIZE) {
            called_party.resize(TAPIMAXCALLEDPARTYSIZE - 1);
        }
    }
    const std::u16string number(info->pszDestAddress, static_cast<std::size_t>(length));
    const auto id =
        platform::phone::LogCall(platform::phone::CallDirection::kOutgoing, number, false,
                                 platform::phone::CallOutcome::kDialled, called_party);
    if (!id) {
        platform::AppendDeviceLog("PhoneMakeCall: " + id.error());
        return E_FAIL;
    }
    platform::AppendDeviceLog("Call " + std::to_string(*id) + " dialled to " +
                              platform::Utf16ToUtf8(number));
    return 0;
}
