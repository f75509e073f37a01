// Named mutexes over lock files in <root>/objects/ (sync.h explains the scheme).
//
// Existence: every process holding a handle keeps a shared flock on the object's file. Under the
// device-wide guard, an exclusive try-lock tells whether anybody else holds it. Ownership: an
// open-file-description lock on the same file (independent of flock), so a dead owner's lock goes
// with it; threads of one process are told apart in memory.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "handles.h"
#include "platform/host/clock_seam.h"
#include "platform/host/device_root.h"
#include "platform/host/process.h"
#include "platform/host/strings.h"
#include "platform/sync.h"

namespace platform::kernel {
namespace {

namespace fs = std::filesystem;
constexpr std::size_t kMaxName = 260;

fs::path ObjectFolder() {
    return DeviceRoot() / "objects";
}

// A file name for any object name: safe characters kept, the rest as %XX of the UTF-8 bytes;
// names too long for a file name keep a prefix and a hash of the whole.
std::string FileNameFor(std::u16string_view name) {
    const std::string utf8 = Utf16ToUtf8(name);
    std::string out;
    for (unsigned char c : utf8) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '_' || c == '-') {
            out += static_cast<char>(c);
        } else {
            static constexpr char kHex[] = "0123456789ABCDEF";
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    if (out.size() > 180) {
        std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
        for (unsigned char c : utf8) {
            hash = (hash ^ c) * 1099511628211ull;
        }
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, "~%016llx", static_cast<unsigned long long>(hash));
        out = out.substr(0, 160) + suffix;
    }
    return out + ".mutex";
}

// Holds the device-wide guard for its lifetime.
class Guard {
  public:
    explicit Guard(const fs::path& folder) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        fd_ = open((folder / ".guard").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~Guard() {
        if (fd_ >= 0)
            close(fd_);
    }
    bool ok() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

class MutexObject : public KernelObject {
  public:
    // `file` is the object's lock file (empty for an unnamed mutex).
    MutexObject(fs::path file, int fd) : file_(std::move(file)), fd_(fd) {}

    ~MutexObject() override {
        if (fd_ < 0) {
            return;
        }
        Guard guard(file_.parent_path());
        // Our shared lock may be lost by the attempt; the file is closed right after anyway.
        if (guard.ok() && flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            unlink(file_.c_str());
        }
        close(fd_);
    }

    DWORD Wait(DWORD milliseconds) override {
        std::unique_lock lock(mutex_);
        const auto me = std::this_thread::get_id();
        if (count_ > 0 && owner_ == me) {
            ++count_;
            return WAIT_OBJECT_0;
        }
        const bool fake = clock::FakeTimeActive();
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        auto free_here = [&] { return count_ == 0 && !claimed_; };
        if (!free_here()) {
            if (milliseconds == 0 || (fake && milliseconds != INFINITE)) {
                return TimedOut(milliseconds);
            }
            if (milliseconds == INFINITE) {
                changed_.wait(lock, free_here);
            } else if (!changed_.wait_until(lock, deadline, free_here)) {
                return WAIT_TIMEOUT;
            }
        }
        // This thread has the process's claim; now the other processes.
        claimed_ = true;
        lock.unlock();
        const bool got = LockAcrossProcesses(milliseconds, fake, deadline);
        lock.lock();
        claimed_ = false;
        if (!got) {
            changed_.notify_all();
            return TimedOut(fake ? milliseconds : 0);
        }
        owner_ = me;
        count_ = 1;
        return WAIT_OBJECT_0;
    }

    bool Release() {
        std::lock_guard lock(mutex_);
        if (count_ == 0 || owner_ != std::this_thread::get_id()) {
            return false;
        }
        if (--count_ == 0) {
            if (fd_ >= 0) {
                struct flock region {};
                region.l_type = F_UNLCK;
                region.l_whence = SEEK_SET;
                region.l_len = 1;
                fcntl(fd_, F_OFD_SETLK, &region);
            }
            changed_.notify_all();
        }
        return true;
    }

  private:
    static DWORD TimedOut(DWORD milliseconds) {
        if (milliseconds != 0 && milliseconds != INFINITE && clock::FakeTimeActive()) {
            clock::AdvanceFakeTime(milliseconds);
        }
        return WAIT_TIMEOUT;
    }

    bool LockAcrossProcesses(DWORD milliseconds, bool fake,
                             std::chrono::steady_clock::time_point deadline) {
        if (fd_ < 0) {
            return true;  // unnamed: this process is the whole world
        }
        struct flock region {};
        region.l_type = F_WRLCK;
        region.l_whence = SEEK_SET;
        region.l_len = 1;
        if (milliseconds == INFINITE) {
            while (fcntl(fd_, F_OFD_SETLKW, &region) != 0) {
                if (errno != EINTR)
                    return false;
            }
            return true;
        }
        for (;;) {
            if (fcntl(fd_, F_OFD_SETLK, &region) == 0) {
                return true;
            }
            if (milliseconds == 0 || fake || std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            // No blocking lock takes a time-out; the owner is another process, so poll.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    fs::path file_;
    int fd_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread::id owner_;
    int count_ = 0;
    bool claimed_ = false;
};

// The named mutexes this process holds handles to: one object per name, shared by its handles.
struct Named {
    std::mutex mutex;
    std::map<std::u16string, std::weak_ptr<MutexObject>> objects;
};

Named& TheNamed() {
    static Named* named = new Named;
    return *named;
}

HANDLE Fail(DWORD error) {
    SetLastError(error);
    return nullptr;
}

// Opens (and with `create`, creates) the named mutex. `existed` tells which happened.
std::shared_ptr<MutexObject> OpenNamed(std::u16string_view name, bool create, bool& existed,
                                       DWORD& error) {
    Named& named = TheNamed();
    std::lock_guard lock(named.mutex);
    // One device root per process in practice; tests switch roots, so the root is in the key.
    const std::u16string key = Utf8ToUtf16(DeviceRoot().string()) + u'\0' + std::u16string(name);
    if (auto it = named.objects.find(key); it != named.objects.end()) {
        if (auto object = it->second.lock()) {
            existed = true;
            return object;
        }
    }
    Guard guard(ObjectFolder());
    if (!guard.ok()) {
        error = ERROR_ACCESS_DENIED;
        return nullptr;
    }
    const fs::path path = ObjectFolder() / FileNameFor(name);
    const int fd = open(path.c_str(), O_RDWR | (create ? O_CREAT : 0) | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
        return nullptr;
    }
    // Nobody else holds it exactly when the exclusive try succeeds.
    existed = flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (!existed && !create) {
        close(fd);
        error = ERROR_FILE_NOT_FOUND;
        return nullptr;
    }
    // Under the guard nobody else takes an exclusive lock, so these cannot block for long.
    while (flock(fd, LOCK_SH) != 0 && errno == EINTR) {
    }
    auto object = std::make_shared<MutexObject>(path, fd);
    named.objects[key] = object;
    return object;
}

}  // namespace

}  // namespace platform::kernel

using namespace platform::kernel;

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initial_owner, LPCWSTR name) {
    std::shared_ptr<MutexObject> object;
    bool existed = false;
    if (name == nullptr || *name == 0) {
        object = std::make_shared<MutexObject>(fs::path(), -1);
    } else {
        const std::u16string_view text(name, static_cast<std::size_t>(lstrlenW(name)));
        if (text.size() > kMaxName) {
            return Fail(ERROR_FILENAME_EXCED_RANGE);
        }
        DWORD error = ERROR_SUCCESS;
        object = OpenNamed(text, /*create=*/true, existed, error);
        if (!object) {
            return Fail(error);
        }
    }
    if (initial_owner && !existed) {
        object->Wait(INFINITE);
    }
    HANDLE handle = AddHandle(object);
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

HANDLE OpenMutexW(DWORD, BOOL, LPCWSTR name) {
    if (name == nullptr || *name == 0) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const std::u16string_view text(name, static_cast<std::size_t>(lstrlenW(name)));
    if (text.size() > kMaxName) {
        return Fail(ERROR_FILENAME_EXCED_RANGE);
    }
    bool existed = false;
    DWORD error = ERROR_SUCCESS;
    auto object = OpenNamed(text, /*create=*/false, existed, error);
    if (!object) {
        return Fail(error);
    }
    return AddHandle(object);
}

BOOL ReleaseMutex(HANDLE mutex) {
    auto object = FindHandleAs<MutexObject>(mutex);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!object->Release()) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    return TRUE;
}
