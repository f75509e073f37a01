// UTF-8 text for the rule client's own use: the secure request's key material and its lines in the
// debugger output (which the device keeps in its log).
#pragma once

#include <string>
#include <string_view>

namespace sms_qz {

// Invalid UTF-16 becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);

// One line of debugger output.
void DebugLine(std::string_view utf8);

}  // namespace sms_qz
