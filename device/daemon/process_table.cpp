/*
 * Keeps the table of device programs: Start launches one with CreateProcessW, Adopt records it
 * under a new id and hands its process handle to a detached watcher thread, and the watcher writes
 * the exit code when the process ends. mutex_ guards the records, the id counter, the count of
 * live watchers and the closed flag, and changed_ is notified on every exit so that WaitFor,
 * WaitIdle and EndAll wake. Finished records are trimmed to the most recent ones. The destructor
 * closes the table, then kills the remaining programs and waits until every watcher has finished.
 */
#include "process_table.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/host/clock_seam.h"
#include "platform/host/device_log.h"
#include "platform/host/process.h"
#include "platform/host/strings.h"

namespace handheld::daemon {
namespace {

namespace fs = std::filesystem;

// Ended programs are remembered for `ps` and for waiters, up to this many.
constexpr std::size_t kFinishedKept = 256;

// The text used in log lines, e.g. "program Zadedodu.exe [pid 4242]".
std::string Describe(const ProcessRecord& record) {
    return "program " + record.program + " [pid " + std::to_string(record.pid) + "]";
}

// Three start failures get short reasons; any other code is reported by its number.
std::string StartError(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
            return "not installed in the device";
        case ERROR_ACCESS_DENIED:
            return "not executable";
        case ERROR_BAD_EXE_FORMAT:
            return "not a program";
        default:
            return "error " + std::to_string(error);
    }
}

}  // namespace

ProcessTable::~ProcessTable() {
    Close();
}

std::expected<ProcessRecord, std::string> ProcessTable::Start(std::u16string_view program,
                                                              std::u16string_view command_line,
                                                              std::string cause) {
    const std::u16string application(program);
    std::u16string line(command_line);
    {
        // Only the closed check holds the lock; CreateProcessW runs after it is released, so
        // mutex_ is never held across process creation.
        std::lock_guard lock(mutex_);
        if (closed_) {
            return std::unexpected("the device is stopping");
        }
    }
    PROCESS_INFORMATION info{};
    // `line` is a writable copy because CreateProcessW may modify its command-line buffer.
    if (!CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, nullptr, &info)) {
        const std::string error =
            "cannot start " + platform::Utf16ToUtf8(program) + ": " + StartError(GetLastError());
        platform::AppendDeviceLog(error + " (" + cause + ")");
        return std::unexpected(error);
    }
    // The thread handle is closed at once; only the process handle goes on to Adopt, which owns it
    // from then on.
    CloseHandle(info.hThread);
    return Adopt(info.hProcess, info.dwProcessId, program, command_line, std::move(cause));
}

ProcessRecord ProcessTable::Adopt(HANDLE process, DWORD pid, std::u16string_view program,
                                  std::u16string_view command_line, std::string cause) {
    ProcessRecord record;
    record.pid = pid;
    record.program = platform::Utf16ToUtf8(program);
    record.command_line = platform::Utf16ToUtf8(command_line);
    record.cause = std::move(cause);
    // The fields are filled before the lock; only the id, the insertion and the watcher count need
    // mutex_.
    record.started_ms = platform::clock::DeviceNowMs();
    {
        std::lock_guard lock(mutex_);
        record.id = next_id_++;
        records_.push_back(record);
        // Counted before the watcher thread exists, so EndAll and the destructor wait for it even
        // if it has not run yet.
        ++watchers_;
    }
    platform::AppendDeviceLog(Describe(record) + " started by " + record.cause + ": \"" +
                              record.command_line + "\"");
    // The watcher captures the id rather than a pointer, since Forget erases records from the
    // deque and such erasures invalidate references.
    std::thread([this, id = record.id, process] { Watch(id, process); }).detach();
    // The returned copy has no exit code yet.
    return record;
}

void ProcessTable::Watch(std::uint64_t id, HANDLE process) {
    // Blocks this thread until the process ends, so there is one detached thread for every program
    // still running.
    WaitForSingleObject(process, INFINITE);
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    std::string line;
    {
        std::lock_guard lock(mutex_);
        // The record may already be gone, so only an existing record receives the exit code and
        // produces a log line.
        if (ProcessRecord* record = Record(id)) {
            record->exit_code = code;
            line = Describe(*record) + " exit " + std::to_string(code);
        }
        // Trimming runs here because this is where a record becomes finished.
        Forget();
    }
    // The log line is written after mutex_ has been released.
    if (!line.empty()) {
        platform::AppendDeviceLog(line);
    }
    // Notified under the lock: once the count reaches zero the table may be destroyed.
    std::lock_guard lock(mutex_);
    --watchers_;
    changed_.notify_all();
}

// Linear search by id; the table holds the running programs plus the finished ones kept by Forget.
ProcessRecord* ProcessTable::Record(std::uint64_t id) {
    for (ProcessRecord& record : records_) {
        if (record.id == id) {
            return &record;
        }
    }
    return nullptr;
}

const ProcessRecord* ProcessTable::Record(std::uint64_t id) const {
    for (const ProcessRecord& record : records_) {
        if (record.id == id) {
            return &record;
        }
    }
    return nullptr;
}

// Removes finished records from the front, oldest first, until at most kFinishedKept remain;
// running records are never removed. Example: with 258 finished records, the two earliest finished
// ones go.
void ProcessTable::Forget() {
    std::size_t finished = static_cast<std::size_t>(std::count_if(
        records_.begin(), records_.end(), [](const ProcessRecord& r) { return r.exit_code; }));
    for (auto it = records_.begin(); finished > kFinishedKept && it != records_.end();) {
        if (it->exit_code) {
            it = records_.erase(it);
            --finished;
        } else {
            ++it;
        }
    }
}

std::vector<ProcessRecord> ProcessTable::List() const {
    std::lock_guard lock(mutex_);
    return {records_.begin(), records_.end()};
}

std::optional<ProcessRecord> ProcessTable::Find(std::uint64_t id) const {
    std::lock_guard lock(mutex_);
    if (const ProcessRecord* record = Record(id)) {
        return *record;
    }
    return std::nullopt;
}

std::optional<ProcessRecord> ProcessTable::WaitFor(std::uint64_t id,
                                                   std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // Returns early once the record has ended or is no longer there; on timeout the record is
    // returned still without exit_code.
    changed_.wait_for(lock, timeout, [&] {
        const ProcessRecord* record = Record(id);
        return record == nullptr || record->exit_code.has_value();
    });
    if (const ProcessRecord* record = Record(id)) {
        return *record;
    }
    // nullopt when the id was never issued or its finished record has already been trimmed.
    return std::nullopt;
}

std::size_t ProcessTable::RunningCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(
        records_.begin(), records_.end(), [](const ProcessRecord& r) { return !r.exit_code; }));
}

bool ProcessTable::WaitIdle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // True once every record has an exit code, and also for an empty table.
    return changed_.wait_for(lock, timeout, [&] {
        return std::none_of(records_.begin(), records_.end(),
                            [](const ProcessRecord& r) { return !r.exit_code; });
    });
}

void ProcessTable::EndAll() {
    std::unique_lock lock(mutex_);
    // Again after every wake-up: a program started meanwhile (a timer that came due) ends too.
    while (watchers_ > 0) {
        for (const ProcessRecord& record : records_) {
            if (!record.exit_code) {
                // Only while the watcher has not seen the end: the pid cannot have been reused.
                kill(static_cast<pid_t>(record.pid), SIGKILL);
            }
        }
        // Waits for a watcher's notification or 100 ms, then kills again; the loop ends only when
        // every watcher thread has decremented watchers_.
        changed_.wait_for(lock, std::chrono::milliseconds(100));
    }
}

void ProcessTable::Close() {
    {
        std::lock_guard lock(mutex_);
        // Set before EndAll, so that any Start checked after this point is refused instead of
        // adding a program to kill.
        closed_ = true;
    }
    EndAll();
}

// Scans /proc for other processes whose executable ends in .exe and whose HANDHELD_ROOT
// environment entry names the same path as `root` after weakly_canonical, and sends each of them
// SIGKILL.
std::size_t EndOtherDevicePrograms(const fs::path& root) {
    std::error_code ec;
    // Comparing canonical forms lets /dev/x and /dev/./x match.
    const fs::path wanted = fs::weakly_canonical(root, ec);
    const std::string marker = "HANDHELD_ROOT=";
    const pid_t self = getpid();
    std::size_t ended = 0;
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Only all-digit entries of /proc are processes; entries such as self are skipped.
        if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) {
            continue;
        }
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        // The daemon itself is skipped even if its own environment holds the marker.
        if (pid == self) {
            continue;
        }
        std::error_code exe_error;
        // A process whose exe link cannot be read, such as one that has already gone, is passed
        // over.
        const fs::path exe = fs::read_symlink(it->path() / "exe", exe_error);
        if (exe_error || exe.extension() != ".exe") {
            continue;
        }
        std::ifstream environ_file(it->path() / "environ", std::ios::binary);
        const std::string environment{std::istreambuf_iterator<char>(environ_file), {}};
        bool same_root = false;
        // environ is a run of NUL-terminated KEY=VALUE entries; each is sliced out in turn, and a
        // final entry with no NUL is still read.
        for (std::size_t at = 0; at < environment.size();) {
            const std::size_t next = environment.find('\0', at);
            const std::string_view entry(
                environment.data() + at,
                (next == std::string::npos ? environment.size() : next) - at);
            if (entry.starts_with(marker)) {
                std::error_code canon_error;
                // If the marker appears more than once, the last entry decides.
                same_root = fs::weakly_canonical(fs::path(entry.substr(marker.size())),
                                                 canon_error) == wanted;
            }
            if (next == std::string::npos) {
                break;
            }
            at = next + 1;
        }
        // Counted only when the signal was delivered; a process that ended meanwhile is not
        // counted.
        if (same_root && kill(pid, SIGKILL) == 0) {
            platform::AppendDeviceLog("program " + exe.filename().string() + " [pid " + name +
                                      "] ended");
            ++ended;
        }
    }
    return ended;
}

}  // namespace handheld::daemon
