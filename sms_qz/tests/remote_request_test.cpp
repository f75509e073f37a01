// The rule client in process, one table of messages: what each writes, claims and logs.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/host/clock_seam.h"
#include "platform/host/device_root.h"
#include "platform/lass.h"
#include "platform/host/registry.h"
#include "platform/host/strings.h"
#include "recording_plugin.h"
#include "lock_worker.h"
#include "remote_request.h"
#include "rule_client.h"
#include "secure_request.h"
#include "shared/lock_request.h"
#include "sms_qz_fixture.h"

namespace {

using namespace sms_qz_testing;
using sms_qz::RequestType;

// Written before every case, so a value a request left untouched can be told apart from one it
// wrote.
constexpr WCHAR kSentinelSender[] = u"sentinel-sender";
constexpr WCHAR kSentinelAxn[] = u"SENT";
constexpr WCHAR kSentinelNote[] = u"sentinel note";
constexpr WCHAR kSentinelReason[] = u"By: Lock Now";

// The defaulted == lets a rejected case compare all seven values against the snapshot in one
// check.
struct Values {
    std::u16string sender, axn, note, tarvel_lock, lock_state, lock_type, stamp;
    bool operator==(const Values&) const = default;
};

std::u16string LastStamp() {
    // The buffer starts zeroed, so the text is empty unless the read writes into it.
    WCHAR text[32] = {};
    ReadRegistryText(HKEY_LOCAL_MACHINE, sms_qz::kSecureStateKey, sms_qz::kLastSecureStampValue,
                     text, 32);
    return text;
}

// Takes one snapshot of everything a request may write: five settings, the lock type and the last
// accepted secure stamp.
Values ReadValues() {
    return {ReadText(settings::SmsIncomingPhoneNumber),
            ReadText(settings::AXN),
            ReadText(settings::RLMNoteData1),
            ReadText(settings::TarvelLock),
            ReadText(settings::LockState),
            ReadText(settings::LockType),
            LastStamp()};
}

std::u16string Secure(RequestType type, std::int64_t stamp, std::u16string_view note = u"",
                      std::u16string_view password = kPassword) {
    // If building fails, the failure is recorded here and the case receives an empty message
    // instead.
    auto text = sms_qz::BuildSecureRequest(password, type, stamp, note);
    EXPECT_TRUE(text.has_value()) << text.error();
    return text.value_or(u"");
}

// Changes one character of `text` at `at` (from the end when negative).
std::u16string Tamper(std::u16string text, int at) {
    // A negative position counts from the end. For example, -1 gives text.size() - 1, the last
    // unit.
    char16_t& c = text[at >= 0 ? at : text.size() + at];
    // The new unit always differs from the old one: '0' becomes '1', 'e' becomes 'f', and anything
    // else becomes '0'.
    c = c == u'0' ? u'1' : (c == u'e' ? u'f' : u'0');
    return text;
}

void SetLastStamp(std::int64_t stamp) {
    // Creates the key if it is absent, so a stamp can be recorded on a freshly provisioned device.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, sms_qz::kSecureStateKey, 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::string digits = std::to_string(stamp);
    const std::u16string text(digits.begin(), digits.end());
    // The byte count includes the terminator. For example, kNow - 1 has 10 digits, giving (10 + 1)
    // * 2 = 22 bytes.
    SetTextAndFlush(key, sms_qz::kLastSecureStampValue, text.c_str(),
                    static_cast<DWORD>((text.size() + 1) * 2));
    RegCloseKey(key);
}

// A setting to change before the message: a text, or nullptr to delete the value.
struct Setting {
    // Points to the setting's key and value name, which are also used to delete it.
    const SettingValue* value;
    const char16_t* text;
};

struct Case {
    const char* what;
    std::vector<Setting> settings;
    std::int64_t last_stamp;  // -1: none recorded
    std::u16string from;
    std::u16string text;
    // Accepted requests: what they leave. Rejected ones leave everything as it was.
    bool accepted;
    // The expected AXN after an accepted request; it is unused for rejected cases.
    std::u16string axn;
    std::u16string note;  // RLMNoteData1 afterwards (the sentinel unless a NOTE wrote it)
    std::string log;      // a piece of the device log line
};

class RemoteRequest : public SmsQzTest {};

TEST_F(RemoteRequest, EachMessageWritesAndClaimsOnlyWhatItShould) {
    const std::u16string F(kFilter);
    const std::u16string pw(kPassword);
    // 150 units is over the 119-unit limit, so the expected note is the first 119.
    const std::u16string long_note(150, u'n');
    std::u16string pair_at_cut(118, u'a');
    pair_at_cut += u"\U0001F600tail";  // the pair would straddle the 119th character
    // A '+' and 18 digits make 19 characters, the longest number accepted; sender20 adds one more
    // and must be refused.
    const std::u16string sender19 = u"+123456789012345678";
    const std::u16string sender20 = sender19 + u"9";
    // With RemoteLock "no", both cleartext and secure requests are refused.
    const Setting off = {&settings::RemoteLock, u"no"};
    // A null text deletes RLData, which exercises the missing-value case.
    auto rl = [](const char16_t* v) { return Setting{&settings::RLData, v}; };

    const std::u16string note = u"Please call +1 555 0100, reward offered";
    // Both messages are stamped at kNow, the fake clock time. In secure_note, Tamper position 18
    // falls in the stamp (units 10 to 19 after "#RL1 NOTE ") and position 30 falls in the note,
    // which starts at unit 21.
    const std::u16string secure_note = Secure(RequestType::Note, kNow, note);
    const std::u16string secure_lock = Secure(RequestType::Lock, kNow);

    // clang-format off
    const Case cases[] = {
        // Cleartext.
        {"good LOCK", {}, -1, u"+15551234", F + u" LOCK " + pw, true, u"LOCK", kSentinelNote,
         "accepted cleartext LOCK request"},
        {"good NOTE", {}, -1, u"+15551234", F + u" NOTE " + pw + u" " + note, true, u"NOTE", note,
         "accepted cleartext NOTE request"},
        {"NOTE keeps the rest as sent", {}, -1, u"+1", F + u" NOTE " + pw + u" a  b ", true,
         u"NOTE", u"a  b ", "accepted"},
        {"wrong filter", {}, -1, u"+1", u"TarvelSecurity LOCK " + pw, false, u"", u"",
         "not a remote request"},
        {"filter in another case", {}, -1, u"+1", u"tarvelsecurityfortreo LOCK " + pw, false,
         u"", u"", "not a remote request"},
        {"type word in another case", {}, -1, u"+1", F + u" lock " + pw, false, u"", u"",
         "malformed"},
        {"wrong password", {}, -1, u"+1", F + u" LOCK secret9", false, u"", u"",
         "wrong password"},
        {"password with more", {}, -1, u"+1", F + u" LOCK " + pw + u"x", false, u"", u"",
         "wrong password"},
        {"two spaces after the filter", {}, -1, u"+1", F + u"  LOCK " + pw, false, u"", u"",
         "malformed"},
        {"two spaces before the password", {}, -1, u"+1", F + u" LOCK  " + pw, false, u"", u"",
         "malformed"},
        {"a space after the password", {}, -1, u"+1", F + u" LOCK " + pw + u" ", false, u"", u"",
         "malformed"},
        {"two spaces before the note", {}, -1, u"+1", F + u" NOTE " + pw + u"  hi", false, u"",
         u"", "malformed"},
        {"no space after the filter", {}, -1, u"+1", F + u"LOCK " + pw, false, u"", u"",
         "not a remote request"},
        {"no password", {}, -1, u"+1", F + u" LOCK", false, u"", u"", "no password"},
        {"empty note", {}, -1, u"+1", F + u" NOTE " + pw, false, u"", u"", "without a note"},
        {"empty note after a space", {}, -1, u"+1", F + u" NOTE " + pw + u" ", false, u"", u"",
         "without a note"},
        {"over-long note is cut", {}, -1, u"+1", F + u" NOTE " + pw + u" " + long_note, true,
         u"NOTE", long_note.substr(0, 119), "the first 119 are kept"},
        {"a cut never splits a pair", {}, -1, u"+1", F + u" NOTE " + pw + u" " + pair_at_cut,
         true, u"NOTE", pair_at_cut.substr(0, 118), "the first 118 are kept"},
        {"19-character number", {}, -1, sender19, F + u" LOCK " + pw, true, u"LOCK",
         kSentinelNote, "accepted"},
        {"over-long number", {}, -1, sender20, F + u" LOCK " + pw, false, u"", u"",
         "longer than 19"},
        {"remote lock off", {off}, -1, u"+1", F + u" LOCK " + pw, false, u"", u"",
         "remote lock is off"},
        {"remote lock missing", {{&settings::RemoteLock, nullptr}}, -1, u"+1",
         F + u" LOCK " + pw, false, u"", u"", "remote lock is off"},
        {"KILL is refused", {}, -1, u"+1", F + u" KILL " + pw, false, u"", u"", "KILL"},
        {"ordinary message", {}, -1, u"+1", u"See you at 8", false, u"", u"",
         "not a remote request"},
        {"filters of their own", {{&settings::RLMLockFilter, u"Find me"},
                                  {&settings::RLMNoteFilter, u"Note4"}},
         -1, u"+1", u"Find me LOCK " + pw, true, u"LOCK", kSentinelNote, "accepted"},
        {"the NOTE filter does not lock", {{&settings::RLMNoteFilter, u"Note4"}}, -1, u"+1",
         u"Note4 LOCK " + pw, false, u"", u"", "malformed"},
        {"the LOCK filter does not note", {{&settings::RLMLockFilter, u"Lock4"}}, -1, u"+1",
         u"Lock4 NOTE " + pw + u" hi", false, u"", u"", "malformed"},
        {"missing filters read as the default", {{&settings::RLMLockFilter, nullptr}}, -1,
         u"+1", F + u" LOCK " + pw, true, u"LOCK", kSentinelNote, "accepted"},
        {"an empty filter matches nothing", {{&settings::RLMLockFilter, u""}}, -1, u"+1",
         u" LOCK " + pw, false, u"", u"", "not a remote request"},
        // RLData and the two forms.
        {"cleartext, One", {rl(u"One")}, -1, u"+1", F + u" LOCK " + pw, true, u"LOCK",
         kSentinelNote, "accepted"},
        {"cleartext, Two", {rl(u"Two")}, -1, u"+1", F + u" LOCK " + pw, true, u"LOCK",
         kSentinelNote, "accepted"},
        {"cleartext, Zero", {rl(u"Zero")}, -1, u"+1", F + u" LOCK " + pw, false, u"", u"",
         "cleartext requests are not accepted (RLData \"Zero\")"},
        {"cleartext, unknown RLData", {rl(u"two")}, -1, u"+1", F + u" LOCK " + pw, false, u"",
         u"", "not accepted"},
        {"cleartext, RLData missing", {rl(nullptr)}, -1, u"+1", F + u" LOCK " + pw, false, u"",
         u"", "(RLData missing)"},
        {"secure, Zero", {rl(u"Zero")}, -1, u"+1", secure_lock, true, u"LOCK", kSentinelNote,
         "accepted secure LOCK request"},
        {"secure, Two", {rl(u"Two")}, -1, u"+1", secure_lock, true, u"LOCK", kSentinelNote,
         "accepted"},
        {"secure, One", {rl(u"One")}, -1, u"+1", secure_lock, false, u"", u"",
         "secure requests are not accepted (RLData \"One\")"},
        {"secure, unknown RLData reads as Zero", {rl(u"Three")}, -1, u"+1", secure_lock, true,
         u"LOCK", kSentinelNote, "accepted"},
        {"secure, remote lock off", {off}, -1, u"+1", secure_lock, false, u"", u"",
         "remote lock is off"},
        // Secure.
        {"secure NOTE", {}, -1, u"+15551234", secure_note, true, u"NOTE", note,
         "accepted secure NOTE request"},
        {"secure, after an older stamp", {}, kNow - 1, u"+1", secure_lock, true, u"LOCK",
         kSentinelNote, "accepted"},
        {"secure, replayed", {}, kNow, u"+1", secure_lock, false, u"", u"", "replayed"},
        {"secure, older than the last", {}, kNow + 5, u"+1", secure_lock, false, u"", u"",
         "replayed"},
        {"secure, at the edge of the window", {}, -1, u"+1", Secure(RequestType::Lock, kNow - 600),
         true, u"LOCK", kSentinelNote, "accepted"},
        {"secure, too old", {}, -1, u"+1", Secure(RequestType::Lock, kNow - 601), false, u"",
         u"", "more than 600 seconds"},
        {"secure, from the future", {}, -1, u"+1", Secure(RequestType::Lock, kNow + 601), false,
         u"", u"", "more than 600 seconds"},
        {"secure, wrong password", {}, -1, u"+1",
         Secure(RequestType::Lock, kNow, u"", u"secret9"), false, u"", u"",
         "the code does not match"},
        {"secure, note tampered", {}, -1, u"+1", Tamper(secure_note, 30), false, u"", u"",
         "the code does not match"},
        {"secure, stamp tampered", {}, -1, u"+1", Tamper(secure_note, 18), false, u"", u"",
         "the code does not match"},
        {"secure, code tampered", {}, -1, u"+1", Tamper(secure_lock, -1), false, u"", u"",
         "the code does not match"},
        {"secure, code cut", {}, -1, u"+1", secure_lock.substr(0, secure_lock.size() - 1), false,
         u"", u"", "malformed"},
        {"secure, LOCK with a note", {}, -1, u"+1",
         u"#RL1 LOCK " + std::u16string(secure_note.substr(10)), false, u"", u"", "malformed"},
        {"secure KILL is refused", {}, -1, u"+1", Secure(RequestType::Kill, kNow), false, u"",
         u"", "KILL"},
    };
    // clang-format on

    int verifies = VerifyCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh root and is provisioned again, so no setting, stamp or filter
        // carries over from an earlier case.
        platform::testing::TempRoot device;
        ProvisionDevice();
        WriteSettingText(settings::SmsIncomingPhoneNumber, kSentinelSender);
        WriteSettingText(settings::AXN, kSentinelAxn);
        WriteSettingText(settings::RLMNoteData1, kSentinelNote);
        WriteSettingText(settings::LockType, kSentinelReason);
        // A last_stamp of -1 leaves no stamp recorded.
        if (c.last_stamp >= 0)
            SetLastStamp(c.last_stamp);
        for (const Setting& s : c.settings) {
            if (s.text != nullptr) {
                ASSERT_EQ(WriteSettingText(*s.value, s.text), ERROR_SUCCESS);
            } else {
                // Deleting the value, rather than writing an empty text, lets a case test a
                // missing setting; an empty text is a separate case.
                HKEY key = nullptr;
                ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, s.value->key, 0, KEY_WRITE, &key),
                          ERROR_SUCCESS);
                RegDeleteValueW(key, s.value->name);
                RegCloseKey(key);
            }
        }
        // Taken after all setup, so a rejected request must leave exactly this.
        const Values before = ReadValues();

        // The client is obtained through the class factory, as the Inbox obtains it.
        IClassFactory* factory = nullptr;
        ASSERT_EQ(sms_qz::GetClassObject(sms_qz::CLSID_SmsQzRule, IID_IClassFactory,
                                         reinterpret_cast<void**>(&factory)),
                  S_OK);
        IMailRuleClient* client = nullptr;
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_IMailRuleClient,
                                          reinterpret_cast<void**>(&client)),
                  S_OK);
        factory->Release();
        // The received time equals the fake clock set in SetUp.
        const SYSTEMTIME received = platform::clock::ToSystemTime(kNowMs, false);
        // Starts as MRC_NOT_HANDLED, which is what every rejected case expects to find afterwards.
        MRCHANDLED handled = MRC_NOT_HANDLED;
        EXPECT_EQ(client->ProcessMessage(c.from.c_str(), c.text.c_str(), &received, &handled),
                  S_OK);
        sms_qz::IRemoteLockRequests* requests = nullptr;
        ASSERT_EQ(client->QueryInterface(sms_qz::IID_IRemoteLockRequests,
                                         reinterpret_cast<void**>(&requests)),
                  S_OK);
        // Waits so the lock work and its verify call are finished before the values and the count
        // are read.
        requests->WaitForLockRequests();
        requests->Release();
        client->Release();

        const Values after = ReadValues();
        if (c.accepted) {
            EXPECT_EQ(handled, MRC_HANDLED_DONTCONTINUE);
            EXPECT_EQ(after.sender, c.from);
            EXPECT_EQ(after.axn, c.axn);
            EXPECT_EQ(after.note, c.note);
            EXPECT_EQ(after.tarvel_lock, u"yes");
            EXPECT_EQ(after.lock_state, u"yes");
            EXPECT_EQ(after.lock_type, kReasonRemoteLock);
            const bool secure = c.text.starts_with(u"#RL1 ");
            // A secure message starts with "#RL1 LOCK " or "#RL1 NOTE " (10 units), followed by a
            // 10-digit stamp such as kNow, so substr(10, 10) is the stamp that must be recorded. A
            // cleartext request keeps whatever stamp was there before.
            EXPECT_EQ(after.stamp, secure ? c.text.substr(10, 10) : before.stamp);
            // Each accepted request makes exactly one verify call, and the plugin records the
            // arguments it was passed.
            EXPECT_EQ(VerifyCount(), verifies + 1);
            const TestLapState* state = platform::testing::RecordingPluginState();
            ASSERT_NE(state, nullptr);
            EXPECT_TRUE(state->event == kSuiteAuthEvent);
            EXPECT_EQ(std::u16string(state->displayText), kVerifyUserDisplayText);
            EXPECT_EQ(state->options, kVerifyUserOptions);
            EXPECT_EQ(state->parent, nullptr);
            EXPECT_EQ(state->extension, nullptr);
        } else {
            EXPECT_EQ(handled, MRC_NOT_HANDLED);
            // A rejected request leaves every value unchanged, including the recorded stamp, and
            // makes no verify call.
            EXPECT_EQ(after, before);
            EXPECT_EQ(VerifyCount(), verifies);
        }
        // Resyncs the counter so the next case counts only its own verify call.
        verifies = VerifyCount();
        // With the client and its interfaces released, the module must report that it can be
        // unloaded.
        EXPECT_EQ(sms_qz::CanUnloadNow(), S_OK);

        // The later search for "ecret9" matches both kPassword's "Secret9" and the "secret9" that
        // some cases send.
        const std::string log = DeviceLog();
        EXPECT_NE(log.find(c.log), std::string::npos) << log;
        // Neither the stored password nor the one the message carried reaches the log.
        EXPECT_EQ(log.find("ecret9"), std::string::npos) << log;
    }
    // Points the device root back to the fixture's root once the cases' own roots are gone.
    platform::SetDeviceRoot(root.path());
}

TEST_F(RemoteRequest, AFailedPlatformCallIsLoggedAndTheRecordStays) {
    ASSERT_TRUE(VerifyUser(&kSuiteAuthEvent, u"", nullptr, 0, nullptr));  // loads the plugin
    // From here the plugin answers FALSE, so the client's VerifyUser call fails.
    platform::testing::SetRecordingPluginAnswer(FALSE);
    const std::u16string text = std::u16string(kFilter) + u" LOCK " + kPassword;
    // Read after the loading call above, so only the client's own verify call is counted.
    const int verifies = VerifyCount();
    EXPECT_TRUE(sms_qz::HandleMessage(u"+1", text, kNowMs));
    sms_qz::WaitForRemoteLocks();
    // The normal answer is restored before the checks, so a failing check cannot leave the plugin
    // refusing.
    platform::testing::SetRecordingPluginAnswer(TRUE);
    EXPECT_EQ(VerifyCount(), verifies + 1);
    // The lock record written before the platform call stays "yes" even though the call failed.
    EXPECT_EQ(ReadText(settings::TarvelLock), u"yes");
    EXPECT_NE(DeviceLog().find("VerifyUser failed"), std::string::npos);
}

}  // namespace
