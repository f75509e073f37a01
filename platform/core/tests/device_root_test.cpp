/*
 * Tests how the device root is chosen: a TempRoot's path is what DeviceRoot returns and is
 * exported as HANDHELD_ROOT, and without an override it comes from HANDHELD_ROOT, then
 * XDG_DATA_HOME with handheld appended.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/host/device_root.h"
#include "temp_root.h"

namespace {

TEST(DeviceRoot, OverrideWinsAndIsInheritedByChildren) {
    platform::testing::TempRoot root;
    EXPECT_EQ(platform::DeviceRoot(), root.path());
    ASSERT_NE(std::getenv("HANDHELD_ROOT"), nullptr);
    EXPECT_EQ(std::filesystem::path(std::getenv("HANDHELD_ROOT")), root.path());
}

TEST(DeviceRoot, FallsBackToEnvironmentThenDefault) {
    // An empty path clears the override, so the environment variables are read.
    platform::SetDeviceRoot({});
    setenv("HANDHELD_ROOT", "/nonexistent/device", 1);
    EXPECT_EQ(platform::DeviceRoot(), "/nonexistent/device");
    unsetenv("HANDHELD_ROOT");
    setenv("XDG_DATA_HOME", "/data", 1);
    EXPECT_EQ(platform::DeviceRoot(), "/data/handheld");
    unsetenv("XDG_DATA_HOME");
}

}  // namespace
