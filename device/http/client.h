// A client of the daemon's API on loopback: one request per connection, the answer read whole
// within a deadline. The tool, the tests and the benchmarks talk to a running device with it.
#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <string_view>

#include "message.h"

namespace handheld::http {

struct ClientTimeouts {
    std::chrono::milliseconds connect{5'000};
    std::chrono::milliseconds answer{40'000};  // from the request's first byte to the answer's last
};

struct Answer {
    int status = 0;
    Headers headers;
    std::string body;
};

class Client {
  public:
    explicit Client(int port, ClientTimeouts timeouts = {}) : port_(port), timeouts_(timeouts) {}

    // The daemon's answer, or why there is none ("connection refused", "timed out", ...).
    // `target` is the path and query; bytes a request line cannot carry are escaped, and so is a
    // '+' in the query (it stays a plus). A '%' is taken as an escape the caller made.
    std::expected<Answer, std::string> Send(std::string_view method, std::string_view target,
                                            std::string_view body = {},
                                            std::string_view content_type = {}) const;
    std::expected<Answer, std::string> Get(std::string_view target) const {
        return Send("GET", target);
    }
    std::expected<Answer, std::string> Post(
        std::string_view target, std::string_view body,
        std::string_view content_type = "application/json") const {
        return Send("POST", target, body, content_type);
    }

    int port() const { return port_; }

  private:
    int port_;
    ClientTimeouts timeouts_;
};

}  // namespace handheld::http
