/*
 * Sets up the rule client's tests. SetUp pins the fake clock at kNowMs and then provisions the
 * device. ProvisionDevice stores a match id composed from kPassword along with the first-run
 * defaults, and activates the recording plugin. ReadText, DeviceLog and VerifyCount read back the
 * settings, the log and the plugin's verify count after a message. TearDown unloads the active
 * plugin before clearing the fake clock.
 */
#include "sms_qz_fixture.h"

#include <fstream>
#include <iterator>

#include "platform/host/clock_seam.h"
#include "platform/host/device_log.h"
#include "recording_plugin.h"
#include "tarvel/first_run_store.h"
#include "shared/password_codec.h"

namespace sms_qz_testing {

void ProvisionDevice() {
    WCHAR matchId[kMatchIdBufferUnits] = {};
    // The test stops here if the match id cannot be composed, so no test runs against a device
    // without a stored password.
    ASSERT_TRUE(ComposeMatchId(kPassword, u'K', matchId, kMatchIdBufferUnits));
    WriteFirstRunDefaults(u"Owner", u"owner@example.com", u"5550100", matchId);
    platform::testing::ActivateRecordingPlugin();
}

std::u16string ReadText(const SettingValue& value) {
    WCHAR buffer[kTextReadLimitUnits] = {};
    ReadSettingText(value, buffer, kTextReadLimitUnits);
    // The buffer starts zeroed, so a setting that is never written reads as the empty string.
    return buffer;
}

std::string DeviceLog() {
    std::ifstream in(platform::DeviceLogPath());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int VerifyCount() {
    const TestLapState* state = platform::testing::RecordingPluginState();
    // Returns 0 until a plugin state exists, so a count taken before the plugin loads is 0.
    return state == nullptr ? 0 : state->verifies;
}

void SmsQzTest::SetUp() {
    platform::clock::SetFakeTime(kNowMs);
    ProvisionDevice();
}

void SmsQzTest::TearDown() {
    platform::testing::UnloadActivePlugin();
    platform::clock::ClearFakeTime();
}

}  // namespace sms_qz_testing
