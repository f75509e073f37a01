// A provisioned device with the recording authentication plugin, for the rule client's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "shared/settings_schema.h"
#include "temp_root.h"

namespace sms_qz_testing {

// 2024-03-05 06:07:08 UTC on the device clock.
inline constexpr std::int64_t kNowMs = 1709618828000;
inline constexpr std::int64_t kNow = kNowMs / 1000;
inline constexpr WCHAR kPassword[] = u"Secret9";
inline constexpr char16_t kFilter[] = u"TarvelSecurityForTreo";

// Writes the first-run store (password kPassword, the rule client registered) into the current
// device root and names the recording plugin as the active one.
void ProvisionDevice();

std::u16string ReadText(const SettingValue& value);
std::string DeviceLog();
int VerifyCount();

class SmsQzTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    platform::testing::TempRoot root;
};

}  // namespace sms_qz_testing
