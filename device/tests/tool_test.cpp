/*
 * Tests the handheld tool's command-line handling in-process: RunTool is called directly while
 * gtest captures this process's stdout and stderr. They check the exit codes for help, for unknown
 * verbs and options, and for each verb's bad arguments, and that help and usage go to the expected
 * stream.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "temp_root.h"
#include "verbs.h"

namespace {

struct Outcome {
    int code;
    std::string out;
    std::string err;
};

// Both streams are captured before the call and collected after it, so everything RunTool writes
// ends up in the Outcome, not on the console.
Outcome RunHandheld(std::vector<std::string> args) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = handheld::RunTool(args);
    std::string out = testing::internal::GetCapturedStdout();
    return {code, std::move(out), testing::internal::GetCapturedStderr()};
}

TEST(HandheldTool, ExitCodesForHelpAndBadArguments) {
    const Outcome help = RunHandheld({"help"});
    EXPECT_EQ(help.code, handheld::kExitOk);
    EXPECT_NE(help.out.find("usage: handheld"), std::string::npos);
    // An empty command line is a usage error, not help.
    EXPECT_EQ(RunHandheld({}).code, handheld::kExitUsage);
    const Outcome unknown = RunHandheld({"no-such-verb"});
    EXPECT_EQ(unknown.code, handheld::kExitUsage);
    EXPECT_NE(unknown.err.find("unknown verb 'no-such-verb'"), std::string::npos);
    EXPECT_EQ(RunHandheld({"--bogus", "help"}).code, handheld::kExitUsage);
    // "--root" without its directory is refused.
    EXPECT_EQ(RunHandheld({"--root"}).code, handheld::kExitUsage);
    EXPECT_EQ(RunHandheld({"--help"}).code, handheld::kExitOk);
}

// Every verb, and every verb's sub-verb, explains itself on stdout.
TEST(HandheldTool, EveryVerbHasHelp) {
    // Each registered verb is asked for "--help"; the list below adds the sub-verbs, whose help is
    // reached one level deeper.
    std::vector<std::vector<std::string>> asks;
    for (const handheld::Verb& verb : handheld::AllVerbs()) {
        asks.push_back({std::string(verb.name), "--help"});
    }
    for (const std::vector<std::string>& sub :
         std::vector<std::vector<std::string>>{{"reg", "get"},
                                               {"reg", "set"},
                                               {"reg", "import"},
                                               {"sms", "receive"},
                                               {"sms", "secure"},
                                               {"sms", "outbox"},
                                               {"call", "incoming"},
                                               {"call", "log"},
                                               {"contacts", "add"},
                                               {"contacts", "edit"},
                                               {"radio", "operator"},
                                               {"clock", "set"},
                                               {"number", "set"},
                                               {"owner", "set"}}) {
        asks.push_back({sub[0], sub[1], "--help"});
    }
    for (const auto& ask : asks) {
        // For a verb, ask[1] is "--help", so the trace reads e.g. "reg --help"; for a sub-verb it
        // names both words.
        SCOPED_TRACE(ask[0] + " " + ask[1]);
        const Outcome r = RunHandheld(ask);
        EXPECT_EQ(r.code, handheld::kExitOk) << r.err;
        EXPECT_NE(r.out.find("usage: handheld"), std::string::npos) << r.out;
        // Help must come on stdout only, with stderr empty.
        EXPECT_EQ(r.err, "");
    }
}

// A bad command line is refused before anything is done: exit 2, the reason and the verb's usage.
TEST(HandheldTool, BadArgumentsExit2WithTheVerbsUsage) {
    // Every case must be rejected at parsing. The root gives each call somewhere harmless should
    // one slip through.
    platform::testing::TempRoot root;  // nothing may touch a device
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"key", "f5"}, "usage: handheld [--root DIR] key enter|escape|tab|backspace"},
        {{"click", "0x10"}, "usage: handheld [--root DIR] click ID"},
        {{"tap", "1"}, "usage: handheld [--root DIR] tap X Y"},
        {{"screen", "--html"}, "usage: handheld [--root DIR] screen"},
        {{"reg", "set", "HKLM\\Here", "V", "REG_FOO", "1"}, "usage: handheld [--root DIR] reg set"},
        {{"reg", "frobnicate"}, "usage: handheld [--root DIR] reg get"},
        {{"boot", "--port", "65536"}, "usage: handheld [--root DIR] boot"},
        {{"ps", "--all"}, "usage: handheld [--root DIR] ps"},
        {{"log", "--tail", "-1"}, "usage: handheld [--root DIR] log"},
        {{"log", "--json", "--follow"}, "usage: handheld [--root DIR] log"},
        {{"event", "reboot"}, "usage: handheld [--root DIR] event"},
        {{"card", "eject"}, "usage: handheld [--root DIR] card"},
        {{"device", "add", "DSK 1:"}, "usage: handheld [--root DIR] device"},
        {{"radio", "operator", "X", "--wait"}, "usage: handheld [--root DIR] radio"},
        {{"clock", "set", "31.01.2030"}, "usage: handheld [--root DIR] clock"},
        {{"owner", "set", "--name", "A"}, "usage: handheld [--root DIR] owner"},
        {{"run"}, "usage: handheld [--root DIR] run"},
        {{"start", "--wait"}, "usage: handheld [--root DIR] start"},
        {{"install", "--from"}, "usage: handheld [--root DIR] install"},
        {{"uninstall", "now"}, "usage: handheld [--root DIR] uninstall"},
        {{"sms", "secure", "--password", "p", "note"}, "usage: handheld [--root DIR] sms"},
        {{"call", "incoming"}, "usage: handheld [--root DIR] call"},
        {{"contacts", "add", "--email", "a@b.cd"}, "usage: handheld [--root DIR] contacts"},
    };
    for (const auto& c : cases) {
        // The modulo keeps the index in range for single-word cases: for {"run"}, 1 % 1 = 0, so
        // the trace reads "run run" instead of reading past the end.
        SCOPED_TRACE(c.args[0] + " " + c.args[1 % c.args.size()]);
        const Outcome r = RunHandheld(c.args);
        EXPECT_EQ(r.code, handheld::kExitUsage);
        // Nothing may reach stdout on a usage error; the reason and usage go to stderr.
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

}  // namespace
