// Where the handheld keeps its own state in the registry: the phone radio and operator (as the
// State and Notifications Broker publishes them), the owner record of the control panel, and the
// authentication configuration of LASS with the platform's stock plugin and events. These are the
// platform's names; programs of the device read them from the same places.
#pragma once

#include "platform/types.h"

namespace handheld {

// HKLM: "Cellular System Available" (REG_DWORD, 0 = wireless mode off), "Current Operator Name".
inline constexpr WCHAR kPhoneStateKey[] = u"System\\State\\Phone";
inline constexpr WCHAR kCellularSystemAvailable[] = u"Cellular System Available";
inline constexpr WCHAR kCurrentOperatorName[] = u"Current Operator Name";

// HKCU: the owner's name and e-mail address as the control panel keeps them.
inline constexpr WCHAR kOwnerKey[] = u"ControlPanel\\Owner";
inline constexpr WCHAR kOwnerName[] = u"Name";
inline constexpr WCHAR kOwnerEmail[] = u"E-mail";

// HKLM: the plugins (a subkey per plugin with its module in "Dll") and the active one.
inline constexpr WCHAR kLapKey[] = u"Comm\\Zadedodu\\LASSD\\LAP";
inline constexpr WCHAR kLapDllValue[] = u"Dll";
inline constexpr WCHAR kActiveLapValue[] = u"ActiveLap";
// The platform's stock plugin, active on a new device.
inline constexpr WCHAR kStockLap[] = u"lap_pw";
inline constexpr WCHAR kStockLapDll[] = u"lap_pw.dll";

// HKLM: the authentication events, a subkey each; the platform's own come with the device.
inline constexpr WCHAR kAuthEventsKey[] = u"Comm\\Zadedodu\\LASSD\\AE";
inline constexpr LPCWSTR kPlatformAuthEvents[] = {
    u"{8E6B0AF7-9295-45b4-8B73-55D95304144E}", u"{0a4f30c6-e7f6-4129-b8ba-0acf9ffb78b4}",
    u"{125399AC-EF80-4934-9274-186797C0DFAD}", u"{1B38A686-7CDC-4017-A5E9-4C6A9DD7E5BA}",
    u"{3C2424CC-95D3-4bea-BEB1-ABBBCF15DA96}", u"{407750EC-26CE-4BE3-8071-8BFEC57241D8}",
    u"{50C13377-C66D-400C-889E-C316FC4AB374}", u"{578DCD29-9596-42e6-98C3-188C75BB4C04}",
    u"{71F82FA4-8589-4516-A0D7-9B7FFCB0C313}", u"{7B6A373C-F16E-4051-8F47-25EFF6F0D532}",
    u"{7D6858EA-B54D-41E7-BB91-B98C486C0333}", u"{8FD146DC-623E-499d-AA82-50F31454A161}",
};

}  // namespace handheld
