// A process's seat on the running device's telephone switch: calls that the device rings reach the
// process's open cellular line, and the process answers only once its application has handled
// them, with the outcome already in the call log.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "../../services/tapi/phone_store.h"
#include "platform/host/phone.h"
#include "platform/host/strings.h"
#include "tapi_fixture.h"

namespace {

using namespace tapi_test;
using Json = nlohmann::json;
using platform::phone::CallOutcome;

// The device's socket with nobody but the test behind it.
class FakeDevice {
  public:
    explicit FakeDevice(const std::filesystem::path& root) {
        const std::string path = (root / "device.sock").string();
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof(address.sun_path) - 1);
        listen_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ(bind(listen_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(listen(listen_, 4), 0);
    }
    ~FakeDevice() {
        if (peer_ >= 0) {
            close(peer_);
        }
        close(listen_);
    }

    // Takes the connection a lineOpen makes (on another thread: lineOpen waits for the seat)
    // and confirms the seat. False when none came.
    bool Seat() {
        pollfd p{listen_, POLLIN, 0};
        if (poll(&p, 1, 10000) != 1) {
            return false;
        }
        peer_ = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer_ < 0) {
            return false;
        }
        hello_ = Receive(/*pump=*/false);
        Send({{"seated", 1}});
        return true;
    }
    const std::optional<Json>& hello() const { return hello_; }
    void Send(const Json& message) {
        const std::string line = message.dump() + "\n";
        ASSERT_EQ(send(peer_, line.data(), line.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(line.size()));
    }
    // The next line, pumping the test thread's messages (the application's callbacks run there)
    // while it has not come. Bounded: nullopt when the process never answers.
    std::optional<Json> Receive(bool pump = true) {
        for (int round = 0; round < 2000; ++round) {
            if (const auto end = buffer_.find('\n'); end != std::string::npos) {
                Json message = Json::parse(buffer_.substr(0, end), nullptr, false);
                buffer_.erase(0, end + 1);
                return message;
            }
            if (pump) {
                PumpMessages();
            }
            pollfd p{peer_, POLLIN, 0};
            if (poll(&p, 1, 5) == 1) {
                char chunk[4096];
                const ssize_t n = recv(peer_, chunk, sizeof chunk, 0);
                if (n <= 0) {
                    return std::nullopt;
                }
                buffer_.append(chunk, static_cast<std::size_t>(n));
            }
        }
        return std::nullopt;
    }

  private:
    int listen_ = -1;
    int peer_ = -1;
    std::string buffer_;
    std::optional<Json> hello_;
};

enum class Action { kNone, kDrop, kAccept };
Action action = Action::kNone;
std::u16string seen_caller;

void ScreeningCallback(DWORD device, DWORD message, DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    if (message != LINE_CALLINFO) {
        return;
    }
    const HCALL call = reinterpret_cast<HCALL>(static_cast<UINT_PTR>(device));
    VarBuffer<LINECALLINFO> info(sizeof(LINECALLINFO) + 128);
    ASSERT_EQ(lineGetCallInfo(call, info.get()), 0);
    seen_caller = info->dwCallerIDSize == 0
                      ? u"(withheld)"
                      : info.Text(info->dwCallerIDOffset, info->dwCallerIDSize - 2);
    if (action == Action::kDrop) {
        lineDrop(call, nullptr, 0);
    } else if (action == Action::kAccept) {
        lineAccept(call, nullptr, 0);
    }
}

TEST(DeviceSwitch, TheDevicesCallsReachTheOpenLineAndAreAnsweredWithTheOutcomeLogged) {
    platform::testing::TempRoot root;
    FakeDevice device(root.path());
    HLINEAPP app = Initialize(LINEINITIALIZEEXOPTION_USEHIDDENWINDOW, ScreeningCallback);
    bool seated = false;
    std::thread switch_side([&] { seated = device.Seat(); });
    HLINE line = nullptr;
    const LONG opened = lineOpen(app, kCellular, &line, 0x20000, 0, 1, 6, 0x14, nullptr);
    switch_side.join();
    ASSERT_EQ(opened, 0);
    ASSERT_TRUE(seated) << "lineOpen did not take a seat on the device's switch";
    ASSERT_TRUE(device.hello() && device.hello()->is_object());
    EXPECT_EQ((*device.hello())["hello"], "line");

    struct Case {
        Json caller;
        Action action;
        std::u16string seen;
        CallOutcome outcome;
    } const cases[] = {
        {"+15550001111", Action::kDrop, u"+15550001111", CallOutcome::kDropped},
        {"0700", Action::kAccept, u"0700", CallOutcome::kAccepted},
        {"0701", Action::kNone, u"0701", CallOutcome::kRinging},
        {nullptr, Action::kDrop, u"(withheld)", CallOutcome::kDropped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caller.dump());
        action = c.action;
        seen_caller.clear();
        const std::u16string number =
            c.caller.is_null() ? u"" : platform::Utf8ToUtf16(c.caller.get<std::string>());
        const auto id = platform::phone::LogCall(platform::phone::CallDirection::kIncoming, number,
                                                 c.caller.is_null(), CallOutcome::kRinging, u"");
        ASSERT_TRUE(id) << id.error();
        device.Send({{"offer", *id}, {"caller", c.caller}});
        const auto answer = device.Receive();
        ASSERT_TRUE(answer) << "no answer to the offer";
        EXPECT_EQ(*answer, (Json{{"offered", *id}, {"lines", 1}, {"handled", true}}));
        EXPECT_EQ(seen_caller, c.seen);
        // The answer comes after the outcome is in the log, never before.
        const auto logged = platform::phone::FindCall(*id);
        ASSERT_TRUE(logged) << logged.error();
        EXPECT_EQ(logged->outcome, c.outcome);
    }

    // With the line closed the process takes no calls.
    ASSERT_EQ(lineClose(line), 0);
    device.Send({{"offer", 99}, {"caller", "0702"}});
    const auto answer = device.Receive();
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, (Json{{"offered", 99}, {"lines", 0}, {"handled", true}}));
    EXPECT_EQ(lineShutdown(app), 0);
}

}  // namespace
