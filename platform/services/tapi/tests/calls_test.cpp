// Incoming calls on the cellular line: the messages an application gets, screening with
// lineDrop and lineAccept, and what the call log says.
#include <thread>

#include "platform/host/clock_seam.h"
#include "platform/host/phone.h"
#include "platform/host/process.h"
#include "tapi_fixture.h"

namespace {

using namespace tapi_test;
using platform::phone::CallOutcome;

// What the callback saw, and what it does on a call's caller-id message.
enum class Action { kNone, kDrop, kAccept };
// Global because the callback is a plain function with no context pointer; SetUp and each table
// case reset it.
struct Screen {
    std::vector<Recorded> messages;
    std::vector<std::thread::id> threads;
    Action action = Action::kNone;
    DWORD caller_flags = 0;
    std::u16string caller;
    LONG request = 0;
};
Screen screen;

// Records every message and the thread that delivered it. On the caller-id message it reads the
// call info and drops or accepts from inside the callback, which works only because callbacks run
// outside the switch mutex.
void ScreeningCallback(DWORD device, DWORD message, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR p2,
                       DWORD_PTR p3) {
    screen.messages.push_back({device, message, instance, p1, p2, p3});
    screen.threads.push_back(std::this_thread::get_id());
    if (message != LINE_CALLINFO) {
        return;
    }
    // For LINE_CALLINFO the device parameter carries the call handle.
    const HCALL call = reinterpret_cast<HCALL>(static_cast<UINT_PTR>(device));
    // The extra 128 bytes leave room for the variable parts the caller id is read from.
    VarBuffer<LINECALLINFO> info(sizeof(LINECALLINFO) + 128);
    ASSERT_EQ(lineGetCallInfo(call, info.get()), 0);
    screen.caller_flags = info->dwCallerIDFlags;
    if (info->dwCallerIDSize != 0) {
        // The size includes the terminating NUL, which the table case compares against.
        screen.caller = info.Text(info->dwCallerIDOffset, info->dwCallerIDSize);
    }
    if (screen.action == Action::kDrop) {
        screen.request = lineDrop(call, nullptr, 0);
    } else if (screen.action == Action::kAccept) {
        screen.request = lineAccept(call, nullptr, 0);
    }
}

class Calls : public ::testing::Test {
  protected:
    // With a hidden window, messages reach the callback only through this thread's message loop,
    // hence PumpMessages; the line is opened with callback instance 1, which the expected messages
    // carry.
    void SetUp() override {
        screen = Screen{};
        app_ = Initialize(LINEINITIALIZEEXOPTION_USEHIDDENWINDOW, ScreeningCallback);
        ASSERT_EQ(lineOpen(app_, kCellular, &line_, 0x20000, 0, 1, 6, 0x14, nullptr), 0);
    }
    void TearDown() override {
        if (app_ != nullptr) {
            EXPECT_EQ(lineShutdown(app_), 0);
        }
    }
    // On a failed lookup it records the failure and returns kDialled, which no incoming call
    // expects, so the caller's check fails as well.
    static CallOutcome Outcome(std::int64_t id) {
        auto call = platform::phone::FindCall(id);
        EXPECT_TRUE(call) << call.error();
        return call ? call->outcome : CallOutcome::kDialled;
    }
    platform::testing::TempRoot root_;
    HLINEAPP app_ = nullptr;
    HLINE line_ = nullptr;
};

// Each case rings, checks that nothing arrived and the log still says ringing, pumps the loop,
// then compares the messages, the delivering thread, the caller id and the logged outcome.
TEST_F(Calls, ScreeningTable) {
    struct Case {
        std::optional<std::u16string_view> caller;
        Action action;
        CallOutcome outcome;
        DWORD flags;
        DWORD final_state;  // 0: no state change after offering
    } const cases[] = {
        {u"5551234567", Action::kDrop, CallOutcome::kDropped, LINECALLPARTYID_ADDRESS,
         LINECALLSTATE_IDLE},
        {u"5551234567", Action::kAccept, CallOutcome::kAccepted, LINECALLPARTYID_ADDRESS,
         LINECALLSTATE_ACCEPTED},
        {u"5551234567", Action::kNone, CallOutcome::kRinging, LINECALLPARTYID_ADDRESS, 0},
        {std::nullopt, Action::kNone, CallOutcome::kRinging, LINECALLPARTYID_BLOCKED, 0},
        {std::nullopt, Action::kDrop, CallOutcome::kDropped, LINECALLPARTYID_BLOCKED,
         LINECALLSTATE_IDLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        // Reset per case so one case's messages and request id do not leak into the next.
        screen = Screen{};
        screen.action = c.action;
        auto rung = platform::tapi::RingIncomingCall(c.caller);
        ASSERT_TRUE(rung) << rung.error();
        EXPECT_EQ(rung->offered_to, 1);
        // RingIncomingCall only queues; delivery waits for this thread's message loop, so the log
        // still says ringing here.
        EXPECT_TRUE(screen.messages.empty());  // nothing before the thread's message loop runs
        EXPECT_EQ(Outcome(rung->id), CallOutcome::kRinging);
        PumpMessages();

        ASSERT_GE(screen.messages.size(), 3u);
        // The call handle is the second parameter of the new-call message.
        const DWORD call = screen.messages[0].p2;
        const DWORD line = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(line_));
        std::vector<Recorded> expected = {
            {line, LINE_APPNEWCALL, 1, 0, call, LINECALLPRIVILEGE_OWNER},
            {call, LINE_CALLSTATE, 1, LINECALLSTATE_OFFERING, 0, 0},
            {call, LINE_CALLINFO, 1, LINECALLINFOSTATE_CALLERID, 0, 0},
        };
        // A drop or accept adds the reply for its request, with device 0, followed by the new call
        // state.
        if (c.final_state != 0) {
            EXPECT_GT(screen.request, 0);
            expected.push_back({0, LINE_REPLY, 1, static_cast<DWORD_PTR>(screen.request), 0, 0});
            expected.push_back({call, LINE_CALLSTATE, 1, c.final_state, 0, 0});
        }
        EXPECT_EQ(screen.messages, expected);
        for (std::thread::id thread : screen.threads) {
            EXPECT_EQ(thread, std::this_thread::get_id());
        }
        EXPECT_EQ(screen.caller_flags, c.flags);
        // The caller id text includes its terminating NUL; a withheld caller gives no text and the
        // blocked flag.
        EXPECT_EQ(screen.caller, c.caller ? std::u16string(*c.caller) + u'\0' : std::u16string());
        EXPECT_EQ(Outcome(rung->id), c.outcome);
    }
}

// The call is rung from another thread while this thread waits in GetMessageW, and the callback
// must still run on this thread.
TEST_F(Calls, CallsReachALoopWaitingOnAnotherThread) {
    screen.action = Action::kDrop;
    std::int64_t id = 0;
    std::thread ringer([&] {
        auto rung = platform::tapi::RingIncomingCall(u"0700");
        ASSERT_TRUE(rung);
        id = rung->id;
    });
    // The lock screen's loop: GetMessageW until the call was handled.
    MSG msg;
    // Five messages are the three offering ones plus the drop's reply and its idle state.
    while (screen.messages.size() < 5 && GetMessageW(&msg, nullptr, 0, 0)) {
        DispatchMessageW(&msg);
    }
    // Joined before reading id, which the ringer thread writes.
    ringer.join();
    EXPECT_EQ(Outcome(id), CallOutcome::kDropped);
    for (std::thread::id thread : screen.threads) {
        EXPECT_EQ(thread, std::this_thread::get_id());
    }
}

// Closing the line before pumping removes its queued messages, so the callback never runs and the
// call stays ringing.
TEST_F(Calls, ClosedLineHearsNothingMoreAndTheCallRings) {
    auto rung = platform::tapi::RingIncomingCall(u"0700");
    ASSERT_TRUE(rung);
    ASSERT_EQ(lineClose(line_), 0);
    PumpMessages();
    EXPECT_TRUE(screen.messages.empty());
    EXPECT_EQ(Outcome(rung->id), CallOutcome::kRinging);

    // No line open: the call is logged and rings.
    rung = platform::tapi::RingIncomingCall(u"0701");
    // With no line open the call is still logged but offered to nobody.
    ASSERT_TRUE(rung);
    EXPECT_EQ(rung->offered_to, 0);
    PumpMessages();
    EXPECT_TRUE(screen.messages.empty());
    EXPECT_EQ(Outcome(rung->id), CallOutcome::kRinging);
}

// Opens a monitor line with instance 2 and a data line with instance 3 beside the owner line with
// instance 1.
TEST_F(Calls, AcceptAndDropFollowTheCallState) {
    HLINE monitor = nullptr;
    ASSERT_EQ(
        lineOpen(app_, kCellular, &monitor, 0x20000, 0, 2, LINECALLPRIVILEGE_MONITOR, 0, nullptr),
        0);
    HLINE data = nullptr;
    ASSERT_EQ(lineOpen(app_, kDataLine, &data, 0x20000, 0, 3, 6, LINEMEDIAMODE_DATAMODEM, nullptr),
              0);
    auto rung = platform::tapi::RingIncomingCall(u"0700");
    ASSERT_TRUE(rung);
    EXPECT_EQ(rung->offered_to, 2);  // the data line takes no voice calls
    PumpMessages();
    HCALL owned = nullptr, watched = nullptr;
    for (const Recorded& r : screen.messages) {
        if (r.message != LINE_APPNEWCALL)
            continue;
        (r.p3 == LINECALLPRIVILEGE_OWNER ? owned : watched) =
            reinterpret_cast<HCALL>(static_cast<UINT_PTR>(r.p2));
        // The instance shows which line a handle came through: 1 for the owner line, 2 for the
        // monitor.
        EXPECT_EQ(r.instance, r.p3 == LINECALLPRIVILEGE_OWNER ? 1u : 2u);
    }
    ASSERT_NE(owned, nullptr);
    ASSERT_NE(watched, nullptr);
    EXPECT_NE(owned, watched);

    VarBuffer<LINECALLINFO> info(sizeof(LINECALLINFO) + 64);
    ASSERT_EQ(lineGetCallInfo(watched, info.get()), 0);
    EXPECT_EQ(info->hLine, monitor);
    // Owner and monitor counts are taken across the one shared call.
    EXPECT_EQ(info->dwNumOwners, 1u);
    EXPECT_EQ(info->dwNumMonitors, 1u);
    EXPECT_EQ(info->dwOrigin, LINECALLORIGIN_EXTERNAL);

    const char uui[] = "hello";
    struct Case {
        HCALL call;
        bool accept;
        const char* uui;
        DWORD size;
        LONG result;  // > 0: a request
    } const cases[] = {
        {watched, true, nullptr, 0, LINEERR_NOTOWNER},
        {watched, false, nullptr, 0, LINEERR_NOTOWNER},
        {owned, true, uui, 5, LINEERR_USERUSERINFOTOOBIG},
        {owned, true, uui, 0, 1},
        {owned, true, nullptr, 0, LINEERR_INVALCALLSTATE},
        {owned, false, nullptr, 0, 1},
        {owned, false, nullptr, 0, LINEERR_INVALCALLSTATE},
        {owned, true, nullptr, 0, LINEERR_INVALCALLSTATE},
        {nullptr, false, nullptr, 0, LINEERR_INVALCALLHANDLE},
    };
    // Order matters: each case acts on the state left by the ones before. The monitor may neither
    // accept nor drop, the first accept succeeds, a second accept fails, the drop succeeds, and
    // after it neither call works.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        const LONG result =
            c.accept ? lineAccept(c.call, c.uui, c.size) : lineDrop(c.call, c.uui, c.size);
        // Request ids come from a running counter, so only their sign is checked.
        if (c.result > 0) {
            EXPECT_GT(result, 0);
        } else {
            EXPECT_EQ(result, c.result);
        }
    }
    // Accepted, then dropped: the log keeps the last word.
    EXPECT_EQ(Outcome(rung->id), CallOutcome::kDropped);

    // The monitor saw both state changes.
    screen.messages.clear();
    // The accept and the drop queued state messages for the monitor's handle as well, seen only
    // once the loop is pumped.
    PumpMessages();
    std::vector<DWORD_PTR> monitor_states;
    for (const Recorded& r : screen.messages) {
        if (r.message == LINE_CALLSTATE && r.device == reinterpret_cast<UINT_PTR>(watched))
            monitor_states.push_back(r.p1);
    }
    EXPECT_EQ(monitor_states, (std::vector<DWORD_PTR>{LINECALLSTATE_ACCEPTED, LINECALLSTATE_IDLE}));

    // Closing the monitor line removes only its handle; the owner's handle keeps the shared call.
    ASSERT_EQ(lineClose(monitor), 0);
    EXPECT_EQ(lineGetCallInfo(watched, info.get()), LINEERR_INVALCALLHANDLE);
    EXPECT_EQ(lineGetCallInfo(owned, info.get()), 0);
}

TEST_F(Calls, CallInfoBuffers) {
    ASSERT_TRUE(platform::phone::SetOwnNumber(u"5550100"));
    auto rung = platform::tapi::RingIncomingCall(u"0123456789");
    ASSERT_TRUE(rung);
    PumpMessages();
    ASSERT_FALSE(screen.messages.empty());
    const HCALL call = reinterpret_cast<HCALL>(static_cast<UINT_PTR>(screen.messages[0].p2));

    // The fixed part is taken to end where dwAddressType begins; one byte less must be refused.
    const DWORD fixed = offsetof(LINECALLINFO, dwAddressType);
    VarBuffer<LINECALLINFO> too_small(fixed - 1);
    EXPECT_EQ(lineGetCallInfo(call, too_small.get()), LINEERR_STRUCTURETOOSMALL);
    // A refused call writes nothing beyond the first DWORD of the buffer.
    EXPECT_TRUE(too_small.UntouchedFrom(sizeof(DWORD)));

    VarBuffer<LINECALLINFO> fixed_only(fixed + 8);
    ASSERT_EQ(lineGetCallInfo(call, fixed_only.get()), 0);
    // Each variable part starts on a 4-byte boundary.
    const auto align = [](DWORD at) { return (at + 3u) & ~3u; };
    // Caller id first, then called id, each starting on a 4-byte boundary: with a 100-byte fixed
    // part that is 100 plus 22 bytes of caller id, rounded to 124, plus 16 bytes of called id,
    // 140.
    EXPECT_EQ(fixed_only->dwNeededSize,
              align(align(fixed) + sizeof(u"0123456789")) + sizeof(u"5550100"));
    // When the variable parts do not fit, only the fixed part is used, their sizes read 0 and
    // nothing past it is written.
    EXPECT_EQ(fixed_only->dwUsedSize, fixed);
    EXPECT_EQ(fixed_only->dwCallerIDFlags, LINECALLPARTYID_ADDRESS);
    EXPECT_EQ(fixed_only->dwCallerIDSize, 0u);
    EXPECT_TRUE(fixed_only.UntouchedFrom(fixed));

    VarBuffer<LINECALLINFO> full(fixed_only->dwNeededSize);
    ASSERT_EQ(lineGetCallInfo(call, full.get()), 0);
    // Eleven code units: ten digits and the terminating NUL.
    EXPECT_EQ(full.Text(full->dwCallerIDOffset, full->dwCallerIDSize),
              std::u16string(u"0123456789", 11));
    EXPECT_EQ(full.Text(full->dwCalledIDOffset, full->dwCalledIDSize),
              std::u16string(u"5550100", 8));
    EXPECT_EQ(full->hLine, line_);
    EXPECT_EQ(full->dwLineDeviceID, kCellular);
    EXPECT_EQ(full->dwMediaMode, LINEMEDIAMODE_INTERACTIVEVOICE);
    EXPECT_EQ(lineGetCallInfo(call, nullptr), LINEERR_INVALPOINTER);
}

// An event application reads its messages with lineGetMessage instead of a callback.
TEST_F(Calls, EventApplicationsTakeTheirMessages) {
    HANDLE event = nullptr;
    HLINEAPP events = Initialize(LINEINITIALIZEEXOPTION_USEEVENT, nullptr, &event);
    ASSERT_NE(event, nullptr);
    HLINE line = nullptr;
    ASSERT_EQ(lineOpen(events, kCellular, &line, 0x20000, 0, 7, 6, 0x14, nullptr), 0);

    LINEMESSAGE message;
    EXPECT_EQ(lineGetMessage(events, &message, 0), LINEERR_OPERATIONFAILED);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    // Under a fake clock a timed wait with nothing queued fails, and the device clock has moved on
    // by exactly the 5000 ms timeout.
    platform::clock::SetFakeTime(1'000'000);
    EXPECT_EQ(lineGetMessage(events, &message, 5000), LINEERR_OPERATIONFAILED);
    EXPECT_EQ(platform::clock::DeviceNowMs() - platform::clock::DeviceOffsetMs(), 1'005'000);
    platform::clock::ClearFakeTime();

    ASSERT_TRUE(platform::tapi::RingIncomingCall(u"0700"));
    // Ringing the call signals the event.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    std::vector<DWORD> ids;
    while (lineGetMessage(events, &message, 0) == 0) {
        ids.push_back(message.dwMessageID);
        EXPECT_EQ(message.dwCallbackInstance, 7u);
    }
    EXPECT_EQ(ids, (std::vector<DWORD>{LINE_APPNEWCALL, LINE_CALLSTATE, LINE_CALLINFO}));
    // Draining every message leaves the event unsignalled.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);

    EXPECT_EQ(lineGetMessage(app_, &message, 0), LINEERR_INVALAPPHANDLE);  // a window app
    EXPECT_EQ(lineGetMessage(events, nullptr, 0), LINEERR_INVALPOINTER);
    EXPECT_EQ(lineShutdown(events), 0);
    EXPECT_EQ(lineGetMessage(events, &message, 0), LINEERR_INVALAPPHANDLE);
    // The window application opened in SetUp is offered the same call through its own channel.
    PumpMessages();  // the window application got the call too
    EXPECT_EQ(screen.messages.size(), 3u);
}

// Shutting down before the loop runs discards the queued messages, so the callback never runs.
TEST_F(Calls, ShutdownStopsDelivery) {
    auto rung = platform::tapi::RingIncomingCall(u"0700");
    ASSERT_TRUE(rung);
    ASSERT_EQ(lineShutdown(app_), 0);
    app_ = nullptr;
    PumpMessages();
    EXPECT_TRUE(screen.messages.empty());
}

}  // namespace
