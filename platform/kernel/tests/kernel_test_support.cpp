/*
 * Gives the kernel tests a device whose program search path holds the built test programs, a way
 * to start kernel_child.exe and collect its exit code, readers for the device log and device-root
 * files, and a FIFO on which a child reports how far it got. DeviceTest sets HANDHELD_PROGRAM_PATH
 * for each test's lifetime, so ResolveProgram searches that folder after the program folder. Start
 * hands back open handles, and Run waits for the child, reads its exit code and closes the handles
 * through Close.
 */
#include "kernel_test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/host/device_log.h"
#include "platform/host/strings.h"

namespace kernel_test {

DeviceTest::DeviceTest() {
    setenv("HANDHELD_PROGRAM_PATH", KERNEL_PROGRAM_DIR, 1);
}

DeviceTest::~DeviceTest() {
    unsetenv("HANDHELD_PROGRAM_PATH");
}

PROCESS_INFORMATION DeviceTest::Start(const std::u16string& command_line) {
    PROCESS_INFORMATION info{};
    // CreateProcessW takes a writable command-line buffer, so the const argument is copied first.
    std::u16string line = command_line;
    EXPECT_TRUE(CreateProcessW(u"kernel_child.exe", line.data(), nullptr, nullptr, FALSE, 0,
                               nullptr, nullptr, nullptr, &info))
        << GetLastError();
    return info;
}

DWORD DeviceTest::Run(const std::u16string& command_line) {
    PROCESS_INFORMATION info = Start(command_line);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
    // Stays 0xBAD if GetExitCodeProcess fails, so a failed query does not pass for a plausible
    // exit code.
    DWORD code = 0xBAD;
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    Close(info);
    return code;
}

void DeviceTest::Close(PROCESS_INFORMATION& info) {
    EXPECT_TRUE(CloseHandle(info.hThread));
    EXPECT_TRUE(CloseHandle(info.hProcess));
    // Cleared so the caller is not left holding the closed handle values.
    info = {};
}

std::vector<std::string> DeviceTest::LogLines() const {
    std::ifstream in(platform::DeviceLogPath());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string DeviceTest::ReadFile(const char* name) const {
    std::ifstream in(root_.path() / name);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

Fifo::Fifo(const std::filesystem::path& folder) : path_((folder / "signal.fifo").string()) {
    if (mkfifo(path_.c_str(), 0600) != 0) {
        ADD_FAILURE() << "mkfifo " << path_;
        return;
    }
    // Opened read-write so that the open does not wait for a writer and a closing writer does
    // not end the stream.
    fd_ = open(path_.c_str(), O_RDWR | O_CLOEXEC);
}

Fifo::~Fifo() {
    if (fd_ >= 0) {
        close(fd_);
    }
    unlink(path_.c_str());
}

std::string Fifo::Read() {
    // Waits up to 60 s for data.
    pollfd p{fd_, POLLIN, 0};
    // Watchdog only: a child answers in milliseconds.
    if (poll(&p, 1, 60'000) != 1) {
        ADD_FAILURE() << "no message from the child";
        return {};
    }
    char buffer[256];
    // One read returns whatever is buffered, at most 256 bytes, so messages written back to back
    // can arrive together.
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace kernel_test
