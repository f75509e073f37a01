// `handheld provision` before it reaches the device: what it refuses on its own (its arguments, and
// what cannot be typed on a screen), and a device that does not run. The first run itself is
// gone through end to end (provision_e2e_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/phone.h"
#include "platform/host/registry.h"
#include "temp_root.h"
#include "verbs.h"

namespace {

struct Outcome {
    int code;
    std::string err;
};

Outcome Provision(std::vector<std::string> args) {
    args.insert(args.begin(), "provision");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = handheld::RunTool(args);
    testing::internal::GetCapturedStdout();
    return {code, testing::internal::GetCapturedStderr()};
}

TEST(Provision, RefusesWhatItCannotTypeAndNeedsARunningDevice) {
    platform::testing::TempRoot root;
    const struct {
        std::vector<std::string> args;
        int code;
        const char* says;
    } cases[] = {
        {{}, handheld::kExitUsage, "usage: handheld"},
        {{"--password", "pw", "--owner-name", "A"}, handheld::kExitUsage, "usage: handheld"},
        {{"--password", "pw", "--owner-name", "A", "--owner-email"},
         handheld::kExitUsage,
         "usage: handheld"},
        {{"--password", "pw", "--owner-name", "A", "--owner-email", "a@b.cd", "--bogus", "x"},
         handheld::kExitUsage,
         "usage: handheld"},
        {{"--password", "pw", "--password", "pw", "--owner-name", "A", "--owner-email", "a@b.cd"},
         handheld::kExitUsage,
         "usage: handheld"},
        {{"--password", "p\tw", "--owner-name", "A", "--owner-email", "a@b.cd"},
         handheld::kExitFailed,
         "the password cannot be typed on the device: it holds a control character"},
        {{"--password", "pw", "--owner-name", "A\n", "--owner-email", "a@b.cd"},
         handheld::kExitFailed,
         "the owner name cannot be typed on the device: it holds a control character"},
        {{"--password", "pw", "--owner-name", "A", "--owner-email", std::string(513, 'e')},
         handheld::kExitFailed,
         "the e-mail address cannot be typed on the device: it is longer than 512 bytes"},
        {{"--password", "pw", "--owner-name", "A", "--owner-email", "a@b.cd", "--phone", "5551234"},
         handheld::kExitFailed,
         "no device is running in"},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.args) {
            joined += a + " ";
        }
        SCOPED_TRACE(joined);
        const Outcome outcome = Provision(c.args);
        EXPECT_EQ(outcome.code, c.code);
        EXPECT_NE(outcome.err.find(c.says), std::string::npos) << outcome.err;
    }
    // Nothing was changed on the way: not the registry, not the line's own number.
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(platform::phone::OwnNumber().value_or(u"?"), u"");
}

}  // namespace
