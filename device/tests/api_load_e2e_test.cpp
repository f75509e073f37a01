// The API under load: open pages (each holding a screen stream), clients that send their requests
// slowly or not at all, and more connections than the daemon takes; the tool is answered all the
// while.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "raw_http_client.h"
#include "tool_runner.h"

namespace handheld::testing {
namespace {

constexpr std::int64_t kFakeTime = 1'900'000'000'000;

std::string Get(int port, const std::string& path) {
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
}

class ApiLoadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        device_.Boot();
        port_ = device_.DaemonPort();
        ASSERT_GT(port_, 0);
    }

    TestDevice device_{kFakeTime};
    int port_ = 0;
};

TEST_F(ApiLoadTest, TheToolIsAnsweredWhilePagesAndSlowClientsHoldConnections) {
    constexpr int kPages = 50;
    constexpr int kSlow = 50;
    std::vector<std::unique_ptr<Client>> pages;
    for (int i = 0; i < kPages; ++i) {
        auto& page = pages.emplace_back(std::make_unique<Client>(port_));
        ASSERT_TRUE(page->Send(Get(port_, "/api/screen/events")));
        ASSERT_TRUE(page->ReadUntil("event: screen\ndata: ")) << i << ": " << page->received();
    }
    // Slow clients: each has sent part of a request head, and then a little more.
    const std::string request = Get(port_, "/api/status");
    std::vector<std::unique_ptr<Client>> slow;
    for (int i = 0; i < kSlow; ++i) {
        auto& client = slow.emplace_back(std::make_unique<Client>(port_));
        ASSERT_TRUE(client->Send(request.substr(0, 20)));
    }
    for (auto& client : slow) {
        ASSERT_TRUE(client->Send(request.substr(20, 3)));
    }

    const ToolResult status = device_.Tool({"status"});
    EXPECT_EQ(status.code, 0) << status.err;
    const ToolResult radio = device_.Tool({"radio", "off"});
    EXPECT_EQ(radio.code, 0) << radio.err;

    // Every page is still served: a change of the screen reaches each of them. (With no program in
    // front, nothing answers that it handled the turn; the shell's screen turns all the same.)
    device_.Tool({"rotate"});
    for (auto& page : pages) {
        ASSERT_TRUE(page->ReadUntil("\"width\":320")) << page->received();
    }
    // A client that never finishes its request is closed, unanswered.
    for (auto& client : slow) {
        EXPECT_EQ(client->ReadToEnd(), "");
    }
}

TEST_F(ApiLoadTest, ClientsThatPipelineAskForHeadsOrWaitToSendTheirBodyAreServed) {
    // Two requests in one write on one connection: two answers, in order, and the connection stays.
    Client pipelined(port_);
    ASSERT_TRUE(pipelined.Send(Get(port_, "/api/clock") + Get(port_, "/api/nothing")));
    ASSERT_TRUE(pipelined.ReadUntil("no such endpoint: GET /api/nothing")) << pipelined.received();
    EXPECT_TRUE(pipelined.received().starts_with("HTTP/1.1 200 OK\r\n")) << pipelined.received();
    EXPECT_NE(pipelined.received().find("HTTP/1.1 404 Not Found\r\n"), std::string::npos);
    ASSERT_TRUE(pipelined.Send(Get(port_, "/api/status")));
    EXPECT_TRUE(pipelined.ReadUntil("\"auth_host_pid\"")) << pipelined.received();

    // HEAD: a GET's head, its length and no body.
    Client head(port_);
    ASSERT_TRUE(head.Send("HEAD /api/clock HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                          "\r\nConnection: close\r\n\r\n"));
    const std::string& answer = head.ReadToEnd();
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n")) << answer;
    EXPECT_NE(answer.find("Content-Length: "), std::string::npos) << answer;
    EXPECT_TRUE(answer.ends_with("\r\n\r\n")) << answer;

    // A client that announces its body and waits to be told to send it (as curl does).
    const std::string body = R"({"on": false})";
    Client waiting(port_);
    ASSERT_TRUE(waiting.Send(
        "POST /api/radio HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
        "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\nExpect: 100-continue\r\n\r\n"));
    ASSERT_TRUE(waiting.ReadUntil("HTTP/1.1 100 Continue\r\n\r\n")) << waiting.received();
    ASSERT_TRUE(waiting.Send(body));
    ASSERT_TRUE(waiting.ReadUntil("HTTP/1.1 200 OK")) << waiting.received();
    EXPECT_NE(device_.Tool({"status"}).out.find("radio off"), std::string::npos);
}

TEST_F(ApiLoadTest, ConnectionsBeyondTheLimitAreRefusedWith503) {
    constexpr int kLimit = 128;  // the daemon's, besides the screen streams
    std::vector<std::unique_ptr<Client>> idle;
    for (int i = 0; i < kLimit; ++i) {
        idle.push_back(std::make_unique<Client>(port_));
    }
    Client refused(port_);
    const std::string& answer = refused.ReadToEnd();
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 503 ")) << answer;
    EXPECT_NE(answer.find("\r\n\r\n{\"error\":\"too many connections"), std::string::npos)
        << answer;

    // One of them sends its request: answered; and once they are gone the tool is answered.
    ASSERT_TRUE(idle.front()->Send(Get(port_, "/api/clock")));
    EXPECT_TRUE(idle.front()->ReadUntil("\"device_time\"")) << idle.front()->received();
    idle.clear();
    const ToolResult status = device_.Tool({"status"});
    EXPECT_EQ(status.code, 0) << status.err;
    std::ifstream log(device_.root() / "daemon.log");
    const std::string text{std::istreambuf_iterator<char>(log), {}};
    EXPECT_NE(text.find("connection refused: too many connections"), std::string::npos) << text;
}

// A connection to the device's socket, as a device program makes one.
int ConnectDeviceSocket(const std::filesystem::path& root) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (root / "device.sock").string();
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const timeval limit{30, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return fd;
}

std::size_t ThreadsOf(int pid) {
    std::size_t threads = 0;
    for ([[maybe_unused]] const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
        ++threads;
    }
    return threads;
}

TEST_F(ApiLoadTest, TheDaemonsThreadsStayFewWhateverRunsAndConnects) {
    constexpr int kPrograms = 40;
    constexpr int kConnections = 40;
    const int pid = device_.DaemonPid();
    ASSERT_GT(pid, 0);
    const std::size_t idle = ThreadsOf(pid);

    for (int i = 0; i < kPrograms; ++i) {
        ASSERT_EQ(device_.Tool({"start", "device_probe.exe", "wait"}).code, 0);
    }
    std::vector<int> connections;
    for (int i = 0; i < kConnections; ++i) {
        connections.push_back(ConnectDeviceSocket(device_.root()));
    }
    // A query after them is answered once the daemon has taken every one before it.
    const int query = ConnectDeviceSocket(device_.root());
    const std::string hello = "{\"hello\":\"query\"}\n";
    ASSERT_EQ(send(query, hello.data(), hello.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(hello.size()));
    char answer[64];
    EXPECT_GT(recv(query, answer, sizeof answer, 0), 0);
    close(query);

    EXPECT_NE(device_.Tool({"status"}).out.find(std::to_string(kPrograms) + " program(s) running"),
              std::string::npos);
    // Each program and each connection used to take a thread of its own.
    EXPECT_LE(ThreadsOf(pid), idle + 2) << "idle: " << idle;
    for (const int fd : connections) {
        close(fd);
    }
}

}  // namespace
}  // namespace handheld::testing
