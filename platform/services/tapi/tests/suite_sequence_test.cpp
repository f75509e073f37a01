// The line API exactly as the lock screen's call screening and the configuration program's
// own-number reader call it.
#include <cstdlib>

#include "platform/host/phone.h"
#include "tapi_fixture.h"

namespace {

using namespace tapi_test;

// Opens the last device named "Cellular Line" the way call screening does; 0 on success.
LONG OpenCellularLine(HLINEAPP* app, HLINE* line) {
    // Asks for line API 2.0 with a hidden window for notifications; devices receives the number of
    // line devices.
    DWORD devices = 0;
    DWORD version = 0x00020000;
    LINEINITIALIZEEXPARAMS params{};
    params.dwTotalSize = sizeof params;
    params.dwOptions = LINEINITIALIZEEXOPTION_USEHIDDENWINDOW;
    if (const LONG error = lineInitializeEx(app, nullptr, NoCallback, u"EXTAPISAMPLE", &devices,
                                            &version, &params)) {
        return error;
    }
    // devices doubles as "none found". The loop never breaks, so each later match overwrites found
    // and the last "Cellular Line" wins.
    DWORD found = devices;
    DWORD negotiated = 0;
    for (DWORD device = 0; device < devices; ++device) {
        DWORD api = 0;
        LINEEXTENSIONID id;
        if (lineNegotiateAPIVersion(*app, device, 0x00020000, 0x00020000, &api, &id) != 0) {
            continue;
        }
        // The first query uses 292 bytes. When the device reports a larger dwNeededSize, the block
        // is grown to that size and queried again, so the name is read from a complete structure.
        auto* caps = static_cast<LINEDEVCAPS*>(std::calloc(1, 292));
        caps->dwTotalSize = 292;
        if (lineGetDevCaps(*app, device, api, 0, caps) == 0 && caps->dwNeededSize > 292) {
            const DWORD needed = caps->dwNeededSize;
            caps = static_cast<LINEDEVCAPS*>(std::realloc(caps, needed));
            caps->dwTotalSize = needed;
            lineGetDevCaps(*app, device, api, 0, caps);
        }
        // A dwLineNameSize of 0 means the device has no name; otherwise the name is read up to its
        // terminator.
        if (caps->dwLineNameSize != 0 && std::u16string_view(reinterpret_cast<const WCHAR*>(
                                             reinterpret_cast<const BYTE*>(caps) +
                                             caps->dwLineNameOffset)) == u"Cellular Line") {
            found = device;
            negotiated = api;
        }
        std::free(caps);
    }
    if (found == devices) {
        lineShutdown(*app);
        return LINEERR_BADDEVICEID;
    }
    // The line is opened with the API version negotiated for that device, and the extension
    // version is negotiated only once the line is open.
    if (const LONG error = lineOpen(*app, found, line, negotiated, 0, 1, 6, 0x14, nullptr)) {
        lineShutdown(*app);
        return error;
    }
    DWORD ext = 0;
    if (const LONG error =
            lineNegotiateExtVersion(*app, found, negotiated, 0x00010000, 0x00010000, &ext)) {
        // Each failure after a successful lineInitializeEx undoes what was opened, so a non-zero
        // return leaves no line and no app for the caller to close.
        lineClose(*line);
        lineShutdown(*app);
        return error;
    }
    return 0;
}

TEST(SuiteSequence, CallScreeningOpensTheCellularLine) {
    platform::testing::TempRoot root;
    const HWND foreground = GetForegroundWindow();
    HLINEAPP app = nullptr;
    HLINE line = nullptr;
    ASSERT_EQ(OpenCellularLine(&app, &line), 0);
    EXPECT_EQ(GetForegroundWindow(), foreground);  // the hidden window stays out of the way
    // With the cellular line open, the ring is offered to exactly that one line.
    auto rung = platform::tapi::RingIncomingCall(u"0700");
    ASSERT_TRUE(rung);
    EXPECT_EQ(rung->offered_to, 1);
    EXPECT_EQ(lineClose(line), 0);
    EXPECT_EQ(lineShutdown(app), 0);
    // Drains messages still queued for this thread after shutdown.
    PumpMessages();
}

TEST(SuiteSequence, NoCellularLineFailsAndShutsDown) {
    platform::testing::TempRoot root;
    // Two lines, neither named "Cellular Line", so the search finds nothing.
    ASSERT_TRUE(platform::tapi::SetLineDevices({u"Data Line", u"Infrared Port"}));
    HLINEAPP app = nullptr;
    HLINE line = nullptr;
    EXPECT_EQ(OpenCellularLine(&app, &line), LINEERR_BADDEVICEID);
    EXPECT_EQ(lineShutdown(app), LINEERR_INVALAPPHANDLE);  // already shut down
}

// The configuration program's reader: event option, a 512-byte buffer, address line - 1.
HRESULT ReadOwnNumber(std::u16string* number) {
    HLINEAPP app = nullptr;
    DWORD devices = 0;
    DWORD version = 0x00020000;
    LINEINITIALIZEEXPARAMS params{};
    params.dwTotalSize = sizeof params;
    // Notification comes through an event handle rather than a window or callback, hence the null
    // callback.
    params.dwOptions = LINEINITIALIZEEXOPTION_USEEVENT;
    if (lineInitializeEx(&app, nullptr, nullptr, u"ExTapi_Lib", &devices, &version, &params)) {
        return E_FAIL;
    }
    HRESULT result = E_FAIL;
    std::vector<BYTE> buffer(512);
    DWORD cellular = devices;
    // Unlike OpenCellularLine, this stops at the first "Cellular Line". It also reads the name
    // from a single 512-byte query without growing the buffer.
    for (DWORD device = 0; device < devices && cellular == devices; ++device) {
        DWORD api = 0;
        LINEEXTENSIONID id;
        if (lineNegotiateAPIVersion(app, device, 0x20000, 0x20000, &api, &id) != 0)
            continue;
        auto* caps = reinterpret_cast<LINEDEVCAPS*>(buffer.data());
        caps->dwTotalSize = static_cast<DWORD>(buffer.size());
        if (lineGetDevCaps(app, device, api, 0, caps) != 0)
            continue;
        if (std::u16string_view(reinterpret_cast<const WCHAR*>(
                buffer.data() + caps->dwLineNameOffset)) == u"Cellular Line") {
            cellular = device;
        }
    }
    if (cellular != devices) {
        // The same buffer is reused for the capabilities of address 0 on the cellular device. A
        // dwAddressSize of 0 means no number is set, which leaves *number as it was and the result
        // E_FAIL.
        auto* caps = reinterpret_cast<LINEADDRESSCAPS*>(buffer.data());
        caps->dwTotalSize = static_cast<DWORD>(buffer.size());
        if (lineGetAddressCaps(app, cellular, 0, 0x20000, 0, caps) == 0 &&
            caps->dwAddressSize != 0) {
            *number = reinterpret_cast<const WCHAR*>(buffer.data() + caps->dwAddressOffset);
            result = S_OK;
        }
    }
    // Reached on every path after a successful initialise, so each call shuts its app down.
    lineShutdown(app);
    return result;
}

TEST(SuiteSequence, OwnNumberReader) {
    platform::testing::TempRoot root;
    std::u16string number = u"untouched";
    EXPECT_EQ(ReadOwnNumber(&number), E_FAIL);  // no number yet
    EXPECT_EQ(number, u"untouched");
    // The own number stored here is what the cellular line's address reports.
    ASSERT_TRUE(platform::phone::SetOwnNumber(u"5551234"));
    EXPECT_EQ(ReadOwnNumber(&number), S_OK);
    EXPECT_EQ(number, u"5551234");
    // Without a cellular line the reader fails, even though a number is stored.
    ASSERT_TRUE(platform::tapi::SetLineDevices({u"Data Line"}));
    EXPECT_EQ(ReadOwnNumber(&number), E_FAIL);
}

}  // namespace
