#include "setup_job.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "installer.h"
#include "platform/host/process.h"

namespace handheld::daemon {
namespace {

using Json = nlohmann::json;

// How long starting a job may take before its hook is called (loading and copying the suite).
constexpr std::chrono::seconds kStartTimeout{60};

struct Job {
    SetupKind kind = SetupKind::kInstall;
    std::string state = "starting";
    std::string hook;
    std::string message;
    std::vector<std::string> files;
    bool hooks = false;

    bool Ended() const { return state != "starting" && state != "waiting"; }
    Json ToJson() const {
        return Json{{"kind", kind == SetupKind::kInstall ? "install" : "uninstall"},
                    {"state", state},
                    {"hook", hook},
                    {"hooks", hooks},
                    {"files", files},
                    {"message", message}};
    }
};

// One job at a time; the thread that runs it outlives a request (and may outlive the device's
// services while a person has not answered, so it holds its state by shared pointer).
struct Jobs {
    std::mutex mutex;
    std::condition_variable changed;
    std::shared_ptr<Job> latest;
};

Jobs& TheJobs() {
    static Jobs* jobs = new Jobs();  // never destroyed: a waiting job's thread may still use it
    return *jobs;
}

void Run(std::shared_ptr<Job> job, std::filesystem::path source, ProcessTable* processes) {
    Jobs& jobs = TheJobs();
    // Tarvel, started by a hook, is a program of the device like any other: `ps` lists it and
    // the device ends it when it goes down.
    const platform::ScopedProcessStartWatch watch([&](platform::StartedProcess started) {
        std::string hook;
        {
            std::lock_guard lock(jobs.mutex);
            hook = job->hook;
        }
        processes->Adopt(started.process, started.pid, started.program, started.arguments,
                         "the setup library's " + hook);
    });
    const HookCalling calling = [&](const std::string& hook) {
        std::lock_guard lock(jobs.mutex);
        job->state = "waiting";
        job->hook = hook;
        jobs.changed.notify_all();
    };
    auto outcome =
        job->kind == SetupKind::kInstall ? InstallSuite(source, calling) : UninstallSuite(calling);
    std::lock_guard lock(jobs.mutex);
    if (!outcome) {
        job->state = "failed";
        job->message = outcome.error();
    } else {
        job->hooks = outcome->hooks;
        job->files = outcome->files;
        job->message = outcome->message;
        job->state = outcome->done                 ? "done"
                     : job->hook == "Install_Exit" ? "rolled back"
                                                   : "cancelled";
    }
    jobs.changed.notify_all();
}

}  // namespace

ApiAnswer StartSetupJob(SetupKind kind, const std::filesystem::path& source,
                        ProcessTable& processes) {
    Jobs& jobs = TheJobs();
    std::unique_lock lock(jobs.mutex);
    if (jobs.latest && !jobs.latest->Ended()) {
        return std::unexpected(ApiError{
            409,
            "the device's installer is busy: " + jobs.latest->ToJson()["kind"].get<std::string>() +
                " waits for " + (jobs.latest->hook.empty() ? "its start" : jobs.latest->hook)});
    }
    auto job = std::make_shared<Job>();
    job->kind = kind;
    jobs.latest = job;
    std::thread(Run, job, source, &processes).detach();
    jobs.changed.wait_for(lock, kStartTimeout, [&] { return job->state != "starting"; });
    return job->ToJson();
}

Json SetupJobJson(std::chrono::milliseconds wait) {
    Jobs& jobs = TheJobs();
    std::unique_lock lock(jobs.mutex);
    if (!jobs.latest) {
        return Json{{"state", "none"}};
    }
    const std::shared_ptr<Job> job = jobs.latest;
    jobs.changed.wait_for(lock, wait, [&] { return job->Ended(); });
    return job->ToJson();
}

}  // namespace handheld::daemon
