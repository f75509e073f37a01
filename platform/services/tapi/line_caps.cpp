// lineGetDevCaps and lineGetAddressCaps: what the device's line devices offer.
#include <cstddef>
#include <string>

#include "line_switch.h"
#include "var_struct.h"
#include "platform/host/phone.h"

namespace platform::tapi {
namespace {

// Returned by lineGetDevCaps as the provider information, with its terminating null.
constexpr std::u16string_view kProviderInfo = u"Handheld Telephony Service Provider";

// The checks every capability query makes, in the line API's order. Copies out what the answer
// needs, so that it is built without the mutex.
LONG CheckQuery(HLINEAPP line_app, DWORD device, DWORD api_version, DWORD ext_version,
                std::u16string* name, bool* cellular) {
    // Returns 0 and fills name and cellular only when every check passes; on an error code both
    // outputs are left untouched.
    Switch& s = TheSwitch();
    std::lock_guard lock(s.mutex);
    const auto app = s.apps.find(FromHandle(line_app));
    if (app == s.apps.end()) {
        return LINEERR_INVALAPPHANDLE;
    }
    if (device >= app->second.devices.size()) {
        return LINEERR_BADDEVICEID;
    }
    if (!SupportedApiVersion(api_version)) {
        return LINEERR_INCOMPATIBLEAPIVERSION;
    }
    if (!SupportedExtVersion(app->second, device, ext_version)) {
        return LINEERR_INCOMPATIBLEEXTVERSION;
    }
    *name = app->second.devices[device];
    *cellular = IsCellular(app->second, device);
    return 0;
}

}  // namespace
}  // namespace platform::tapi

LONG lineGetDevCaps(HLINEAPP line_app, DWORD device_id, DWORD api_version, DWORD ext_version,
                    LPLINEDEVCAPS caps) {
    using namespace platform::tapi;
    std::u16string name;
    bool cellular = false;
    if (const LONG error =
            CheckQuery(line_app, device_id, api_version, ext_version, &name, &cellular)) {
        return error;
    }
    LINEDEVCAPS fixed{};
    // The permanent ID is the device index plus one, so device 0 reports 1.
    fixed.dwPermanentLineID = device_id + 1;
    fixed.dwStringFormat = STRINGFORMAT_UNICODE;
    fixed.dwAddressModes = LINEADDRESSMODE_ADDRESSID;
    fixed.dwNumAddresses = 1;
    // Cellular lines offer voice and data; other lines offer data only. The media modes below
    // follow the same split.
    fixed.dwBearerModes =
        cellular ? LINEBEARERMODE_VOICE | LINEBEARERMODE_DATA : LINEBEARERMODE_DATA;
    fixed.dwMaxRate = 9600;
    fixed.dwMediaModes = cellular ? LINEMEDIAMODE_INTERACTIVEVOICE | LINEMEDIAMODE_DATAMODEM
                                  : LINEMEDIAMODE_DATAMODEM;
    fixed.dwMaxNumActiveCalls = 1;
    fixed.dwRingModes = cellular ? 1 : 0;
    fixed.dwLineFeatures = LINEFEATURE_MAKECALL;
    // 2.0 callers get the fixed part up to PermanentLineGuid; 1.4 callers get it up to
    // dwSettableDevStatus.
    const DWORD fixed_size = api_version == kApiVersion20
                                 ? offsetof(LINEDEVCAPS, PermanentLineGuid)
                                 : offsetof(LINEDEVCAPS, dwSettableDevStatus);
    // Copies one character past the view's size, which takes in the literal's terminating null.
    const std::u16string provider(kProviderInfo.data(), kProviderInfo.size() + 1);
    // c_str is always null-terminated, so size plus one includes that terminator.
    const std::u16string line_name(name.c_str(), name.size() + 1);
    return FillVarStruct<LINEDEVCAPS>(
        caps, fixed, fixed_size,
        {{&LINEDEVCAPS::dwProviderInfoSize, &LINEDEVCAPS::dwProviderInfoOffset,
          TextBytes(provider)},
         {&LINEDEVCAPS::dwLineNameSize, &LINEDEVCAPS::dwLineNameOffset, TextBytes(line_name)}});
}

LONG lineGetAddressCaps(HLINEAPP line_app, DWORD device_id, DWORD address_id, DWORD api_version,
                        DWORD ext_version, LPLINEADDRESSCAPS caps) {
    using namespace platform::tapi;
    std::u16string name;
    bool cellular = false;
    if (const LONG error =
            CheckQuery(line_app, device_id, api_version, ext_version, &name, &cellular)) {
        return error;
    }
    // Each line has a single address, and its ID is 0.
    if (address_id != 0) {
        return LINEERR_INVALADDRESSID;
    }
    std::u16string address;
    // The device's own number is read only for cellular lines, and a failure to read it fails the
    // whole query. Other lines report no address.
    if (cellular) {
        auto own = platform::phone::OwnNumber();
        if (!own) {
            return LINEERR_OPERATIONFAILED;
        }
        address = *own;
    }
    LINEADDRESSCAPS fixed{};
    fixed.dwLineDeviceID = device_id;
    fixed.dwAddressSharing = LINEADDRESSSHARING_PRIVATE;
    fixed.dwCallInfoStates = cellular ? LINECALLINFOSTATE_CALLERID : 0;
    fixed.dwCallerIDFlags =
        cellular ? LINECALLPARTYID_ADDRESS | LINECALLPARTYID_BLOCKED | LINECALLPARTYID_UNKNOWN : 0;
    fixed.dwCallStates = LINECALLSTATE_IDLE | LINECALLSTATE_OFFERING | LINECALLSTATE_ACCEPTED |
                         LINECALLSTATE_CONNECTED | LINECALLSTATE_DISCONNECTED;
    fixed.dwMaxNumActiveCalls = 1;
    fixed.dwCallFeatures = LINECALLFEATURE_ACCEPT | LINECALLFEATURE_DROP;
    fixed.dwAvailableMediaModes = cellular
                                      ? LINEMEDIAMODE_INTERACTIVEVOICE | LINEMEDIAMODE_DATAMODEM
                                      : LINEMEDIAMODE_DATAMODEM;
    // 2.0 callers get the whole structure; 1.4 callers get it up to
    // dwPredictiveAutoTransferStates.
    const DWORD fixed_size = api_version == kApiVersion20
                                 ? sizeof(LINEADDRESSCAPS)
                                 : offsetof(LINEADDRESSCAPS, dwPredictiveAutoTransferStates);
    // An empty address yields zero-size text instead of a lone null.
    const std::u16string terminated = address.empty() ? u"" : address + u'\0';
    return FillVarStruct<LINEADDRESSCAPS>(
        caps, fixed, fixed_size,
        {{&LINEADDRESSCAPS::dwAddressSize, &LINEADDRESSCAPS::dwAddressOffset,
          TextBytes(terminated)}});
}
