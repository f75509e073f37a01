// The display held for the authentication host: the relay says when an authentication is pending,
// and the display then gives the screen and the input to the host's windows alone. Driven here
// in one process with recorded connections, so that the moments between a host's end and the next
// host's lock screen are held still and looked at.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "display_server.h"
#include "lass_host_supervisor.h"
#include "lass_relay.h"
#include "platform/host/device_messages.h"
#include "platform/host/lass_host.h"

namespace handheld::daemon {
namespace {

using namespace platform::device_link;
using Json = nlohmann::json;
using std::chrono::milliseconds;

constexpr long kProgramPid = 100;
constexpr long kHostPid = 200;
constexpr long kNextHostPid = 300;
constexpr milliseconds kAnswerWait{10'000};  // bounds a wait for what is already on its way

// The lines a connection was sent.
struct Recorder {
    std::mutex mutex;
    std::vector<std::string> lines;

    std::vector<std::string> Take() {
        std::lock_guard lock(mutex);
        return std::exchange(lines, {});
    }
    void Add(const std::string& line) {
        std::lock_guard lock(mutex);
        lines.push_back(line);
    }
};

// A GUI program on the display that handles every input it is given at once.
struct Program {
    DisplayServer& display;
    Recorder inputs;
    std::uint64_t client = 0;

    Program(DisplayServer& d, long pid, const char* name) : display(d) {
        client = display.AddClient(pid, name, [this](const std::string& line) {
            if (const auto request = ParseMessage<InputRequest>(line)) {
                inputs.Add(line);
                display.OnHandled(client, request->seq, std::nullopt);
            }
            return true;
        });
    }
    void Show(std::uint64_t window) {
        display.OnScreen(
            client, Json{{"foreground", window}, {"windows", Json::array({{{"hwnd", window}}})}},
            "window " + std::to_string(window));
    }
    void Leave() { display.RemoveClient(client); }
};

std::vector<HostVerify> Requests(const std::vector<std::string>& lines) {
    std::vector<HostVerify> requests;
    for (const std::string& line : lines) {
        if (const auto message = ParseMessage<HostMessage>(line)) {
            if (const auto* verify = std::get_if<HostVerify>(&*message)) {
                requests.push_back(*verify);
            }
        }
    }
    return requests;
}

bool IsStartEvent(const HostVerify& request) {
    const auto parsed = FromJson<VerifyRequest>(request.request);
    return parsed && parsed->has_event && parsed->event == platform::lass::AE_DEVICE_START;
}

class LockGateTest : public ::testing::Test {
  protected:
    LockGateTest() {
        relay_.OnPendingChange(
            [this](bool pending) { display_.SetAuthenticationPending(pending); });
    }

    // A host connects and is asked for the start-up event before anything else; returns the
    // requests it was sent, start-up event first.
    std::vector<HostVerify> ConnectHost(long pid, Recorder& lines) {
        display_.SetAuthenticationHost(pid);
        host_number_ = relay_.HostConnected([&lines](const std::string& line) {
            lines.Add(line);
            return true;
        });
        std::vector<HostVerify> sent = Requests(lines.Take());
        EXPECT_FALSE(sent.empty());
        if (!sent.empty()) {
            EXPECT_TRUE(IsStartEvent(sent.front()));
        }
        return sent;
    }

    // What a person trying the device gets: the program in front, or the refusal.
    std::string TryClick() {
        const ApiAnswer answer = display_.Input(ClickInput{1}, kAnswerWait);
        if (!answer) {
            return "refused: " + answer.error().message;
        }
        return (*answer)["program"].is_null() ? "nobody" : (*answer)["program"].get<std::string>();
    }

    bool Locked() const { return display_.Current()["locked"].get<bool>(); }
    bool Blank() const {
        const Json current = display_.Current();
        return current["program"].is_null() && current["screen"]["windows"].empty();
    }
    // What other threads do: waits for the screen to come to `done`.
    bool WaitUntil(const std::function<bool(const Json&)>& done) {
        while (true) {
            const Json current = display_.Current();
            if (done(current)) {
                return true;
            }
            if (!display_.WaitForChange(current["version"].get<std::uint64_t>(), kAnswerWait)) {
                return false;
            }
        }
    }
    bool WaitUntilLocked() {
        return WaitUntil([](const Json& current) { return current["locked"].get<bool>(); });
    }

    DisplayServer display_;
    LassRelay relay_;
    std::uint64_t host_number_ = 0;
};

TEST_F(LockGateTest, AProgramBehindAPendingLockNeverGetsTheScreenOrInput) {
    Program program(display_, kProgramPid, "pick_probe.exe");
    program.Show(0x1000);
    // Until a host has answered the start-up event nobody knows whether a lock is pending.
    EXPECT_TRUE(Locked());
    EXPECT_TRUE(Blank());
    EXPECT_EQ(TryClick(), "refused: the device is locked: no program takes input");
    EXPECT_EQ(display_.View().foreground, 0u);

    Recorder host_lines;
    const auto start = ConnectHost(kHostPid, host_lines);
    ASSERT_EQ(start.size(), 1u);
    relay_.HostAnswer(HostAnswer{start[0].id, 1, 0});
    EXPECT_FALSE(Locked());
    EXPECT_EQ(TryClick(), "pick_probe.exe");
    EXPECT_EQ(program.inputs.Take().size(), 1u);
    EXPECT_EQ(display_.View().foreground, 0x1000u);

    // A lock: the request goes to the host, and the program loses the screen at once.
    auto verified = std::async(std::launch::async, [this] {
        return relay_.Verify(Json(VerifyRequest{}), [] { return false; });
    });
    // A failing check must not leave the request waiting for ever.
    const std::unique_ptr<LassRelay, void (*)(LassRelay*)> closing(
        &relay_, [](LassRelay* r) { r->Close(); });
    ASSERT_TRUE(WaitUntilLocked());
    EXPECT_TRUE(Blank());
    EXPECT_EQ(TryClick(), "refused: the device is locked: no program takes input");
    Program host(display_, kHostPid, "lasshost.exe");
    host.Show(0x2000);
    EXPECT_TRUE(display_.WaitForAuthenticationScreen(kAnswerWait));
    EXPECT_EQ(TryClick(), "lasshost.exe");
    EXPECT_EQ(display_.View().foreground, 0x2000u);
    // The program coming forward with a new window changes nothing while the lock stands.
    program.Show(0x1001);
    EXPECT_EQ(TryClick(), "lasshost.exe");

    // The host ends with its lock screen: blank and locked until the next host shows its own.
    const auto verify = Requests(host_lines.Take());
    ASSERT_EQ(verify.size(), 1u);
    host.Leave();
    relay_.HostGone(host_number_);
    EXPECT_TRUE(Locked());
    EXPECT_TRUE(Blank());
    EXPECT_EQ(TryClick(), "refused: the device is locked: no program takes input");
    EXPECT_EQ(display_.View().foreground, 0u);

    Recorder next_lines;
    const auto resent = ConnectHost(kNextHostPid, next_lines);
    ASSERT_EQ(resent.size(), 2u);
    EXPECT_EQ(resent[1].request, verify[0].request);
    relay_.HostAnswer(HostAnswer{resent[0].id, 1, 0});
    EXPECT_TRUE(Locked()) << "the lock's own request is still open";
    EXPECT_EQ(TryClick(), "refused: the device is locked: no program takes input");
    // A program claiming to be the host is not: only the host's own process shows.
    Program stranger(display_, kProgramPid + 1, "lasshost.exe");
    stranger.Show(0x3000);
    EXPECT_TRUE(Blank());
    Program next_host(display_, kNextHostPid, "lasshost.exe");
    next_host.Show(0x4000);
    EXPECT_EQ(TryClick(), "lasshost.exe");
    EXPECT_EQ(stranger.inputs.Take().size(), 0u);

    relay_.HostAnswer(HostAnswer{resent[1].id, 1, 0});
    ASSERT_TRUE(verified.get());
    EXPECT_FALSE(Locked());
    EXPECT_TRUE(program.inputs.Take().empty()) << "the program got input while locked";
}

// An input given to the host the moment it is killed went to nobody: it is refused, not taken for
// handled because the program it went to has ended.
TEST_F(LockGateTest, InputToAHostKilledBeforeTakingItIsRefused) {
    Recorder host_lines;
    const auto start = ConnectHost(kHostPid, host_lines);
    ASSERT_EQ(start.size(), 1u);
    relay_.HostAnswer(HostAnswer{start[0].id, 1, 0});
    auto verified = std::async(std::launch::async, [this] {
        return relay_.Verify(Json(VerifyRequest{}), [] { return false; });
    });
    const std::unique_ptr<LassRelay, void (*)(LassRelay*)> closing(
        &relay_, [](LassRelay* r) { r->Close(); });
    ASSERT_TRUE(WaitUntilLocked());
    // The host's lock screen takes the input's line, and the host dies before it handles it.
    std::promise<void> given;
    const std::uint64_t host =
        display_.AddClient(kHostPid, "lasshost.exe", [&given](const std::string& line) {
            if (ParseMessage<InputRequest>(line)) {
                given.set_value();
            }
            return true;
        });
    display_.OnScreen(host,
                      Json{{"foreground", 0x2000}, {"windows", Json::array({{{"hwnd", 0x2000}}})}},
                      "lock screen");
    auto tried = std::async(std::launch::async, [this] { return TryClick(); });
    given.get_future().wait();
    display_.RemoveClient(host);
    relay_.HostGone(host_number_);
    EXPECT_EQ(tried.get(), "refused: the device is locked: no program takes input");
    EXPECT_TRUE(Locked());
}

TEST(RestartBackoff, AHostThatLivedComesBackAtOnceOneThatKeepsEndingWaitsLonger) {
    using std::chrono::seconds;
    const struct {
        std::chrono::steady_clock::duration lived;
        milliseconds pause;
    } steps[] = {
        {seconds(5), milliseconds(0)},        // killed after a while: back at once
        {milliseconds(10), milliseconds(0)},  // one short life: still at once
        {milliseconds(10), milliseconds(50)},   {milliseconds(10), milliseconds(100)},
        {milliseconds(10), milliseconds(200)},  {milliseconds(10), milliseconds(400)},
        {milliseconds(10), milliseconds(800)},  {milliseconds(10), milliseconds(1600)},
        {milliseconds(10), milliseconds(2000)}, {milliseconds(10), milliseconds(2000)},
        {seconds(1), milliseconds(0)},  // it lived again: the count starts afresh
        {milliseconds(10), milliseconds(0)},    {milliseconds(10), milliseconds(50)},
    };
    RestartBackoff backoff;
    int step = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(step++);
        EXPECT_EQ(backoff.After(s.lived), s.pause);
    }
}

}  // namespace
}  // namespace handheld::daemon
