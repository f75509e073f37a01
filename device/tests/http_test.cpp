// HTTP as the daemon reads it and the tool speaks it: a table of requests through the parser, and
// the client against a server that answers with canned bytes.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "http/client.h"
#include "http/request_parser.h"

namespace handheld::http {
namespace {

using Query = std::vector<std::pair<std::string, std::string>>;

// Every row is parsed with a body limit of 64 bytes. A refusal carries an HTTP status. A read is
// either whole, giving the parts of the request, or not yet whole, meaning more bytes are needed.
// Some refusals come from the head alone: Content-Length 65 gives 413 before any body arrives, and
// an overlong head gives 431 even before its blank line.
TEST(RequestParser, ReadsWholeRequestsAndRefusesBadOnes) {
    struct Case {
        const char* what;
        std::string bytes;
        // A refusal's status is never 0, so 0 can stand for a request that is read.
        int refused = 0;  // the refusal's status; 0: read
        // When false, the bytes are a valid beginning that the parser waits to see completed, not
        // an error.
        bool whole = true;
        std::string method = {};
        std::string path = {};
        Query query = {};
        std::string body = {};
        // Defaults to true because HTTP/1.1 keeps the connection unless told to close. The 1.0
        // rows flip it unless they send keep-alive.
        bool keep_alive = true;
    };
    const std::string get = "GET /api/status HTTP/1.1\r\nHost: 127.0.0.1:8240\r\n\r\n";
    const Case cases[] = {
        {"a plain GET", get, 0, true, "GET", "/api/status"},
        {"a POST with its body",
         "POST /api/event HTTP/1.1\r\ncontent-length: 4\r\n\r\nwake",
         0,
         true,
         "POST",
         "/api/event",
         {},
         "wake"},
        {"a body not all there", "POST /api/event HTTP/1.1\r\nContent-Length: 5\r\n\r\nwak", 0,
         false},
        {"a head not all there", "GET /api/status HTTP/1.1\r\nHost: x\r\n", 0, false},
        {"no header fields", "GET / HTTP/1.1\r\n\r\n", 0, true, "GET", "/"},
        {"the query decoded", "GET /api/registry?key=HKLM%5CSoftware+X&tail=&flag HTTP/1.1\r\n\r\n",
         0, true, "GET", "/api/registry",
         Query{{"key", "HKLM\\Software X"}, {"tail", ""}, {"flag", ""}}},
        {"the path decoded, '+' kept", "GET /a%20b+c HTTP/1.1\r\n\r\n", 0, true, "GET", "/a b+c"},
        {"Connection: close",
         "GET / HTTP/1.1\r\nConnection: Close\r\n\r\n",
         0,
         true,
         "GET",
         "/",
         {},
         {},
         false},
        {"HTTP/1.0 closes", "GET / HTTP/1.0\r\n\r\n", 0, true, "GET", "/", {}, {}, false},
        {"HTTP/1.0 asking to stay", "GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", 0, true,
         "GET", "/"},
        {"a chunked body", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 411},
        {"a body over the limit", "POST / HTTP/1.1\r\nContent-Length: 65\r\n\r\n", 413},
        {"a length that is no number", "POST / HTTP/1.1\r\nContent-Length: 4x\r\n\r\nwake", 400},
        {"a negative length", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400},
        {"two lengths that differ",
         "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", 400},
        {"a field without a colon", "GET / HTTP/1.1\r\nHost\r\n\r\n", 400},
        {"a folded field", "GET / HTTP/1.1\r\nHost: a\r\n b\r\n\r\n", 400},
        {"a field name with a space", "GET / HTTP/1.1\r\nHo st: a\r\n\r\n", 400},
        {"a control character in a value", "GET / HTTP/1.1\r\nHost: a\nb\r\n\r\n", 400},
        {"a path too long", "GET /" + std::string(kLongestTarget, 'a') + " HTTP/1.1\r\n\r\n", 414},
        {"no version", "GET /\r\n\r\n", 400},
        {"another protocol", "GET / SPDY/3\r\n\r\n", 505},
        {"an absolute target", "GET http://evil/ HTTP/1.1\r\n\r\n", 400},
        {"a broken escape", "GET /a%2 HTTP/1.1\r\n\r\n", 400},
        {"a broken escape in the query", "GET /?a=%zz HTTP/1.1\r\n\r\n", 400},
        {"a head too long, still coming", "GET / HTTP/1.1\r\nX: " + std::string(kLongestHead, 'x'),
         431},
        {"a head too long, whole",
         "GET / HTTP/1.1\r\nX: " + std::string(kLongestHead, 'x') + "\r\n\r\n", 431},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The second argument, 64, is the largest body accepted. That is why a Content-Length of 4
        // reads and 65 is refused with 413.
        const auto parsed = ParseRequest(c.bytes, 64);
        if (c.refused != 0) {
            ASSERT_FALSE(parsed);
            EXPECT_EQ(parsed.error().status, c.refused);
            EXPECT_FALSE(parsed.error().message.empty());
            continue;
        }
        ASSERT_TRUE(parsed) << parsed.error().message;
        // An outer success with an empty inner value is the "not all there" case. Only whole
        // requests carry a request and a size.
        ASSERT_EQ(parsed->has_value(), c.whole);
        if (!c.whole) {
            continue;
        }
        const Request& request = (*parsed)->request;
        EXPECT_EQ(request.method, c.method);
        EXPECT_EQ(request.path, c.path);
        EXPECT_EQ(request.query, c.query);
        EXPECT_EQ(request.body, c.body);
        EXPECT_EQ(request.keep_alive, c.keep_alive);
        // size is the number of bytes the request took. For a single whole request that is all of
        // the input.
        EXPECT_EQ((*parsed)->size, c.bytes.size());
    }
}

// The third argument receives the full length once the head is known: the head's length plus the 4
// declared body bytes, even though only "wa" has arrived.
TEST(RequestParser, SaysHowLongARequestWhoseBodyIsComingWillBe) {
    const std::string head = "POST /api/event HTTP/1.1\r\nContent-Length: 4\r\n\r\n";
    std::size_t whole = 0;
    const auto parsed = ParseRequest(head + "wa", 64, &whole);
    ASSERT_TRUE(parsed);
    EXPECT_FALSE(*parsed);
    EXPECT_EQ(whole, head.size() + 4);
}

// Two requests arrive in one buffer. size marks where the first ends, so a caller drops that many
// bytes and parses the rest as the next request.
TEST(RequestParser, TakesPipelinedRequestsOneAtATime) {
    const std::string first = "POST /api/run HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}";
    const std::string second = "GET /api/status HTTP/1.1\r\nHost: 127.0.0.1:1\r\n\r\n";
    const auto parsed = ParseRequest(first + second, 64);
    ASSERT_TRUE(parsed && *parsed);
    EXPECT_EQ((*parsed)->size, first.size());
    EXPECT_EQ((*parsed)->request.body, "{}");
    const auto next = ParseRequest(second, 64);
    ASSERT_TRUE(next && *next);
    // The field was sent as "Host" and is found as "host", so header lookup ignores case.
    EXPECT_EQ((*next)->request.headers.Find("host"), "127.0.0.1:1");
}

// AwaitsContinue is true only for a whole head that declares a body and sends Expect: 100-continue
// (in any case) while no body bytes have come yet.
TEST(RequestParser, SaysWhenAClientWaitsToBeToldToSendItsBody) {
    const std::string head =
        "POST /api/event HTTP/1.1\r\nContent-Length: 4\r\nExpect: 100-Continue\r\n\r\n";
    EXPECT_TRUE(AwaitsContinue(head));
    EXPECT_FALSE(AwaitsContinue(head + "wa"));  // it sends without waiting any longer
    // Without its final CRLF the head is not whole, so the client is not yet waiting.
    EXPECT_FALSE(AwaitsContinue(head.substr(0, head.size() - 2)));
    EXPECT_FALSE(AwaitsContinue("POST / HTTP/1.1\r\nContent-Length: 4\r\n\r\n"));
    // A GET with Expect but no Content-Length has no body to wait for.
    EXPECT_FALSE(AwaitsContinue("GET / HTTP/1.1\r\nExpect: 100-continue\r\n\r\n"));
}

// The second argument of Serialize selects the Connection header. {"error":"x"} is 13 bytes, hence
// Content-Length: 13.
TEST(ResponseText, SaysItsLengthOrThatItIsAStream) {
    Response answer;
    answer.status = 404;
    answer.SetContent(R"({"error":"x"})", "application/json");
    EXPECT_EQ(Serialize(answer, true),
              "HTTP/1.1 404 Not Found\r\nContent-Type: application/json\r\nContent-Length: 13\r\n"
              "Connection: keep-alive\r\n\r\n{\"error\":\"x\"}");
    Response stream;
    stream.headers.Set("Content-Type", "text/event-stream");
    stream.body = "never sent";
    // Setting stream makes the response a stream: the head says chunked instead of a length, and
    // body is not written.
    stream.stream = [](int) { return true; };
    EXPECT_EQ(Serialize(stream, false),
              "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nTransfer-Encoding: chunked\r\n"
              "Connection: close\r\n\r\n");
}

// A server on loopback for one connection: it reads the request's head (and a body of the length
// it gives), answers `canned` and closes, unless told to keep the connection open.
class CannedServer {
  public:
    // Binding with port 0 lets the system pick a free port, which getsockname reads back. The
    // thread then serves exactly one accepted connection.
    CannedServer(std::string canned, bool close_after = true)
        : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(fd_, 1);
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this, canned = std::move(canned), close_after] {
            const int connection = accept(fd_, nullptr, nullptr);
            char chunk[4096];
            // The server keeps reading until the bytes form a whole request. value_or(nullopt)
            // treats a refusal like an incomplete read, so a bad request is read until the client
            // stops sending.
            while (!ParseRequest(received_, 1 << 20).value_or(std::nullopt)) {
                const ssize_t n = recv(connection, chunk, sizeof chunk, 0);
                if (n <= 0) {
                    break;
                }
                received_.append(chunk, static_cast<std::size_t>(n));
            }
            // MSG_NOSIGNAL makes a write to a closed client fail instead of raising SIGPIPE in the
            // test process.
            send(connection, canned.data(), canned.size(), MSG_NOSIGNAL);
            if (!close_after) {
                // Holding the connection open shows whether the client stops at Content-Length or
                // waits for bytes that never come.
                recv(connection, chunk, sizeof chunk, 0);  // until the client gives up
            }
            close(connection);
        });
    }
    // join waits for the thread, which blocks in accept until a client connects. Every server must
    // therefore be connected to once before it is destroyed.
    ~CannedServer() {
        thread_.join();
        close(fd_);
    }
    int port() const { return port_; }
    // What the client sent; read once the client has its answer.
    const std::string& received() const { return received_; }

  private:
    int fd_;
    int port_ = 0;
    std::string received_;
    std::thread thread_;
};

// A status of 0 expects an error containing result. The 300 ms answer timeout ends the row whose
// server sends 3 of 10 bytes and keeps the connection open. In the 409 row, the client stops at
// Content-Length 3 even though more bytes ("def") follow and the connection stays open.
TEST(Client, ReadsTheAnswerOrSaysWhyThereIsNone) {
    struct Case {
        const char* what;
        std::string canned;
        bool close_after;
        int status;          // 0: no answer
        std::string result;  // the body, or a part of the error
    };
    const Case cases[] = {
        {"an answer with its length",
         "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}", true, 200, "{}"},
        {"a length that ends before the connection",
         "HTTP/1.1 409 Conflict\r\ncontent-length: 3\r\n\r\nabcdef", false, 409, "abc"},
        {"no length: the answer ends with the connection", "HTTP/1.1 200 OK\r\n\r\nall of it", true,
         200, "all of it"},
        {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", true, 0,
         "closed before the whole answer"},
        {"nothing", "", true, 0, "closed before an answer"},
        {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", true, 0, "not an HTTP answer"},
        {"a stream", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", true, 0, "a stream"},
        {"an answer that never ends", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", false, 0,
         "timed out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CannedServer server(c.canned, c.close_after);
        const Client client(server.port(),
                            ClientTimeouts{.answer = std::chrono::milliseconds(300)});
        // The target has a raw '+' and a space, and the body has a non-ASCII character, so the
        // client must encode them.
        const auto answer = client.Post("/api/sms/receive?to=+1 555", R"({"text":"é"})");
        if (c.status == 0) {
            ASSERT_FALSE(answer);
            EXPECT_NE(answer.error().find(c.result), std::string::npos) << answer.error();
            continue;
        }
        ASSERT_TRUE(answer) << answer.error();
        EXPECT_EQ(answer->status, c.status);
        EXPECT_EQ(answer->body, c.result);
    }
}

// The parser decodes '+' in a query as a space, so the client must escape the '+' for "+1 555" to
// come back intact. The request also names the host and port, labels its body as JSON and does not
// ask to keep the connection.
TEST(Client, SendsARequestTheDaemonReads) {
    CannedServer server("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    const Client client(server.port());
    ASSERT_TRUE(client.Post("/api/sms/receive?to=+1 555&x=a\"b", R"({"text":"é"})"));
    const auto parsed = ParseRequest(server.received(), 1024);
    ASSERT_TRUE(parsed && *parsed);
    const Request& request = (*parsed)->request;
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/api/sms/receive");
    EXPECT_EQ(request.query, (Query{{"to", "+1 555"}, {"x", "a\"b"}}));
    EXPECT_EQ(request.body, R"({"text":"é"})");
    EXPECT_EQ(request.headers.Find("Host"), "127.0.0.1:" + std::to_string(server.port()));
    EXPECT_EQ(request.headers.Find("Content-Type"), "application/json");
    EXPECT_FALSE(request.keep_alive);
}

// The answer declares 120 bytes, and the server keeps the connection open. A client that waited
// for a body to follow a HEAD would time out instead of returning an empty body.
TEST(Client, TakesAHeadAnswerWithoutABody) {
    CannedServer server("HTTP/1.1 200 OK\r\nContent-Length: 120\r\n\r\n", false);
    const auto answer = Client(server.port()).Send("HEAD", "/api/status");
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->headers.Find("content-length"), "120");
    EXPECT_EQ(answer->body, "");
}

// The first Get lets the server's thread accept and finish, so leaving the block joins it and
// closes the listening socket. Connecting to the same port afterwards is refused.
TEST(Client, SaysWhenNothingListens) {
    int port = 0;
    {
        CannedServer server("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
        port = server.port();
        ASSERT_TRUE(Client(port).Get("/"));
    }
    const auto answer = Client(port).Get("/api/status");
    ASSERT_FALSE(answer);
    EXPECT_NE(answer.error().find("refused"), std::string::npos) << answer.error();
}

}  // namespace
}  // namespace handheld::http
