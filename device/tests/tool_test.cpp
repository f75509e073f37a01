#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "verbs.h"

namespace {

int RunHandheld(std::vector<std::string> args) {
    return handheld::RunTool(args);
}

TEST(HandheldTool, ExitCodesForHelpAndBadArguments) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunHandheld({"help"}), handheld::kExitOk);
    EXPECT_EQ(RunHandheld({}), handheld::kExitUsage);
    EXPECT_EQ(RunHandheld({"no-such-verb"}), handheld::kExitUsage);
    EXPECT_EQ(RunHandheld({"--bogus", "help"}), handheld::kExitUsage);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("usage: handheld"), std::string::npos);
    EXPECT_NE(err.find("unknown verb 'no-such-verb'"), std::string::npos);
}

}  // namespace
