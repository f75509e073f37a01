// The programs the device has started: real processes, each recorded in the device log with its
// command line, its start and its exit code.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/types.h"

namespace handheld::daemon {

struct ProcessRecord {
    std::uint64_t id = 0;  // the device's own number, never reused while the daemon runs
    DWORD pid = 0;
    std::string program;             // the name it was started by ("Zadedodu.exe")
    std::string command_line;        // what its WinMain received
    std::string cause;               // what started it ("event wake", "timer", "run" ...)
    std::int64_t started_ms = 0;     // device clock
    std::optional<DWORD> exit_code;  // set once it has ended
};

class ProcessTable {
  public:
    ProcessTable() = default;
    ~ProcessTable();
    ProcessTable(const ProcessTable&) = delete;
    ProcessTable& operator=(const ProcessTable&) = delete;

    // Starts `program` (resolved as CreateProcessW does) with `command_line`. The error text
    // names the program and the reason.
    std::expected<ProcessRecord, std::string> Start(std::u16string_view program,
                                                    std::u16string_view command_line,
                                                    std::string cause);

    // Records and watches a program something else in this process started (the setup library's
    // hooks, through CreateProcessW); the table owns `process` from now on.
    ProcessRecord Adopt(HANDLE process, DWORD pid, std::u16string_view program,
                        std::u16string_view command_line, std::string cause);

    std::vector<ProcessRecord> List() const;
    std::optional<ProcessRecord> Find(std::uint64_t id) const;
    // Waits at most `timeout` (host time) for the process to end and returns its record.
    std::optional<ProcessRecord> WaitFor(std::uint64_t id, std::chrono::milliseconds timeout);
    std::size_t RunningCount() const;
    // Waits at most `timeout` (host time) until no program of the table runs; true if none does.
    bool WaitIdle(std::chrono::milliseconds timeout);

    // Ends every program this table started and waits until each end is recorded.
    void EndAll();
    // The device is going down: no program starts any more, and every running one ends.
    void Close();

  private:
    void Watch(std::uint64_t id, HANDLE process);
    ProcessRecord* Record(std::uint64_t id);
    const ProcessRecord* Record(std::uint64_t id) const;
    void Forget();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<ProcessRecord> records_;
    std::uint64_t next_id_ = 1;
    std::size_t watchers_ = 0;
    bool closed_ = false;
};

// Ends the programs of the device at `root` that nobody in this process started (a program started
// by another device program or by the installer): every process whose environment names the root
// and whose image is a device program (".exe"). Returns how many were ended.
std::size_t EndOtherDevicePrograms(const std::filesystem::path& root);

}  // namespace handheld::daemon
