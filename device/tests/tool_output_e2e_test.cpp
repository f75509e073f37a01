// The acting verbs on a running device, verb by verb: on success they print nothing when stdout is
// not a terminal or with --quiet, the screen they leave on a terminal, and the daemon's answer with
// --json; what they cannot do exits 1 and a bad command line 2, each saying why. input_probe.exe
// (an edit, a combo box, soft keys "Ask" and "Menu", a Yes/No message box) is in front throughout.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "tool_runner.h"

namespace handheld::testing {
namespace {

using Json = nlohmann::json;

// Searches for the pattern anywhere in the text, so it need not match the whole output.
bool Matches(const std::string& text, const std::string& pattern) {
    return std::regex_search(text, std::regex(pattern));
}

class ToolOutputTest : public ::testing::Test {
  protected:
    ToolOutputTest() : device_(1'900'000'000'000) {}

    // Each test starts with input_probe.exe's dialog in front, waiting until its status line reads
    // Said: nothing.
    void SetUp() override {
        device_.Boot();
        ASSERT_EQ(device_.Tool({"start", "input_probe.exe"}).code, 0);
        device_.WaitForScreen([](const std::string& t) { return Matches(t, "\"Said: nothing\""); });
    }

    TestDevice device_;
};

// How the verb is run, and what it prints on success.
enum class Mode { kPipe, kQuietOnTerminal, kTerminal, kJson };

TEST_F(ToolOutputTest, EachActingVerbPrintsAsItsOutputAsks) {
    const struct {
        // Run before the verb in every mode, since each answer closes the message box the previous
        // mode opened.
        std::vector<std::string> before;  // puts up what the verb acts on (a message box)
        std::vector<std::string> args;
        const char* shows;  // on the screen after it
    } verbs[] = {
        {{}, {"type", "1001", "abc"}, "edit 1001 \"(abc)+\""},
        {{}, {"type", "--replace", "1001", "xyz"}, "edit 1001 \"xyz\" @"},
        {{}, {"clear", "1001"}, "edit 1001 @"},
        {{}, {"click", "1003"}, "static 1003 \"Said: nothing\""},
        {{}, {"pick", "1002", "2"}, "combobox 1002 \"Blue\""},
        {{}, {"menu", "say hello"}, "static 1003 \"Said: Hello\""},
        {{"menu", "ASK"}, {"answer", "&yes"}, "static 1003 \"Said: Yes\""},
        {{"menu", "40001"}, {"answer", "no"}, "static 1003 \"Said: No\""},
        {{}, {"tap", "120", "150"}, "dialog \\(template 102\\)"},
        {{}, {"key", "tab"}, "dialog \\(template 102\\)"},
        {{}, {"rotate"}, "dialog \\(template 102\\)"},
    };
    // Every verb runs four times in a row on the same dialog, so type appends abc each time, hence
    // the pattern (abc)+, while --replace sets the whole text.
    for (const auto& verb : verbs) {
        for (const Mode mode :
             {Mode::kPipe, Mode::kQuietOnTerminal, Mode::kTerminal, Mode::kJson}) {
            // A copy, because the mode's flag is appended and the table must stay unchanged for
            // the next mode.
            std::vector<std::string> args = verb.args;
            SCOPED_TRACE(args[0] + " " + args.back() + " mode " +
                         std::to_string(static_cast<int>(mode)));
            if (!verb.before.empty()) {
                const ToolResult before = device_.Tool(verb.before);
                ASSERT_EQ(before.code, 0) << before.err;
                // The set-up step runs without a terminal, so like any acting verb on success it
                // must print nothing.
                ASSERT_EQ(before.out, "");
            }
            if (mode == Mode::kQuietOnTerminal) {
                args.push_back("--quiet");
            } else if (mode == Mode::kJson) {
                args.push_back("--json");
            }
            // The quiet and plain modes run as on a terminal; the pipe and JSON modes run without
            // one.
            const bool terminal = mode == Mode::kQuietOnTerminal || mode == Mode::kTerminal;
            const ToolResult r = terminal ? device_.OnTerminal(args) : device_.Tool(args);
            ASSERT_EQ(r.code, 0) << r.err;
            EXPECT_EQ(r.err, "");
            switch (mode) {
                case Mode::kPipe:
                case Mode::kQuietOnTerminal:
                    EXPECT_EQ(r.out, "");
                    break;
                case Mode::kTerminal:
                    // A terminal gets the screen drawn in a frame whose first line begins +---,
                    // holding the verb's expected effect.
                    EXPECT_TRUE(r.out.starts_with("+---")) << r.out;
                    EXPECT_TRUE(Matches(r.out, verb.shows)) << r.out;
                    break;
                case Mode::kJson: {
                    // Parsing without exceptions turns output that is not JSON into a non-object,
                    // so the assertion fails and prints the output instead of aborting the test.
                    const Json answer = Json::parse(r.out, nullptr, false);
                    ASSERT_TRUE(answer.is_object()) << r.out;
                    EXPECT_EQ(answer.value("handled", false), true) << r.out;
                    EXPECT_EQ(answer.value("program", ""), "input_probe.exe") << r.out;
                    EXPECT_TRUE(answer["screen"].is_object()) << r.out;
                    EXPECT_TRUE(Matches(answer.value("text", ""), verb.shows)) << r.out;
                    break;
                }
            }
            // The screen is read again separately, so the effect is checked as the device holds
            // it, not only as the verb reported it.
            const std::string screen = device_.Tool({"screen"}).out;
            EXPECT_TRUE(Matches(screen, verb.shows)) << screen;
        }
    }
}

TEST_F(ToolOutputTest, WhatCannotBeDoneExits1AndABadCommandLine2) {
    const struct {
        std::vector<std::string> args;
        int code;
        const char* says;  // on stderr
    } cases[] = {
        {{"menu", "nothing"},
         1,
         "the screen has no soft key or menu item \"nothing\"; it has:\n"
         "  soft key \"Ask\" \\(id 40001\\)\n"
         "  soft key \"Menu\"\n"
         "    item \"Say Hello\" \\(id 40002\\)\n$"},
        {{"menu", "40099"}, 1, "no soft key or menu item with id 40099; it has:\n"},
        {{"answer", "yes"}, 1, "no message box is on the screen"},
        {{"clear", "4242"}, 1, "the window in front has no control 4242"},
        {{"type", "--replace", "4242", "x"}, 1, "the window in front has no control 4242"},
        {{"click", "4242"}, 1, "no control 4242"},
        {{"pick", "1002", "3"}, 1, "control 1002 has 3 item\\(s\\): no item 3"},
        {{"key", "f5"}, 2, "usage: handheld \\[--root DIR\\] key enter\\|escape\\|tab\\|backspace"},
        {{"tap", "240", "10"}, 2, "240, 10 is outside the screen \\(240 x 320\\)\nusage: "},
        {{"tap", "10", "-1"}, 2, "10, -1 is outside the screen"},
        {{"tap", "x", "10"}, 2, "usage: handheld \\[--root DIR\\] tap X Y"},
        {{"type", "--replace", "abc"}, 2, "--replace needs the control's ID"},
        {{"type", "1001", "a", "b"}, 2, "usage: handheld \\[--root DIR\\] type"},
        {{"pick", "1002"}, 2, "usage: handheld \\[--root DIR\\] pick ID ITEM"},
        {{"rotate", "twice"}, 2, "usage: handheld \\[--root DIR\\] rotate"},
        {{"click", "1003", "--quiet", "--json"}, 2, "--quiet excludes --json"},
    };
    // Every case runs as on a terminal, yet failure prints nothing on stdout: the reason goes to
    // stderr, with exit 1 for what the screen cannot do and 2 for a bad command line.
    for (const auto& c : cases) {
        // Every case has at least two arguments, which the trace reads.
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const ToolResult r = device_.OnTerminal(c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(Matches(r.err, c.says)) << r.err;
    }
    // A message box answered by a label it does not have stays up.
    ASSERT_EQ(device_.Tool({"menu", "ask"}).code, 0);
    const ToolResult maybe = device_.Tool({"answer", "maybe"});
    // The wrong label exits 1 and lists the box's buttons with their ids; the box stays up, so No
    // still answers it.
    EXPECT_EQ(maybe.code, 1);
    EXPECT_TRUE(Matches(maybe.err,
                        "the message box has no button \"maybe\"; it has \"Yes\" "
                        "\\(id 6\\), \"No\" \\(id 7\\)"))
        << maybe.err;
    ASSERT_EQ(device_.Tool({"answer", "No"}).code, 0);
    EXPECT_TRUE(Matches(device_.Tool({"screen"}).out, "\"Said: No\""));
}

TEST_F(ToolOutputTest, StatusPsAndLogTakeJson) {
    const ToolResult status = device_.Tool({"status", "--json"});
    ASSERT_EQ(status.code, 0) << status.err;
    const Json state = Json::parse(status.out);
    EXPECT_EQ(state["running"], true);
    EXPECT_EQ(state["locked"], false);
    // root and port must be the device's own, compared against what the test device reports.
    EXPECT_EQ(state["root"], device_.root().string());
    EXPECT_EQ(state["port"], device_.DaemonPort());
    EXPECT_TRUE(Matches(device_.Tool({"status"}).out, "\nnot locked\n"));

    const ToolResult ps = device_.Tool({"ps", "--json"});
    ASSERT_EQ(ps.code, 0) << ps.err;
    const Json processes = Json::parse(ps.out)["processes"];
    // Only the probe started in SetUp runs, and it has no exit code yet.
    ASSERT_EQ(processes.size(), 1u) << ps.out;
    EXPECT_EQ(processes[0]["program"], "input_probe.exe");
    EXPECT_TRUE(processes[0]["exit_code"].is_null());

    const ToolResult log = device_.Tool({"log", "--json", "--tail", "2"});
    ASSERT_EQ(log.code, 0) << log.err;
    const Json lines = Json::parse(log.out)["lines"];
    ASSERT_EQ(lines.size(), 2u) << log.out;
    const std::string text = device_.Tool({"log", "--tail", "2"}).out;
    // The text form holds the same two lines as the JSON lines, each ended by a newline.
    EXPECT_EQ(text, lines[0].get<std::string>() + "\n" + lines[1].get<std::string>() + "\n");

    ASSERT_EQ(device_.Tool({"stop"}).code, 0);
    const ToolResult stopped = device_.Tool({"status", "--json"});
    // With the daemon stopped, status exits 1 but still prints JSON saying it is not running.
    EXPECT_EQ(stopped.code, 1);
    EXPECT_EQ(Json::parse(stopped.out)["running"], false);
}

}  // namespace
}  // namespace handheld::testing
