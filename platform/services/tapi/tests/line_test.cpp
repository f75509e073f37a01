// Initialisation, version negotiation, capabilities, opening and closing lines.
#include <cstddef>

#include "platform/host/phone.h"
#include "tapi_fixture.h"

namespace {

using namespace tapi_test;

// Gives each test a TempRoot and an application initialised in hidden-window mode; a test that
// shuts app_ down itself must set it to nullptr, or TearDown's second lineShutdown would be
// expected to return 0 and fail.
class Line : public ::testing::Test {
  protected:
    void SetUp() override { app_ = Initialize(LINEINITIALIZEEXOPTION_USEHIDDENWINDOW); }
    void TearDown() override {
        if (app_ != nullptr) {
            EXPECT_EQ(lineShutdown(app_), 0);
        }
    }
    // Held for the fixture's whole lifetime; no test here reads it directly.
    platform::testing::TempRoot root_;
    HLINEAPP app_ = nullptr;
};

// Each case varies which out-pointers lineInitializeEx receives, the params size, the option, the
// callback and the requested version. On success every output must be filled in; on failure every
// output must still hold the value it had before the call.
TEST_F(Line, InitializeExCases) {
    struct Case {
        const char* what;
        // Each flag chooses whether to pass the address of app, devices, version and params in
        // turn; false passes nullptr instead.
        bool app, devices, version, params;
        DWORD total_size;
        DWORD options;
        LINECALLBACK callback;
        // The version goes in through the version pointer and is replaced on success. For example,
        // 0x00030000 comes back as 0x00020000, while 0x00010004 is refused outright.
        DWORD requested;
        LONG result;
    } const cases[] = {
        {"hidden window", true, true, true, true, sizeof(LINEINITIALIZEEXPARAMS),
         LINEINITIALIZEEXOPTION_USEHIDDENWINDOW, NoCallback, 0x00020000, 0},
        {"event", true, true, true, true, sizeof(LINEINITIALIZEEXPARAMS),
         LINEINITIALIZEEXOPTION_USEEVENT, nullptr, 0x00020000, 0},
        {"newer application", true, true, true, true, sizeof(LINEINITIALIZEEXPARAMS),
         LINEINITIALIZEEXOPTION_USEEVENT, nullptr, 0x00030000, 0},
        {"1.4 application", true, true, true, true, sizeof(LINEINITIALIZEEXPARAMS),
         LINEINITIALIZEEXOPTION_USEEVENT, nullptr, 0x00010004, LINEERR_INCOMPATIBLEAPIVERSION},
        {"completion port", true, true, true, true, sizeof(LINEINITIALIZEEXPARAMS),
         LINEINITIALIZEEXOPTION_USECOMPLETIONPORT, nullptr, 0x00020000, LINEERR_INVALPARAM},
        {"no option", true, true, true, true, sizeof(LINEINITIALIZEEXPARAMS), 0, NoCallback,
         0x00020000, LINEERR_INVALPARAM},
        {"hidden window without callback", true, true, true, true, sizeof(LINEINITIALIZEEXPARAMS),
         LINEINITIALIZEEXOPTION_USEHIDDENWINDOW, nullptr, 0x00020000, LINEERR_INVALPOINTER},
        {"params too small", true, true, true, true, sizeof(LINEINITIALIZEEXPARAMS) - 1,
         LINEINITIALIZEEXOPTION_USEEVENT, nullptr, 0x00020000, LINEERR_STRUCTURETOOSMALL},
        {"no app", false, true, true, true, sizeof(LINEINITIALIZEEXPARAMS),
         LINEINITIALIZEEXOPTION_USEEVENT, nullptr, 0x00020000, LINEERR_INVALPOINTER},
        {"no device count", true, false, true, true, sizeof(LINEINITIALIZEEXPARAMS),
         LINEINITIALIZEEXOPTION_USEEVENT, nullptr, 0x00020000, LINEERR_INVALPOINTER},
        {"no version", true, true, false, true, sizeof(LINEINITIALIZEEXPARAMS),
         LINEINITIALIZEEXOPTION_USEEVENT, nullptr, 0x00020000, LINEERR_INVALPOINTER},
        {"no params", true, true, true, false, sizeof(LINEINITIALIZEEXPARAMS),
         LINEINITIALIZEEXOPTION_USEEVENT, nullptr, 0x00020000, LINEERR_INVALPOINTER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Outputs start at kSentinel so that a failing call which wrote to any of them is caught.
        HLINEAPP app = reinterpret_cast<HLINEAPP>(UINT_PTR{kSentinel});
        DWORD devices = kSentinel;
        DWORD version = c.requested;
        LINEINITIALIZEEXPARAMS params;
        // The failure branch expects dwNeededSize to equal kSentinel, so the kFill pattern has to
        // produce that value in a DWORD. Only the size and option fields are set over the fill.
        std::memset(&params, kFill, sizeof params);
        params.dwTotalSize = c.total_size;
        params.dwOptions = c.options;
        // The instance handle is always nullptr here, and the application name is "test".
        const LONG result = lineInitializeEx(
            c.app ? &app : nullptr, nullptr, c.callback, u"test", c.devices ? &devices : nullptr,
            c.version ? &version : nullptr, c.params ? &params : nullptr);
        EXPECT_EQ(result, c.result);
        if (result == 0) {
            // By default there are two line devices, the two names that
            // LineDevicesComeFromTheDevice reads back.
            EXPECT_EQ(devices, 2u);
            EXPECT_EQ(version, 0x00020000u);
            EXPECT_EQ(params.dwNeededSize, sizeof params);
            EXPECT_EQ(params.dwUsedSize, sizeof params);
            if (c.options == LINEINITIALIZEEXOPTION_USEEVENT) {
                // Only event mode is checked for an event handle; the hidden-window cases leave
                // Handles unchecked.
                EXPECT_NE(params.Handles.hEvent, nullptr);
            }
            // A second shutdown must report the handle as no longer valid.
            EXPECT_EQ(lineShutdown(app), 0);
            EXPECT_EQ(lineShutdown(app), LINEERR_INVALAPPHANDLE);
        } else {
            EXPECT_EQ(app, reinterpret_cast<HLINEAPP>(UINT_PTR{kSentinel}));
            EXPECT_EQ(devices, kSentinel);
            EXPECT_EQ(version, c.requested);
            EXPECT_EQ(params.dwNeededSize, kSentinel);
        }
    }
}

TEST_F(Line, NegotiateApiVersionCases) {
    struct Case {
        DWORD device;
        DWORD low, high;
        LONG result;
        DWORD version;
        bool extensions;
    } const cases[] = {
        {kCellular, 0x00020000, 0x00020000, 0, 0x00020000, true},
        {kCellular, 0x00010004, 0x00030000, 0, 0x00020000, true},
        {kCellular, 0x00010000, 0x00010004, 0, 0x00010004, true},
        {kCellular, 0x00010000, 0x00010003, LINEERR_INCOMPATIBLEAPIVERSION, 0, false},
        {kCellular, 0x00020001, 0x00030000, LINEERR_INCOMPATIBLEAPIVERSION, 0, false},
        {kCellular, 0x00020000, 0x00010004, LINEERR_INCOMPATIBLEAPIVERSION, 0, false},
        {kDataLine, 0x00020000, 0x00020000, 0, 0x00020000, false},
        {2, 0x00020000, 0x00020000, LINEERR_BADDEVICEID, 0, false},
        {LINEMAPPER, 0x00020000, 0x00020000, LINEERR_BADDEVICEID, 0, false},
    };
    for (const Case& c : cases) {
        // &c - cases is the case's index in the array, which names it in the failure trace.
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        DWORD version = kSentinel;
        LINEEXTENSIONID id;
        std::memset(&id, kFill, sizeof id);
        EXPECT_EQ(lineNegotiateAPIVersion(app_, c.device, c.low, c.high, &version, &id), c.result);
        if (c.result == 0) {
            EXPECT_EQ(version, c.version);
            // An all-zero extension id means the device offers no extensions. The data line must
            // report it even on success; the cellular line must not.
            const bool zero = id.dwExtensionID0 == 0 && id.dwExtensionID1 == 0 &&
                              id.dwExtensionID2 == 0 && id.dwExtensionID3 == 0;
            EXPECT_EQ(zero, !c.extensions);
        } else {
            // On refusal both outputs keep their fill; only the first id word is checked.
            EXPECT_EQ(version, kSentinel);
            EXPECT_EQ(id.dwExtensionID0, kSentinel);
        }
    }
    // These argument checks sit outside the table: a null application handle gives
    // LINEERR_INVALAPPHANDLE, and each null out-pointer on its own gives LINEERR_INVALPOINTER.
    DWORD version = 0;
    LINEEXTENSIONID id{};
    EXPECT_EQ(lineNegotiateAPIVersion(nullptr, kCellular, 0x20000, 0x20000, &version, &id),
              LINEERR_INVALAPPHANDLE);
    EXPECT_EQ(lineNegotiateAPIVersion(app_, kCellular, 0x20000, 0x20000, nullptr, &id),
              LINEERR_INVALPOINTER);
    EXPECT_EQ(lineNegotiateAPIVersion(app_, kCellular, 0x20000, 0x20000, &version, nullptr),
              LINEERR_INVALPOINTER);
}

// Only extension version 0x00010000 is offered, and only on the cellular line. The range must
// contain it: 0..0x7FFFFFFF does, while 0x00010001..0x00020000 and 0..0x0000FFFF do not. The API
// version must also be one the service accepts, and the data line has no extension to offer.
TEST_F(Line, NegotiateExtVersionCases) {
    struct Case {
        DWORD device;
        DWORD api;
        DWORD low, high;
        LONG result;
    } const cases[] = {
        {kCellular, 0x00020000, 0x00010000, 0x00010000, 0},
        {kCellular, 0x00010004, 0x00000000, 0x7FFFFFFF, 0},
        {kCellular, 0x00020000, 0x00010001, 0x00020000, LINEERR_INCOMPATIBLEEXTVERSION},
        {kCellular, 0x00020000, 0x00000000, 0x0000FFFF, LINEERR_INCOMPATIBLEEXTVERSION},
        {kCellular, 0x00020001, 0x00010000, 0x00010000, LINEERR_INCOMPATIBLEAPIVERSION},
        {kDataLine, 0x00020000, 0x00010000, 0x00010000, LINEERR_OPERATIONUNAVAIL},
        {7, 0x00020000, 0x00010000, 0x00010000, LINEERR_BADDEVICEID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        DWORD version = kSentinel;
        EXPECT_EQ(lineNegotiateExtVersion(app_, c.device, c.api, c.low, c.high, &version),
                  c.result);
        // Success always writes 0x00010000, and a refusal leaves the sentinel in place.
        EXPECT_EQ(version, c.result == 0 ? 0x00010000u : kSentinel);
    }
    EXPECT_EQ(lineNegotiateExtVersion(app_, kCellular, 0x20000, 0x10000, 0x10000, nullptr),
              LINEERR_INVALPOINTER);
}

TEST_F(Line, DevCapsGrowFromTheFixedPart) {
    // The first call with room for the whole structure learns the size; nothing past the fixed
    // part of version 2.0 is written.
    VarBuffer<LINEDEVCAPS> small(sizeof(LINEDEVCAPS));
    ASSERT_EQ(lineGetDevCaps(app_, kCellular, 0x00020000, 0, small.get()), 0);
    // For version 2.0 the fixed part ends where PermanentLineGuid begins. dwUsedSize stops there
    // even though the 292-byte buffer is larger.
    const DWORD fixed20 = offsetof(LINEDEVCAPS, PermanentLineGuid);
    EXPECT_EQ(small->dwTotalSize, 292u);
    EXPECT_GT(small->dwNeededSize, 292u);
    EXPECT_EQ(small->dwUsedSize, fixed20);
    // A string that does not fit is left out entirely, with size and offset both zero, rather than
    // truncated.
    EXPECT_EQ(small->dwLineNameSize, 0u);
    EXPECT_EQ(small->dwLineNameOffset, 0u);
    EXPECT_EQ(small->dwNumAddresses, 1u);
    EXPECT_TRUE(small.UntouchedFrom(fixed20));

    // A buffer sized from dwNeededSize must take everything, so needed, total and used sizes all
    // agree.
    VarBuffer<LINEDEVCAPS> full(small->dwNeededSize);
    ASSERT_EQ(lineGetDevCaps(app_, kCellular, 0x00020000, 0, full.get()), 0);
    EXPECT_EQ(full->dwNeededSize, full->dwTotalSize);
    EXPECT_EQ(full->dwUsedSize, full->dwNeededSize);
    EXPECT_EQ(full->dwStringFormat, STRINGFORMAT_UNICODE);
    // Sizes are in bytes and include the terminator. sizeof(u"Cellular Line") is 28 bytes, which
    // is 14 UTF-16 units with the null last, hence the 14-unit string compared below.
    ASSERT_EQ(full->dwLineNameSize, sizeof(u"Cellular Line"));
    // Variable parts are placed at or after the end of the fixed part, never inside it.
    EXPECT_GE(full->dwLineNameOffset, fixed20);
    EXPECT_EQ(full.Text(full->dwLineNameOffset, full->dwLineNameSize),
              std::u16string(u"Cellular Line", 14));
    EXPECT_GE(full->dwProviderInfoOffset, fixed20);
    EXPECT_NE(full->dwProviderInfoSize, 0u);
    EXPECT_EQ(full->dwMediaModes, LINEMEDIAMODE_INTERACTIVEVOICE | LINEMEDIAMODE_DATAMODEM);

    // 512 bytes holds the data line's capabilities in a single call.
    VarBuffer<LINEDEVCAPS> data(512);
    ASSERT_EQ(lineGetDevCaps(app_, kDataLine, 0x00020000, 0, data.get()), 0);
    EXPECT_EQ(data.Text(data->dwLineNameOffset, data->dwLineNameSize),
              std::u16string(u"Data Line", 10));
    EXPECT_EQ(data->dwMediaModes, LINEMEDIAMODE_DATAMODEM);

    // Version 1.4 has a shorter fixed part.
    VarBuffer<LINEDEVCAPS> old(512);
    ASSERT_EQ(lineGetDevCaps(app_, kCellular, 0x00010004, 0, old.get()), 0);
    // For version 1.4 the fixed part ends at dwSettableDevStatus, and the provider info is placed
    // right at that point.
    EXPECT_EQ(old->dwProviderInfoOffset, offsetof(LINEDEVCAPS, dwSettableDevStatus));
    EXPECT_EQ(old.Text(old->dwLineNameOffset, old->dwLineNameSize),
              std::u16string(u"Cellular Line", 14));
}

TEST_F(Line, DevCapsRefusals) {
    // Each refusal must leave the buffer untouched past its first DWORD. A buffer one byte short
    // of the fixed part for the requested version is too small. Extension 0x00010000 is accepted
    // on the cellular line but refused on the data line.
    struct Case {
        HLINEAPP app;
        DWORD device, api, ext;
        DWORD size;
        LONG result;
    } const cases[] = {
        {app_, kCellular, 0x00020000, 0, offsetof(LINEDEVCAPS, PermanentLineGuid) - 1,
         LINEERR_STRUCTURETOOSMALL},
        {app_, kCellular, 0x00010004, 0, offsetof(LINEDEVCAPS, dwSettableDevStatus) - 1,
         LINEERR_STRUCTURETOOSMALL},
        {app_, kCellular, 0x00020000, 0x00010000, 512, 0},
        {app_, kDataLine, 0x00020000, 0x00010000, 512, LINEERR_INCOMPATIBLEEXTVERSION},
        {app_, kCellular, 0x00020000, 0x00020000, 512, LINEERR_INCOMPATIBLEEXTVERSION},
        {app_, kCellular, 0x00030000, 0, 512, LINEERR_INCOMPATIBLEAPIVERSION},
        {app_, 2, 0x00020000, 0, 512, LINEERR_BADDEVICEID},
        {nullptr, kCellular, 0x00020000, 0, 512, LINEERR_INVALAPPHANDLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        VarBuffer<LINEDEVCAPS> caps(c.size);
        EXPECT_EQ(lineGetDevCaps(c.app, c.device, c.api, c.ext, caps.get()), c.result);
        if (c.result != 0) {
            // Only dwTotalSize, the first DWORD, is exempt from the check, so a refusal must not
            // even write dwNeededSize.
            EXPECT_TRUE(caps.UntouchedFrom(sizeof(DWORD)));
        }
    }
    EXPECT_EQ(lineGetDevCaps(app_, kCellular, 0x00020000, 0, nullptr), LINEERR_INVALPOINTER);
}

TEST_F(Line, AddressCapsCarryTheOwnNumber) {
    // As the configuration program reads it: an event-mode application of its own.
    HLINEAPP reader = Initialize(LINEINITIALIZEEXOPTION_USEEVENT, nullptr);
    // Before any own number is set, address 0 has an empty address field.
    VarBuffer<LINEADDRESSCAPS> unset(512);
    ASSERT_EQ(lineGetAddressCaps(reader, kCellular, 0, 0x00020000, 0, unset.get()), 0);
    EXPECT_EQ(unset->dwAddressSize, 0u);
    EXPECT_EQ(unset->dwLineDeviceID, kCellular);

    // Once set, the number becomes the address of address 0 on the cellular line, kept exactly as
    // given, spaces included.
    ASSERT_TRUE(platform::phone::SetOwnNumber(u"+1 555 0100"));
    VarBuffer<LINEADDRESSCAPS> tiny(sizeof(LINEADDRESSCAPS));
    ASSERT_EQ(lineGetAddressCaps(reader, kCellular, 0, 0x00020000, 0, tiny.get()), 0);
    // The needed size is the fixed structure plus the number with its null: 12 UTF-16 units, which
    // is 24 bytes. The buffer with room for the fixed part only gets no address at all.
    EXPECT_EQ(tiny->dwNeededSize, sizeof(LINEADDRESSCAPS) + sizeof(u"+1 555 0100"));
    EXPECT_EQ(tiny->dwAddressSize, 0u);
    EXPECT_EQ(tiny->dwUsedSize, sizeof(LINEADDRESSCAPS));

    VarBuffer<LINEADDRESSCAPS> caps(tiny->dwNeededSize);
    ASSERT_EQ(lineGetAddressCaps(reader, kCellular, 0, 0x00020000, 0, caps.get()), 0);
    ASSERT_EQ(caps->dwAddressSize, sizeof(u"+1 555 0100"));
    EXPECT_EQ(caps.Text(caps->dwAddressOffset, caps->dwAddressSize),
              std::u16string(u"+1 555 0100", 12));

    VarBuffer<LINEADDRESSCAPS> data(512);
    ASSERT_EQ(lineGetAddressCaps(reader, kDataLine, 0, 0x00020000, 0, data.get()), 0);
    // The data line never carries the own number.
    EXPECT_EQ(data->dwAddressSize, 0u);

    VarBuffer<LINEADDRESSCAPS> refused(512);
    // The cellular line has only address 0, so address 1 is refused.
    EXPECT_EQ(lineGetAddressCaps(reader, kCellular, 1, 0x00020000, 0, refused.get()),
              LINEERR_INVALADDRESSID);
    EXPECT_EQ(lineGetAddressCaps(reader, kCellular, 0, 0x00020000, 0x00030000, refused.get()),
              LINEERR_INCOMPATIBLEEXTVERSION);
    EXPECT_EQ(lineGetAddressCaps(reader, 5, 0, 0x00020000, 0, refused.get()), LINEERR_BADDEVICEID);
    // All three refusals share one buffer, which must still be untouched after its first DWORD.
    EXPECT_TRUE(refused.UntouchedFrom(sizeof(DWORD)));
    EXPECT_EQ(lineShutdown(reader), 0);
}

// On success lineOpen returns a handle that closes exactly once; on failure the handle keeps its
// sentinel. Privileges 6 is MONITOR|OWNER, and media 0x14 is INTERACTIVEVOICE|DATAMODEM. An owner
// must name media modes the device supports, so 0 and 0x08 fail on the cellular line and 0x14
// fails on the data line. Privilege values 0, 5 and 8 are invalid selections.
TEST_F(Line, OpenCases) {
    struct Case {
        DWORD device, api, ext, privileges, media;
        LONG result;
    } const cases[] = {
        // What the lock screen's call screening asks for.
        {kCellular, 0x00020000, 0, 6, 0x14, 0},
        {kCellular, 0x00020000, 0x00010000, LINECALLPRIVILEGE_OWNER, 0x04, 0},
        {kCellular, 0x00010004, 0, LINECALLPRIVILEGE_MONITOR, 0, 0},
        {kCellular, 0x00020000, 0, LINECALLPRIVILEGE_NONE, 0, 0},
        {kDataLine, 0x00020000, 0, LINECALLPRIVILEGE_OWNER, LINEMEDIAMODE_DATAMODEM, 0},
        {kDataLine, 0x00020000, 0, 6, 0x14, LINEERR_INVALMEDIAMODE},
        {kCellular, 0x00020000, 0, LINECALLPRIVILEGE_OWNER, 0, LINEERR_INVALMEDIAMODE},
        {kCellular, 0x00020000, 0, LINECALLPRIVILEGE_OWNER, 0x08, LINEERR_INVALMEDIAMODE},
        {kCellular, 0x00020000, 0, 0, 0x14, LINEERR_INVALPRIVSELECT},
        {kCellular, 0x00020000, 0, 5, 0x14, LINEERR_INVALPRIVSELECT},
        {kCellular, 0x00020000, 0, 8, 0x14, LINEERR_INVALPRIVSELECT},
        {kCellular, 0x00030000, 0, 6, 0x14, LINEERR_INCOMPATIBLEAPIVERSION},
        {kCellular, 0x00020000, 0x00020000, 6, 0x14, LINEERR_INCOMPATIBLEEXTVERSION},
        {kDataLine, 0x00020000, 0x00010000, 1, 0, LINEERR_INCOMPATIBLEEXTVERSION},
        {2, 0x00020000, 0, 6, 0x14, LINEERR_BADDEVICEID},
        {LINEMAPPER, 0x00020000, 0, 6, 0x14, LINEERR_BADDEVICEID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        HLINE line = reinterpret_cast<HLINE>(UINT_PTR{kSentinel});
        // The 1 is the callback instance, and no call parameters are passed.
        EXPECT_EQ(lineOpen(app_, c.device, &line, c.api, c.ext, 1, c.privileges, c.media, nullptr),
                  c.result);
        if (c.result == 0) {
            EXPECT_EQ(lineClose(line), 0);
            EXPECT_EQ(lineClose(line), LINEERR_INVALLINEHANDLE);
        } else {
            EXPECT_EQ(line, reinterpret_cast<HLINE>(UINT_PTR{kSentinel}));
        }
    }
    HLINE line = nullptr;
    // These checks sit outside the table: a null application handle, a null handle pointer, and
    // closing a null line.
    EXPECT_EQ(lineOpen(nullptr, kCellular, &line, 0x20000, 0, 1, 6, 0x14, nullptr),
              LINEERR_INVALAPPHANDLE);
    EXPECT_EQ(lineOpen(app_, kCellular, nullptr, 0x20000, 0, 1, 6, 0x14, nullptr),
              LINEERR_INVALPOINTER);
    EXPECT_EQ(lineClose(nullptr), LINEERR_INVALLINEHANDLE);
}

// Shutdown also closes the lines the application opened and invalidates the application handle.
// app_ is then cleared so that TearDown does not shut it down a second time.
TEST_F(Line, ShutdownClosesTheApplicationsLines) {
    HLINE line = nullptr;
    ASSERT_EQ(lineOpen(app_, kCellular, &line, 0x20000, 0, 1, 6, 0x14, nullptr), 0);
    ASSERT_EQ(lineShutdown(app_), 0);
    EXPECT_EQ(lineClose(line), LINEERR_INVALLINEHANDLE);
    DWORD version = 0;
    LINEEXTENSIONID id{};
    EXPECT_EQ(lineNegotiateAPIVersion(app_, kCellular, 0x20000, 0x20000, &version, &id),
              LINEERR_INVALAPPHANDLE);
    app_ = nullptr;
}

TEST_F(Line, LineDevicesComeFromTheDevice) {
    // The default list has the data line first and the cellular line second.
    auto devices = platform::tapi::LineDevices();
    ASSERT_TRUE(devices) << devices.error();
    EXPECT_EQ(*devices, (std::vector<std::u16string>{u"Data Line", u"Cellular Line"}));

    // A duplicate name is accepted. An application initialised afterwards sees three devices, with
    // device 2 named Cellular Line.
    ASSERT_TRUE(
        platform::tapi::SetLineDevices({u"Cellular Line", u"Infrared Port", u"Cellular Line"}));
    HLINEAPP later = Initialize(LINEINITIALIZEEXOPTION_USEEVENT, nullptr);
    VarBuffer<LINEDEVCAPS> caps(512);
    ASSERT_EQ(lineGetDevCaps(later, 2, 0x20000, 0, caps.get()), 0);
    EXPECT_EQ(caps.Text(caps->dwLineNameOffset, caps->dwLineNameSize),
              std::u16string(u"Cellular Line", 14));
    // An application keeps the devices it was initialised with.
    EXPECT_EQ(lineGetDevCaps(app_, 2, 0x20000, 0, caps.get()), LINEERR_BADDEVICEID);
    EXPECT_EQ(lineShutdown(later), 0);

    // An empty list is accepted, and initialisation then succeeds with zero devices.
    ASSERT_TRUE(platform::tapi::SetLineDevices({}));
    DWORD count = kSentinel;
    DWORD version = 0x20000;
    HLINEAPP none = nullptr;
    LINEINITIALIZEEXPARAMS params{};
    params.dwTotalSize = sizeof params;
    params.dwOptions = LINEINITIALIZEEXOPTION_USEEVENT;
    ASSERT_EQ(lineInitializeEx(&none, nullptr, nullptr, u"x", &count, &version, &params), 0);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(lineShutdown(none), 0);

    // Rejected inputs: an empty name, a name containing a newline, and a list of 65 names.
    for (const auto& bad : std::vector<std::vector<std::u16string>>{
             {u""}, {u"Two\nLines"}, std::vector<std::u16string>(65, u"Line")}) {
        EXPECT_FALSE(platform::tapi::SetLineDevices(bad));
    }
    // ResetLineDevices restores the default two-entry list.
    ASSERT_TRUE(platform::tapi::ResetLineDevices());
    devices = platform::tapi::LineDevices();
    ASSERT_TRUE(devices);
    EXPECT_EQ(devices->size(), 2u);
}

}  // namespace
