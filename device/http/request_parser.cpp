/*
 * Turns the bytes a connection has received into a Request. ParseRequest finds the blank line that
 * ends the head, bounds the head's size, and lets ReadHead parse the request line and header
 * fields, with ReadTarget decoding the path and query. It then checks the body length against the
 * caller's limit and waits until the whole body is in the buffer. Every rejection is a Refusal
 * carrying an HTTP status, built by Refuse. AwaitsContinue reuses ReadHead on a head with nothing
 * after it, only to decide whether the client expects a 100 Continue.
 */
#include "request_parser.h"

#include <algorithm>
#include <charconv>

namespace handheld::http {
namespace {

std::unexpected<Refusal> Refuse(int status, std::string message) {
    return std::unexpected(Refusal{status, std::move(message)});
}

// Letters, digits and the listed symbols are the characters an HTTP token (a method or a field
// name) may hold.
bool TokenCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool Token(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), TokenCharacter);
}

// Only spaces and tabs are removed, the optional whitespace around a field value.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// Gives -1 for a non-hex character, so Decoded can reject the escape.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// %XX escapes (and in a query, '+' for a space) undone; nothing when an escape is malformed.
std::optional<std::string> Decoded(std::string_view text, bool plus_is_space) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            // An escape needs two characters after the '%': "%4" at the end of the text fails
            // here, while "%2F" gives 2*16+15 = 47.
            const bool whole = i + 2 < text.size();
            const int high = whole ? HexDigit(text[i + 1]) : -1;
            const int low = whole ? HexDigit(text[i + 2]) : -1;
            if (high < 0 || low < 0) {
                return std::nullopt;
            }
            decoded += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            decoded += plus_is_space && text[i] == '+' ? ' ' : text[i];
        }
    }
    return decoded;
}

std::expected<void, Refusal> ReadTarget(std::string_view target, Request& request) {
    if (!target.starts_with('/')) {
        return Refuse(400, "the request's target must be a path");
    }
    const std::size_t question = target.find('?');
    // The path is decoded with '+' left as it is; only query parts turn '+' into a space.
    auto path = Decoded(target.substr(0, question), false);
    if (!path) {
        return Refuse(400, "a malformed escape in the request's path");
    }
    request.path = std::move(*path);
    std::string_view query =
        question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
    while (!query.empty()) {
        const std::size_t end = query.find('&');
        const std::string_view pair = query.substr(0, end);
        query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
        // Empty pairs, as in "a=1&&b=2" or a trailing '&', are skipped.
        if (pair.empty()) {
            continue;
        }
        // A pair without '=' gets an empty value, so "?debug" yields ("debug", "").
        const std::size_t equals = pair.find('=');
        auto key = Decoded(pair.substr(0, equals), true);
        auto value = Decoded(
            equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1), true);
        if (!key || !value) {
            return Refuse(400, "a malformed escape in the request's query");
        }
        request.query.emplace_back(std::move(*key), std::move(*value));
    }
    return {};
}

// The request line and the header fields; the content length, 0 when none is given.
std::expected<std::size_t, Refusal> ReadHead(std::string_view head, Request& request) {
    const std::string_view line = TakeLine(head);

    const std::size_t first_space = line.find(' ');
    const std::size_t second_space =
        first_space == std::string_view::npos ? first_space : line.find(' ', first_space + 1);
    // Exactly two spaces are allowed: "GET /a b HTTP/1.1" has three and is refused.
    if (second_space == std::string_view::npos ||
        line.find(' ', second_space + 1) != std::string_view::npos) {
        return Refuse(400, "not an HTTP request line");
    }
    const std::string_view method = line.substr(0, first_space);
    const std::string_view target = line.substr(first_space + 1, second_space - first_space - 1);
    const std::string_view version = line.substr(second_space + 1);
    if (!Token(method) || target.empty()) {
        return Refuse(400, "not an HTTP request line");
    }
    // The raw target is measured before decoding, so escapes count at their escaped length.
    if (target.size() > kLongestTarget) {
        return Refuse(414, "the request's path is too long");
    }
    if (version != "HTTP/1.1" && version != "HTTP/1.0") {
        return Refuse(505, "the device speaks HTTP/1.1");
    }
    request.method = std::string(method);
    if (auto read = ReadTarget(target, request); !read) {
        return std::unexpected(std::move(read.error()));
    }

    std::optional<std::size_t> length;
    // HTTP/1.0 closes by default and HTTP/1.1 keeps the connection; a Connection field overrides
    // this, and the last such field wins.
    bool close = version == "HTTP/1.0";
    while (!head.empty()) {
        const std::string_view field = TakeLine(head);
        const std::size_t colon = field.find(':');
        if (colon == std::string_view::npos || !Token(field.substr(0, colon))) {
            return Refuse(400, "a malformed header field");
        }
        const std::string_view name = field.substr(0, colon);
        const std::string_view value = Trimmed(field.substr(colon + 1));
        // Tab is the only control character allowed in a value; CR, LF, NUL and DEL are refused.
        if (std::any_of(value.begin(), value.end(),
                        [](char c) { return (c >= 0 && c < ' ' && c != '\t') || c == 0x7F; })) {
            return Refuse(400, "a control character in a header field");
        }
        // Any Transfer-Encoding is refused, so a body's length comes only from Content-Length.
        if (SameLetters(name, "Transfer-Encoding")) {
            return Refuse(411, "a request's body must come with its length");
        }
        if (SameLetters(name, "Content-Length")) {
            std::size_t given = 0;
            const auto [end_of_number, error] =
                std::from_chars(value.data(), value.data() + value.size(), given);
            // The value must be all digits and fit size_t, and from_chars rejects a sign or an
            // overflow. Repeated Content-Length fields must agree: "5" twice passes, "5" then "6"
            // is refused.
            if (value.empty() || error != std::errc() ||
                end_of_number != value.data() + value.size() || (length && *length != given)) {
                return Refuse(400, "not a content length");
            }
            length = given;
        }
        if (SameLetters(name, "Connection")) {
            close = SameLetters(value, "close") ||
                    (version == "HTTP/1.0" && !SameLetters(value, "keep-alive"));
        }
        request.headers.Add(std::string(name), std::string(value));
    }
    request.keep_alive = !close;
    // Without a Content-Length the body is empty.
    return length.value_or(0);
}

}  // namespace

std::expected<std::optional<ParsedRequest>, Refusal> ParseRequest(std::string_view buffer,
                                                                  std::size_t longest_body,
                                                                  std::size_t* whole_size) {
    const std::size_t head_end = buffer.find("\r\n\r\n");
    if (head_end == std::string_view::npos) {
        // Until the blank line arrives, a buffer grown past kLongestHead is refused, so a client
        // cannot keep the head growing.
        if (buffer.size() > kLongestHead) {
            return Refuse(431, "the request's head is too long");
        }
        return std::nullopt;
    }
    // A head of exactly kLongestHead bytes is still read.
    if (head_end > kLongestHead) {
        return Refuse(431, "the request's head is too long");
    }
    ParsedRequest parsed;
    const auto length = ReadHead(buffer.substr(0, head_end), parsed.request);
    if (!length) {
        return std::unexpected(length.error());
    }
    // The check runs as soon as the head is read, before any body bytes are needed.
    if (*length > longest_body) {
        return Refuse(413, "the request is too large");
    }
    // The size is the head, the four bytes of CRLFCRLF, and the body: a head ending at 100 with a
    // length of 13 gives 117.
    parsed.size = head_end + 4 + *length;
    if (buffer.size() < parsed.size) {
        if (whole_size != nullptr) {
            *whole_size = parsed.size;
        }
        return std::nullopt;
    }
    // Bytes past parsed.size are left for the next request; the caller removes only parsed.size
    // bytes.
    parsed.request.body = std::string(buffer.substr(head_end + 4, *length));
    return parsed;
}

bool AwaitsContinue(std::string_view buffer) {
    const std::size_t head_end = buffer.find("\r\n\r\n");
    // Only a head with nothing after it yet; the head is read only then.
    if (head_end == std::string_view::npos || head_end > kLongestHead ||
        buffer.size() != head_end + 4) {
        return false;
    }
    Request request;
    // The parsed request is thrown away; a failed head or a zero length gives false, and
    // ParseRequest reads the head again once the body arrives.
    const auto length = ReadHead(buffer.substr(0, head_end), request);
    const auto expect = request.headers.Find("Expect");
    return length && *length > 0 && expect && SameLetters(*expect, "100-continue");
}

}  // namespace handheld::http
