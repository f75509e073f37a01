/*
 * Shared HTTP helpers: ASCII case-insensitive name comparison, splitting text into CRLF lines,
 * header list operations, query parameter lookup, and writing a response. Head writes the
 * response's own fields, then adds the framing field (Content-Length, or a chunked marker for a
 * stream) and the Connection field itself. Serialize appends the body only when the response is
 * not a stream.
 */
#include "message.h"

#include <algorithm>

namespace handheld::http {
namespace {

// The reason phrase of a status the device answers ("Not Found").
std::string_view StatusText(int status) {
    // Unlisted codes get a phrase by class: 418 gives "Client Error", and any code below 400, e.g.
    // 302, gives "OK".
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 409:
            return "Conflict";
        case 411:
            return "Length Required";
        case 413:
            return "Payload Too Large";
        case 414:
            return "URI Too Long";
        case 422:
            return "Unprocessable Content";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        case 505:
            return "HTTP Version Not Supported";
        default:
            return status >= 500 ? "Server Error" : status >= 400 ? "Client Error" : "OK";
    }
}

}  // namespace

// Folds only ASCII A-Z; other bytes compare as they are. Names of different lengths never match.
bool SameLetters(std::string_view a, std::string_view b) {
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

// Gives the text up to the first CRLF and moves text past it: "a\r\nb" gives "a" and leaves "b".
// With no CRLF, the rest is returned and text becomes empty.
std::string_view TakeLine(std::string_view& text) {
    const std::size_t end = text.find("\r\n");
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 2);
    return line;
}

// When Add has put in duplicates, the first one wins.
std::optional<std::string_view> Headers::Find(std::string_view name) const {
    for (const auto& [field, value] : fields_) {
        if (SameLetters(field, name)) {
            return value;
        }
    }
    return std::nullopt;
}

// Removes every field of that name in any letter case, then appends, so the field moves to the end
// with the caller's spelling.
void Headers::Set(std::string_view name, std::string value) {
    std::erase_if(fields_, [name](const auto& field) { return SameLetters(field.first, name); });
    fields_.emplace_back(std::string(name), std::move(value));
}

// Never merges, so repeated names stay in order.
void Headers::Add(std::string name, std::string value) {
    fields_.emplace_back(std::move(name), std::move(value));
}

// Names match exactly and case-sensitively; this is the only way to tell a missing parameter from
// an empty one.
bool Request::HasParam(std::string_view name) const {
    return std::any_of(query.begin(), query.end(),
                       [name](const auto& parameter) { return parameter.first == name; });
}

// The first occurrence wins; a missing name gives "".
std::string Request::Param(std::string_view name) const {
    for (const auto& [key, value] : query) {
        if (key == name) {
            return value;
        }
    }
    return {};
}

// Replaces any earlier Content-Type.
void Response::SetContent(std::string content, std::string_view type) {
    body = std::move(content);
    headers.Set("Content-Type", std::string(type));
}

// The response's own fields come first, then the framing and Connection fields.
std::string Head(const Response& response, bool keep_alive) {
    std::string text = "HTTP/1.1 " + std::to_string(response.status) + " ";
    text += StatusText(response.status);
    text += "\r\n";
    for (const auto& [name, value] : response.headers.fields()) {
        text += name + ": " + value + "\r\n";
    }
    if (response.stream) {
        text += "Transfer-Encoding: chunked\r\n";
    } else {
        text += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    }
    text += keep_alive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    return text;
}

// A stream's body is not included.
std::string Serialize(const Response& response, bool keep_alive) {
    std::string text = Head(response, keep_alive);
    if (!response.stream) {
        text += response.body;
    }
    return text;
}

}  // namespace handheld::http
