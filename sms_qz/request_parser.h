// Reading an incoming message as a remote request.
//
// Cleartext requests are written as the configuration pages show them, words separated by one
// space: "[FILTER] LOCK [PWD]" and "[FILTER] NOTE [PWD] [MSG]" ("[FILTER] KILL [PWD]" is recognised
// so that it can be refused). FILTER is the stored filter word of the request type, compared
// exactly (it may itself hold spaces); PWD is one word; MSG is the rest of the message. Secure
// requests start with their own marker (secure_request.h). Nothing here looks at the registry.
#pragma once

#include <string>
#include <string_view>

#include "secure_request.h"

namespace sms_qz {

enum class MessageKind {
    NotARequest,  // no filter word or marker: an ordinary message
    Malformed,    // meant as a request, but not in its form
    Cleartext,
    Secure,
};

struct ParsedMessage {
    MessageKind kind = MessageKind::NotARequest;
    RequestType type = RequestType::Lock;
    std::u16string password;  // Cleartext
    std::u16string note;      // the NOTE's message (Cleartext and Secure)
    SecureRequest secure;     // Secure
    std::string why;          // NotARequest and Malformed: what did not fit
};

// An empty filter word matches nothing.
ParsedMessage ParseRemoteRequest(std::u16string_view text, std::u16string_view lock_filter,
                                 std::u16string_view note_filter);

}  // namespace sms_qz
