// HTTP/1.1 as the device speaks it on loopback: the daemon's requests and answers, and the tool's.
// Only what the API, its page and its clients use: bodies with a length, no TLS, no compression.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace handheld::http {

// Whether two header texts (names, host names, media types) are the same but for the case of
// their ASCII letters.
bool SameLetters(std::string_view a, std::string_view b);

// The text up to the next CRLF (all of it when there is none), taken off `text` with the CRLF.
std::string_view TakeLine(std::string_view& text);

// A message's header fields in the order they came; names are looked up without regard to case.
class Headers {
  public:
    // The first field of that name.
    std::optional<std::string_view> Find(std::string_view name) const;
    // Replaces every field of that name.
    void Set(std::string_view name, std::string value);
    void Add(std::string name, std::string value);
    const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }

  private:
    std::vector<std::pair<std::string, std::string>> fields_;
};

struct Request {
    std::string method;
    std::string path;                                        // decoded
    std::vector<std::pair<std::string, std::string>> query;  // decoded, in order
    Headers headers;
    std::string body;
    bool keep_alive = true;            // HTTP/1.1 without "Connection: close"
    std::vector<std::string> matches;  // the route's captures (set by whoever routes it)

    bool HasParam(std::string_view name) const;
    // The first value of the query parameter, or "" when there is none.
    std::string Param(std::string_view name) const;
};

struct Response {
    int status = 200;
    Headers headers;
    std::string body;
    // For a stream: the head goes out with "Transfer-Encoding: chunked" and no body, and then the
    // connection's socket is given to `stream`, which writes the chunks and owns the socket from
    // then on when it answers true (false: the server closes it).
    std::function<bool(int socket)> stream;

    void SetContent(std::string content, std::string_view type);
};

// The response's head: status line and fields, with Content-Length (or the chunked transfer of a
// stream) and Connection. It is all a HEAD request gets.
std::string Head(const Response& response, bool keep_alive);
// The head, then the body (a stream's body is what `stream` writes).
std::string Serialize(const Response& response, bool keep_alive);

}  // namespace handheld::http
