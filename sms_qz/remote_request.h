// What sms_qz does with one incoming message.
//
// An accepted request (remote lock on, its form admitted by RLData, the password right) leaves
// the sender, the action word, the note of a NOTE and the lock record in the settings store and
// starts the platform call on a thread of its own; the message is then claimed. Anything else
// writes nothing and leaves the message to the inbox; the device log says why, never with the
// password.
#pragma once

#include <cstdint>
#include <string_view>

namespace sms_qz {

// Where the last accepted secure stamp is kept: HKLM, outside the suite's store, so that removing
// and installing the suite again does not make an old message good again.
inline constexpr char16_t kSecureStateKey[] =
    u"\\Software\\Microsoft\\Inbox\\Svc\\SMS\\RuleData\\{3AB4C10E-673C-494c-98A2-CC2E91A48115}";
inline constexpr char16_t kLastSecureStampValue[] = u"LastSecureStamp";

// `received_ms`: the device clock when the message arrived. True when the request was accepted.
bool HandleMessage(std::u16string_view from, std::u16string_view text, std::int64_t received_ms);

}  // namespace sms_qz
