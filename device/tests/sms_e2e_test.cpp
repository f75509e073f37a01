// Remote requests by SMS, the outbox, the inbox and the contacts, end to end: a device in a
// temporary root driven through the handheld tool, with the real rule client loaded by the
// device. The stock authentication plugin answers at once, so a lock leaves its record behind
// without waiting for a lock screen.
#include <gtest/gtest.h>
#include <chrono>
#include <nlohmann/json.hpp>
#include <regex>

#include "http/client.h"
#include "platform/host/clock_seam.h"
#include "tool_runner.h"

namespace handheld::testing {
namespace {

using Json = nlohmann::json;

// The registry keys and values below are where the device keeps its lock record and settings; the
// tests read and write them directly.
constexpr char kGeneral[] = "HKLM\\SOFTWARE\\Pelmora\\Tarvel\\General";
constexpr char kConfiguration[] = "HKLM\\SOFTWARE\\Pelmora\\Tarvel\\Configuration";
constexpr char kLap[] = "HKLM\\Comm\\Zadedodu\\LASSD\\LAP";
constexpr char kPassword[] = "secret1";
// This is the exact output of "sms receive" when the rule client claims a message.
constexpr char kClaimed[] = "claimed by {3AB4C10E-673C-494c-98A2-CC2E91A48115} (sms_qz.dll)\n";

// A fixed device start time in milliseconds. Stamps made by the secure helper are this divided by
// 1000, which makes the expected stamp predictable.
std::int64_t StartMs() {
    return *platform::clock::FromSystemTime(SYSTEMTIME{2030, 1, 0, 31, 12, 0, 0, 0}, true);
}

// regex_search matches anywhere, so patterns use ^ and $ when the whole output must match.
bool Matches(const std::string& text, const std::string& pattern) {
    return std::regex_search(text, std::regex(pattern));
}

class SmsDeviceTest : public ::testing::Test {
  protected:
    // Each test gets its own device whose clock starts at StartMs.
    SmsDeviceTest() : device_(StartMs()) {}

    ToolResult Tool(std::vector<std::string> args) const { return device_.Tool(std::move(args)); }

    // A running device with the suite set up by its first run (password kPassword), the stock
    // plugin active.
    void SetUpSuite() const {
        device_.BootWithSuite();
        // Sets ActiveLap to the stock plugin, which answers at once.
        device_.RegSet(kLap, "ActiveLap", "REG_SZ", "lap_pw");
    }

    // Receiving succeeds with exit code 0 whether or not the message is claimed. The outcome is
    // read from the returned output.
    std::string Receive(const std::string& from, const std::string& text) const {
        const ToolResult received = Tool({"sms", "receive", from, text});
        EXPECT_EQ(received.code, 0) << received.err;
        return received.out;
    }

    // These are the six values a lock writes. The defaulted == lets a whole record be compared at
    // once.
    struct Record {
        std::string lock, state, type, number, axn, note;
        bool operator==(const Record&) const = default;
    };
    Record ReadRecord() const {
        return {device_.RegGet(kGeneral, "TarvelLock"),
                device_.RegGet(kGeneral, "LockState"),
                device_.RegGet(kGeneral, "LockType"),
                device_.RegGet(kGeneral, "SmsIncomingPhoneNumber"),
                device_.RegGet(kGeneral, "AXN"),
                device_.RegGet(kConfiguration, "RLMNoteData1")};
    }

    // What the unlock leaves (the plugin here clears nothing itself).
    void Unlock() const {
        // Only the three lock flags are reset. The sender number, AXN and note stay, which later
        // checks rely on.
        device_.RegSet(kGeneral, "TarvelLock", "REG_SZ", "no");
        device_.RegSet(kGeneral, "LockState", "REG_SZ", "no");
        device_.RegSet(kGeneral, "LockType", "REG_SZ", "");
    }

    TestDevice device_;
};

TEST_F(SmsDeviceTest, RemoteRequestsLockOnlyWithTheRightPasswordAndNeverTwice) {
    // The sender's helper needs no device; its stamp is the device clock.
    const ToolResult secure = Tool({"sms", "secure", "--password", kPassword, "lock"});
    ASSERT_EQ(secure.code, 0) << secure.err;
    const std::string stamp = std::to_string(StartMs() / 1000);
    // The signed request is "#RL1", the command, the stamp in seconds, and 32 hex digits, ending
    // with a newline.
    ASSERT_TRUE(Matches(secure.out, "^#RL1 LOCK " + stamp + " [0-9a-f]{32}\n$")) << secure.out;
    // Drops the trailing newline so the string can be sent as the message text.
    const std::string secure_lock = secure.out.substr(0, secure.out.size() - 1);

    SetUpSuite();
    const Record untouched = ReadRecord();
    ASSERT_EQ(untouched.lock, "no");

    // Nothing but an exact request with the right password is claimed; the rest is left in the
    // inbox, as it came, and the rule client's reason comes with the answer.
    const std::vector<std::string> refused = {
        "TarvelSecurityForTreo LOCK wrong1",  "TarvelSecurityForTreo LOCK Secret1",
        "tarvelsecurityfortreo LOCK secret1", "TarvelSecurityForTreo  LOCK secret1",
        "TarvelSecurityForTreo KILL secret1", "Are we still meeting at noon?",
    };
    // The refused texts are a wrong password, a password differing only in case, a keyword in
    // lower case, a doubled space, an unknown command, and ordinary text.
    for (const std::string& text : refused) {
        SCOPED_TRACE(text);
        const std::string received = Receive("+15550000", text);
        EXPECT_TRUE(Matches(received,
                            "^sms_qz: message from \\+15550000: (refused: |not a remote request)"
                            "[^\n]*\nnot claimed: in the inbox as #\\d+\n$"))
            << received;
        EXPECT_EQ(ReadRecord(), untouched);
    }

    // For NOTE, everything after the password becomes the note, and AXN records the command.
    EXPECT_EQ(Receive("+15551234", "TarvelSecurityForTreo NOTE secret1 Please call 555 0101"),
              kClaimed);
    EXPECT_EQ(ReadRecord(), (Record{"yes", "yes", "By: Remote Lock", "+15551234", "NOTE",
                                    "Please call 555 0101"}));
    Unlock();
    // The note is cleared so that the empty note expected for the next LOCK is not just left over.
    device_.RegSet(kConfiguration, "RLMNoteData1", "REG_SZ", "");

    EXPECT_EQ(Receive("+15551234", "TarvelSecurityForTreo LOCK secret1"), kClaimed);
    EXPECT_EQ(ReadRecord(), (Record{"yes", "yes", "By: Remote Lock", "+15551234", "LOCK", ""}));
    Unlock();

    // A signed request is claimed from a number other than the ones used before.
    EXPECT_EQ(Receive("+15559876", secure_lock), kClaimed);
    const Record secure_record{"yes", "yes", "By: Remote Lock", "+15559876", "LOCK", ""};
    EXPECT_EQ(ReadRecord(), secure_record);
    Unlock();
    // A captured request played again is refused, from any number.
    EXPECT_TRUE(Matches(Receive("+15550000", secure_lock), "refused: [^\n]*\nnot claimed"));
    EXPECT_EQ(ReadRecord().lock, "no");
    EXPECT_EQ(ReadRecord().number, "+15559876");

    // A later stamp is a new request; the note travels in the signed text.
    const ToolResult note = Tool({"sms", "secure", "--password", kPassword, "--stamp",
                                  std::to_string(StartMs() / 1000 + 5), "note", "Reward offered"});
    ASSERT_EQ(note.code, 0) << note.err;
    EXPECT_EQ(Receive("+15559876", note.out.substr(0, note.out.size() - 1)), kClaimed);
    EXPECT_EQ(ReadRecord(),
              (Record{"yes", "yes", "By: Remote Lock", "+15559876", "NOTE", "Reward offered"}));

    // The inbox holds exactly the refused messages, in order.
    const ToolResult inbox = Tool({"sms", "inbox", "--json"});
    ASSERT_EQ(inbox.code, 0) << inbox.err;
    std::vector<std::string> texts;
    const Json parsed = Json::parse(inbox.out);
    for (const Json& message : parsed["messages"]) {
        EXPECT_EQ(message["from"], "+15550000");
        texts.push_back(message["text"]);
    }
    std::vector<std::string> expected = refused;
    expected.push_back(secure_lock);
    EXPECT_EQ(texts, expected);
    const ToolResult listed = Tool({"sms", "inbox"});
    // The plain listing puts the id, time and sender on one line, with the text indented below.
    EXPECT_TRUE(Matches(listed.out,
                        "#\\d+ 2030-01-31T\\d\\d:\\d\\d:\\d\\d from \\+15550000\n    "
                        "Are we still meeting at noon\\?\n"))
        << listed.out;

    // The device log names senders and outcomes, never a password.
    const ToolResult log = Tool({"log"});
    EXPECT_NE(log.out.find("sms from +15551234: claimed by {3AB4C10E"), std::string::npos)
        << log.out;
    // Neither the right nor a wrong password may appear in the log.
    EXPECT_EQ(log.out.find(kPassword), std::string::npos) << log.out;
    EXPECT_EQ(log.out.find("wrong1"), std::string::npos) << log.out;
}

TEST_F(SmsDeviceTest, RemoteLockOffLeavesEveryRequestInTheInbox) {
    SetUpSuite();
    // With remote lock off, even a correct request is refused, and no sender number is recorded.
    device_.RegSet(kConfiguration, "RemoteLock", "REG_SZ", "no");
    EXPECT_TRUE(Matches(Receive("+15551234", "TarvelSecurityForTreo LOCK secret1"),
                        "refused: [^\n]*while remote lock is off\nnot claimed"));
    EXPECT_EQ(device_.RegGet(kGeneral, "TarvelLock"), "no");
    EXPECT_EQ(device_.RegGet(kGeneral, "SmsIncomingPhoneNumber"), "");
}

TEST_F(SmsDeviceTest, OutboxShowsWhatProgramsSent) {
    // The outbox is read from the store, so it can be listed before any boot.
    EXPECT_EQ(Tool({"sms", "outbox"}).out, "the outbox is empty\n");
    device_.Boot();
    const ToolResult sent = Tool({"run", "sms_sender.exe", "+15551234 Locked by SMS. AXN: LOCK"});
    ASSERT_EQ(sent.code, 0) << sent.err;
    const ToolResult outbox = Tool({"sms", "outbox"});
    ASSERT_EQ(outbox.code, 0) << outbox.err;
    // The 48 bytes are the 24 characters of the text in UTF-16. Class 1, options 0 and status
    // report come from the parameters sms_sender sets.
    EXPECT_TRUE(
        Matches(outbox.out,
                "^#\\d+ 2030-01-31T\\d\\d:\\d\\d:\\d\\d to \\+15551234 \\(international\\)\n"
                "    Locked by SMS\\. AXN: LOCK\n"
                "    \\[protocol \"Microsoft Text SMS Protocol\", encoding optimal, "
                "options 0x00000000, message options 0x00000002, class 1, replace none, "
                "service centre default, validity default, header none, 48 bytes\\]\n$"))
        << outbox.out;
    // The outbox is in the device's store: it reads the same with the device off.
    ASSERT_EQ(Tool({"stop"}).code, 0);
    EXPECT_EQ(Tool({"sms", "outbox"}).out, outbox.out);
}

// Exit code 2 marks a command-line error and 1 a failure at run time. In every case nothing is
// printed to standard output.
TEST_F(SmsDeviceTest, SmsVerbsRefuseBadInput) {
    const struct {
        std::vector<std::string> args;
        int code;
        const char* message;
    } cases[] = {
        {{"sms"}, 2, "usage:"},
        {{"sms", "receive", "+1"}, 2, "usage:"},
        {{"sms", "receive", "+1", "hi"}, 1, "no device is running"},
        {{"sms", "outbox", "extra"}, 2, "usage:"},
        {{"sms", "secure", "lock"}, 2, "usage:"},
        {{"sms", "secure", "--password", "", "lock"}, 2, "password is empty"},
        {{"sms", "secure", "--password", "p", "note"}, 2, "usage:"},
        {{"sms", "secure", "--password", "p", "note", " padded"}, 2, "space"},
        {{"sms", "secure", "--password", "p", "--stamp", "-5", "lock"}, 2, "stamp"},
        {{"sms", "secure", "--password", "p", "--stamp", "1234567890123", "lock"}, 2, "stamp"},
        {{"sms", "secure", "--password", "p", "unlock"}, 2, "usage:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        const ToolResult result = Tool(c.args);
        EXPECT_EQ(result.code, c.code);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
    // Once the device is running, an empty sender gets past the command line but is refused by the
    // device. The inbox stays empty.
    device_.Boot();
    const ToolResult empty_sender = Tool({"sms", "receive", "", "hi"});
    EXPECT_EQ(empty_sender.code, 1);
    EXPECT_NE(empty_sender.err.find("needs a sender"), std::string::npos) << empty_sender.err;
    EXPECT_EQ(Tool({"sms", "inbox"}).out, "the inbox is empty\n");
}

TEST_F(SmsDeviceTest, ContactsWithTheDeviceOffAndThroughTheApi) {
    // Contacts are edited with the device off. Ids start at 1, and a line lists only the fields
    // that are not empty.
    const ToolResult added =
        Tool({"contacts", "add", "--name", "Ann Owner", "--email", "ann@example.com", "--home",
              "555-0101", "--work", "555-0202", "--assistant", "555-0303"});
    ASSERT_EQ(added.code, 0) << added.err;
    EXPECT_EQ(added.out,
              "1  Ann Owner  email ann@example.com  home 555-0101  work 555-0202  assistant "
              "555-0303\n");
    ASSERT_EQ(Tool({"contacts", "add", "--name", "Bob", "--email2", "bob@example.com"}).code, 0);
    // Setting --work to "" clears the field, so it drops out of the line while work2 appears.
    const ToolResult edited = Tool({"contacts", "edit", "1", "--work", "", "--work2", "555-0404"});
    ASSERT_EQ(edited.code, 0) << edited.err;
    EXPECT_EQ(edited.out,
              "1  Ann Owner  email ann@example.com  home 555-0101  work2 555-0404  assistant "
              "555-0303\n");
    EXPECT_EQ(Tool({"contacts", "list"}).out, edited.out + "2  Bob  email2 bob@example.com\n");

    const struct {
        std::vector<std::string> args;
        int code;
        const char* message;
    } refused[] = {
        {{"contacts", "add", "--email", "x@y"}, 2, "usage:"},
        {{"contacts", "add", "--name", " "}, 2, "needs a name"},
        {{"contacts", "add", "--name", "Cy", "--home"}, 2, "usage:"},
        {{"contacts", "add", "--name", "Cy", "--home", std::string(300, '5')}, 2, "longer"},
        {{"contacts", "edit", "9", "--home", "1"}, 1, "no contact 9"},
        {{"contacts", "remove", "9"}, 1, "no contact 9"},
        {{"contacts", "remove", "x"}, 2, "not a contact id"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.args.back());
        const ToolResult result = Tool(r.args);
        EXPECT_EQ(result.code, r.code);
        EXPECT_NE(result.err.find(r.message), std::string::npos) << result.err;
    }
    EXPECT_EQ(Tool({"contacts", "list"}).out, edited.out + "2  Bob  email2 bob@example.com\n");

    // The page's endpoints edit the same store.
    device_.Boot();
    const http::Client api(device_.DaemonPort());
    auto list = api.Get("/api/contacts");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->status, 200);
    EXPECT_EQ(Json::parse(list->body)["contacts"].size(), 2u);
    auto posted = api.Post("/api/contacts", R"({"name":"Cy Dee","home":"1"})");
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->status, 200);
    // The page adds to the same store, so the next id after the two tool-made contacts is 3.
    EXPECT_EQ(Json::parse(posted->body)["id"], 3);
    auto put = api.Send("PUT", "/api/contacts/3", R"({"home":"2"})", "application/json");
    ASSERT_TRUE(put);
    EXPECT_EQ(Json::parse(put->body)["home"], "2");
    // A change says it is JSON, as the page's do, even without a body.
    EXPECT_EQ(api.Send("DELETE", "/api/contacts/2")->status, 403);
    EXPECT_EQ(api.Send("DELETE", "/api/contacts/2", "", "application/json")->status, 200);
    EXPECT_EQ(api.Send("DELETE", "/api/contacts/2", "", "application/json")->status, 404);
    EXPECT_EQ(api.Get("/api/contacts/zz")->status, 400);
    EXPECT_EQ(api.Post("/api/contacts", "{")->status, 400);
    EXPECT_EQ(api.Post("/api/sms/receive", R"({"from":""})")->status, 400);
    // The tool's remove, run while the device runs, edits the same store the API just changed.
    EXPECT_EQ(Tool({"contacts", "remove", "1"}).out, "removed contact 1\n");
    EXPECT_EQ(Tool({"contacts", "list"}).out, "3  Cy Dee  home 2\n");
}

}  // namespace
}  // namespace handheld::testing
