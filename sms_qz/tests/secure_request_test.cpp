// The secure request format: what a sender builds is what the device reads, and nothing else is.
#include <gtest/gtest.h>

#include <string>

#include "request_parser.h"
#include "secure_request.h"

namespace {

using sms_qz::BuildSecureRequest;
using sms_qz::MessageKind;
using sms_qz::ParseRemoteRequest;
using sms_qz::ParseSecureRequest;
using sms_qz::RequestType;

// The same filter is passed as both the lock filter and the note filter; none of the cases' texts
// begins with it.
constexpr char16_t kFilter[] = u"TarvelSecurityForTreo";

TEST(SecureRequest, TheBuiltMessageReadsBackAndItsCodeMatchesOnlyTheRightKey) {
    const auto lock = BuildSecureRequest(u"Secret9", RequestType::Lock, 1709618828, u"");
    ASSERT_TRUE(lock.has_value()) << lock.error();
    // "#RL1 LOCK " (10 units) plus a 10-digit stamp make 20 units; then come one space and a
    // 32-unit code.
    ASSERT_EQ(lock->size(), 20u + 1 + 32);
    EXPECT_TRUE(lock->starts_with(u"#RL1 LOCK 1709618828 "));

    // Includes non-ASCII text and a character outside the BMP, so the note must survive both
    // building and parsing unchanged.
    const std::u16string note = u"Wer das findet: bitte anrufen \U0001F4DE";
    const auto with_note = BuildSecureRequest(u"Secret9", RequestType::Note, 42, note);
    ASSERT_TRUE(with_note.has_value()) << with_note.error();
    // The outer value is present only when the marker is; the inner one holds either the request
    // or why it is malformed.
    auto parsed = ParseSecureRequest(*with_note);
    ASSERT_TRUE(parsed.has_value());
    ASSERT_TRUE(parsed->has_value()) << parsed->error();
    EXPECT_EQ((*parsed)->type, RequestType::Note);
    EXPECT_EQ((*parsed)->stamp, 42);
    EXPECT_EQ((*parsed)->note, note);
    // The signed text is the message without its final space and code.
    EXPECT_EQ((*parsed)->signed_text, u"#RL1 NOTE 42 " + note);

    const auto right = sms_qz::DeriveRequestKey(u"Secret9");
    const auto wrong = sms_qz::DeriveRequestKey(u"secret9");
    // The two keys are derived from passwords that differ only in the case of their first letter.
    ASSERT_TRUE(right && wrong);
    EXPECT_TRUE(sms_qz::MacMatches(*right, **parsed));
    EXPECT_FALSE(sms_qz::MacMatches(*wrong, **parsed));

    // The same request for another password is another code; the same one is the same code.
    EXPECT_NE(*BuildSecureRequest(u"Other", RequestType::Lock, 1709618828, u""), *lock);
    // Equal inputs give equal text, so building depends only on the password, type, stamp and
    // note.
    EXPECT_EQ(*BuildSecureRequest(u"Secret9", RequestType::Lock, 1709618828, u""), *lock);
}

// The example of the README, computed there with the argon2 command and an HMAC of another
// implementation: the format a sender builds by hand.
TEST(SecureRequest, MatchesTheDocumentedExample) {
    const auto built = BuildSecureRequest(u"Secret9", RequestType::Note, 1709618828, u"Call me");
    ASSERT_TRUE(built.has_value()) << built.error();
    // The expected text is a fixed value, so any change to the format or the key derivation fails
    // here.
    EXPECT_EQ(*built, u"#RL1 NOTE 1709618828 Call me 9040c78540910bf08da45b1cfb8fbd5a");
}

TEST(SecureRequest, TheBuilderRefusesWhatTheDeviceWouldNotRead) {
    struct Case {
        const char* what;
        const char16_t* password;
        RequestType type;
        std::int64_t stamp;
        std::u16string note;
    } cases[] = {
        {"no password", u"", RequestType::Lock, 1, u""},
        {"negative stamp", u"p", RequestType::Lock, -1, u""},
        {"13-digit stamp", u"p", RequestType::Lock, 1000000000000, u""},
        {"LOCK with a note", u"p", RequestType::Lock, 1, u"hi"},
        {"NOTE without a note", u"p", RequestType::Note, 1, u""},
        {"note starting with a space", u"p", RequestType::Note, 1, u" hi"},
        {"note ending with a space", u"p", RequestType::Note, 1, u"hi "},
        {"note over 119 characters", u"p", RequestType::Note, 1, std::u16string(120, u'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto built = BuildSecureRequest(c.password, c.type, c.stamp, c.note);
        ASSERT_FALSE(built.has_value());
        // Each refusal carries a message, not just an empty result.
        EXPECT_FALSE(built.error().empty());
    }
    // These are the upper bounds that must still build: a 12-digit stamp and a 119-unit note.
    EXPECT_TRUE(BuildSecureRequest(u"p", RequestType::Note, 999999999999, std::u16string(119, u'x'))
                    .has_value());
}

TEST(SecureRequest, MalformedMessagesAreToldApartFromOrdinaryOnes) {
    const std::u16string mac(32, u'a');
    struct Case {
        std::u16string text;
        bool secure;  // starts with the marker
        bool good;
    } cases[] = {
        {u"#RL1 LOCK 1 " + mac, true, true},
        {u"#RL1 LOCK 1 " + std::u16string(32, u'F'), true, true},
        {u"#RL1 NOTE 1 a b " + mac, true, true},
        {u"#RL1 LOCK 000000000001 " + mac, true, true},
        {u"#RL1 LOCK 0000000000001 " + mac, true, false},  // 13 digits
        {u"#RL1 LOCK 1a " + mac, true, false},
        {u"#RL1 LOCK  1 " + mac, true, false},
        {u"#RL1 LOCK 1  " + mac, true, false},
        {u"#RL1 NOTE 1  x " + mac, true, false},
        {u"#RL1 NOTE 1 x  " + mac, true, false},
        {u"#RL1 NOTE 1 " + mac, true, false},
        {u"#RL1 LOCK 1 x " + mac, true, false},
        {u"#RL1 Lock 1 " + mac, true, false},
        {u"#RL1 LOCK 1 " + mac.substr(1), true, false},
        {u"#RL1 LOCK 1 " + mac + u"a", true, false},
        {u"#RL1 LOCK 1 " + mac.substr(1) + u"g", true, false},
        {u"#RL1 LOCK 1 " + mac + u" ", true, false},
        {u"#RL1 " + mac, true, false},
        {u"#RL1 ", true, false},
        {u"#RL1", false, false},
        {u"#RL1LOCK 1 " + mac, false, false},
        {u"#RL2 LOCK 1 " + mac, false, false},
        {u"", false, false},
    };
    for (const Case& c : cases) {
        // Narrows each UTF-16 unit to a char; this is readable only because every case text here
        // is ASCII.
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        const auto parsed = ParseSecureRequest(c.text);
        // Only texts beginning with "#RL1 ", including the space, count as secure; "#RL1" alone or
        // "#RL1LOCK" does not.
        EXPECT_EQ(parsed.has_value(), c.secure);
        if (parsed) {
            EXPECT_EQ(parsed->has_value(), c.good);
        }
        // A well-formed secure text is Secure, a marked but malformed one is Malformed, and
        // anything without the marker is NotARequest.
        const auto kind = ParseRemoteRequest(c.text, kFilter, kFilter).kind;
        EXPECT_EQ(kind, c.good ? MessageKind::Secure
                               : (c.secure ? MessageKind::Malformed : MessageKind::NotARequest));
    }
}

}  // namespace
