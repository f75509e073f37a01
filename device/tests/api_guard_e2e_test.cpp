// The daemon's API as a stranger meets it: requests that do not come from the device's own page or
// tool are refused and logged, the logs keep one record per line whatever a request's path holds,
// they stay bounded, and the root's files are the owner's alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "raw_http_client.h"
#include "tool_runner.h"

namespace handheld::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kFakeTime = 1'900'000'000'000;

// Sends `request` as it is on a connection of its own and returns all the daemon answers.
std::string RawRequest(int port, const std::string& request) {
    Client client(port);
    return client.Send(request) ? client.ReadToEnd() : std::string();
}

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class ApiGuardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        device_.Boot();
        port_ = device_.DaemonPort();
        ASSERT_GT(port_, 0);
        own_host_ = "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n";
    }

    TestDevice device_{kFakeTime};
    int port_ = 0;
    std::string own_host_;
};

TEST_F(ApiGuardTest, RefusesWhatAForeignPageSends) {
    struct Case {
        const char* what;
        std::string head;  // request line and headers, without the blank line that ends them
        std::string body;
        int status;
    };
    const std::string own_origin = "Origin: http://127.0.0.1:" + std::to_string(port_) + "\r\n";
    const std::string json = "Content-Type: application/json\r\n";
    const std::string radio = R"({"on": false})";
    const Case cases[] = {
        {"the tool's read", "GET /api/status HTTP/1.1\r\n" + own_host_, "", 200},
        {"the page's change", "POST /api/radio HTTP/1.1\r\n" + own_host_ + own_origin + json, radio,
         200},
        {"a rebound host name",
         "GET /api/registry?key=HKLM HTTP/1.1\r\nHost: evil.example:" + std::to_string(port_) +
             "\r\n",
         "", 403},
        {"no host", "GET /api/status HTTP/1.0\r\n", "", 403},
        {"a foreign page's read",
         "GET /api/status HTTP/1.1\r\n" + own_host_ + "Origin: http://evil.example\r\n", "", 403},
        {"a foreign page's change",
         "POST /api/radio HTTP/1.1\r\n" + own_host_ + "Origin: http://evil.example\r\n" + json,
         radio, 403},
        {"a plain-text change",
         "POST /api/radio HTTP/1.1\r\n" + own_host_ + "Content-Type: text/plain;charset=UTF-8\r\n",
         radio, 403},
        {"a change without a type", "POST /api/stop HTTP/1.1\r\n" + own_host_, "{}", 403},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string answer =
            RawRequest(port_, c.head + "Connection: close\r\nContent-Length: " +
                                  std::to_string(c.body.size()) + "\r\n\r\n" + c.body);
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 " + std::to_string(c.status) + " ")) << answer;
        if (c.status == 403) {
            EXPECT_NE(answer.find("{\"error\":\"refused: "), std::string::npos) << answer;
        }
    }
    // Still running, the radio as the page left it, and each refusal said in the daemon's log.
    EXPECT_EQ(device_.Tool({"status"}).code, 0);
    const std::string log = ReadFile(device_.root() / "daemon.log");
    EXPECT_NE(log.find("GET /api/registry refused: the request's host is not this device"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("POST /api/radio refused: a page of another origin (http://evil.example)"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("POST /api/stop refused: POST must send application/json"),
              std::string::npos)
        << log;
}

TEST_F(ApiGuardTest, LogsEscapeControlCharactersOfAPath) {
    for (const char* path : {"/%0d%0aFORGED", "/%00", "/api/%0aFORGED"}) {
        SCOPED_TRACE(path);
        const std::string answer = RawRequest(port_, std::string("GET ") + path + " HTTP/1.1\r\n" +
                                                         own_host_ + "Connection: close\r\n\r\n");
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 404 ")) << answer;
    }
    const std::string log = ReadFile(device_.root() / "daemon.log");
    EXPECT_EQ(log.find('\0'), std::string::npos);
    EXPECT_EQ(log.find("\nFORGED"), std::string::npos) << log;
    EXPECT_EQ(log.find('\r'), std::string::npos) << log;
    EXPECT_NE(log.find("GET /\\x0d\\x0aFORGED 404"), std::string::npos) << log;
    EXPECT_NE(log.find("GET /\\x00 404"), std::string::npos) << log;
}

TEST_F(ApiGuardTest, FilesOfTheRootAreTheOwnersAlone) {
    // A few things that write into the root: the registry, the device log, the clock.
    ASSERT_EQ(device_.Tool({"radio", "off"}).code, 0);
    ASSERT_EQ(device_.Tool({"clock", "set", "2031-02-03T04:05:06"}).code, 0);
    device_.RegSet("HKLM\\Software\\DeviceTests", "Mode", "REG_SZ", "x");
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(device_.root())) {
        struct stat info {};
        ASSERT_EQ(lstat(entry.path().c_str(), &info), 0);
        if (S_ISLNK(info.st_mode)) {
            continue;
        }
        SCOPED_TRACE(entry.path().string());
        const auto mode = info.st_mode & 0777;
        if (S_ISDIR(info.st_mode)) {
            EXPECT_EQ(mode, 0700u) << std::oct << mode;
        } else {
            EXPECT_EQ(mode & 077, 0u) << std::oct << mode;
            ++files;
        }
    }
    struct stat root {};
    ASSERT_EQ(stat(device_.root().c_str(), &root), 0);
    EXPECT_EQ(root.st_mode & 0777, 0700u) << std::oct << (root.st_mode & 0777);
    for (const char* name : {"registry.db", "device.log", "daemon.log"}) {
        EXPECT_TRUE(fs::exists(device_.root() / name)) << name;
    }
    EXPECT_GE(files, 3);
}

TEST(ApiLogs, AreRotatedAtTheirLimitKeepingThePreviousFile) {
    constexpr std::uintmax_t kLimit = 2048;
    TestDevice device(kFakeTime);
    device.AddEnvironment("HANDHELD_LOG_LIMIT=" + std::to_string(kLimit));
    device.Boot();
    // Every request is a line of the daemon's log; every radio change one of the device's.
    for (int i = 0; i < 60; ++i) {
        ASSERT_EQ(device.Tool({"radio", i % 2 == 0 ? "off" : "on"}).code, 0);
    }
    for (const char* name : {"daemon.log", "device.log"}) {
        SCOPED_TRACE(name);
        const fs::path log = device.root() / name;
        fs::path previous = log;
        previous += ".1";
        ASSERT_TRUE(fs::exists(previous));
        EXPECT_FALSE(fs::exists(device.root() / (std::string(name) + ".2")));
        // A file is moved aside once it reached the limit: it holds at most one line more.
        EXPECT_LT(fs::file_size(log), kLimit + 512);
        EXPECT_GE(fs::file_size(previous), kLimit);
        EXPECT_LT(fs::file_size(previous), kLimit + 512);
    }
    // The newest lines are in the current file.
    EXPECT_NE(ReadFile(device.root() / "device.log").find("radio on"), std::string::npos);
}

}  // namespace
}  // namespace handheld::testing
