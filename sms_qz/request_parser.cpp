/*
 * Classifies a message text as an ordinary message, a malformed request, or a cleartext or secure
 * request. ParseRemoteRequest tries the secure form first. Next it tries each filter word followed
 * by a type word, handing whatever follows to ReadCleartext. A filter word followed by a space but
 * no known type is reported as malformed; anything else is not a request.
 */
#include "request_parser.h"

namespace sms_qz {
namespace {

ParsedMessage Malformed(RequestType type, std::string why) {
    ParsedMessage parsed;
    parsed.kind = MessageKind::Malformed;
    parsed.type = type;
    parsed.why = std::move(why);
    return parsed;
}

// `rest` is what follows "<FILTER> <TYPE> ".
ParsedMessage ReadCleartext(RequestType type, std::u16string_view rest) {
    // For LOCK and KILL the rest must be one word. For NOTE, the first space separates the
    // password from the note: "pw hello there" gives password "pw" and note "hello there", while
    // "pw" alone is a NOTE without a note.
    const std::size_t space = rest.find(u' ');
    if (type != RequestType::Note) {
        if (rest.empty()) {
            return Malformed(type, "no password");
        }
        if (space != std::u16string_view::npos) {
            return Malformed(type, "a space too many, or text after the password");
        }
        ParsedMessage parsed;
        parsed.kind = MessageKind::Cleartext;
        parsed.type = type;
        parsed.password = std::u16string(rest);
        return parsed;
    }
    if (space == 0 || rest.empty()) {
        return Malformed(type, rest.empty() ? "no password" : "a space too many");
    }
    if (space == std::u16string_view::npos || space + 1 == rest.size()) {
        return Malformed(type, "a NOTE request without a note");
    }
    const std::u16string_view note = rest.substr(space + 1);
    // Two spaces after the password would leave a note starting with a space. Trailing spaces, by
    // contrast, stay in the note.
    if (note.front() == u' ') {
        return Malformed(type, "a space too many");
    }
    ParsedMessage parsed;
    parsed.kind = MessageKind::Cleartext;
    parsed.type = type;
    parsed.password = std::u16string(rest.substr(0, space));
    parsed.note = std::u16string(note);
    return parsed;
}

}  // namespace

ParsedMessage ParseRemoteRequest(std::u16string_view text, std::u16string_view lock_filter,
                                 std::u16string_view note_filter) {
    if (auto secure = ParseSecureRequest(text)) {
        if (!*secure) {
            // A message that starts with the marker and a space never falls through to the
            // cleartext forms. Its type is reported as Lock because a failed secure parse carries
            // no type.
            return Malformed(RequestType::Lock, "secure request: " + secure->error());
        }
        ParsedMessage parsed;
        parsed.kind = MessageKind::Secure;
        parsed.type = (*secure)->type;
        parsed.note = (*secure)->note;
        parsed.secure = std::move(**secure);
        return parsed;
    }

    struct Form {
        std::u16string_view filter;
        RequestType type;
    };
    // LOCK is read only after the lock filter and NOTE only after the note filter; KILL is read
    // after either. The first matching form wins: with lock filter "RL", "RL LOCK pw" gives the
    // rest "pw".
    const Form forms[] = {
        {lock_filter, RequestType::Lock},
        {note_filter, RequestType::Note},
        {lock_filter, RequestType::Kill},
        {note_filter, RequestType::Kill},
    };
    for (const Form& form : forms) {
        if (form.filter.empty()) {
            continue;
        }
        std::u16string prefix(form.filter);
        prefix += u' ';
        prefix += TypeWord(form.type);
        // "RL LOCK" exactly is tested before the trailing space is added, so a request that stops
        // at the type word is reported as missing its password.
        if (text == prefix) {
            return Malformed(form.type, form.type == RequestType::Note ? "no password and no note"
                                                                       : "no password");
        }
        prefix += u' ';
        if (text.starts_with(prefix)) {
            return ReadCleartext(form.type, text.substr(prefix.size()));
        }
    }
    // Reached when a filter word is followed by a space but not by a form listed above, as in "RL
    // STOP pw", "RL  LOCK pw", or LOCK after the note filter. "RLX" with filter "RL" does not
    // count, because the filter must be followed by a space.
    for (std::u16string_view filter : {lock_filter, note_filter}) {
        if (!filter.empty() && text.starts_with(filter) && text.size() > filter.size() &&
            text[filter.size()] == u' ') {
            return Malformed(RequestType::Lock,
                             "no request type after the filter word, or a "
                             "space too many");
        }
    }
    ParsedMessage parsed;
    parsed.why = "no filter word";
    return parsed;
}

}  // namespace sms_qz
