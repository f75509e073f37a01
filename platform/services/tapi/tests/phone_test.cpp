// PhoneMakeCall, the own number and the call log.
#include "platform/host/clock_seam.h"
#include "platform/host/phone.h"
#include "platform/host/strings.h"
#include "tapi_fixture.h"

namespace {

using platform::phone::CallDirection;
using platform::phone::CallLog;
using platform::phone::CallOutcome;

// Base request: a matching cbSize, default flags and only the destination set.
// Value-initialisation leaves every other pointer null, and each case below changes one field from
// this base.
PHONEMAKECALLINFO Dial(LPCWSTR number) {
    PHONEMAKECALLINFO info{};
    info.cbSize = sizeof info;
    info.dwFlags = PMCF_DEFAULT;
    info.pszDestAddress = number;
    return info;
}

TEST(Phone, MakeCallCases) {
    platform::testing::TempRoot root;
    // 79 characters is the longest number accepted and 80 the first refused. Both strings outlive
    // cases, so the c_str pointers stored in the requests stay valid through the loop.
    const std::u16string longest(79, u'9');
    const std::u16string too_long(80, u'9');
    struct Case {
        const char* what;
        PHONEMAKECALLINFO info;
        LONG result;
    };
    std::vector<Case> cases = {
        {"the suite's call", Dial(u"5551234567"), 0},
        {"as written", Dial(u"(555) 123-4567"), 0},
        {"longest number", Dial(longest.c_str()), 0},
        {"number too long", Dial(too_long.c_str()), E_INVALIDARG},
        {"empty number", Dial(u""), E_INVALIDARG},
        {"no number", Dial(nullptr), E_INVALIDARG},
    };
    // These are appended and then edited through back(), since each differs from Dial only in a
    // field Dial does not take. All of them dial "1", so the edited field alone decides the
    // result.
    cases.push_back({"wrong size", Dial(u"1"), E_INVALIDARG});
    cases.back().info.cbSize = 24;
    cases.push_back({"prompt", Dial(u"1"), E_NOTIMPL});
    cases.back().info.dwFlags = PMCF_PROMPTBEFORECALLING;
    cases.push_back({"unknown flag", Dial(u"1"), E_INVALIDARG});
    cases.back().info.dwFlags = 0x10;
    cases.push_back({"app name", Dial(u"1"), E_INVALIDARG});
    cases.back().info.pszAppName = u"app";
    cases.push_back({"comment", Dial(u"1"), E_INVALIDARG});
    cases.back().info.pszComment = u"c";

    // Numbers of the successful calls, in dialling order. The log must hold exactly these, written
    // as passed, so every refused call, the null request included, must leave no entry.
    std::vector<std::u16string> dialled;
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PhoneMakeCall(&c.info), c.result);
        if (c.result == 0)
            dialled.push_back(c.info.pszDestAddress);
    }
    EXPECT_EQ(PhoneMakeCall(nullptr), E_INVALIDARG);

    auto log = CallLog();
    ASSERT_TRUE(log) << log.error();
    ASSERT_EQ(log->size(), dialled.size());
    for (std::size_t i = 0; i < dialled.size(); ++i) {
        EXPECT_EQ((*log)[i].direction, CallDirection::kOutgoing);
        EXPECT_EQ((*log)[i].outcome, CallOutcome::kDialled);
        EXPECT_EQ((*log)[i].number, dialled[i]);
        EXPECT_FALSE((*log)[i].withheld);
    }
}

TEST(Phone, CallLogKeepsBothDirectionsInOrderWithTheirTimes) {
    platform::testing::TempRoot root;
    // The outgoing call is stamped at this fake time and the incoming one 60 000 ms later, and
    // both are shifted by DeviceOffsetMs in the log.
    platform::clock::SetFakeTime(1'168'030'000'000);
    PHONEMAKECALLINFO info = Dial(u"112");
    const std::u16string name(50, u'n');
    // substr caps at the string's length, so the truncation check holds whether or not these 50
    // characters exceed TAPIMAXCALLEDPARTYSIZE - 1.
    info.pszCalledParty = name.c_str();
    ASSERT_EQ(PhoneMakeCall(&info), 0);
    platform::clock::AdvanceFakeTime(60'000);
    // With no caller number, the call is logged as withheld with an empty number.
    auto in = platform::tapi::RingIncomingCall(std::nullopt);
    ASSERT_TRUE(in) << in.error();
    platform::clock::ClearFakeTime();

    auto log = CallLog();
    ASSERT_TRUE(log) << log.error();
    ASSERT_EQ(log->size(), 2u);
    const std::int64_t offset = platform::clock::DeviceOffsetMs();
    EXPECT_EQ((*log)[0].time_ms, 1'168'030'000'000 + offset);
    EXPECT_EQ((*log)[0].called_party, name.substr(0, TAPIMAXCALLEDPARTYSIZE - 1));
    EXPECT_EQ((*log)[1].id, in->id);
    EXPECT_EQ((*log)[1].time_ms, 1'168'030'060'000 + offset);
    EXPECT_EQ((*log)[1].direction, CallDirection::kIncoming);
    EXPECT_TRUE((*log)[1].withheld);
    EXPECT_EQ((*log)[1].number, u"");
    EXPECT_EQ((*log)[1].outcome, CallOutcome::kRinging);
    EXPECT_EQ(platform::phone::OutcomeName((*log)[1].outcome), "ringing");
    EXPECT_FALSE(platform::phone::FindCall(in->id + 1));
    EXPECT_TRUE(std::filesystem::exists(root.path() / "phone.db"));
}

TEST(Phone, OwnNumberCases) {
    platform::testing::TempRoot root;
    auto number = platform::phone::OwnNumber();
    ASSERT_TRUE(number) << number.error();
    // A fresh root starts with no own number, which reads as an empty string rather than an error.
    EXPECT_EQ(*number, u"");
    struct Case {
        std::u16string number;
        bool accepted;
    } const cases[] = {
        {u"+1 (555) 010-0200", true},
        {u"*31#5551234", true},
        {u"", true},
        {std::u16string(40, u'1'), true},
        {std::u16string(41, u'1'), false},
        {u"555-CALL", false},
        {std::u16string(u"55\0"
                        "5",
                        4),
         false},
        {u"\u0665", false},
    };
    // Holds the last accepted number; a refused set must leave the stored one unchanged, and
    // value_or makes a failed read mismatch. Accepted: the symbols +()-*#, empty, 40 digits.
    // Refused: 41 digits, letters, an embedded NUL, and a digit outside ASCII.
    std::u16string current;
    for (const Case& c : cases) {
        // The trace needs a narrow string, hence the UTF-8 conversion.
        SCOPED_TRACE(platform::Utf16ToUtf8(c.number));
        const auto set = platform::phone::SetOwnNumber(c.number);
        EXPECT_EQ(set.has_value(), c.accepted);
        if (set)
            current = c.number;
        else
            EXPECT_FALSE(set.error().empty());
        EXPECT_EQ(platform::phone::OwnNumber().value_or(u"?"), current);
    }
}

}  // namespace
