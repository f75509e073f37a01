#include "lock_worker.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "debug_text.h"
#include "platform/lass.h"
#include "shared/lock_request.h"

namespace sms_qz {
namespace {

class Workers {
  public:
    ~Workers() {
        // Only at process exit can a call still be running (a lock screen nobody dismissed):
        // leave it to the exit rather than end the process with an unjoined thread.
        std::lock_guard lock(mutex_);
        for (std::thread& thread : threads_) {
            if (thread.joinable())
                thread.detach();
        }
    }

    void Start() {
        std::lock_guard lock(mutex_);
        ++running_;
        threads_.emplace_back([this] {
            Run();
            std::lock_guard done(mutex_);
            --running_;
            finished_.push_back(std::this_thread::get_id());
            changed_.notify_all();
        });
    }

    bool Pending() {
        JoinFinished();
        std::lock_guard lock(mutex_);
        return !threads_.empty();
    }

    void WaitAll() {
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return running_ == 0; });
        }
        JoinFinished();
    }

  private:
    static void Run() {
        LASSReloadConfig();
        if (!VerifyUser(&kSuiteAuthEvent, kVerifyUserDisplayText, nullptr, kVerifyUserOptions,
                        nullptr)) {
            DebugLine("sms_qz: VerifyUser failed for a remote lock (error " +
                      std::to_string(GetLastError()) + "); the lock record stays set");
        }
    }

    // Joins, outside the lock, the threads that said they are done (their last step takes the
    // lock, so they never wait for it while being joined).
    void JoinFinished() {
        std::vector<std::thread> done;
        {
            std::lock_guard lock(mutex_);
            for (auto it = threads_.begin(); it != threads_.end();) {
                if (std::find(finished_.begin(), finished_.end(), it->get_id()) !=
                    finished_.end()) {
                    done.push_back(std::move(*it));
                    it = threads_.erase(it);
                } else {
                    ++it;
                }
            }
            finished_.clear();
        }
        for (std::thread& thread : done) {
            thread.join();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::thread> threads_;
    std::vector<std::thread::id> finished_;
    int running_ = 0;
};

Workers& TheWorkers() {
    static Workers workers;
    return workers;
}

}  // namespace

void StartRemoteLock() {
    TheWorkers().Start();
}

bool RemoteLocksPending() {
    return TheWorkers().Pending();
}

void WaitForRemoteLocks() {
    TheWorkers().WaitAll();
}

}  // namespace sms_qz
