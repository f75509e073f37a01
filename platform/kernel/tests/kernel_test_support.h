// What the kernel tests share: a device with the test programs on its search path, a FIFO on
// which a child says how far it got, and the device log's lines.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/host/process.h"
#include "temp_root.h"

namespace kernel_test {

class DeviceTest : public ::testing::Test {
  protected:
    DeviceTest();
    ~DeviceTest() override;

    // Starts kernel_child.exe with `command_line`; fails the test when it cannot.
    PROCESS_INFORMATION Start(const std::u16string& command_line);
    // Runs it to its end and returns its exit code.
    DWORD Run(const std::u16string& command_line);
    void Close(PROCESS_INFORMATION& info);
    std::vector<std::string> LogLines() const;
    std::string ReadFile(const char* name) const;

    platform::testing::TempRoot root_;
};

// A FIFO in the device root. Read() waits for a child's message, with a watchdog that fails the
// test rather than hang when none comes.
class Fifo {
  public:
    explicit Fifo(const std::filesystem::path& folder);
    ~Fifo();
    const std::string& path() const { return path_; }
    std::string Read();

  private:
    std::string path_;
    int fd_ = -1;
};

}  // namespace kernel_test
