// The acknowledgements of a remote lock, read back from the device's outbox: their text byte for
// byte, the parameters they were sent with, and what happens when the SMS services fail.
#include <algorithm>
#include <vector>

#include "lap_fixture.h"
#include "platform/host/sms.h"

namespace lap_test {
namespace {

using platform::sms::OutboxMessage;

// Fri, 02 Mar 2007 13:45:00 UTC.
constexpr std::int64_t kFriday1345 = 1172843100000;
// The number the remote lock is taken to have come from; SetUp stores it as the incoming SMS
// number, and each acknowledgement is expected to be addressed back to it.
constexpr WCHAR kRequester[] = u"+15550100";

// A failed outbox read is recorded as a non-fatal failure carrying its error, and an empty list is
// returned so the callers' size checks fail instead of dereferencing nothing.
std::vector<OutboxMessage> Sent() {
    auto outbox = platform::sms::Outbox();
    EXPECT_TRUE(outbox) << outbox.error();
    return outbox ? *outbox : std::vector<OutboxMessage>{};
}

// Each test starts at 13:45 on the fake clock, with the requester's number and the action "LOCK"
// stored and an empty owner e-mail, so every expected message carries "EML=" with nothing after
// it.
class Acknowledgement : public LapTest {
  protected:
    void SetUp() override {
        LapTest::SetUp();
        platform::clock::SetFakeTime(kFriday1345);
        ASSERT_EQ(WriteSettingText(settings::SmsIncomingPhoneNumber, kRequester), ERROR_SUCCESS);
        ASSERT_EQ(WriteSettingText(settings::AXN, u"LOCK"), ERROR_SUCCESS);
        ASSERT_EQ(WriteSettingText(settings::OwnerEmail, u""), ERROR_SUCCESS);
    }
    // The injected SMS faults are cleared here so that a failing case cannot carry over into a
    // later test.
    void TearDown() override {
        platform::sms::SetFaults({});
        LapTest::TearDown();
    }
    // The buffer is zero-filled, so a read that writes nothing yields an empty string; the Wid
    // test relies on this once the suite's key is gone.
    static std::u16string Wid() {
        WCHAR id[kInstallationIdChars + 1] = {};
        ReadInstallationId(id, kInstallationIdChars + 1);
        return id;
    }
};

TEST_F(Acknowledgement, ARemoteLockIsAcknowledgedOnLockingAndOnUnlocking) {
    RequestLockRecord(kReasonRemoteLock);
    ScriptedUser user;
    // This runs while the lock screen is up: the lock acknowledgement has gone out and the unlock
    // one has not.
    user.ExpectDialog(IDD_LOCK_SCREEN).Do([] {
        const auto sent = Sent();
        ASSERT_EQ(sent.size(), 1u);
        const OutboxMessage& m = sent[0];
        // The ONT stamp for 13:45 on 02 Mar 2007 is month 03, day 02, year 2007, then 01:45 on a
        // twelve-hour dial with no AM or PM; TEL is the first-run phone number.
        EXPECT_EQ(m.text, u"[DADUVARE]\nAXN=LOCK\nWID=" + Wid() +
                              u"\nTEL=5551234\nEML=\nONT=030220070145\nTYP=User\nREM=");
        // The payload is the UTF-16 text at two bytes a character, with no terminating null.
        EXPECT_EQ(m.data.size(), m.text.size() * 2);  // no terminator
        EXPECT_EQ(m.protocol, u"Microsoft Text SMS Protocol");
        EXPECT_EQ(m.address_type, SMSAT_INTERNATIONAL);
        EXPECT_EQ(m.address, kRequester);
        EXPECT_TRUE(m.default_service_centre);
        EXPECT_FALSE(m.validity.has_value());
        EXPECT_EQ(m.encoding, SMSDE_OPTIMAL);
        EXPECT_EQ(m.options, SMS_OPTION_DELIVERY_NONE);
        EXPECT_EQ(m.message_options, PS_MESSAGE_OPTION_NONE);
        EXPECT_EQ(m.message_class, PS_MESSAGE_CLASS1);
        EXPECT_EQ(m.replace_option, PSRO_NONE);
        EXPECT_TRUE(m.header.empty());
        // What changes in the store meanwhile does not reach the second message.
        ASSERT_EQ(WriteSettingText(settings::PhoneNumber, u"5559999"), ERROR_SUCCESS);
        ASSERT_EQ(WriteSettingText(settings::SmsIncomingPhoneNumber, u"5550000"), ERROR_SUCCESS);
        // 9 h 20 min after 13:45 is 23:05, which the unlock stamp writes as 1105.
        platform::clock::AdvanceFakeTime(9 * 3600 * 1000 + 20 * 60 * 1000);  // 23:05
    });
    // Two wrong passwords before the right one make the unlock action "UNLOCK|2", which carries
    // the count of failed attempts.
    WrongPassword(user);
    WrongPassword(user);
    Unlock(user);
    EXPECT_TRUE(Verify());
    user.Finish();
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].text, u"[DADUVARE]\nAXN=UNLOCK|2\nWID=" + Wid() +
                                u"\nTEL=5551234\nEML=\nONT=030220071105\nTYP=User\nREM=");
    EXPECT_EQ(sent[1].address, kRequester);
    EXPECT_EQ(DeviceLog().find("DEBUGCHK"), std::string::npos);
}

// Every other lock reason, including a look-alike of the remote-lock text, locks and unlocks
// without sending anything.
TEST_F(Acknowledgement, OnlyARemoteLockIsAcknowledged) {
    for (LPCWSTR reason :
         {kReasonLockNow, kReasonSystemRestart, kReasonSdCardRemoval, kReasonNetDisconnect,
          kReasonWirelessModeOff, kReasonDeviceSynchronization, kReasonOnTime, kReasonNetworkOutage,
          u"By: remote lock"}) {
        SCOPED_TRACE(platform::Utf16ToUtf8(reason));
        RequestLockRecord(reason);
        ScriptedUser user;
        Unlock(user);
        EXPECT_TRUE(Verify());
        user.Finish();
    }
    EXPECT_TRUE(Sent().empty());
}

// A failed open sends nothing and reports nothing, while a failed close still sends both messages
// but logs a debug check; in both cases the unlock succeeds and TarvelLock returns to "no".
TEST_F(Acknowledgement, FailingSmsServicesNeverStopTheLock) {
    struct Case {
        HRESULT open, close;
        std::size_t sent;
        bool debugCheck;
    } const cases[] = {
        {SMS_E_RADIOUNAVAILABLE, S_OK, 0, false},  // nothing sent, nothing reported
        {S_OK, E_FAIL, 2, true},                   // sent; the failed close is a debug check
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        platform::sms::SetFaults({c.open, c.close});
        // The outbox keeps what earlier cases sent, so each case counts only what it adds.
        const std::size_t before = Sent().size();
        RequestLockRecord(kReasonRemoteLock);
        ScriptedUser user;
        Unlock(user);
        EXPECT_TRUE(Verify());
        user.Finish();
        EXPECT_EQ(Sent().size() - before, c.sent);
        EXPECT_EQ(ReadText(settings::TarvelLock), u"no");
        EXPECT_EQ(
            DeviceLog().find("DEBUGCHK failed in file lap_qz at line 3222") != std::string::npos,
            c.debugCheck);
    }
}

// The identifier is five digits or capital letters and survives a day and a fresh process attach.
// A longer stored value is truncated to five characters, and without the suite's key it reads back
// empty.
TEST_F(Acknowledgement, TheInstallationIdentifierIsMadeOnceAndKept) {
    const std::u16string first = Wid();
    ASSERT_EQ(first.size(), 5u);
    EXPECT_TRUE(std::all_of(first.begin(), first.end(), [](char16_t c) {
        return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z');
    }));
    platform::clock::AdvanceFakeTime(86400000);
    EXPECT_EQ(Wid(), first);
    // The plugin loaded afresh (a reboot) reads the same identifier back.
    DllMain(GetModuleHandleW(nullptr), DLL_PROCESS_ATTACH, nullptr);
    EXPECT_EQ(Wid(), first);
    // An identifier stored longer than its field is cut, not replaced.
    ASSERT_EQ(WriteRegistryText(HKEY_LOCAL_MACHINE, kGeneralKey, u"WID", u"ABCDEFGH", 18),
              ERROR_SUCCESS);
    EXPECT_EQ(Wid(), u"ABCDE");
    // Without the suite's store there is nowhere to keep one: none is sent.
    ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, kPelmoraKey), ERROR_SUCCESS);
    EXPECT_EQ(Wid(), u"");
}

// In the LOCKX case the e-mail is cut to 41 characters, bringing the whole text to exactly 127.
// "UNLOCK|99" is four characters longer, so the e-mail loses four more, while ONT, TYP and REM
// arrive whole in each case.
TEST(AcknowledgementText, LongValuesAreCutAndEveryLineArrives) {
    struct Case {
        LPCWSTR action, id, phone, email;
        const char16_t* text;
    } const cases[] = {
        {u"LOCK", u"7QX2A", u"5551234", u"owner@example.com",
         u"[DADUVARE]\nAXN=LOCK\nWID=7QX2A\nTEL=5551234\nEML=owner@example.com\n"
         u"ONT=010520070905\nTYP=User\nREM="},
        // The widest lock acknowledgement: the e-mail address gives up what passes 127.
        {u"LOCKX", u"7QX2A", u"123456789012345",
         u"abcdefghijklmnopqrstuvwxyz@abcdefghijklmnopqrstu.com",
         u"[DADUVARE]\nAXN=LOCKX\nWID=7QX2A\nTEL=123456789012345\n"
         u"EML=abcdefghijklmnopqrstuvwxyz@abcdefghijklmn\nONT=010520070905\nTYP=User\nREM="},
        {u"UNLOCK|99", u"7QX2A", u"123456789012345",
         u"abcdefghijklmnopqrstuvwxyz@abcdefghijklmnopqrstu.com",
         u"[DADUVARE]\nAXN=UNLOCK|99\nWID=7QX2A\nTEL=123456789012345\n"
         u"EML=abcdefghijklmnopqrstuvwxyz@abcdefghij\nONT=010520070905\nTYP=User\nREM="},
        {u"", u"", u"", u"",
         u"[DADUVARE]\nAXN=\nWID=\nTEL=\nEML=\nONT=010520070905\nTYP=User\nREM="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::Utf16ToUtf8(c.action));
        // The plugin's globals are filled as a lock would leave them, each truncated to its
        // field's width.
        lstrcpynW(InstallationId, c.id, kInstallationIdChars + 1);
        lstrcpynW(PhoneNumberCopy, c.phone, kPhoneNumberChars + 1);
        lstrcpynW(AckEmailCopy, c.email, kOwnerEmailChars + 1);
        // The buffer has one slot more than the size passed in; that slot keeps its '#' unless the
        // builder writes past its limit.
        WCHAR text[kOutgoingSmsChars + 2];
        std::fill(std::begin(text), std::end(text), u'#');
        BuildAcknowledgement(c.action, u"010520070905", text, kOutgoingSmsChars + 1);
        EXPECT_EQ(std::u16string(text), c.text);
        EXPECT_LE(lstrlenW(text), kOutgoingSmsChars);
        EXPECT_EQ(text[kOutgoingSmsChars + 1], u'#');  // nothing past the message buffer
    }
    // This test is not a fixture, so the globals it wrote are reset by hand.
    ResetPluginState();
}

// The fields are year, month, weekday, day, hour, minute; 21:05 becomes 0905, 00:07 becomes 1207,
// 12:30 stays 1230 and 11:59 stays 1159.
TEST(AcknowledgementText, TheStampIsTwelveDigitsOnATwelveHourDial) {
    struct Case {
        SYSTEMTIME time;
        const char16_t* stamp;
    } const cases[] = {
        {{2007, 1, 5, 5, 21, 5, 0, 0}, u"010520070905"},
        {{2007, 3, 5, 2, 13, 45, 0, 0}, u"030220070145"},
        {{2007, 1, 0, 7, 0, 7, 0, 0}, u"010720071207"},
        {{2007, 1, 0, 7, 12, 30, 0, 0}, u"010720071230"},
        {{2008, 12, 3, 31, 11, 59, 0, 0}, u"123120081159"},
    };
    for (const Case& c : cases) {
        WCHAR stamp[16];
        std::fill(std::begin(stamp), std::end(stamp), u'#');
        // A sentinel in the lock screen's PM flag, which formatting must leave unchanged.
        PmFlag = 7;
        // 13 units are twelve digits plus the terminator; stamp[13] must keep its '#'.
        FormatAckStamp(c.time, stamp, 13);
        EXPECT_EQ(std::u16string(stamp), c.stamp);
        EXPECT_EQ(stamp[13], u'#');
        EXPECT_EQ(PmFlag, 7);  // the lock screen's PM flag is not the stamp's business
    }
}

}  // namespace
}  // namespace lap_test
