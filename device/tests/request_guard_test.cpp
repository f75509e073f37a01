// Who may use the daemon's API: a table of requests as the device's page, the tool and foreign
// pages send them.
#include "request_guard.h"

#include <gtest/gtest.h>

namespace handheld::daemon {
namespace {

constexpr int kPort = 8240;
constexpr char kJson[] = "application/json";

TEST(RequestGuard, OnlyTheDevicesOwnPageAndToolAreServed) {
    using Header = std::optional<std::string_view>;
    struct Case {
        const char* what;
        std::string_view method;
        Header host;
        Header origin;
        Header content_type;
        bool allowed;
    };
    const Case cases[] = {
        // The tool and the page.
        {"the tool's read", "GET", "127.0.0.1:8240", {}, {}, true},
        {"the tool's change", "POST", "127.0.0.1:8240", {}, kJson, true},
        {"the page's change", "POST", "127.0.0.1:8240", "http://127.0.0.1:8240", kJson, true},
        {"the page as localhost", "PUT", "localhost:8240", "http://localhost:8240", kJson, true},
        {"the page on IPv6 loopback", "DELETE", "[::1]:8240", "http://[::1]:8240", kJson, true},
        {"a host name in capitals", "GET", "LocalHost:8240", {}, {}, true},
        {"JSON with a charset",
         "POST",
         "127.0.0.1:8240",
         {},
         "Application/JSON; charset=utf-8",
         true},
        // Host: a rebound name, another port, none at all.
        {"a rebound host name", "GET", "evil.example:8240", {}, {}, false},
        {"a name that ends like localhost", "GET", "notlocalhost:8240", {}, {}, false},
        {"another port", "GET", "127.0.0.1:8241", {}, {}, false},
        {"no port", "GET", "127.0.0.1", {}, {}, false},
        {"no host", "GET", {}, {}, {}, false},
        // Origin: a foreign page, an opaque one, another port, https.
        {"a foreign page's read", "GET", "127.0.0.1:8240", "http://evil.example", {}, false},
        {"a foreign page's change", "POST", "127.0.0.1:8240", "http://evil.example", kJson, false},
        {"a sandboxed page", "POST", "127.0.0.1:8240", "null", kJson, false},
        {"a page on another port", "GET", "127.0.0.1:8240", "http://127.0.0.1:9999", {}, false},
        {"https", "GET", "127.0.0.1:8240", "https://127.0.0.1:8240", {}, false},
        // Content type of a change: what a form or a plain fetch can send without asking.
        {"text/plain", "POST", "127.0.0.1:8240", {}, "text/plain", false},
        {"a form", "POST", "127.0.0.1:8240", {}, "application/x-www-form-urlencoded", false},
        {"multipart", "PUT", "127.0.0.1:8240", {}, "multipart/form-data; boundary=x", false},
        {"none", "DELETE", "127.0.0.1:8240", {}, {}, false},
        {"JSON-like", "POST", "127.0.0.1:8240", {}, "application/jsonx", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto refusal = RefusalOf({.method = c.method,
                                        .host = c.host,
                                        .origin = c.origin,
                                        .content_type = c.content_type},
                                       kPort);
        EXPECT_EQ(!refusal.has_value(), c.allowed) << refusal.value_or("");
        if (refusal) {
            EXPECT_TRUE(refusal->starts_with("refused: ")) << *refusal;
        }
    }
}

}  // namespace
}  // namespace handheld::daemon
